/*
 * Turns a tabletop block into a tree of PDF elements. renderTtrpgBlock sends read-aloud text,
 * skill checks, encounters and NPC lines to their own box builders; for another type it asks
 * ttrpgCardData for the card's contents and hands them to renderTtrpgCard, or returns null when
 * there are none. Both paths are assembled from the small row, column and box helpers at the top.
 * Block text passes through clean before it becomes an element, and text sizes and gaps are
 * multiples of the preset's font size, so the layout scales with it. Rendering reads the font flag
 * and theme but changes neither.
 */
#include "features/export/domain/usecases/pdf/pdf_ttrpg_pipeline.h"

#include "features/export/domain/usecases/pdf/pdf_text_sanitizer.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::export_pdf {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using exporting::WritingLayoutPreset;
using pdf::PdfElementPtr;

namespace {

// Callers fill this by position, as in {0.9 * fs, false, false, std::nullopt, 0.35 * fs}, so a
// field put in the middle would shift the meaning of the values after it.
struct TtrpgTextLook {
  double size;
  bool bold = false;
  bool italic = false;
  std::optional<pdf::PdfColor> color{};
  // Given as a share of the font size: 0.35 * fs is 4.2 at size 12.
  std::optional<double> lineSpacing{};
};

PdfElementPtr ttrpgText(const QString& text, const TtrpgTextLook& look) {
  pdf::PdfTextStyle style;
  style.fontSize = look.size;
  // A false flag leaves the style's own default in place instead of writing false over it; the
  // same holds for italic.
  if (look.bold) style.bold = true;
  if (look.italic) style.italic = true;
  style.color = look.color;
  style.lineSpacing = look.lineSpacing;
  return std::make_shared<pdf::PdfText>(text, style);
}

PdfElementPtr ttrpgGap(double height) { return pdf::PdfSpace::vertical(height); }

// A row whose first cell is `width` wide and whose second fills and wraps.
PdfElementPtr ttrpgCellRow(double width, PdfElementPtr first, PdfElementPtr rest) {
  // The sized space wraps the first cell to hold it at its width, so labels of any length leave
  // the second cells of successive rows starting at the same place.
  return std::make_shared<pdf::PdfRow>(
      std::vector<pdf::PdfFlexChild>{pdf::PdfFlexChild(std::make_shared<pdf::PdfSpace>(width, std::nullopt, first)),
                                     pdf::pdfExpanded(std::move(rest))},
      pdf::PdfMainAxisAlignment::start, pdf::PdfCrossAxisAlignment::start);
}

// A row whose first cell takes its own width.
PdfElementPtr ttrpgInlineRow(PdfElementPtr first, PdfElementPtr rest) {
  return std::make_shared<pdf::PdfRow>(
      std::vector<pdf::PdfFlexChild>{pdf::PdfFlexChild(std::move(first)), pdf::pdfExpanded(std::move(rest))},
      pdf::PdfMainAxisAlignment::start, pdf::PdfCrossAxisAlignment::start);
}

// The list is taken by value because its pointers are moved out below; a caller that passes its
// own vector keeps it, sharing the same elements.
PdfElementPtr ttrpgColumn(std::vector<PdfElementPtr> children,
                          pdf::PdfCrossAxisAlignment cross = pdf::PdfCrossAxisAlignment::start) {
  std::vector<pdf::PdfFlexChild> flex;
  for (auto& c : children) flex.emplace_back(std::move(c));
  return std::make_shared<pdf::PdfColumn>(std::move(flex), pdf::PdfMainAxisAlignment::start, cross);
}

// The insets run left, top, right, bottom, so only the vertical ones are set here.
PdfElementPtr ttrpgSpaced(double above, double below, PdfElementPtr child) {
  return std::make_shared<pdf::PdfPadding>(pdf::PdfEdgeInsets{0, above, 0, below}, std::move(child));
}

// The infinite width makes the box take all the width it is offered, so fills and borders run
// across the column and not just behind the text.
PdfElementPtr ttrpgFullBox(pdf::PdfBoxDecoration decoration, pdf::PdfEdgeInsets padding, PdfElementPtr child) {
  return std::make_shared<pdf::PdfBox>(std::move(decoration), padding, std::move(child), pdf::kPdfInfinity);
}

}  // namespace

// Depends on the font flag: with the basic fonts a long dash becomes "-" and a character above
// 0xFF without a substitute becomes "?". Fixed labels such as "Creatures: " are plain ASCII and
// skip it.
QString PdfTtrpgPipeline::clean(const QString& text) const { return PdfTextSanitizer::sanitize(text, hasTtfFonts_); }

