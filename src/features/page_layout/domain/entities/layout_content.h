#pragma once

// Readers of an element's stored content, shared by the PDF output and the
// canvas so both show the same words. A stored text may be anything a
// damaged library holds: every reader gives its fallback, never an error.

#include <QString>
#include <optional>
#include <vector>

namespace tellwick::page_layout {

// A text frame's text: a JSON text; an object's "text"; an object's
// "paragraphs" or a list, joined with line breaks (an object entry by its
// "text"); anything else, or content that is not JSON, as stored. No
// content is the empty text.
QString extractFrameText(const std::optional<QString>& contentJson);

struct TtrpgAttribute {
  QString label;
  QString value;
  friend bool operator==(const TtrpgAttribute&, const TtrpgAttribute&) = default;
};

struct TtrpgBlockContent {
  QString title;
  QString subtitle;
  QString body;
  QString footerText;
  std::vector<TtrpgAttribute> attributes;  // none with an empty label
  std::optional<QString> accentColorHex;   // the content's, else its metadata's
  friend bool operator==(const TtrpgBlockContent&, const TtrpgBlockContent&) = default;
};

// None when the content is absent, empty, not JSON or not an object: the
// renderers then draw their placeholder.
std::optional<TtrpgBlockContent> parseTtrpgContent(const std::optional<QString>& contentJson);

}  // namespace tellwick::page_layout
