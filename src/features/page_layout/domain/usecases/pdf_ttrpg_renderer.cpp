/*
 * Builds the card of a tabletop block, or a placeholder when its content does not parse. The card
 * is a column inside a frame: the title bar takes the height it needs and the body area gets the
 * rest. Text sizes and the gaps between rows are multiples of the font size f, so the card scales
 * as a whole.
 */
#include "features/page_layout/domain/usecases/pdf_ttrpg_renderer.h"

#include "features/page_layout/domain/entities/layout_content.h"
#include "features/page_layout/domain/usecases/pdf_layout_color.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::page_layout {

namespace {

using namespace tellwick::pdf;

// Sets bold, italic and line spacing only when asked for, so otherwise the style's own defaults
// stay in force.
std::shared_ptr<PdfRichText> cardText(const QString& text, double size, std::optional<pdf::PdfColor> color = std::nullopt,
                                      bool bold = false, bool italic = false, double lineSpacing = 0) {
  PdfTextStyle style;
  style.fontSize = size;
  style.color = color;
  if (bold) style.bold = true;
  if (italic) style.italic = true;
  if (lineSpacing > 0) style.lineSpacing = lineSpacing;
  return std::make_shared<PdfRichText>(PdfTextSpan(text, style), PdfRichTextOptions{.overflow = PdfTextOverflow::clip});
}

}  // namespace

PdfElementPtr PdfTtrpgRenderer::buildTtrpgWidget(std::optional<pdf::PdfColor> borderColor,
                                                 const std::optional<QString>& contentJson,
                                                 std::optional<pdf::PdfColor> fillColor, double f, double borderWidth,
                                                 double cornerRadius, double height, double p, double width) const {
  // A border counts as the element's own only with a positive width and a colour. The dereferences
  // of borderColor below rely on this flag.
  const bool ownBorder = borderWidth > 0 && borderColor;
  const double radius = cornerRadius > 0 ? cornerRadius : 6;
  const auto content = parseTtrpgContent(contentJson);
  if (!content) {
    PdfBoxDecoration decoration;
    decoration.fill = fillColor.value_or(pdf::PdfColor(0xFF, 0xF8, 0xE1));
    decoration.border = ownBorder ? PdfBorder::all(borderWidth, *borderColor) : PdfBorder::all(1, pdf::PdfColor(0xA1, 0x88, 0x7F));
    decoration.radii = PdfCornerRadii::all(radius);
    return std::make_shared<PdfBox>(decoration, PdfEdgeInsets::all(std::max(p, 0.0)),
                                    std::make_shared<PdfCenter>(cardText(QStringLiteral("TTRPG Block"), 10,
                                                                         pdf::PdfColor(0x79, 0x55, 0x48))),
                                    width, height);
  }

  // The content's accent wins, then the border colour, even when the border width is 0, then
  // brown. An accent text that cannot be read gives black and does not fall through to the border
  // colour.
  const pdf::PdfColor accent = content->accentColorHex ? pdfColorFromHex(*content->accentColorHex)
                                                : borderColor.value_or(pdf::PdfColor(0x79, 0x55, 0x48));
  // Without a border of its own the card still gets a frame, 1.5 wide and in the accent colour.
  const double frameWidth = ownBorder ? borderWidth : 1.5;

  // Title bar: accent fill, white title and subtitle, top corners rounded.
  std::vector<PdfFlexChild> titleLines;
  if (!content->title.isEmpty()) titleLines.emplace_back(cardText(content->title, 1.3 * f, pdf::PdfColor::white(), true));
  if (!content->subtitle.isEmpty()) {
    // The gap belongs between two lines, so a subtitle without a title starts at the top of the
    // bar.
    if (!titleLines.empty()) titleLines.emplace_back(PdfSpace::vertical(0.15 * f));
    titleLines.emplace_back(cardText(content->subtitle, 0.95 * f, pdf::PdfColor(0xFF, 0xFF, 0xFF, 0xDD)));
  }
  PdfBoxDecoration bar;
  bar.fill = accent;
  // The bar lies inside the frame line, so its corners need a smaller radius to follow the curve:
  // 6 with a frame of 1.5 gives 5.25. A frame wider than twice the radius would make it negative,
  // hence the floor of 0.
  bar.radii = PdfCornerRadii::top(std::max(radius - frameWidth / 2, 0.0));
  auto titleBar = std::make_shared<PdfBox>(bar, PdfEdgeInsets::symmetric(p, 0.6 * p),
                                           std::make_shared<PdfColumn>(std::move(titleLines)), kPdfInfinity);

  // Body: attribute rows, then the body text, then the footer strip.
  std::vector<PdfFlexChild> body;
  for (const TtrpgAttribute& attribute : content->attributes) {
    std::vector<PdfFlexChild> cells;
    // Labels share a fixed column so that the values line up: at f = 10 it is 80 wide with text of
    // size 9. The value takes the rest of the row.
    cells.emplace_back(std::make_shared<PdfSpace>(8 * f, std::nullopt, cardText(attribute.label, 0.9 * f, std::nullopt, true)));
    cells.push_back(pdfExpanded(cardText(attribute.value, 0.9 * f)));
    body.emplace_back(std::make_shared<PdfRow>(std::move(cells), PdfMainAxisAlignment::start, PdfCrossAxisAlignment::start));
    body.emplace_back(PdfSpace::vertical(0.25 * f));
  }
  if (!content->body.isEmpty()) {
    // Each attribute row already ends with a gap of 0.25 f, so the body text starts 0.65 f below
    // the last one, 6.5 at f = 10.
    if (!content->attributes.empty()) body.emplace_back(PdfSpace::vertical(0.4 * f));
    body.emplace_back(cardText(content->body, 0.9 * f, std::nullopt, false, false, 0.35 * f));
  }
  if (!content->footerText.isEmpty()) {
    body.emplace_back(PdfSpace::vertical(0.4 * f));
    PdfBoxDecoration line;
    line.border = PdfBorder::topOnly(0.5, pdf::PdfColor(0xBD, 0xBD, 0xBD));
    // The inset adds the 0.5 of the line to the gap of 0.3 f, so the text clears the line: 3.5 at
    // f = 10.
    body.emplace_back(std::make_shared<PdfBox>(
        line, PdfEdgeInsets{0, 0.5 + 0.3 * f, 0, 0},
        cardText(content->footerText, 0.8 * f, pdf::PdfColor(0x61, 0x61, 0x61), false, true), kPdfInfinity));
  }
  auto bodyArea = std::make_shared<PdfPadding>(PdfEdgeInsets::all(std::max(p, 0.0)), std::make_shared<PdfColumn>(std::move(body)));

  std::vector<PdfFlexChild> card;
  card.emplace_back(titleBar);
  // Expanding the body area needs a column of full height, which is why the outer column is built
  // with PdfMainAxisSize::max.
  card.push_back(pdfExpanded(bodyArea));
  PdfBoxDecoration frame;
  frame.fill = fillColor;
  frame.border = PdfBorder::all(frameWidth, ownBorder ? *borderColor : accent);
  frame.radii = PdfCornerRadii::all(radius);
  // The card's rows sit inside the frame line.
  return std::make_shared<PdfBox>(frame, PdfEdgeInsets::all(frameWidth),
                                  std::make_shared<PdfColumn>(std::move(card), PdfMainAxisAlignment::start,
                                                              PdfCrossAxisAlignment::stretch, PdfMainAxisSize::max),
                                  width, height);
}

}  // namespace tellwick::page_layout