pdf::PdfColor PdfTtrpgPipeline::resolveEntityAccent(pdf::PdfColor accent) const {
  if (!theme_) return accent;
  // The choice rests on whether the entity accent is set, not on whether it parses. An entity
  // accent that does not parse therefore falls back to the card's own colour, not to the theme's
  // general accent.
  const std::optional<QString>& chosen = theme_->entityAccentColorHex ? theme_->entityAccentColorHex
                                                                       : theme_->accentColorHex;
  const auto argb = workspace::colorFromHex(chosen);
  if (!argb) return accent;
  return pdf::PdfColor::fromArgb(*argb);
}

// Estimates the height in lines of 1.5 times the font size, counting 60 characters of description
// to a line, against 85% of the height between the margins. At size 12 a line is 18 points; an 11
// inch page with 1 inch margins has 9 * 72 * 0.85 = 550.8. Ten fields, 600 characters, 8 list
// lines and the constant 3 make 31 lines, or 558, so that card may break; with one field fewer it
// comes to 540 and is kept whole.
bool PdfTtrpgPipeline::cardMayBreak(const TtrpgCardData& card, const WritingLayoutPreset& preset) {
  const double fs = preset.fontSize;
  const double descriptionLines = card.description ? double(card.description->size()) / 60.0 : 0;
  const double listLines = card.listSection ? double(card.listSection->lines.size()) : 0;
  const double estimate = (double(card.fields.size()) + descriptionLines + listLines + 3) * fs * 1.5;
  // Page height and margins are in inches; 72 turns them into points, the unit of the font size.
  const double usable = (preset.pageHeight - preset.marginTop - preset.marginBottom) * 72 * 0.85;
  return estimate > usable;
}

// Builds the card from the inside out: header band, body rows, then the frame around both, and
// last the outer spacing and the keep-together wrapper. The accent is resolved once, so band and
// frame share one colour.
PdfElementPtr PdfTtrpgPipeline::renderTtrpgCard(const TtrpgCardData& card, const WritingLayoutPreset& preset,
                                                PdfElementPtr boxed) const {
  const double fs = preset.fontSize;
  const pdf::PdfColor accent = resolveEntityAccent(pdf::PdfColor::fromArgb(card.accent));

  std::vector<PdfElementPtr> head{ttrpgText(clean(card.title), {1.3 * fs, true, false, pdf::PdfColor::white()})};
  if (card.subtitle && !card.subtitle->isEmpty()) {
    head.push_back(ttrpgGap(0.15 * fs));
    head.push_back(ttrpgText(clean(*card.subtitle), {0.95 * fs, false, false, pdf::PdfColor(255, 255, 255, 0xDD)}));
  }
  // Only the upper corners are rounded, since the band meets the body below. Their radius of 5.25
  // is the frame's 6 less half of its 1.5 border.
  PdfElementPtr header = ttrpgFullBox({accent, {}, {5.25, 5.25, 0, 0}},
                                      pdf::PdfEdgeInsets::symmetric(0.75 * fs, 0.45 * fs), ttrpgColumn(head));

  std::vector<PdfElementPtr> body;
  for (std::size_t i = 0; i < card.fields.size(); ++i) {
    const auto& [label, value] = card.fields[i];
    body.push_back(ttrpgCellRow(8 * fs, ttrpgText(clean(label), {0.9 * fs, true}), ttrpgText(clean(value), {0.9 * fs})));
    // The last field gets the wider gap, which sets the fields apart from whatever follows them.
    body.push_back(ttrpgGap((i + 1 == card.fields.size() ? 0.4 : 0.25) * fs));
  }
  // Moved in before the description is added, so that a room's read-aloud box stands above its
  // text.
  if (boxed) body.push_back(std::move(boxed));
  if (card.description && !card.description->isEmpty()) {
    body.push_back(ttrpgText(clean(*card.description), {0.9 * fs, false, false, std::nullopt, 0.35 * fs}));
    body.push_back(ttrpgGap(0.4 * fs));
  }
  if (card.listSection && !card.listSection->lines.isEmpty()) {
    body.push_back(ttrpgText(clean(card.listSection->heading), {1.0 * fs, true}));
    body.push_back(ttrpgGap(0.25 * fs));
    for (int i = 0; i < card.listSection->lines.size(); ++i) {
      // The number has a cell of fixed width, so a wrapped line continues under its own text and
      // not under the number. At size 12 the row is indented by 6 points and the number cell is 18
      // wide.
      body.push_back(std::make_shared<pdf::PdfPadding>(
          pdf::PdfEdgeInsets{0.5 * fs, 0, 0, 0},
          ttrpgCellRow(1.5 * fs, ttrpgText(QStringLiteral("%1.").arg(i + 1), {0.9 * fs}),
                       ttrpgText(clean(card.listSection->lines[i]), {0.9 * fs}))));
      body.push_back(ttrpgGap(0.15 * fs));
    }
    body.push_back(ttrpgGap(0.4 * fs));
  }
  if (card.footer && !card.footer->isEmpty()) {
    body.push_back(ttrpgFullBox({std::nullopt, pdf::PdfBorder::topOnly(0.5, pdf::PdfColor::fromRgb(0xBDBDBD)), {}},
                                pdf::PdfEdgeInsets{0, 0.3 * fs, 0, 0},
                                ttrpgText(clean(*card.footer), {0.8 * fs, false, true, pdf::PdfColor::fromRgb(0x616161)})));
  }

  std::vector<PdfElementPtr> frame{header};
  // A card with a title alone gets no padded body, which would otherwise leave an empty strip
  // under the header.
  if (!body.empty()) {
    frame.push_back(std::make_shared<pdf::PdfPadding>(pdf::PdfEdgeInsets::all(0.75 * fs), ttrpgColumn(body)));
  }
  // Stretching gives the header band the full width of the frame, whatever the length of the
  // title.
  PdfElementPtr framed = ttrpgFullBox({std::nullopt, pdf::PdfBorder::all(1.5, accent), pdf::PdfCornerRadii::all(6)},
                                      {}, ttrpgColumn(frame, pdf::PdfCrossAxisAlignment::stretch));
  // A card taller than a page breaks in any case (the builder's rule), so
  // nothing is lost when the estimate is low.
  return std::make_shared<pdf::PdfKeepTogether>(ttrpgSpaced(0.5 * fs, 0.5 * fs, framed), cardMayBreak(card, preset));
}

