/*
 * Lays out, paints and hit-tests a vertical overlay scrollbar. Metrics come in through `update`,
 * `layout` turns them into the thumb and track rectangles, and `paint` draws those; the hit tests
 * then read the rectangles of the last successful layout. A rounded thumb under a merely
 * translated painter is drawn from a small cache of images, as scrolling would otherwise fill an
 * antialiased path at every frame.
 */
#include "brava_editor/views/scrollbar_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tellwick::editor {

namespace {

QColor scrollbarFaded(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

}  // namespace

bool ScrollbarPainter::update(const ScrollbarMetrics& next) {
  if (metrics_ && metrics_->extentBefore() == next.extentBefore() && metrics_->extentInside == next.extentInside &&
      metrics_->extentAfter() == next.extentAfter()) {
    return false;
  }
  const bool wasScrollable = metrics_ && metrics_->isScrollable();
  metrics_ = next;
  // A bar that has just lost its scroll range needs one more repaint to disappear, hence the look
  // at the old metrics.
  return wasScrollable || next.isScrollable();
}

double ScrollbarPainter::trackExtent() const {
  return metrics_ ? metrics_->viewportDimension - padding.top() - padding.bottom() : 0;
}

void ScrollbarPainter::computeThumb() {
  const ScrollbarMetrics& m = *metrics_;
  const double traversable = traversableTrackExtent();
  const double paddingAlong = padding.top() + padding.bottom();
  const double total = m.maxScrollExtent - m.minScrollExtent + m.viewportDimension;
  // For a 600 viewport, a scroll range of 0 to 1800 and no padding, the total is 2400 and the
  // visible share 0.25, which makes a 150 thumb on a 600 track.
  const double visible = std::clamp((m.extentInside - paddingAlong) / (total - paddingAlong), 0.0, 1.0);
  const double length = std::max(std::min(traversable, minOverscrollLength), traversable * visible);
  // The minimum never exceeds the track, as `std::clamp` below needs its lower bound not to pass
  // the upper one.
  const double safeMinimum = std::min(minLength, traversable);
  double minimum = safeMinimum;
  if (!(m.extentBefore() > 0 && m.extentAfter() > 0)) {
    // Overscrolled: the thumb shrinks over the first 20 % of the viewport.
    const double overscroll = std::clamp(1 - m.extentInside / m.viewportDimension, 0.0, 0.2);
    // With a `safeMinimum` of 48 and 540 of a 600 viewport filled, the overscroll is 0.1 and the
    // minimum 24. Resting at an end gives 0 and keeps 48.
    minimum = safeMinimum * (1 - overscroll / 0.2);
  }
  thumbExtent_ = std::clamp(length, minimum, traversable);
  const double range = m.maxScrollExtent - m.minScrollExtent;
  const double past = range > 0 ? std::clamp((m.pixels - m.minScrollExtent) / range, 0.0, 1.0) : 0;
  // The thumb travels over the track left beside it: halfway through the scroll range, a 150 thumb
  // on a 600 track starts at 0.5 * 450 = 225, plus padding and margin.
  thumbOffset_ = past * (traversable - thumbExtent_) + padding.top() + mainAxisMargin;
}

bool ScrollbarPainter::layout(const QSizeF& size) {
  // `computeThumb` depends on these checks: it dereferences `metrics_` and divides by extents that
  // stay above zero only with a scroll range and room in the track.
  if (!metrics_ || !metrics_->isScrollable() || traversableTrackExtent() <= 0 || std::isinf(metrics_->maxScrollExtent)) {
    return false;
  }
  computeThumb();
  const double t = thickness;
  const double c = crossAxisMargin;
  const double x = rightToLeft ? padding.left() + c : size.width() - t - c - padding.right();
  thumbRect_ = QRectF(x, thumbOffset_, t, thumbExtent_);
  // The track is wider than the thumb by the cross margin on both sides, and its length ignores
  // the main axis margin.
  trackRect_ = QRectF(x - c, padding.top(), t + 2 * c, trackExtent());
  return true;
}

void ScrollbarPainter::paint(QPainter& painter, const QSizeF& size) {
  // Layout runs first even for a hidden bar, so the hit tests have current rectangles.
  if (!layout(size) || opacity == 0) return;
  const double t = thickness;
  const double c = crossAxisMargin;
  const double leading = padding.top();
  const double extent = trackExtent();
  const double x = thumbRect_->x();
  painter.save();
  // A clear track (the desktop look's) costs no fill of its whole length.
  if (trackColor.alpha() > 0) painter.fillRect(*trackRect_, scrollbarFaded(trackColor, opacity));
  if (trackBorderColor.alpha() > 0) {
    // The border lies on the edge facing the content. For width 100, thickness 6 and margin 2 the
    // track spans 90 to 100 with the border at 90; right-to-left it spans 0 to 10 with the border
    // at 10.
    const double borderX = rightToLeft ? x - c + t + 2 * c : x - c;
    painter.setPen(QPen(scrollbarFaded(trackBorderColor, opacity), 1.0));
    painter.drawLine(QPointF(borderX, leading), QPointF(borderX, leading + extent));
  }
  const QColor thumb = scrollbarFaded(color, opacity);
  // The cached image is made for one device pixel ratio, so a scaled or rotated painter takes the
  // path fill below.
  if (radius && painter.transform().type() <= QTransform::TxTranslate) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QPointF shift = painter.transform().map(QPointF());
    const QRectF onDevice = thumbRect_->translated(shift);
    // The image lands on a whole device pixel and the remaining fraction is drawn into it. At
    // ratio 2, y 10.3 is device pixel 20.6, so the image goes to 10.0.
    const QPointF whole(std::floor(onDevice.x() * ratio) / ratio, std::floor(onDevice.y() * ratio) / ratio);
    painter.drawImage(whole - shift, roundedThumb(onDevice, *radius, thumb, ratio));
  } else if (radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(*thumbRect_, *radius, *radius);
    painter.fillPath(path, thumb);
  } else {
    painter.fillRect(*thumbRect_, thumb);
  }
  painter.restore();
}

