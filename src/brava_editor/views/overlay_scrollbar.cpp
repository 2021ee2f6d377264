/*
 * Lays a narrow strip over the viewport's right edge, draws a scroll thumb in it and turns mouse
 * input into scrolling. A scroll reaches `onScrolled` through the listener, `sync` hands the new
 * metrics to the painter and repaints what changed, and the fade then shows the bar and restarts
 * its idle time. Painting and hit tests first bring the painter's look and geometry up to date,
 * because both depend on the clock, the palette and the fade. The position is held as a raw
 * pointer, so `detachPosition` has to run before that position is destroyed.
 */
#include "brava_editor/views/overlay_scrollbar.h"

#include "brava_editor/presentation/scrolling.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tellwick::editor {

namespace {

QEasingCurve overlayEaseInOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1, 1));
  return curve;
}

QColor overlayAlpha(QColor color, double alpha) {
  color.setAlphaF(alpha);
  return color;
}

// Mixes each channel, alpha included: from alpha 0.1 to 0.5 at `t` 0.5 gives 0.3.
QColor overlayBlend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

// The pixels a thumb's antialiased edges can touch.
QRect overlayThumbArea(const QRectF& thumb) { return thumb.toAlignedRect().adjusted(-1, -1, 1, 1); }

bool overlayNearlySame(const QRectF& a, const QRectF& b) {
  constexpr double kUnseen = 1.0 / 64;
  return std::abs(a.x() - b.x()) < kUnseen && std::abs(a.y() - b.y()) < kUnseen &&
         std::abs(a.width() - b.width()) < kUnseen && std::abs(a.height() - b.height()) < kUnseen;
}

ScrollbarFade::Timing overlayFadeTiming(ScrollbarLook look) {
  return look == ScrollbarLook::ios ? ScrollbarFade::Timing{250, 1200, 200} : ScrollbarFade::Timing{};
}

}  // namespace

ScrollbarLook scrollbarLookFor(TargetPlatform platform) {
  return platform == TargetPlatform::iOS ? ScrollbarLook::ios : ScrollbarLook::desktop;
}

OverlayScrollbar::OverlayScrollbar(QWidget* viewport, std::function<ScrollPosition*()> position, ScrollbarLook look,
                                   GestureClock* clock)
    : QWidget(viewport),
      viewport_(viewport),
      position_(std::move(position)),
      look_(look),
      clock_(clock ? clock : &GestureClock::system()),
      fade_(overlayFadeTiming(look), clock_, [this] {
              // A fade change starts the frame timer, which keeps repainting until the fade has
              // come to rest.
              if (!frames_.isActive()) frames_.start();
              update();
            }) {
  setObjectName(QStringLiteral("overlayScrollbar"));
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
  frames_.setInterval(16);
  connect(&frames_, &QTimer::timeout, this, [this] {
    update();
    // The timer also has to outlast the thumb's growth: after a press at 5000 ms it runs on past
    // 5100. The update comes before this check, so the last tick still paints the final state.
    if (!fade_.isAnimating() && clock_->nowMs() > pressChangedAt_ + kIosPressMs) frames_.stop();
  });
  viewport->installEventFilter(this);
  attachPosition();
  sync();
  show();
}

OverlayScrollbar::~OverlayScrollbar() {
  if (listened_) listened_->removeListener(listener_);
}

// Asks for the current position and moves the listener over if it is another one. The old listener
// is removed first, while `listener_` still holds the id that belongs to it.
void OverlayScrollbar::attachPosition() {
  ScrollPosition* position = position_ ? position_() : nullptr;
  if (position == listened_) return;
  if (listened_) listened_->removeListener(listener_);
  listened_ = position;
  if (listened_) listener_ = listened_->addListener([this] { onScrolled(); });
}

void OverlayScrollbar::detachPosition() {
  if (listened_) listened_->removeListener(listener_);
  // Null here makes the next `attachPosition` listen again, even if it is handed the same
  // position.
  listened_ = nullptr;
}

