#pragma once

// A compiled manuscript as a Word document (WordprocessingML in a ZIP
// package): title and front matter, the body, the style sheet with the
// project's named styles, a running header with the page number, and notes.
// Holds nothing between calls; safe on any thread.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "features/documents/domain/style_definition.h"
#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/export/domain/usecases/export_style_utils.h"
#include "platform/result/result.h"

namespace tellwick::exporting {

struct DocxExportOptions {
  std::optional<QString> author;
  bool includeSceneNumbers = false;
  bool includeTableOfContents = false;
  std::vector<StyleDefinition> namedStyles;
  WritingLayoutPreset preset;
  QString title;
  // A prose manuscript's italic spans come out underlined (the manuscript
  // convention); a designed book's stay italic.
  bool italicsAsUnderline = true;
  QString creditLine = QStringLiteral("by");  // before the author on the title page
};

struct FootnoteEntry {
  int id = 0;  // as written in the footnotes part
  QString text;
};

class ExportDocx {
 public:
  // Fails, naming the block, when a note's "id" is not a whole number; the
  // export then saves nothing.
  Result<QByteArray, ExportWriteError> exportFromBlocks(const std::vector<ExportBlock>& blocks,
                                                        const DocxExportOptions& options) const;

  // The package parts, for tests and golden files.
  static QString contentTypesXml(bool hasNotes, bool hasLists = false);
  static QString packageRelsXml();
  static QString documentRelsXml(bool hasNotes, bool hasLists = false);
  // Bullets as list 1; each numbered list its own list from 2 on, so each
  // starts again at 1.
  static QString numberingXml(int numberedLists);
  static QString stylesXml(const WritingLayoutPreset& preset, const std::vector<StyleDefinition>& namedStyles);
  static QString headerXml(const std::optional<QString>& author, const QString& title, const WritingLayoutPreset& preset);
  static QString footnotesXml(const std::vector<FootnoteEntry>& notes, const WritingLayoutPreset& preset);
};

}  // namespace tellwick::exporting
