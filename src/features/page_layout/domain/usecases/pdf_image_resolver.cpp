/*
 * Decodes picture bytes and builds the box of an image frame. decodeLayoutImage yields an empty
 * optional on failure, and buildImageWidget takes such an optional and prints a caption in place
 * of the picture.
 */
#include "features/page_layout/domain/usecases/pdf_image_resolver.h"

#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"
#include "platform/pdf/pdf_shapes.h"

namespace tellwick::page_layout {

namespace {

// Megabytes a decoded picture may take.
constexpr int kImageAllocationLimitMb = 256;

pdf::PdfImageFit imageFit(const QString& fit) {
  if (fit == QLatin1String("cover")) return pdf::PdfImageFit::cover;
  if (fit == QLatin1String("fill")) return pdf::PdfImageFit::fill;
  if (fit == QLatin1String("none")) return pdf::PdfImageFit::none;
  return pdf::PdfImageFit::contain;
}

}  // namespace

// Empty bytes and a failed decoding, including one over the limit, end the same way, so the caller
// needs a single check.
std::optional<pdf::PdfImage> decodeLayoutImage(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  auto made = pdf::PdfImage::decodeByContent(bytes, kImageAllocationLimitMb);
  if (!made) return std::nullopt;
  return std::move(*made);
}

pdf::PdfElementPtr PdfImageResolver::buildImageWidget(std::optional<pdf::PdfColor> borderColor,
                                                      std::optional<pdf::PdfColor> fillColor,
                                                      const std::optional<pdf::PdfImage>& image, const QString& fit,
                                                      double borderWidth, double cornerRadius, double height,
                                                      double width, const QString& caption) const {
  pdf::PdfBoxDecoration decoration;
  decoration.fill = fillColor;
  // The frame is always outlined: unless it has both a positive width and a colour, it gets a grey
  // line of width 1. A border of width 3 without a colour is therefore drawn as 1 in grey.
  decoration.border = borderWidth > 0 && borderColor ? pdf::PdfBorder::all(borderWidth, *borderColor)
                                                     : pdf::PdfBorder::all(1, pdf::PdfColor(0xBD, 0xBD, 0xBD));
  if (cornerRadius > 0) decoration.radii = pdf::PdfCornerRadii::all(cornerRadius);
  pdf::PdfElementPtr child;
  if (image) {
    // The picture is clipped to the same radius as the box, or its square corners would cover the
    // rounded ones.
    child = std::make_shared<pdf::PdfClippedImage>(*image, imageFit(fit), std::max(cornerRadius, 0.0));
  } else {
    pdf::PdfTextStyle style;
    style.fontSize = 10;
    style.color = pdf::PdfColor(0x9E, 0x9E, 0x9E);
    // A caption of nothing but spaces counts as none, so the test is made on the trimmed text.
    child = std::make_shared<pdf::PdfCenter>(
        std::make_shared<pdf::PdfRichText>(
            pdf::PdfTextSpan(caption.trimmed().isEmpty() ? QStringLiteral("Image") : caption.trimmed(), style),
            pdf::PdfRichTextOptions{.align = pdf::PdfTextAlign::center, .overflow = pdf::PdfTextOverflow::clip}));
  }
  return std::make_shared<pdf::PdfBox>(decoration, pdf::PdfEdgeInsets{}, child, width, height);
}

}  // namespace tellwick::page_layout
