/*
 * Turns one laid-out page into one PDF page. renderPage drops hidden elements, sorts the rest and
 * asks content for the drawing of each, and the results go onto one layer the size of the page.
 * Loaded fonts and decoded pictures are kept in two hash tables that calls on the same object
 * share, both guarded by mutex_. The methods that use a table take the lock themselves, so none of
 * them may be called with it held. Flow frames just look up their text here, so their chains must
 * be laid out before renderPage runs.
 */
#include "features/page_layout/domain/usecases/layout_to_pdf.h"

#include <QMutexLocker>
#include <algorithm>
#include <cmath>

#include "core/typesetting/pdf_knuth_plass_text.h"
#include "features/page_layout/domain/entities/layout_content.h"
#include "features/page_layout/domain/usecases/pdf_image_resolver.h"
#include "features/page_layout/domain/usecases/pdf_layout_color.h"
#include "features/page_layout/domain/usecases/pdf_ttrpg_renderer.h"
#include "features/workspace/domain/usecases/design_page_geometry.h"
#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"
#include "platform/pdf/pdf_shapes.h"

namespace tellwick::page_layout {

namespace {

using namespace tellwick::pdf;

// A border needs both a positive width and a colour: width 2 without a colour gives none. any
// tells the caller whether the element asked for a fill, a border or rounded corners, and a corner
// radius alone is enough to set it.
PdfBoxDecoration frameDecoration(const LayoutElement& e, bool& any) {
  PdfBoxDecoration d;
  d.fill = pdfColorFromHex(e.fillColorHex());
  const auto borderColor = pdfColorFromHex(e.borderColorHex());
  if (e.borderWidth() > 0 && borderColor) d.border = PdfBorder::all(e.borderWidth(), *borderColor);
  if (e.cornerRadius() > 0) d.radii = PdfCornerRadii::all(e.cornerRadius());
  any = d.fill || (e.borderWidth() > 0 && borderColor) || e.cornerRadius() > 0;
  return d;
}

// The match is exact and case-sensitive, so "Center" or an unknown word is set left.
PdfTextAlign alignmentOf(const QString& text) {
  if (text == QLatin1String("center")) return PdfTextAlign::center;
  if (text == QLatin1String("right")) return PdfTextAlign::right;
  if (text == QLatin1String("justified")) return PdfTextAlign::justify;
  return PdfTextAlign::left;
}

// Has to run before std::max: std::max(NaN, 0.0) returns NaN, because a comparison with NaN is
// false.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

LayoutToPdf::LayoutToPdf(LayoutFontLoader fonts) : fonts_(std::move(fonts)) {}

// Width and height fall back separately, so a page with a width of 400 and no height is 400 wide
// and as high as the theme's page. Zero, negative and NaN values fail the "> 0" test and count as
// not given.
QSizeF LayoutToPdf::pageSize(const LayoutPage& page, const workspace::DesignTheme& theme) {
  const workspace::DesignPageGeometry geometry = workspace::designPageGeometry(theme, false);
  const double width = page.pageWidthPt && *page.pageWidthPt > 0 ? *page.pageWidthPt : geometry.width;
  const double height = page.pageHeightPt && *page.pageHeightPt > 0 ? *page.pageHeightPt : geometry.height;
  return QSizeF(width, height);
}

// Called from content for image frames. The lock is held through the decoding, so threads that
// share this object wait for each other here and do not decode the same buffer twice.
std::optional<PdfImage> LayoutToPdf::imageFor(const QString& assetId, const QByteArray& bytes) {
  QMutexLocker lock(&mutex_);
  auto found = images_.find(assetId);
  // Compares the buffer's address and length, not its content, which stays cheap for large
  // pictures. This is sound because the entry holds its own share of the QByteArray: the buffer
  // cannot be freed and its address reused for other bytes while the entry exists. Equal bytes in
  // another buffer are decoded again and replace the entry.
  if (found != images_.end() && found->bytes.constData() == bytes.constData() && found->bytes.size() == bytes.size()) {
    return found->image;
  }
  // A failed decoding is stored too, as an empty image, so a broken picture is not tried again for
  // each page that shows it.
  DecodedImage decoded{bytes, decodeLayoutImage(bytes)};
  images_.insert(assetId, decoded);
  return decoded.image;
}

PdfTextTheme LayoutToPdf::flowFaces(const workspace::DesignTheme& theme) {
  PdfTextTheme faces = PdfTextTheme::basic();
  if (!fonts_) return faces;
  QMutexLocker lock(&mutex_);
  auto found = loadedFonts_.find(theme.bodyFontFamily);
  // The loader runs with mutex_ held, so it must not call back into this object: QMutex is not
  // recursive by default and would deadlock. An empty result is stored as well, so a family that
  // does not load is asked for once.
  if (found == loadedFonts_.end()) found = loadedFonts_.insert(theme.bodyFontFamily, fonts_(theme.bodyFontFamily));
  // Just the base face is replaced; the other faces stay the builder's basic ones.
  if (*found) faces.base = **found;
  return faces;
}

// Builds the box even when the frame has no text, so its fill and border still print and child
// stays null.
PdfElementPtr LayoutToPdf::textFrame(const LayoutElement& e, const workspace::DesignTheme& theme) {
  bool decorated = false;
  const PdfBoxDecoration decoration = frameDecoration(e, decorated);
  const QString text = extractFrameText(e.contentJson);
  PdfElementPtr child;
  if (!text.isEmpty()) {
    // The callback answers "is it shipped" by loading the family into loadedFonts_, so the font is
    // ready when the style is filled in below. It locks for each question and lets go on return,
    // which leaves the mutex free for the later lookup. Without a loader an empty function is
    // passed, and layoutTextStyle then returns a size and no family.
    const LayoutTextStyle chosen = layoutTextStyle(
        e, theme, fonts_ ? ShippedFontFamily([this](const QString& family) {
          QMutexLocker lock(&mutex_);
          auto found = loadedFonts_.find(family);
          if (found == loadedFonts_.end()) found = loadedFonts_.insert(family, fonts_(family));
          return found->has_value();
        })
                         : ShippedFontFamily());
    PdfTextStyle style;
    style.fontSize = chosen.fontSize;
    style.color = pdfColorFromHex(e.textColorHex()).value_or(pdf::PdfColor::black());
    if (chosen.fontFamily) {
      QMutexLocker lock(&mutex_);
      // layoutTextStyle names a family only after the callback found a font for it, so the entry
      // is already in the table.
      if (const auto& font = loadedFonts_.value(*chosen.fontFamily)) style.font = *font;
    }
    const PdfTextAlign align = alignmentOf(e.textAlignment());
    PdfTextSpan span(text, style);
    // Justified text goes to the Knuth-Plass setter, which weighs the line breaks of a paragraph
    // together to keep the word gaps even. Other alignments use the plain rich text element. Both
    // clip what does not fit.
    if (align == PdfTextAlign::justify) {
      child = std::make_shared<typesetting::KnuthPlassRichText>(std::move(span), align, PdfTextOverflow::clip);
    } else {
      child = std::make_shared<PdfRichText>(std::move(span),
                                            PdfRichTextOptions{.align = align, .overflow = PdfTextOverflow::clip});
    }
  }
  // A padding of 12 stays 12, -3 becomes 0 and NaN becomes 8.
  const double padding = std::max(finiteOr(e.padding(), 8), 0.0);
  return std::make_shared<PdfBox>(decorated ? decoration : PdfBoxDecoration{}, PdfEdgeInsets::all(padding), child,
                                  e.width, e.height);
}

// Chooses the builder by element type. Colours are passed on as optionals, so a colour that is not
// set stays distinct from black until a builder picks its own default.
PdfElementPtr LayoutToPdf::content(const LayoutElement& e, const workspace::DesignTheme& theme,
                                   const QHash<QString, QByteArray>& imageCache, const FlowFrames& flows) {
  switch (e.type) {
    case LayoutElementType::textFrame:
      return textFrame(e, theme);
    case LayoutElementType::imageFrame: {
      std::optional<PdfImage> image;
      const Json style = e.styleMap();
      if (auto it = style.find("imageAssetId"); it != style.end() && it->is_string()) {
        const QString assetId = QString::fromStdString(it->get<std::string>());
        // image stays empty when the style names no asset, the cache lacks its bytes or they
        // cannot be decoded. In each case the resolver below prints the placeholder.
        if (auto bytes = imageCache.find(assetId); bytes != imageCache.end()) image = imageFor(assetId, *bytes);
      }
      QString caption;
      if (auto it = style.find("caption"); it != style.end() && it->is_string()) {
        caption = QString::fromStdString(it->get<std::string>());
      }
      return PdfImageResolver().buildImageWidget(pdfColorFromHex(e.borderColorHex()), pdfColorFromHex(e.fillColorHex()),
                                                 image, e.imageFit(), e.borderWidth(), e.cornerRadius(), e.height,
                                                 e.width, caption);
    }
    case LayoutElementType::ttrpgBlock:
      // Without a size of its own the block uses 10, not the theme's body size.
      return PdfTtrpgRenderer().buildTtrpgWidget(pdfColorFromHex(e.borderColorHex()), e.contentJson,
                                                 pdfColorFromHex(e.fillColorHex()), e.fontSize().value_or(10),
                                                 e.borderWidth(), e.cornerRadius(), e.height, e.padding(), e.width);
    case LayoutElementType::shapeRect: {
      bool decorated = false;
      // The decorated flag is not needed here, since a decoration with nothing set can be passed
      // on as it is.
      return std::make_shared<PdfBox>(frameDecoration(e, decorated), PdfEdgeInsets{}, nullptr, e.width, e.height);
    }
    case LayoutElementType::shapeEllipse: {
      const auto border = pdfColorFromHex(e.borderColorHex());
      return std::make_shared<PdfEllipse>(pdfColorFromHex(e.fillColorHex()), border, e.borderWidth());
    }
    case LayoutElementType::ruleLine:
      return std::make_shared<PdfRuleBar>(pdfColorFromHex(e.strokeColorHex()).value_or(pdf::PdfColor::black()),
                                          e.strokeWidth());
    case LayoutElementType::flowContent: {
      bool decorated = false;
      const PdfBoxDecoration decoration = frameDecoration(e, decorated);
      PdfElementPtr text;
      // A frame whose id is not in flows gets a null chain, and text stays null: the box prints
      // its decoration alone.
      if (auto chain = flows.value(e.id)) text = chain->frameText(e.id);
      return std::make_shared<PdfBox>(decorated ? decoration : PdfBoxDecoration{},
                                      PdfEdgeInsets::all(std::max(finiteOr(e.padding(), 8), 0.0)), text, e.width,
                                      e.height);
    }
  }
  return std::make_shared<PdfSpace>(e.width, e.height);
}

PdfPage LayoutToPdf::renderPage(const LayoutPage& page, const std::vector<LayoutElement>& elements,
                                const workspace::DesignTheme& theme, const QHash<QString, QByteArray>& imageCache,
                                const FlowFrames& flows) {
  const QSizeF size = pageSize(page, theme);
  // Pointers into elements spare copying them; they hold for this call because the vector is not
  // changed.
  std::vector<const LayoutElement*> order;
  order.reserve(elements.size());
  for (const LayoutElement& e : elements) {
    if (e.visible) order.push_back(&e);
  }
  // The sort must be stable: elements with equal zIndex keep their list order, so the later one is
  // painted on top each time.
  std::stable_sort(order.begin(), order.end(),
                   [](const LayoutElement* a, const LayoutElement* b) { return a->zIndex < b->zIndex; });
  std::vector<PdfPlaced> placed;
  placed.reserve(order.size());
  for (const LayoutElement* e : order) {
    // A size the builder cannot lay out draws nothing rather than stopping the page.
    const double w = std::max(finiteOr(e->width, 0), 0.0);
    const double h = std::max(finiteOr(e->height, 0), 0.0);
    // Position and rotation fall back to 0 and opacity to 1, so one bad number does not hide the
    // element or spoil the page.
    placed.push_back(PdfPlaced{content(*e, theme, imageCache, flows), finiteOr(e->x, 0), finiteOr(e->y, 0), w, h,
                            finiteOr(e->rotation, 0), finiteOr(e->opacity, 1)});
  }
  PdfPageFormat format;
  format.width = size.width();
  format.height = size.height();
  // Element positions count from the page's own edge, so a margin would shift them.
  format.marginTop = format.marginBottom = format.marginLeft = format.marginRight = 0;
  return PdfPage{format, std::make_shared<PdfPlacedLayer>(size, pdfColorFromHex(page.backgroundColorHex),
                                                          std::move(placed))};
}

}  // namespace tellwick::page_layout
