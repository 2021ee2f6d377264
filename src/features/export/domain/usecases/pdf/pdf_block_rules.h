#pragma once

// The rules of PDF block rendering that decide what a block looks like,
// apart from drawing it: heading sizes and text case, title case, list
// numbering across a block list, revision marks, the runs of inline spans,
// the small-caps lead-in and drop cap sizes, and the design theme's
// scene-break glyphs.

#include <QString>
#include <optional>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::export_pdf {

pdf::PdfTextAlign resolveAlignment(std::optional<exporting::PresetTextAlignment> alignment);
// The start of a paragraph that reads right to left is its right edge, as
// the editor shows it: a left (start) alignment turns to the right there.
pdf::PdfTextAlign pdfStartAlignment(pdf::PdfTextAlign align, const QString& text);

// Words split at single spaces and lower-cased; all but the first small
// words stay so, every other word is capitalised.
QString pdfApplyTitleCase(const QString& text);

struct PdfHeadingLook {
  double size;
  double spaceBefore;
  double spaceAfter;
  bool bold;
  bool italic;
  bool underline;
  pdf::PdfTextAlign align;
  QString text;  // in its case, not yet sanitized
};
// heading1 to heading3 under `rule` (none: the defaults) in `preset`.
PdfHeadingLook pdfHeadingLook(const exporting::ExportBlock& block, const exporting::ElementFormatRule* rule,
                              const exporting::WritingLayoutPreset& preset);

// Per render item, the number of an ordered list item (none for the rest):
// numbering runs on across plain single blocks between ordered items and
// restarts after an unordered item, a dual-dialogue pair or the list's end.
std::vector<std::optional<int>> pdfOrderedListNumbers(const std::vector<exporting::RenderItem>& items);

// With marks on: "revisionIndex" (a number, by its whole part) at least the current revision.
bool pdfHasRevisionMark(const exporting::ExportBlock& block, int currentRevisionIndex);

// One run of a spanned paragraph: [start, start + length) of the text.
struct PdfSpanRun {
  int start;
  int length;
  std::optional<bool> bold, italic, underline;  // unset: the block's
  std::optional<QString> namedStyleId;          // a named-style run
  bool fromSpan = false;                        // false: text between spans
  friend bool operator==(const PdfSpanRun&, const PdfSpanRun&) = default;
};
// Spans walked in order with a cursor; out-of-range spans clamped, spans
// ending at or before the cursor skipped. In prose an italic span that is
// not a named style is underlined instead.
std::vector<PdfSpanRun> pdfSpanRuns(const QString& text, const std::vector<exporting::InlineSpan>& spans, bool prose);

// The number of leading characters the small-caps lead-in upper-cases.
int pdfSmallCapsLeadInLength(const QString& text);
// The drop capital's size in points.
inline double pdfDropCapSize(int lines, double size, double lineHeight) { return size * lines * lineHeight * 0.85; }

// The glyph text of a design-theme scene break ("* * *" for a custom image
// without bytes).
QString pdfSceneBreakGlyph(workspace::SceneBreakOrnament ornament);

}  // namespace tellwick::export_pdf
