/*
 * Decodes a frame's picture, fits it inside the border and keeps a copy sized for the current
 * zoom. The view's constructor does the costly work in order: box, inner area, decoding, fitting,
 * scaling. paint() then draws the box and copies the picture, or draws an icon if none was kept.
 * The kept copy depends on the pixel scale given at layout, so a sharp picture at a higher zoom
 * needs a new layout.
 */
#include "features/page_layout/presentation/widgets/element_renderers/image_frame_renderer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

#include "features/page_layout/presentation/widgets/element_renderers/frame_box.h"
#include "platform/fonts/icon_font.h"

namespace tellwick::page_layout {

namespace {

// A picture larger than this many pixels is not decoded on the canvas.
constexpr int kFramePictureLimitMb = 256;

QImage decodeFramePicture(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // A picture that would need more memory than this makes read() fail, and it ends up as a null
  // image like unreadable bytes.
  reader.setAllocationLimit(kFramePictureLimitMb);
  // Applies the orientation stored with the picture, so the fit works with the size of the picture
  // as it is seen.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class ImageFrameView final : public ElementView {
 public:
  ImageFrameView(const LayoutElement& element, const ElementViewInputs& inputs) : size_(inputs.size) {
    box_ = FrameBox::of(element, QColor::fromRgba(ImageFrameRenderer::kDefaultFill));
    const double inset = box_.inset();
    inner_ = QRectF(QPointF(0, 0), size_).adjusted(inset, inset, -inset, -inset);
    // A picture handed in is used instead of the bytes, which saves decoding them again.
    const QImage image = inputs.picture ? *inputs.picture : decodeFramePicture(inputs.imageBytes);
    // Leaves picture_ null, which makes paint() show the placeholder, also when the border leaves
    // no room inside.
    if (image.isNull() || inner_.isEmpty()) return;
    target_ = ImageFrameRenderer::boxFit(element.imageFit(), QSizeF(image.size()), inner_);
    // Scaled once to the pixels it covers at this zoom, so a repaint only
    // copies them.
    const double scale = std::isfinite(inputs.pixelScale) && inputs.pixelScale > 0 ? inputs.pixelScale : 1;
    const QSize pixels(std::max(1, int(std::ceil(target_.width() * scale))),
                       std::max(1, int(std::ceil(target_.height() * scale))));
    // One smaller side is enough, as "fill" can shrink one and stretch the other: 400 × 100 shown
    // at 200 × 200 pixels is scaled to exactly that. A picture enlarged both ways is kept as it is
    // and stretched while painting.
    if (pixels.width() < image.width() || pixels.height() < image.height()) {
      // Multiplied as double, since the product of two ints could overflow. From 67,108,864 pixels
      // on, the source is kept instead of a scaled copy.
      const double keep = double(pixels.width()) * pixels.height();
      picture_ = keep < 64.0 * 1024 * 1024 ? image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                           : image;
    } else {
      picture_ = image;
    }
  }

  void paint(QPainter& painter, LayoutElementLayers layers) const override {
    if (!(layers & LayoutElementLayer::content)) return;
    box_.paint(painter, size_);
    if (picture_.isNull()) {
      painter.save();
      painter.setPen(QColor::fromRgba(0xFFBDBDBD));
      const QPointF c = QRectF(QPointF(0, 0), size_).center();
      fonts::paintIcon(painter, QRectF(c.x() - 12, c.y() - 12, 24, 24), QStringLiteral("image"), false);
      painter.restore();
      return;
    }
    painter.save();
    painter.setClipRect(inner_, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target_, picture_);
    painter.restore();
  }

 private:
  QSizeF size_;
  FrameBox box_;
  QRectF inner_;
  QRectF target_;
  QImage picture_;
};

}  // namespace

std::unique_ptr<ElementView> ImageFrameRenderer::layout(const LayoutElement& element, const ElementViewInputs& inputs) {
  return std::make_unique<ImageFrameView>(element, inputs);
}

QImage ImageFrameRenderer::decode(const QByteArray& bytes) { return decodeFramePicture(bytes); }

QRectF ImageFrameRenderer::boxFit(const QString& fit, QSizeF image, const QRectF& box) {
  // Also keeps the divisions below from dividing by zero.
  if (image.isEmpty() || box.isEmpty()) return box;
  QSizeF size;
  if (fit == QLatin1String("fill")) {
    size = box.size();
  } else if (fit == QLatin1String("none")) {
    size = image;
  } else {
    const double sx = box.width() / image.width();
    const double sy = box.height() / image.height();
    // A 400 × 200 picture in a 100 × 100 box has ratios 0.25 and 0.5. "cover" takes 0.5 and gives
    // 200 × 100, running 50 over on each side for paint() to clip; otherwise 0.25 gives 100 × 50.
    const double s = fit == QLatin1String("cover") ? std::max(sx, sy) : std::min(sx, sy);
    size = image * s;
  }
  return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2, size.width(), size.height());
}

}  // namespace tellwick::page_layout