namespace {

// Where the rounded thumb's image goes on a device pixel axis: the whole
// pixel it is placed on and the quarter its edge is drawn at within it.
std::pair<double, double> roundedThumbPlace(double v, qreal ratio) {
  const double device = v * ratio;
  // Device pixel 20.6 gives the pair 20 and 2, the fraction 0.6 being nearest to two quarters.
  // This rounding has to agree with that of `roundedThumb`, or thumbs called alike would be
  // painted differently.
  return {std::floor(device), std::round((device - std::floor(device)) * 4)};
}

}  // namespace

bool ScrollbarPainter::drawsThumbAlike(const QRectF& a, const QRectF& b, qreal ratio) const {
  // Without a radius the thumb is filled at its exact place, not snapped to quarters, so no two
  // places are taken as alike.
  if (!radius) return false;
  return a.size() == b.size() && roundedThumbPlace(a.x(), ratio) == roundedThumbPlace(b.x(), ratio) &&
         roundedThumbPlace(a.y(), ratio) == roundedThumbPlace(b.y(), ratio);
}

const QImage& ScrollbarPainter::roundedThumb(const QRectF& thumb, double radius, const QColor& color, qreal ratio) {
  // A quarter of a pixel: finer offsets change no edge that shows.
  const auto quarter = [ratio](double v) { return std::round((v * ratio - std::floor(v * ratio)) * 4) / 4 / ratio; };
  // Only the offset within a pixel enters the key, not the place itself, so thumbs at different
  // scroll positions share an image.
  const RoundedThumbKey key{thumb.size(), QPointF(quarter(thumb.x()), quarter(thumb.y())), radius, color.rgba(), ratio};
  for (const auto& [shown, image] : rounded_) {
    if (shown == key) return image;
  }
  constexpr std::size_t kKept = 8;
  // Entries are added at the back, so the one dropped is the oldest made, not the least recently
  // used.
  if (rounded_.size() == kKept) rounded_.erase(rounded_.begin());
  // The offset counts towards the size, and one spare pixel is added: 6 wide at offset 0.25 and
  // ratio 2 gives 13 + 1 = 14 pixels.
  const QSize pixels(static_cast<int>(std::ceil((key.phase.x() + thumb.width()) * ratio)) + 1,
                     static_cast<int>(std::ceil((key.phase.y() + thumb.height()) * ratio)) + 1);
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is moved into the cache.
    QPainter canvas(&image);
    canvas.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(key.phase, thumb.size()), radius, radius);
    canvas.fillPath(path, color);
  }
  // The reference holds only until the next image is added, since that may erase or move the
  // entries.
  return rounded_.emplace_back(key, std::move(image)).second;
}