PdfElementPtr PdfTtrpgPipeline::renderReadAloudBox(const ExportBlock& block, double fs) const {
  return ttrpgSpaced(0.5 * fs, 0.5 * fs,
                     ttrpgFullBox({pdf::PdfColor::fromRgb(0xF5E6C8), pdf::PdfBorder::leftOnly(4, pdf::PdfColor::fromRgb(0x8D6E63)), {}},
                                  pdf::PdfEdgeInsets::all(0.75 * fs),
                                  ttrpgText(clean(block.text), {1.0 * fs, false, true, std::nullopt, 0.4 * fs})));
}

// Unlike the other boxes this one passes no width, so PdfBox's own default decides how wide it is.
PdfElementPtr PdfTtrpgPipeline::renderSkillCheckBox(const ExportBlock& block, double fs) const {
  return ttrpgSpaced(0.25 * fs, 0.25 * fs,
                     std::make_shared<pdf::PdfBox>(
                         pdf::PdfBoxDecoration{pdf::PdfColor::fromRgb(0xE0EAF5), pdf::PdfBorder::all(1, pdf::PdfColor::fromRgb(0x90A4AE)),
                                               pdf::PdfCornerRadii::all(4)},
                         pdf::PdfEdgeInsets::symmetric(0.5 * fs, 0.3 * fs),
                         ttrpgText(clean(block.text), {1.0 * fs, true})));
}

