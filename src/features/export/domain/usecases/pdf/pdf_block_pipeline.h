#pragma once

// Export blocks as the page elements of the PDF flows: headings, text with
// inline styles, lists, scene breaks, stage-play labels, dual-dialogue
// columns, scene numbers and revision marks in the margins, the design
// theme's ornaments, small-caps lead-ins and drop caps, and the tabletop
// cards with their conditional break. Named styles are not applied yet.

#include <QByteArray>
#include <optional>
#include <vector>

#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_element.h"

namespace tellwick::export_pdf {

struct PdfRenderOptions {
  bool includeSceneNumbers = false;
  bool showRevisionMarks = false;
  int currentRevisionIndex = 1;
  std::optional<QByteArray> ornamentImageBytes;
  // The opening style waits for the first paragraph (a chapter's heading
  // was rendered in a pass of its own); updated when the pass ends.
  bool openingPending = false;
};

class PdfBlockPipeline {
 public:
  explicit PdfBlockPipeline(bool hasTtfFonts) : hasTtfFonts_(hasTtfFonts) {}

  std::vector<pdf::PdfElementPtr> renderBlocks(const std::vector<exporting::ExportBlock>& blocks,
                                               const exporting::WritingLayoutPreset& preset,
                                               const workspace::DesignTheme* theme, PdfRenderOptions& options) const;

  QString sanitize(const QString& text) const;

 private:
  bool hasTtfFonts_;
};

}  // namespace tellwick::export_pdf
