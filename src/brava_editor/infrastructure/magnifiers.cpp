/*
 * Paints magnifying lenses and selection handles. A follower places itself by its link, then its
 * paint passes the lens's exact window position to the glass, which inverts its transform to find
 * the window rectangle to show and asks the source to paint just that. The Android lens has one
 * size, while the iOS one takes size, rise and fill from an animation value. Lens and content
 * agree only while the follower's displacement and the glass's offset describe the same distance.
 */
#include "brava_editor/infrastructure/magnifiers.h"

#include "brava_editor/views/document_scrollable.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tellwick::editor {

namespace {

double lerpLens(double a, double b, double t) { return a + (b - a) * t; }

QPainterPath lensShape(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

}  // namespace

// The result holds a guarded pointer, so a lens that outlives the view paints nothing. For a
// viewport at (0, 50) in the window, a rectangle at (10, 80) reaches paintContent at (10, 30), and
// the painter's shift puts it back in place.
MagnifierSource documentMagnifierSource(DocumentScrollable& view) {
  QPointer<DocumentScrollable> guard(&view);
  return [guard](QPainter& painter, const QRectF& windowRect) {
    if (!guard) return;
    QWidget* viewport = guard->viewport();
    const QPointF origin = viewport->mapTo(viewport->window(), QPointF(0, 0));
    painter.save();
    painter.translate(origin);
    guard->paintContent(painter, windowRect.translated(-origin));
    painter.restore();
  };
}

// For 92 × 48 at 1.5 the centring is (−23, −12), which keeps the lens's centre (46, 24) fixed when
// the offset is zero. With offset (0, −68) the centre shows the point 68 px below it, where the
// focal point lies.
QTransform MagnifyingGlass::magnificationMatrix(const QSizeF& size, const QPointF& offset, double scale) {
  // Row vectors: the offset first, then the scale, then the centring.
  return QTransform::fromTranslate(offset.x(), offset.y()) * QTransform::fromScale(scale, scale) *
         QTransform::fromTranslate(-(scale * size.width() - size.width()) / 2, -(scale * size.height() - size.height()) / 2);
}

// Maps the lens's box back through the inverse: a 92 × 48 lens at 1.5 shows about 61.3 × 32 of the
// window.
QRectF MagnifyingGlass::sourceRect(const QPointF& lensTopLeft) const {
  const QTransform windowToLens = QTransform::fromTranslate(-lensTopLeft.x(), -lensTopLeft.y()) *
                                  magnificationMatrix(size, offsetFromFocalPoint, magnificationScale);
  return windowToLens.inverted().mapRect(QRectF(QPointF(0, 0), size));
}

void MagnifyingGlass::paint(QPainter& painter, const QPointF& lensTopLeft, const MagnifierSource& source) const {
  if (!source || size.isEmpty()) return;
  painter.save();
  // Set before the magnifying transform, so the rounded shape is measured in lens pixels and isn't
  // enlarged with the content.
  painter.setClipPath(lensShape(QRectF(QPointF(0, 0), size), cornerRadius), Qt::IntersectClip);
  const QTransform windowToLens = QTransform::fromTranslate(-lensTopLeft.x(), -lensTopLeft.y()) *
                                  magnificationMatrix(size, offsetFromFocalPoint, magnificationScale);
  const QRectF visible = windowToLens.inverted().mapRect(QRectF(QPointF(0, 0), size));
  // Combined with the painter's present transform, not replacing it: the caller has already moved
  // the origin to the lens's corner.
  painter.setTransform(windowToLens, true);
  painter.setClipRect(visible, Qt::IntersectClip);
  source(painter, visible);
  painter.restore();
}

AndroidMagnifyingGlass::AndroidMagnifyingGlass(QPointF offsetFromFocalPoint)
    : glass_{offsetFromFocalPoint, kSize, kCornerRadius, MagnifyingGlass::kScale}, shadow_(QColor::fromRgba(0x44000000), {}, 8, 0) {}

void AndroidMagnifyingGlass::paint(QPainter& painter, const QRectF& lensRect, const QPointF& lensTopLeft,
                                   const MagnifierSource& source, double devicePixelRatio) const {
  painter.save();
  painter.translate(lensRect.topLeft());
  glass_.paint(painter, lensTopLeft, source);
  painter.restore();
  // Painted after the restore, because lensRect is in the caller's coordinates.
  shadow_.paint(painter, lensRect, kCornerRadius, devicePixelRatio);
}

// The base starts without a link, so the first placement by setLink already uses the final size.
// margin_ reads lens_, which is declared earlier and so is built by then.
AndroidFollowingMagnifier::AndroidFollowingMagnifier(LeaderLink* focalPoint, QWidget* window, MagnifierSource source)
    : LinkFollower(nullptr, window), source_(std::move(source)), margin_(lens_.shadow().extent()) {
  showWhenUnlinked = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(static_cast<int>(std::ceil(AndroidMagnifyingGlass::kSize.width() + 2 * margin_)),
         static_cast<int>(std::ceil(AndroidMagnifyingGlass::kSize.height() + 2 * margin_)));
  setLink(focalPoint);
}

// The same distance in two units: at ratio 2, (0, −108) moves the follower in device pixels and
// gives the lens (0, −54) logical ones, so its content stays on the focal point.
void AndroidFollowingMagnifier::setOffsetFromFocalPoint(const QPointF& deviceOffset) {
  lens_.setOffsetFromFocalPoint(deviceOffset / std::max(ratio(), 1e-6));
  setDeviceOffset(deviceOffset);
}

QRectF AndroidFollowingMagnifier::lensRect() const {
  const QSizeF size = AndroidMagnifyingGlass::kSize;
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void AndroidFollowingMagnifier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.translate(paintOffset());
  const QRectF lens = lensRect();
  // The window position includes the fraction that paintOffset moved the painter by, so content
  // and lens shift together.
  lens_.paint(painter, lens, exactTopLeft() + lens.topLeft(), source_, ratio());
}

// Values of t outside 0 to 1 are clamped. At t = 0.5 the eased progress is also 0.5, giving 68.5 ×
// 63, radius 40 and border 9.
IOSRoundedRectangleMagnifyingGlass::Geometry IOSRoundedRectangleMagnifyingGlass::geometryAt(double t) {
  const double p = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(std::clamp(t, 0.0, 1.0));
  return {QSizeF(lerpLens(4, kFullSize.width(), p), lerpLens(30, kFullSize.height(), p)), lerpLens(30, 50, p), lerpLens(15, 3, p), p};
}

void IOSRoundedRectangleMagnifyingGlass::paint(QPainter& painter, double t, const QPointF& offsetFromFocalPoint,
                                               const QColor& borderColor, const QPointF& lensTopLeft,
                                               const MagnifierSource& source, double devicePixelRatio) {
  const Geometry g = geometryAt(t);
  const QRectF box(QPointF(0, 0), g.size);
  // Corners no rounder than the bar is wide.
  const double radius = std::min(g.cornerRadius, std::min(g.size.width(), g.size.height()) / 2);
  static const OuterBoxShadow shadow(QColor::fromRgba(0x33000000), {}, 4, 0);
  // Zero at t = 0, when neither shadow, fill nor border is drawn.
  const double tint = QEasingCurve(QEasingCurve::OutQuint).valueForProgress(g.progress);
  // Comes before the clip, which would cut off a shadow lying outside the box.
  if (tint > 0) shadow.paint(painter, box, radius, devicePixelRatio);
  painter.save();
  painter.setClipPath(lensShape(box, radius), Qt::IntersectClip);
  // Content appears from about t = 0.42, where the eased progress reaches 0.3; before that the
  // fill covers the bar alone.
  if (g.progress >= 0.3) {
    MagnifyingGlass glass{offsetFromFocalPoint, g.size, radius, MagnifyingGlass::kScale};
    glass.paint(painter, lensTopLeft, source);
  }
  if (tint > 0) {
    painter.setOpacity(tint);
    QColor fill = borderColor;
    // The fill's alpha is 1 − t³: 0.875 at t = 0.5 and 0 at t = 1, where only the border is left
    // over the content.
    fill.setAlphaF(static_cast<float>(std::clamp(1 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(t), 0.0, 1.0)));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor, g.borderWidth));
    painter.setBrush(fill);
    // Half the pen's width, so the stroke's outer edge meets the box. At t = 1 the inset is 1.5
    // and the radius 48 becomes 46.5.
    const double inset = g.borderWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset), std::max(0.0, radius - inset));
  }
  painter.restore();
}

