/*
 * Sizes and paints simple page elements, each in its own coordinates from a top-left corner at
 * zero. The containers lay out their content with tight constraints at a size fixed beforehand,
 * whatever room they are offered, and position it with painter transforms. The other elements take
 * their size from the constraints and draw into that box, so layout must run before paint. Changes
 * to the painter's state stay between save and restore, so none reaches the next element.
 */
#include "platform/pdf/pdf_shapes.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "platform/pdf/pdf_color_paint.h"

namespace tellwick::pdf {

// ---- Placed layer

void PdfPlacedLayer::layout(const PdfLayoutContext& context, const PdfBoxConstraints&) {
  for (PdfPlaced& p : placed_) {
    p.content->layout(context, PdfBoxConstraints::tight(p.width, p.height));
    // The offset stays at zero because paint() moves the painter to the place instead; an offset
    // here would be a second shift.
    p.content->setOffset(QPointF(0, 0));
  }
  setSize(size_);
}

void PdfPlacedLayer::paint(PdfPaintContext& context) {
  QPainter& painter = *context.painter;
  painter.save();
  painter.setClipRect(QRectF(QPointF(0, 0), size_), Qt::IntersectClip);
  if (background_) painter.fillRect(QRectF(QPointF(0, 0), size_), toQColor(*background_));
  for (PdfPlaced& p : placed_) {
    painter.save();
    // The origin goes to the centre for the turn and then back to the corner, so the content
    // rotates in place. A box of 100 by 50 at (10, 20) turns about (60, 45).
    painter.translate(p.x + p.width / 2, p.y + p.height / 2);
    if (p.rotation != 0) painter.rotate(p.rotation);
    painter.translate(-p.width / 2, -p.height / 2);
    // Multiplied with the opacity already in force: 0.5 inside 0.8 gives 0.4.
    if (p.opacity < 1) painter.setOpacity(painter.opacity() * std::clamp(p.opacity, 0.0, 1.0));
    paintChild(context, *p.content);
    painter.restore();
  }
  painter.restore();
}

// ---- Scaled page

void PdfScaledPage::layout(const PdfLayoutContext& context, const PdfBoxConstraints&) {
  child_->layout(context, PdfBoxConstraints::tight(childSize_.width(), childSize_.height()));
  child_->setOffset(QPointF(0, 0));
  setSize(size_);
}

void PdfScaledPage::paint(PdfPaintContext& context) {
  QPainter& painter = *context.painter;
  painter.save();
  // The smaller ratio lets the whole child fit, and the rest is split evenly. A child of 200 by
  // 100 on a 100 by 100 page is scaled by 0.5 and moved down 25.
  const double scale = std::min(size_.width() / childSize_.width(), size_.height() / childSize_.height());
  if (std::abs(scale - 1) > 1e-6) {
    painter.translate((size_.width() - childSize_.width() * scale) / 2,
                      (size_.height() - childSize_.height() * scale) / 2);
    painter.scale(scale, scale);
  }
  paintChild(context, *child_);
  painter.restore();
}

// ---- Ellipse and rule

void PdfEllipse::layout(const PdfLayoutContext&, const PdfBoxConstraints& c) {
  setSize(QSizeF(c.normalized().maxWidth, c.normalized().maxHeight));
}

void PdfEllipse::paint(PdfPaintContext& context) {
  QPainter& painter = *context.painter;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(0, 0), box().size());
  if (fill_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(*fill_));
    painter.drawEllipse(r);
  }
  if (border_ && borderWidth_ > 0) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(toQColor(*border_), borderWidth_));
    // The pen straddles its path, so half its width is taken off each side to keep the border
    // inside the box.
    const double inset = borderWidth_ / 2;
    painter.drawEllipse(r.adjusted(inset, inset, -inset, -inset));
  }
  painter.restore();
}

void PdfRuleBar::layout(const PdfLayoutContext&, const PdfBoxConstraints& c) {
  setSize(QSizeF(c.normalized().maxWidth, c.normalized().maxHeight));
}

void PdfRuleBar::paint(PdfPaintContext& context) {
  const QSizeF s = box().size();
  const double t = std::max(thickness_, 0.0);
  // The bar runs along the longer side, centred across the other; a square box gets a horizontal
  // one. In a box of 200 by 10, a thickness of 2 starts at y 4.
  const QRectF bar = s.width() >= s.height() ? QRectF(0, (s.height() - t) / 2, s.width(), t)
                                             : QRectF((s.width() - t) / 2, 0, t, s.height());
  context.painter->fillRect(bar, toQColor(color_));
}

// ---- Clipped picture

void PdfClippedImage::layout(const PdfLayoutContext&, const PdfBoxConstraints& raw) {
  const auto c = raw.normalized();
  // On an unbounded side the image's pixel count serves as the length.
  setSize(QSizeF(c.hasBoundedWidth() ? c.maxWidth : image_.width(), c.hasBoundedHeight() ? c.maxHeight : image_.height()));
}

void PdfClippedImage::paint(PdfPaintContext& context) {
  const QSizeF box = this->box().size();
  const double iw = image_.width();
  const double ih = image_.height();
  if (iw <= 0 || ih <= 0 || box.isEmpty()) return;
  QSizeF drawn;
  switch (fit_) {
    case PdfImageFit::fill: drawn = box; break;
    case PdfImageFit::none: drawn = QSizeF(iw, ih); break;
    case PdfImageFit::contain:
    case PdfImageFit::cover: {
      const double sx = box.width() / iw;
      const double sy = box.height() / ih;
      // A 400 by 200 image in a 100 by 100 box has ratios 0.25 and 0.5: contain draws it at 100 by
      // 50, cover at 200 by 100.
      const double s = fit_ == PdfImageFit::cover ? std::max(sx, sy) : std::min(sx, sy);
      drawn = QSizeF(iw * s, ih * s);
      break;
    }
  }
  // A picture larger than the box gets a negative origin, such as -50 for a width of 200 in 100,
  // and the clip below trims both sides equally.
  const QRectF target(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn);
  QPainter& painter = *context.painter;
  painter.save();
  QPainterPath clip;
  clip.addRoundedRect(QRectF(QPointF(0, 0), box), radius_, radius_);
  painter.setClipPath(clip, Qt::IntersectClip);
  context.canvas->drawImage(image_, target);
  painter.restore();
}

}  // namespace tellwick::pdf