bool OverlayScrollbar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport_ && event->type() == QEvent::Resize) sync();
  return QWidget::eventFilter(watched, event);
}

void OverlayScrollbar::sync() {
  if (!viewport_) return;
  // In a viewport 800 wide, the strip of 30 starts at x 770.
  setGeometry(viewport_->width() - kStripWidth, 0, kStripWidth, viewport_->height());
  raise();
  attachPosition();
  if (!listened_) return;
  const double viewport = listened_->viewportDimension();
  if (painter_.update(ScrollbarMetrics{listened_->minScrollExtent(), listened_->maxScrollExtent(), listened_->pixels(),
                                       viewport, viewport})) {
    // With a visible track the whole strip has content, so a thumb-sized repaint would not do.
    if (!painter_.hasClearTrack()) {
      update();
      return;
    }
    // Only the thumb shows: the old one goes and the new one comes.
    QRegion stale = thumbPixels_;
    // If the painter lays out no thumb, `stale` stays at the old thumb's pixels, and repainting
    // them erases it.
    if (painter_.layout(QSizeF(size()))) {
      const QRectF thumb = *painter_.thumbRect();
      // A scroll's last fraction of a pixel moves the thumb by less than
      // anything its edges show, and a drag's line a step often within the
      // quarter of a pixel its image is placed to: what is on screen is
      // already this thumb.
      const bool alike = shownThumb_ && (overlayNearlySame(*shownThumb_, thumb) ||
                                         painter_.drawsThumbAlike(*shownThumb_, thumb, devicePixelRatioF()));
      // A thumb that looks alike is not enough: its recorded pixels must also be complete. After a
      // partial paint, part of it may be missing from the screen and has to be drawn again.
      if (alike && thumbPixels_ == QRegion(overlayThumbArea(thumb))) {
        return;
      }
      stale += overlayThumbArea(thumb);
    }
    repaintUnder(stale);
  }
}

void OverlayScrollbar::contentScrolled(int dy) {
  // Repainted by the `sync` that follows the scroll.
  thumbPixels_.translate(0, dy);
  // Pixels moved out of the strip are no longer the bar's to repaint.
  thumbPixels_ &= rect();
  if (shownThumb_) shownThumb_->translate(0, dy);
}

void OverlayScrollbar::repaintUnder(const QRegion& area) {
  if (area.isEmpty()) return;
  // Through the viewport: a scroll's strip and the thumb are one paint.
  if (viewport_ && parentWidget() == viewport_) {
    // The viewport counts from its own corner: x 20 in a strip at 770 becomes 790.
    viewport_->update(area.translated(pos()));
  } else {
    update(area);
  }
}

void OverlayScrollbar::onScrolled() {
  // Must come first, since the scrollable test reads the metrics that `sync` stores.
  sync();
  const bool scrollable = painter_.metrics() && painter_.metrics()->isScrollable();
  fade_.onScrollUpdate(scrollable);
  // Qt tells no scroll end: each step restarts the idle time.
  if (scrollable) fade_.onScrollEnd();
}

// Runs from 0 to 1 over 100 ms after a press and back after a release. 25 ms after a release it
// gives 0.75, which makes the iOS thumb 3 + 0.75 * 5 = 6.75 thick.
double OverlayScrollbar::pressGrowth() const {
  const double t = std::clamp(static_cast<double>(clock_->nowMs() - pressChangedAt_) / kIosPressMs, 0.0, 1.0);
  return pressed_ ? t : 1 - t;
}

void OverlayScrollbar::setLook(ScrollbarLook look) {
  if (look == look_) return;
  look_ = look;
  // The fade timing belongs to the look, so the two change together.
  fade_.setTiming(overlayFadeTiming(look));
  update();
}

