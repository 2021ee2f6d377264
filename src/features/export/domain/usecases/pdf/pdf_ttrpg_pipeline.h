#pragma once

// The sixteen tabletop blocks as elements of the PDF page flow: twelve as
// cards (a coloured header band over label/value rows, a description, a
// numbered list and a footer, in a frame with curved corners) and four as
// boxes of their own (read-aloud text, skill checks, encounters, NPC lines).

#include <optional>

#include "features/export/domain/entities/export_block.h"
#include "features/export/domain/entities/writing_layout_preset.h"
#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"
#include "features/workspace/domain/entities/design_theme.h"
#include "platform/pdf/pdf_color.h"
#include "platform/pdf/pdf_element.h"

namespace tellwick::export_pdf {

class PdfTtrpgPipeline {
 public:
  // `hasTtfFonts` goes to the text sanitizer; `theme` may recolour the cards.
  PdfTtrpgPipeline(bool hasTtfFonts, std::optional<workspace::DesignTheme> theme)
      : hasTtfFonts_(hasTtfFonts), theme_(std::move(theme)) {}

  // The element of a tabletop block; null for every other type.
  pdf::PdfElementPtr renderTtrpgBlock(const exporting::ExportBlock& block,
                                      const exporting::WritingLayoutPreset& preset) const;
  // The card in its keep-together wrapper, which may break across pages when
  // the card's estimated height is more than the page's usable height.
  // `boxed` (a room's read-aloud box) stands in the body above the description.
  pdf::PdfElementPtr renderTtrpgCard(const TtrpgCardData& card, const exporting::WritingLayoutPreset& preset,
                                     pdf::PdfElementPtr boxed = nullptr) const;

  // The accent drawn: the theme's entity accent (else its accent) when it
  // parses, otherwise the card's own.
  pdf::PdfColor resolveEntityAccent(pdf::PdfColor accent) const;
  // Whether a card may break across pages.
  static bool cardMayBreak(const TtrpgCardData& card, const exporting::WritingLayoutPreset& preset);

  pdf::PdfElementPtr renderReadAloudBox(const exporting::ExportBlock& block, double fs) const;
  pdf::PdfElementPtr renderSkillCheckBox(const exporting::ExportBlock& block, double fs) const;
  pdf::PdfElementPtr renderEncounterBlock(const exporting::ExportBlock& block, double fs) const;
  pdf::PdfElementPtr renderNpcDialogueCard(const exporting::ExportBlock& block, double fs) const;

 private:
  QString clean(const QString& text) const;

  bool hasTtfFonts_;
  std::optional<workspace::DesignTheme> theme_;
};

}  // namespace tellwick::export_pdf
