#pragma once

// Export blocks as WordprocessingML paragraph records, and those records,
// their runs and dual-dialogue tables written as XML text. The DOCX package
// and the tabletop renderers build the same records.

#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"

namespace tellwick::exporting {

enum class DocxStyle { title, heading1, heading2, heading3, paragraph, sceneBreak, tocHeading, tocField };

struct DocxRun {
  QString text;  // or a note-reference marker
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;
  std::optional<QString> characterStyleId{};
  friend bool operator==(const DocxRun&, const DocxRun&) = default;
};

struct DocxParagraph {
  QString text;
  DocxStyle style = DocxStyle::paragraph;
  std::optional<std::vector<DocxRun>> runs{};
  bool pageBreakAfter = false;
  bool pageBreakBefore = false;
  std::optional<int> numId{};  // a list item: the list in the numbering part
  bool sceneNumberTabs = false;
  std::optional<ElementFormatRule> rule{};
  std::optional<QString> namedStyleId{};
  bool quote = false;  // a block quote's paragraph, in the Quote style
  // The contents field's entries, level (1 to 3) and title, in book order.
  std::vector<std::pair<int, QString>> tocEntries{};
};

// From a note reference "[n]" in the text to the id its note is written
// under in the footnotes part.
using DocxNoteIds = std::map<int, int>;

namespace docx {

// A run that stands for a reference to note `id`; never written as text.
DocxRun noteReferenceRun(int id);
std::optional<int> noteReferenceId(const DocxRun& run);

// WordprocessingML units: halves away from zero.
long twips(double inches);
long pointTwips(double points);
long halfPoints(double points);
long autoLine(double multiple);
long textWidth(const WritingLayoutPreset& preset);

// `italicsAsUnderline`: in a prose preset an italic span is underlined, the
// manuscript convention; a designed book keeps its italics.
std::optional<DocxParagraph> blockToDocxParagraph(const ExportBlock& block, const WritingLayoutPreset& preset,
                                                  const DocxNoteIds& footnoteIds = {}, bool italicsAsUnderline = true);
std::vector<DocxRun> blockToRuns(const ExportBlock& block, const ElementFormatRule* rule,
                                 const WritingLayoutPreset& preset, const DocxNoteIds& footnoteIds,
                                 bool italicsAsUnderline = true);
std::vector<DocxRun> splitFootnoteRefs(const QString& text, const DocxNoteIds& footnoteIds, bool bold, bool italic,
                                       bool underline);
std::vector<DocxRun> expandFootnoteRefsInRuns(const std::vector<DocxRun>& runs, const DocxNoteIds& footnoteIds);
DocxParagraph buildLabeledDocxParagraph(const ExportBlock& block, const ElementFormatRule* rule, const QString& label);
DocxParagraph blockToDocxParagraphWithSceneNumber(const ExportBlock& block, const WritingLayoutPreset& preset,
                                                  int sceneNumber);

// A borderless two-column table; note references in it stay text.
QString buildDualDialogueTableXml(const std::vector<ExportBlock>& left, const std::vector<ExportBlock>& right,
                                  const WritingLayoutPreset& preset);
void appendBlockParagraphXml(QString& out, const DocxParagraph& paragraph, const WritingLayoutPreset& preset);
// `styleSetsSize`: the paragraph's style (a heading, the title) gives the size.
void appendBlockRunXml(QString& out, const DocxRun& run, const WritingLayoutPreset& preset,
                       const std::optional<QString>& paragraphNamedStyleId, bool styleSetsSize = false);

}  // namespace docx
}  // namespace tellwick::exporting
