#pragma once

// Rich Text Format as the import keeps it: text, paragraph breaks, headings
// (by heading style or outline level), bold, italic, underline,
// strike-through, footnotes and tables (as pipe tables). Everything else
// (fonts, colours, layout, pictures) is dropped; pictures are counted.
// A single pass over text the caller has already decoded; no input is
// refused and nothing is logged.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <utility>
#include <vector>

#include "features/import/data/parsers/editor_json_builder.h"

namespace tellwick::importing {

// What the formatted scan reads out of one RTF text.
struct RtfContent {
  std::vector<FormattedParagraph> paragraphs;
  std::vector<FootnoteEntry> footnotes;
  int imageCount = 0;
  int tableCount = 0;
};

class RtfParser {
 public:
  // A file's text: UTF-8 when the bytes are that, else every byte above 127
  // outside an escape read in the code page the file declares (\ansicpgN;
  // Windows-1252 when it names none or one this reader lacks), as its
  // escaped bytes are.
  static QString decodeBytes(QByteArrayView bytes);

  // The picture count and the document JSON of the text.
  std::pair<int, QString> rtfToEditorJson(QStringView rtf) const;
  // The text alone, trimmed (document notes).
  QString rtfToPlainText(QStringView rtf) const;

  // The formatted scan behind rtfToEditorJson.
  RtfContent parseFormatted(QStringView rtf) const;
};

}  // namespace tellwick::importing
