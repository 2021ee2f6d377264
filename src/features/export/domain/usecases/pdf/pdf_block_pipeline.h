#pragma once

// Export blocks as the page elements of the PDF flows: headings, text with
// inline styles, lists, scene breaks, stage-play labels, dual-dialogue
// columns, scene numbers and revision marks in the margins, the design
// theme's ornaments, small-caps lead-ins and drop caps, and the tabletop
// cards with their conditional break, and the project's named styles on
// paragraphs and spans.

#include <QByteArray>
#include <QHash>
#include <memory>
#include <optional>
#include <vector>

#include "features/documents/domain/style_definition.h"

#include "features/export/domain/entities/export_block.h"
#include "platform/state/cancel_token.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_element.h"

namespace tellwick::export_pdf {

// The project's named styles and the regular faces their font families
// loaded to (a family that did not load is absent).
struct PdfNamedStyles {
  std::vector<StyleDefinition> styles;
  QHash<QString, pdf::PdfFont> fonts;
  // The first style with that id, or null.
  const StyleDefinition* find(const QString& id) const;
};

struct PdfRenderOptions {
  std::shared_ptr<const PdfNamedStyles> namedStyles;
  bool includeSceneNumbers = false;
  bool showRevisionMarks = false;
  int currentRevisionIndex = 1;
  std::optional<QByteArray> ornamentImageBytes;
  // The opening style waits for the first paragraph (a chapter's heading
  // was rendered in a pass of its own); updated when the pass ends.
  bool openingPending = false;
  // Set: the pass stops between blocks once it is cancelled (the caller
  // then throws the partial elements away).
  const CancelToken* cancel = nullptr;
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