void OverlayScrollbar::applyLook() {
  painter_.opacity = fade_.opacity();
  painter_.rightToLeft = layoutDirection() == Qt::RightToLeft;
  if (look_ == ScrollbarLook::ios) {
    const double d = pressGrowth();
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    painter_.color = QColor::fromRgba(dark ? 0x80FFFFFF : 0x59000000);
    painter_.thickness = 3.0 + d * (8 - 3.0);
    // The radius stays half the thickness, from 1.5 of 3 to 4 of 8, so the ends remain round while
    // the thumb grows.
    painter_.radius = 1.5 + d * (4.0 - 1.5);
    painter_.mainAxisMargin = 3;
    painter_.crossAxisMargin = 3;
    painter_.minLength = 36;
    painter_.minOverscrollLength = 8;
    return;
  }
  // The theme's on-surface colour is the palette's window text; its
  // brightness is the page colour's.
  const QColor onSurface = palette().color(QPalette::WindowText);
  const bool dark = palette().color(QPalette::Window).lightness() < 128;
  const QColor idle = overlayAlpha(onSurface, dark ? 0.3 : 0.1);
  const QColor hovered = overlayAlpha(onSurface, dark ? 0.65 : 0.5);
  const QColor dragged = overlayAlpha(onSurface, dark ? 0.75 : 0.6);
  // Dragging wins over hover, so the colour holds when the pointer strays off the strip in the
  // middle of a drag.
  painter_.color = fade_.isDragging() ? dragged : overlayBlend(idle, hovered, fade_.hoverValue());
  painter_.trackColor = Qt::transparent;
  painter_.trackBorderColor = Qt::transparent;
  painter_.thickness = 8;
  painter_.radius = 8;
  painter_.crossAxisMargin = 2;
  painter_.mainAxisMargin = 0;
  painter_.minLength = 48;
}

// Event handlers also call this just for its effect: hit tests need the geometry laid out here.
const ScrollbarPainter& OverlayScrollbar::painter() {
  applyLook();
  // The geometry of the current metrics, without drawing.
  painter_.layout(QSizeF(size()));
  return painter_;
}

void OverlayScrollbar::paintEvent(QPaintEvent* event) {
  applyLook();
  const bool drawn = painter_.layout(QSizeF(size())) && painter_.opacity > 0;
  const QRect thumb = drawn ? overlayThumbArea(*painter_.thumbRect()) : QRect();
  // What this paint covers now holds the current thumb or none.
  thumbPixels_ -= event->region();
  if (drawn) thumbPixels_ += event->region().intersected(thumb);
  shownThumb_ = drawn ? painter_.thumbRect() : std::nullopt;
  // A scroll's strip beside the thumb: nothing of the bar shows there.
  if (painter_.hasClearTrack() && !event->region().intersects(thumb)) return;
  QPainter p(this);
  painter_.paint(p, QSizeF(size()));
}

void OverlayScrollbar::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  // Lays out the thumb as it is now, so the tests below do not use the geometry of an earlier
  // paint.
  painter();
  ScrollPosition* position = listened_;
  if (event->button() != Qt::LeftButton || !position) {
    event->ignore();
    return;
  }
  // The thumb is asked before the track, so a press on it starts a drag and does not page.
  if (painter_.hitTestOnlyThumbInteractive(at, ScrollbarPointerKind::mouse)) {
    pressed_ = true;
    pressChangedAt_ = clock_->nowMs();
    fade_.onThumbPressStart();
    dragStart_ = at.y();
    lastDrag_ = at.y();
    // `dragTo` adds the pointer's whole way to this offset, so it must stay fixed for the length
    // of the drag.
    thumbOffsetAtStart_ = painter_.getThumbScrollOffset();
    frames_.start();
    update();
    event->accept();
    return;
  }
  if (painter_.hitTestInteractive(at, ScrollbarPointerKind::mouse) && physics.acceptsUserOffset) {
    // With a viewport 500 high at offset 1000, a press below the thumb's start goes to 1400 and
    // one above it to 600, within the scroll range.
    const double page = 0.8 * position->viewportDimension();
    const double target = std::clamp(position->pixels() + (at.y() > painter_.thumbOffset() ? page : -page),
                                     position->minScrollExtent(), position->maxScrollExtent());
    position->animateTo(target, kTrackPageMs, overlayEaseInOut());
    event->accept();
    return;
  }
  // Not the bar's: the document takes it.
  event->ignore();
}