// Reads its details straight from the metadata and leaves out the row of any that is missing or
// empty, together with its gap.
PdfElementPtr PdfTtrpgPipeline::renderEncounterBlock(const ExportBlock& block, double fs) const {
  const Json& m = block.metadata;
  const QString difficulty = ttrpgMetadataText(m, "difficulty").value_or(QString());
  const QString tier = ttrpgMetadataText(m, "tier").value_or(QString());
  const QString creatures = ttrpgMetadataText(m, "creatures").value_or(QString());
  const QString terrain = ttrpgMetadataText(m, "terrain").value_or(QString());
  // The parts are joined by spaces, so text "Ambush", difficulty "Hard" and tier "2" give "Ambush
  // (Hard) - Tier 2". The title is cleaned after joining, which covers the metadata in it too.
  QStringList title{block.text.isEmpty() ? QStringLiteral("Encounter") : block.text};
  if (!difficulty.isEmpty()) title << QLatin1Char('(') + difficulty + QLatin1Char(')');
  if (!tier.isEmpty()) title << QStringLiteral("- Tier ") + tier;
  std::vector<PdfElementPtr> rows{
      ttrpgText(clean(title.join(QLatin1Char(' '))), {1.2 * fs, true, false, pdf::PdfColor::fromRgb(0xB71C1C)})};
  // The description under the title, as the text writers set it.
  if (const QString description = ttrpgMetadataText(m, "description").value_or(QString()); !description.trimmed().isEmpty()) {
    rows.push_back(ttrpgGap(0.3 * fs));
    rows.push_back(ttrpgText(clean(description), {1.0 * fs}));
  }
  if (!creatures.isEmpty()) {
    rows.push_back(ttrpgGap(0.3 * fs));
    rows.push_back(ttrpgInlineRow(ttrpgText(QStringLiteral("Creatures: "), {1.0 * fs, true}),
                                  ttrpgText(clean(creatures), {1.0 * fs})));
  }
  if (!terrain.isEmpty()) {
    rows.push_back(ttrpgGap(0.2 * fs));
    rows.push_back(ttrpgInlineRow(ttrpgText(QStringLiteral("Terrain: "), {1.0 * fs, true}),
                                  ttrpgText(clean(terrain), {1.0 * fs})));
  }
  return ttrpgSpaced(1.0 * fs, 0.5 * fs,
                     ttrpgFullBox({std::nullopt, pdf::PdfBorder::leftOnly(4, pdf::PdfColor::fromRgb(0xD32F2F)), {}},
                                  pdf::PdfEdgeInsets{0.5 * fs, 0, 0, 0.3 * fs}, ttrpgColumn(rows)));
}

PdfElementPtr PdfTtrpgPipeline::renderNpcDialogueCard(const ExportBlock& block, double fs) const {
  // "NPC" stands in only for a missing or null name; a name stored as empty text stays empty.
  const QString name = ttrpgMetadataText(block.metadata, "npcName").value_or(QStringLiteral("NPC"));
  std::vector<PdfElementPtr> rows{ttrpgText(clean(name), {1.0 * fs, true, false, pdf::PdfColor::fromRgb(0x004D40)})};
  if (!block.text.isEmpty()) {
    rows.push_back(ttrpgGap(0.2 * fs));
    rows.push_back(ttrpgText(clean(block.text), {1.0 * fs, false, true, std::nullopt, 0.35 * fs}));
  }
  return ttrpgSpaced(0.4 * fs, 0.4 * fs,
                     ttrpgFullBox({std::nullopt, pdf::PdfBorder::leftOnly(3, pdf::PdfColor::fromRgb(0x00796B)), {}},
                                  pdf::PdfEdgeInsets{0.6 * fs, 0.3 * fs, 0, 0.3 * fs}, ttrpgColumn(rows)));
}

PdfElementPtr PdfTtrpgPipeline::renderTtrpgBlock(const ExportBlock& block, const WritingLayoutPreset& preset) const {
  const double fs = preset.fontSize;
  // These types return here because ttrpgCardData has no card for them; the rest fall through to
  // the card path.
  switch (block.type) {
    case ExportBlockType::readAloudBox: return renderReadAloudBox(block, fs);
    case ExportBlockType::skillCheck: return renderSkillCheckBox(block, fs);
    case ExportBlockType::encounterBlock: return renderEncounterBlock(block, fs);
    case ExportBlockType::npcDialogue: return renderNpcDialogueCard(block, fs);
    default: break;
  }
  std::optional<TtrpgCardData> card = ttrpgCardData(block);
  if (!card) return nullptr;
  // A room's read-aloud text is set as the read-aloud box it is, inside its
  // card; its description follows as the card's text.
  if (block.type == ExportBlockType::roomEntry) {
    const QString readAloud = ttrpgMetadataText(block.metadata, "readAloud").value_or(QString());
    if (!readAloud.trimmed().isEmpty()) {
      const QString description = ttrpgMetadataText(block.metadata, "description").value_or(QString());
      // ttrpgCardData has already joined the read-aloud text and the description into one. The
      // description alone must replace that, or the read-aloud text would be drawn twice, once in
      // its box and once below it.
      card->description = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
      return renderTtrpgCard(*card, preset,
                             renderReadAloudBox(ExportBlock(ExportBlockType::readAloudBox, readAloud), fs));
    }
  }
  return renderTtrpgCard(*card, preset);
}

}  // namespace tellwick::export_pdf
