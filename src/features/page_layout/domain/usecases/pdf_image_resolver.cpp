#include "features/page_layout/domain/usecases/pdf_image_resolver.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

#include "platform/pdf/pdf_layout_elements.h"
#include "platform/pdf/pdf_rich_text.h"

namespace tellwick::page_layout {

namespace {

// Megabytes a decoded picture may take.
constexpr int kImageAllocationLimitMb = 256;

// The picture fitted into the element's box and clipped to it.
class FittedImage final : public pdf::PdfElement {
 public:
  FittedImage(pdf::PdfImage image, QString fit, double radius)
      : image_(std::move(image)), fit_(std::move(fit)), radius_(radius) {}
  void layout(const pdf::PdfLayoutContext&, const pdf::PdfBoxConstraints& raw) override {
    const auto c = raw.normalized();
    setSize(QSizeF(c.hasBoundedWidth() ? c.maxWidth : image_.width(), c.hasBoundedHeight() ? c.maxHeight : image_.height()));
  }
  void paint(pdf::PdfPaintContext& context) override {
    const QSizeF box = this->box().size();
    const double iw = image_.width();
    const double ih = image_.height();
    if (iw <= 0 || ih <= 0 || box.isEmpty()) return;
    QSizeF drawn;
    if (fit_ == QLatin1String("fill")) {
      drawn = box;
    } else if (fit_ == QLatin1String("none")) {
      drawn = QSizeF(iw, ih);
    } else {
      const double sx = box.width() / iw;
      const double sy = box.height() / ih;
      const double s = fit_ == QLatin1String("cover") ? std::max(sx, sy) : std::min(sx, sy);
      drawn = QSizeF(iw * s, ih * s);
    }
    const QRectF target(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
    QPainter& painter = *context.painter;
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), box), radius_, radius_);
    painter.setClipPath(clip, Qt::IntersectClip);
    context.canvas->drawImage(image_, target);
    painter.restore();
  }

 private:
  pdf::PdfImage image_;
  QString fit_;
  double radius_;
};

}  // namespace

std::optional<pdf::PdfImage> decodeLayoutImage(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(kImageAllocationLimitMb);
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  auto made = pdf::PdfImage::fromImage(image);
  if (!made) return std::nullopt;
  return std::move(*made);
}

pdf::PdfElementPtr PdfImageResolver::buildImageWidget(std::optional<pdf::PdfColor> borderColor,
                                                      std::optional<pdf::PdfColor> fillColor,
                                                      const std::optional<pdf::PdfImage>& image, const QString& fit,
                                                      double borderWidth, double cornerRadius, double height,
                                                      double width) const {
  pdf::PdfBoxDecoration decoration;
  decoration.fill = fillColor;
  decoration.border = borderWidth > 0 && borderColor ? pdf::PdfBorder::all(borderWidth, *borderColor)
                                                     : pdf::PdfBorder::all(1, pdf::PdfColor(0xBD, 0xBD, 0xBD));
  if (cornerRadius > 0) decoration.radii = pdf::PdfCornerRadii::all(cornerRadius);
  pdf::PdfElementPtr child;
  if (image) {
    child = std::make_shared<FittedImage>(*image, fit, std::max(cornerRadius, 0.0));
  } else {
    pdf::PdfTextStyle style;
    style.fontSize = 10;
    style.color = pdf::PdfColor(0x9E, 0x9E, 0x9E);
    child = std::make_shared<pdf::PdfCenter>(
        std::make_shared<pdf::PdfRichText>(pdf::PdfTextSpan(QStringLiteral("Image"), style),
                                           pdf::PdfRichTextOptions{.overflow = pdf::PdfTextOverflow::clip}));
  }
  return std::make_shared<pdf::PdfBox>(decoration, pdf::PdfEdgeInsets{}, child, width, height);
}

}  // namespace tellwick::page_layout