void OverlayScrollbar::dragTo(double y) {
  ScrollPosition* position = listened_;
  if (!position || !dragStart_ || y == *lastDrag_ || !physics.acceptsUserOffset) return;
  const double fromStart = y - *dragStart_;
  const double fromLast = y - *lastDrag_;
  // Counted from the start of the drag and not summed up step by step, so rounding does not build
  // up and the thumb stays with the pointer.
  double target = painter_.getTrackToScroll(thumbOffsetAtStart_ + fromStart);
  const double current = position->pixels();
  // The content changed size during the drag: follow the last step instead.
  if ((fromStart > 0 && target < current) || (fromStart < 0 && target > current)) {
    // Say a downward drag works out at 550 while the content already stands at 700: jumping there
    // would scroll up against the hand. Adding just the last step to 700 keeps the direction.
    target = current + painter_.getTrackToScroll(fromLast);
  }
  if (target != current) position->jumpTo(std::clamp(target, position->minScrollExtent(), position->maxScrollExtent()));
  // Moves on even when nothing scrolled, so the next step is measured from here.
  lastDrag_ = y;
}

void OverlayScrollbar::mouseMoveEvent(QMouseEvent* event) {
  // A drag takes all moves, wherever the pointer is, and leaves the hover state alone.
  if (dragStart_) {
    dragTo(event->position().y());
    event->accept();
    return;
  }
  painter();
  const bool overThumb = painter_.hitTestOnlyThumbInteractive(event->position(), ScrollbarPointerKind::mouse);
  if (overThumb) {
    setCursor(Qt::ArrowCursor);
  } else {
    unsetCursor();
  }
  fade_.onHover(painter_.hitTestInteractive(event->position(), ScrollbarPointerKind::mouse, true));
  // Hovering does not use up the move; the widget below gets it too.
  event->ignore();
}

// Does nothing without a drag. Otherwise it clears both drag points together, as `dragTo` relies
// on them being set as a pair, and restarts the clock that shrinks the iOS thumb.
void OverlayScrollbar::endDrag() {
  if (!dragStart_) return;
  dragStart_.reset();
  lastDrag_.reset();
  pressed_ = false;
  pressChangedAt_ = clock_->nowMs();
  fade_.onThumbPressEnd();
  frames_.start();
  update();
}

void OverlayScrollbar::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragStart_) {
    event->ignore();
    return;
  }
  endDrag();
  event->accept();
}

void OverlayScrollbar::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  unsetCursor();
  fade_.onHoverExit();
}

void OverlayScrollbar::wheelEvent(QWheelEvent* event) {
  ScrollPosition* position = listened_;
  const std::optional<bool> onTrack = painter().hitTest(event->position());
  if (!position || !onTrack || !*onTrack || dragStart_ || !physics.acceptsUserOffset) {
    event->ignore();
    return;
  }
  // Exact pixel deltas win over notches. Qt counts turning up as positive, while scroll offsets
  // grow downward, hence the minus: one notch of 120 down at 3 lines of 40 pixels moves by 120.
  const double delta = !event->pixelDelta().isNull()
                           ? -event->pixelDelta().y()
                           : -event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines() * wheelLineStep;
  const double target = std::clamp(position->pixels() + delta, position->minScrollExtent(), position->maxScrollExtent());
  // Nothing to move: an outer scroll area may take it.
  if (delta == 0 || target == position->pixels()) {
    event->ignore();
    return;
  }
  position->jumpTo(target);
  event->accept();
}

}  // namespace tellwick::editor
