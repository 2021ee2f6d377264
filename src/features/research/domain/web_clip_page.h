#pragma once

// A fetched web page turned into a Markdown research note: its bytes decoded
// by the declared charset, parsed, cleared of navigation and other clutter,
// and its main part written as Markdown under a title and a source line.
// Outside input throughout: nothing of a script, a style or an embedded
// object reaches the text, and no attribute but a link's target and an
// image's source and description, written as text and never fetched.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace tellwick::research {

// The body limit of a fetched page, and the depth below the main element
// past which the conversion looks no further.
inline constexpr qint64 kMaxWebClipBytes = 5242880;
inline constexpr int kMaxWebClipDepth = 512;
// The note is cut here: a deep quote repeats its markers on every line.
inline constexpr qsizetype kMaxWebClipMarkdownChars = 16 * 1024 * 1024;

inline const QString kNoWebClipContent = QStringLiteral("_No content could be extracted._");

// Whether a Content-Type names a page (HTML, XHTML or plain text); an absent one counts as a page.
bool isWebPageContentType(const QByteArray& contentType);

// The charset the Content-Type declares (any letter case), else the page's
// own <meta> declaration, else UTF-8; bytes that do not decode become U+FFFD.
QString decodeWebPageBody(const QByteArray& body, const QByteArray& contentType);

struct WebClipPage {
  QString title;
  QString markdown;
};

// `address` is written on the source line, `host` is the title of a page
// without one. None when `cancel` was raised meanwhile.
std::optional<WebClipPage> convertWebPage(const QString& html, const QString& address, const QString& host,
                                          const std::atomic_bool* cancel = nullptr);

// How the page reaches the parser: with its long text runs as short stand-ins
// (the default, several times faster on text-heavy pages), or whole. Both give
// the same note; the whole form is there to show it.
enum class WebClipParse { textStandIns, whole };
std::optional<WebClipPage> convertWebPage(const QString& html, const QString& address, const QString& host,
                                          const std::atomic_bool* cancel, WebClipParse parse);

}  // namespace tellwick::research