IOSFollowingMagnifier::IOSFollowingMagnifier(LeaderLink* focalPoint, QWidget* window, MagnifierSource source,
                                             QPointF offsetFromFocalPoint, GestureClock* clock,
                                             std::unique_ptr<RepeatingTimer> ticker)
    : LinkFollower(nullptr, window),
      source_(std::move(source)),
      offset_(offsetFromFocalPoint),
      animation_(kForwardMs, kReverseMs, clock, std::move(ticker)),
      margin_(8) {
  setObjectName(QStringLiteral("document_magnifier"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(static_cast<int>(IOSRoundedRectangleMagnifyingGlass::kFullSize.width() + 2 * margin_),
         static_cast<int>(IOSRoundedRectangleMagnifyingGlass::kFullSize.height() + 2 * margin_));
  animation_.onChange = [this] { onFrame(); };
  // Must precede setLink, or a link that already has a leader would show the lens before setShow
  // asks for it.
  setWanted(false);
  setLink(focalPoint);
}

void IOSFollowingMagnifier::setShow(bool show) {
  if (show == show_) return;
  show_ = show;
  if (show_) {
    animation_.forward();
  } else {
    animation_.reverse();
  }
  // Applies the new state at once; a repeated request returned above and doesn't restart the
  // animation.
  onFrame();
}

void IOSFollowingMagnifier::onFrame() {
  const double t = animation_.value();
  const double d = ratio();
  // The lens climbs with t: for (0, −68) at ratio 2 and t = 0.5 it gets −68 device pixels, which
  // is 34 logical ones up.
  setDeviceOffset(QPointF(offset_.x() * d, offset_.y() * d * t));
  // Stays wanted during the reverse run, so the shrinking is seen until the animation is
  // dismissed.
  setWanted(show_ || !animation_.isDismissed());
  update();
}

// The widget keeps its full size throughout; the lens grows about its centre inside it, so no
// frame needs a resize.
QRectF IOSFollowingMagnifier::lensRect() const {
  const QSizeF size = IOSRoundedRectangleMagnifyingGlass::geometryAt(animation_.value()).size;
  return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void IOSFollowingMagnifier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.translate(paintOffset());
  const QRectF lens = lensRect();
  painter.translate(lens.topLeft());
  const double t = animation_.value();
  IOSRoundedRectangleMagnifyingGlass::paint(painter, t, offset_ * t, borderColor, exactTopLeft() + lens.topLeft(), source_, ratio());
}

AndroidSelectionHandle::AndroidSelectionHandle(HandleType type, QColor color, QWidget* parent)
    : QWidget(parent), type_(type), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(sizeHint());
}

void AndroidSelectionHandle::setColor(const QColor& color) {
  color_ = color;
  update();
}

// A circle joined with a square over one quarter of it, which leaves a single sharp corner. A
// collapsed handle starts from the upstream shape.
QPainterPath AndroidSelectionHandle::shape(HandleType type) {
  const QRectF drop = dropRect();
  const QPointF centre = drop.center();
  QPainterPath circle;
  circle.addEllipse(drop);
  // The square corner: top-left for the end of a selection, top-right for its start.
  QPainterPath corner;
  if (type == HandleType::downstream) {
    corner.addRect(QRectF(drop.topLeft(), QSizeF(kRadius, kRadius)));
  } else {
    corner.addRect(QRectF(QPointF(centre.x(), drop.top()), QSizeF(kRadius, kRadius)));
  }
  QPainterPath path = circle.united(corner);
  if (type == HandleType::collapsed) {
    // Pointing straight up, under the caret.
    QTransform turn;
    // Qt applies the last of these calls first: the centre goes to the origin, the shape turns
    // counterclockwise, then it moves back.
    turn.translate(centre.x(), centre.y());
    turn.rotate(-45);
    turn.translate(-centre.x(), -centre.y());
    path = turn.map(path);
  }
  return path;
}

void AndroidSelectionHandle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(paintOffset);
  painter.fillPath(shape(type_), color_);
}

}  // namespace tellwick::editor