QRectF ScrollbarPainter::withTouchTarget(const QRectF& area, const QRectF& thumb) {
  // A 48 by 48 square around the thumb's centre widens the area for fingers; the union never makes
  // it smaller.
  const QRectF target(thumb.center() - QPointF(24, 24), QSizeF(48, 48));
  return area.united(target);
}

std::optional<bool> ScrollbarPainter::hitTest(const QPointF& position) const {
  if (!thumbRect_) return std::nullopt;
  if (ignorePointer) return false;
  // `metrics_` may be dereferenced because a thumb rectangle exists only after a layout that had
  // metrics, and they are never cleared.
  return opacity != 0 && metrics_->isScrollable() && trackRect_->contains(position);
}

bool ScrollbarPainter::hitTestInteractive(const QPointF& position, ScrollbarPointerKind kind, bool forHover) const {
  if (!thumbRect_ || ignorePointer || !metrics_->isScrollable()) return false;
  const QRectF padded = withTouchTarget(*trackRect_, *thumbRect_);
  // A hidden bar answers only a mouse looking for it.
  if (opacity == 0) return forHover && kind == ScrollbarPointerKind::mouse && padded.contains(position);
  // Touch and trackpad get the widened area; the other kinds must hit the track itself.
  if (kind == ScrollbarPointerKind::touch || kind == ScrollbarPointerKind::trackpad) return padded.contains(position);
  return trackRect_->contains(position);
}

bool ScrollbarPainter::hitTestOnlyThumbInteractive(const QPointF& position, ScrollbarPointerKind kind) const {
  if (!thumbRect_ || ignorePointer || opacity == 0 || !metrics_->isScrollable()) return false;
  if (kind == ScrollbarPointerKind::touch || kind == ScrollbarPointerKind::trackpad) {
    // Passing the thumb as the area too leaves out the rest of the track.
    return withTouchTarget(*thumbRect_, *thumbRect_).contains(position);
  }
  return thumbRect_->contains(position);
}

double ScrollbarPainter::getThumbScrollOffset() const {
  if (!metrics_) return 0;
  const double range = metrics_->maxScrollExtent - metrics_->minScrollExtent;
  if (range <= 0) return 0;
  return std::clamp(metrics_->pixels / range, 0.0, 1.0) * (traversableTrackExtent() - thumbExtent_);
}

double ScrollbarPainter::getTrackToScroll(double thumbDistance) const {
  if (!metrics_) return 0;
  const double room = traversableTrackExtent() - thumbExtent_;
  // Scales by the ratio of scroll range to free track: with a range of 1800 and room 450, a thumb
  // distance of 45 means 180. A thumb that fills the track gives 0 instead of a division by zero.
  return room > 0 ? (metrics_->maxScrollExtent - metrics_->minScrollExtent) * thumbDistance / room : 0;
}

}  // namespace tellwick::editor
