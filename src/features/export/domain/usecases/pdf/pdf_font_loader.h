#pragma once

// The fonts of PDF output: a theme of four shipped faces for the compile's
// family (through the common-name mapping, then the fallback families, then
// the builder's basic fonts with a warning for the user), single regular
// faces for named styles, and the raw bytes of a theme so that a worker
// without asset access can rebuild it. Runs on the caller's thread.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/pdf/pdf_font.h"
#include "platform/pdf/pdf_text_style.h"

namespace tellwick::export_pdf {

// Maps a common family name onto the table's ("Times New Roman" -> "Liberation Serif").
using PdfFamilyResolver = std::function<QString(const QString&)>;

// A programmer error: the flag was read before anything set it.
class PdfFontLoaderStateError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

struct PdfFontAsset {
  QString family;
  QString folder;         // under the fonts folder, and each file's stem
  QString faces[4];       // regular, bold, italic, bold italic: the file's face name
};

// The shipped families, in the table's order.
const std::vector<PdfFontAsset>& pdfFontAssetTable();
const PdfFontAsset* pdfFontAsset(const QString& family);
// The shipped file of one face: <fontsDir>/<folder>/<folder>-<face>.(ttf|otf|woff); empty when none is there.
QString pdfFontAssetFile(const QString& fontsDir, const PdfFontAsset& asset, int face);

inline const QStringList kPdfFontFallbacks{QStringLiteral("Inter"), QStringLiteral("Lora"),
                                           QStringLiteral("Courier Prime")};

// The shipped faces (folders under the fonts folder) that lend their glyphs
// to text the book's face cannot draw: Chinese, Japanese and Korean.
inline const QStringList kPdfGlyphFallbackFolders{QStringLiteral("DroidSansFallback")};

// Registers the glyph fallback faces under `fontsDir` with the toolkit, once
// per folder and process, so a machine without such fonts installed still
// draws those scripts. A missing face is logged and skipped.
void registerPdfGlyphFallbacks(const QString& fontsDir);

// The regular face of a shipped family (its common name mapped as the
// compile maps it), or none: what hand-laid pages and their proof set their
// text in. Copies may serve several threads; `fontsDir` empty: the shipped
// fonts folder.
using PdfSingleFontLoader = std::function<std::optional<pdf::PdfFont>(const QString& family)>;
PdfSingleFontLoader shippedSingleFontLoader(QString fontsDir = {});

class PdfFontLoader {
 public:
  // `fontsDir` empty: the shipped fonts folder.
  explicit PdfFontLoader(PdfFamilyResolver resolveFamily, QString fontsDir = {});

  // The theme for `family`, or none for the basic fonts; sets fontWarning()
  // and the TrueType flag.
  std::optional<pdf::PdfTextTheme> loadFontTheme(const std::optional<QString>& family);
  // The regular face of a family, or none.
  std::optional<pdf::PdfFont> loadSingleFont(const QString& family) const;
  // The regular face's file bytes of a family, or none.
  std::optional<QByteArray> loadSingleFontBytes(const QString& family) const;
  // "regular", "bold", "italic", "boldItalic" to the four files' bytes, or none.
  std::optional<QHash<QString, QByteArray>> loadFontBytesMap(const QString& family) const;
  // The theme of one table family, proved by saving a one-page document, or none.
  std::optional<pdf::PdfTextTheme> tryLoadFont(const QString& family) const;
  // The theme from such a map (no assets, no proof), or none.
  static std::optional<pdf::PdfTextTheme> themeFromBytes(const QHash<QString, QByteArray>& bytes);

  const std::optional<QString>& fontWarning() const { return fontWarning_; }
  // Throws PdfFontLoaderStateError before loadFontTheme() or setHasTtfFonts().
  bool hasTtfFonts() const;
  // For a caller that brings its own preloaded theme.
  void setHasTtfFonts(bool value) { hasTtfFonts_ = value; }

 private:
  PdfFamilyResolver resolve_;
  QString fontsDir_;
  std::optional<QString> fontWarning_;
  std::optional<bool> hasTtfFonts_;
};

}  // namespace tellwick::export_pdf
