/*
 * Turns pointer movement on a selected element's handles into new bounds and draws the border,
 * handles and size label. setElement supplies the element, handleAt picks a handle, startResize
 * copies the element's bounds as both start and live bounds, updateResize moves the live ones step
 * by step, and endResize or cancelResize closes the drag. Painting and hit testing read the same
 * live bounds, so they agree during a drag. The last three calls do nothing unless a resize is
 * running.
 */
#include "features/page_layout/presentation/widgets/selection_overlay.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "features/page_layout/presentation/widgets/painters/selection_border_painter.h"

namespace tellwick::page_layout {
namespace {

bool hasHorizontalSide(ResizeHandle h) { return isLeftHandle(h) || isRightHandle(h); }
bool hasVerticalSide(ResizeHandle h) { return isTopHandle(h) || isBottomHandle(h); }
bool isCorner(ResizeHandle h) { return hasHorizontalSide(h) && hasVerticalSide(h); }

}  // namespace

void ElementSelectionOverlay::setElement(const LayoutElement& element) {
  const bool same = element.id == element_.id;
  element_ = element;
  // The new data is stored but the live bounds stay, so a refresh in mid-drag does not pull the
  // box away from the pointer. Another id falls through: the resize stops without a callback and
  // the new element's bounds are taken.
  if (resizing_ && same) return;
  resizing_ = resizing_ && same;
  x_ = element.x;
  y_ = element.y;
  width_ = element.width;
  height_ = element.height;
}

QRectF ElementSelectionOverlay::handleRect(ResizeHandle handle) const {
  const double s = handleSize();
  const double h = s / 2;
  const QRectF box = liveBounds();
  const double left = isRightHandle(handle) ? box.width() - h : (isLeftHandle(handle) ? -h : box.width() / 2 - h);
  const double top = isBottomHandle(handle) ? box.height() - h : (isTopHandle(handle) ? -h : box.height() / 2 - h);
  return {left, top, s, s};
}

QRectF ElementSelectionOverlay::handleHitRect(ResizeHandle handle) const {
  const QRectF shown = handleRect(handle);
  const double side = std::max(shown.width(), 48.0 / effectiveZoom());
  // Half the missing width goes on each side, so the centre stays on the corner: at zoom 1 an
  // 8-point handle grows by 20 each way to 48.
  const double grow = (side - shown.width()) / 2;
  return shown.adjusted(-grow, -grow, grow, grow);
}

std::optional<ResizeHandle> ElementSelectionOverlay::handleAt(QPointF local) const {
  if (!hasHandles()) return std::nullopt;
  // The handle nearest its corner wins where the hit squares of a small
  // element overlap.
  std::optional<ResizeHandle> best;
  double bestDistance = 0;
  for (ResizeHandle h : kShownHandles) {
    const QRectF hit = handleHitRect(h);
    if (!hit.contains(local)) continue;
    const QPointF d = hit.center() - local;
    const double distance = d.x() * d.x() + d.y() * d.y();
    // The strict test leaves a tie with the handle listed earlier in kShownHandles.
    if (!best || distance < bestDistance) {
      best = h;
      bestDistance = distance;
    }
  }
  return best;
}

Qt::CursorShape ElementSelectionOverlay::cursorFor(ResizeHandle handle) {
  switch (handle) {
    case ResizeHandle::topCenter:
    case ResizeHandle::bottomCenter: return Qt::SizeVerCursor;
    case ResizeHandle::topRight:
    case ResizeHandle::bottomLeft: return Qt::SizeBDiagCursor;
    case ResizeHandle::middleLeft:
    case ResizeHandle::middleRight: return Qt::SizeHorCursor;
    case ResizeHandle::topLeft:
    case ResizeHandle::bottomRight: return Qt::SizeFDiagCursor;
  }
  return Qt::ArrowCursor;
}

void ElementSelectionOverlay::startResize(ResizeHandle handle, bool symmetric) {
  handle_ = handle;
  startX_ = x_ = element_.x;
  startY_ = y_ = element_.y;
  startWidth_ = width_ = element_.width;
  startHeight_ = height_ = element_.height;
  symmetric_ = symmetric;
  labelTextHeight_ = 0;
  resizing_ = true;
  if (callbacks_.onResizeStart) callbacks_.onResizeStart(handle);
}

// The delta is added to the bounds the previous step left, so callers pass the movement since the
// last call, not since the press.
void ElementSelectionOverlay::updateResize(QPointF screenDelta) {
  if (!resizing_) return;
  const double z = effectiveZoom();
  double dx = screenDelta.x() / z;
  double dy = screenDelta.y() / z;
  double x = x_, y = y_, w = width_, h = height_;
  const ResizeHandle handle = handle_;
  if (symmetric_) {
    if (hasHorizontalSide(handle)) {
      if (isLeftHandle(handle)) dx = -dx;
      // Both sides move, so the pointer's movement counts twice: 100 wide at x 0 with dx 10
      // becomes 120 at x -10.
      const double next = std::max(w + 2 * dx, kMinimumResizePoints);
      x = x + w / 2 - next / 2;
      w = next;
    }
    if (hasVerticalSide(handle)) {
      if (isTopHandle(handle)) dy = -dy;
      const double next = std::max(h + 2 * dy, kMinimumResizePoints);
      y = y + h / 2 - next / 2;
      h = next;
    }
  } else {
    if (isLeftHandle(handle)) {
      // Limits the movement itself, so width and x change by the same amount and the right edge
      // stays: 30 wide with dx 20 moves only 12, to 18.
      dx = std::min(dx, w - kMinimumResizePoints);
      w -= dx;
      x += dx;
    } else if (isRightHandle(handle)) {
      w = std::max(w + dx, kMinimumResizePoints);
    }
    if (isTopHandle(handle)) {
      dy = std::min(dy, h - kMinimumResizePoints);
      h -= dy;
      y += dy;
    } else if (isBottomHandle(handle)) {
      h = std::max(h + dy, kMinimumResizePoints);
    }
  }
  if (isCorner(handle) && element_.type == LayoutElementType::imageFrame) {
    // The ratio comes from the start bounds, so rounding over many steps cannot shift it. A start
    // height of zero gives infinity or NaN, and the ratio is then not applied.
    const double r = startWidth_ / startHeight_;
    if (r > 0 && std::isfinite(r)) {
      if (std::abs(w - startWidth_) >= std::abs(h - startHeight_)) {
        h = std::max(w / r, kMinimumResizePoints);
        // Worked out again because the minimum may have raised the height: from 200 x 100, a width
        // of 30 asks for height 15, gets 18, and the width becomes 36.
        w = std::max(r * h, kMinimumResizePoints);
      } else {
        w = std::max(h * r, kMinimumResizePoints);
        h = std::max(w / r, kMinimumResizePoints);
      }
      // The ratio changed the size after x and y were set, so they are taken again from the fixed
      // opposite edge: start x 10 and width 200 with w 240 gives x -30.
      if (!symmetric_) {
        if (isLeftHandle(handle)) x = startX_ + startWidth_ - w;
        if (isTopHandle(handle)) y = startY_ + startHeight_ - h;
      }
    }
  }
  // Covers the side a one-sided handle leaves alone: an element 10 points high becomes 18 even
  // when only its width is dragged.
  w = std::max(w, kMinimumResizePoints);
  h = std::max(h, kMinimumResizePoints);
  x_ = x;
  y_ = y;
  width_ = w;
  height_ = h;
  if (callbacks_.onResizeUpdate) callbacks_.onResizeUpdate(x, y, w, h);
}

void ElementSelectionOverlay::endResize() {
  if (!resizing_) return;
  resizing_ = false;
  if (callbacks_.onResizeEnd) callbacks_.onResizeEnd();
}

void ElementSelectionOverlay::cancelResize() {
  if (!resizing_) return;
  // Cleared before the callbacks, so a setElement made from one of them takes the element's bounds
  // instead of keeping the live ones.
  resizing_ = false;
  x_ = startX_;
  y_ = startY_;
  width_ = startWidth_;
  height_ = startHeight_;
  if (callbacks_.onResizeUpdate) callbacks_.onResizeUpdate(x_, y_, width_, height_);
  if (callbacks_.onResizeCancel) callbacks_.onResizeCancel();
}

QRectF ElementSelectionOverlay::liveBounds() const { return {x_, y_, width_, height_}; }

QString ElementSelectionOverlay::sizeLabelText() const {
  return QStringLiteral("%1 x %2").arg(width_, 0, 'f', 1).arg(height_, 0, 'f', 1);
}

void ElementSelectionOverlay::prepareLabelFont() const {
  // The height doubles as the mark that the font is made; startResize resets it to zero.
  if (labelTextHeight_ > 0) return;
  labelFont_ = QFont();
  labelFont_.setPixelSize(10);
  labelTextHeight_ = QFontMetricsF(labelFont_).height();
}

QRectF ElementSelectionOverlay::sizeLabelRect() const {
  prepareLabelFont();
  const double z = effectiveZoom();
  const QFontMetricsF metrics(labelFont_);
  // Measured at screen size, then brought to points, so the box fits the
  // text the same at every zoom.
  const double textWidth = metrics.horizontalAdvance(sizeLabelText()) / z;
  const double textHeight = labelTextHeight_ / z;
  const double boxWidth = textWidth + 12;
  const double boxHeight = textHeight + 4;
  const double bottom = height_ + 24 / z;
  return {width_ / 2 - 40, bottom - boxHeight, boxWidth, boxHeight};
}

void ElementSelectionOverlay::paint(QPainter& painter) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const double z = effectiveZoom();
  SelectionBorderPainter{borderWidth()}.paint(painter, QSizeF(width_, height_));
  if (hasHandles()) {
    QPen pen(QColor::fromRgba(0xFF2196F3));
    pen.setWidthF(1 / z);
    painter.setPen(pen);
    painter.setBrush(Qt::white);
    for (ResizeHandle h : kShownHandles) painter.drawRect(handleRect(h));
  }
  if (resizing_) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF box = sizeLabelRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xDD333333));
    painter.drawRoundedRect(box, 4, 4);
    // The text is drawn at screen size so hinting does not depend on zoom.
    painter.save();
    painter.translate(box.topLeft() + QPointF(6, 2));
    painter.scale(1 / z, 1 / z);
    prepareLabelFont();
    painter.setFont(labelFont_);
    painter.setPen(Qt::white);
    // With the zoom undone by the scale above, the box without its padding is multiplied back to
    // screen size; the extra pixel leaves room for rounding.
    painter.drawText(QRectF(0, 0, (box.width() - 12) * z + 1, (box.height() - 4) * z), Qt::AlignLeft | Qt::AlignVCenter,
                     sizeLabelText());
    painter.restore();
  }
  painter.restore();
}

}  // namespace tellwick::page_layout
