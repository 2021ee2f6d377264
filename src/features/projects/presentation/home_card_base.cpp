/*
 * Gives home cards their shared shadow, hover growth, focus ring, tap, long press and drag within
 * the window. A left press records its position and may start the long-press timer; enough
 * movement turns it into a drag, and the release ends that drag or counts as a tap. The flags
 * pressed_, longPressed_ and dragging_ keep these outcomes apart. Hover animates scale_, from
 * which bodyRect derives the geometry shared by painting and layout margins. The card's look and
 * reactions come from paintCard, dragFeedback, tapped and contextRequested.
 */
#include "features/projects/presentation/home_card_base.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/utils/eink_helpers.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/home_style.h"

namespace tellwick::projects {

namespace {

constexpr double kHoverScale = 1.02;
constexpr int kScaleMs = 200;
constexpr int kLongPressMs = 500;
constexpr double kFeedbackOpacity = 0.85;

// The floating view of a drag: a picture of the card, see-through to the
// pointer.
class DragFeedbackView : public QWidget {
 public:
  DragFeedbackView(QWidget* window, QPixmap picture) : QWidget(window), picture_(std::move(picture)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Uses logical size, not pixel count: at a device ratio of 2, a picture of 400 x 266 pixels
    // gives a view of 200 x 133.
    resize(picture_.deviceIndependentSize().toSize());
    raise();
    show();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setOpacity(kFeedbackOpacity);
    painter.drawPixmap(0, 0, picture_);
  }

 private:
  QPixmap picture_;
};

}  // namespace

void paintCardShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double elevation) {
  if (elevation <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const int steps = std::max(1, static_cast<int>(std::round(elevation)));
  const double offset = elevation / 2.0;
  // Rings from the widest and faintest inwards; together about the colour's own opacity.
  const double each = color.alphaF() / (steps + 1.0);
  // At elevation 4 and alpha 0.3, each is 0.06: the ring 4 px out is painted at 0.012 and the
  // innermost at 0.06, all shifted down by 2 px. The overlap makes the shadow densest next to the
  // card.
  for (int i = steps; i >= 0; --i) {
    painter.setBrush(withOpacity(color, each * (1.0 - i / (steps + 1.0))));
    painter.drawRoundedRect(rect.adjusted(-i, -i + offset, i, i + offset), radius + i, radius + i);
  }
  painter.restore();
}

void HomeCardBase::paintThemeOutline(QPainter& painter, const QRectF& face) const {
  const BorderSide& side = theme_.cardTheme.side;
  // The focus ring runs along the same edge, so the theme's outline gives way to it.
  if (side.isNone() || focused_) return;
  painter.setPen(QPen(side.color, side.width));
  painter.setBrush(Qt::NoBrush);
  const double half = side.width / 2;
  painter.drawRoundedRect(face.adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
}

QPixmap HomeCardBase::paintFeedbackCard(
    double elevation, const std::function<void(QPainter& painter, const QRectF& card)>& content) const {
  const ColorScheme s = resolvedScheme(theme_);
  const QSize size(200, 133);
  const qreal dpr = devicePixelRatioF();
  QPixmap pixmap(size * dpr);
  // Set before the painter opens, so that all drawing below works in logical units while the
  // pixmap keeps the screen's full resolution.
  pixmap.setDevicePixelRatio(dpr);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Room below the card for its shadow.
  const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(4, 2, -4, -(4 + elevation / 2));
  paintCardShadow(painter, card, kRadius, withOpacity(s.shadow, 0.3), elevation);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme_.cardTheme.color.isValid() ? theme_.cardTheme.color : s.surfaceContainerLow);
  painter.drawRoundedRect(card, kRadius, kRadius);
  // The painter arrives with no pen and the card's fill as its brush, so content must set what it
  // needs.
  content(painter, card);
  return pixmap;
}

void HomeCardBase::paintFeedbackTitle(QPainter& painter, const QString& title, const QRect& area,
                                      bool centreVertically) const {
  const QFont font = homeFont(theme_.textTheme.titleSmall, 700);
  painter.setFont(font);
  painter.setPen(resolvedScheme(theme_).onSurface);
  const QStringList lines = elideToLines(title, font, area.width(), 2);
  const int lineHeight = QFontMetrics(font).height();
  // Starts half the text's height above the centre: two lines of 20 px around y 60 begin at 40.
  int y = centreVertically ? area.center().y() - static_cast<int>(lines.size()) * lineHeight / 2 : area.top();
  for (const QString& line : lines) {
    painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignCenter, line);
    y += lineHeight;
  }
}

HomeCardBase::HomeCardBase(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) {
  // Tab reaches the card but a click does not focus it, so mouse use brings up no focus ring.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  longPress_ = new QTimer(this);
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, [this] {
    if (!pressed_ || dragging_ || !longPressContext_) return;
    // Marked before the request, so that the release that follows is no tap and further movement
    // starts no drag.
    longPressed_ = true;
    contextRequested(pressGlobal_);
  });
}

// The drag view is a child of the window, not of the card, so a card destroyed during a drag must
// remove it itself.
HomeCardBase::~HomeCardBase() { delete feedback_; }

void HomeCardBase::setDragSource(bool draggable, const QString& dragKey) {
  // A card without a key cannot be dragged, whatever the caller asks for.
  draggable_ = draggable && !dragKey.isEmpty();
  dragKey_ = dragKey;
}

void HomeCardBase::setDragCallbacks(std::function<void()> started, std::function<void()> ended) {
  onDragStarted_ = std::move(started);
  onDragEnded_ = std::move(ended);
}

double HomeCardBase::elevation() const {
  if (focused_) return 8;
  if (hovered_) return 4;
  return 1;
}

void HomeCardBase::setTheme(const ThemeData& theme) {
  theme_ = theme;
  update();
}

void HomeCardBase::setPadding(const QMargins& padding) {
  padding_ = padding;
  applyMargins();
}

// The widget's area less its margin, grown about its centre by scale_: an inner width of 200
// becomes 204 at 1.02, 2 px more on each side.
QRectF HomeCardBase::bodyRect() const {
  const QRectF inner = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
  if (scale_ == 1.0) return inner;
  const QPointF c = inner.center();
  const double w = inner.width() * scale_, h = inner.height() * scale_;
  return QRectF(c.x() - w / 2, c.y() - h / 2, w, h);
}

// Keeps the children in step with the scaled body; runs on resize, on a padding change and at each
// animation step. A layout installed later gets its margins at the next of these.
void HomeCardBase::applyMargins() {
  if (layout() == nullptr) return;
  const QRectF body = bodyRect();
  const int left = static_cast<int>(std::round(body.left())) + padding_.left();
  const int top = static_cast<int>(std::round(body.top())) + padding_.top();
  const int right = static_cast<int>(std::round(width() - body.right())) + padding_.right();
  const int bottom = static_cast<int>(std::round(height() - body.bottom())) + padding_.bottom();
  layout()->setContentsMargins(left, top, right, bottom);
}

void HomeCardBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyMargins();
}

void HomeCardBase::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF body = bodyRect();
  const QRectF face = faceRect(body);
  // The shadow spills outside the body, so it is painted before the clip is set.
  if (!theme_.extension.isEink) paintCardShadow(painter, face, kRadius, withOpacity(shadowColor(), 0.3), elevation());
  painter.save();
  QPainterPath clip;
  clip.addRoundedRect(body, kRadius, kRadius);
  // Keeps paintCard within the rounded corners; the restore after it lifts the clip for the focus
  // ring.
  painter.setClipPath(clip);
  paintCard(painter, body);
  painter.restore();
  if (focused_) {
    painter.setPen(QPen(focusColor(), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(face.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
  }
}

void HomeCardBase::animateScaleTo(double target) {
  if (shouldDisableAnimations(this)) target = 1.0;
  // Stopped before the comparison, since a running animation would otherwise carry the card past a
  // target it matches just now.
  if (scaleAnimation_) scaleAnimation_->stop();
  if (target == scale_) return;
  if (!scaleAnimation_) {
    scaleAnimation_ = new QVariantAnimation(this);
    scaleAnimation_->setDuration(kScaleMs);
    scaleAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(scaleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      scale_ = value.toDouble();
      applyMargins();
      update();
    });
  }
  // Starts from the current scale, so a pointer that leaves halfway through the growth shrinks the
  // card from there without a jump.
  scaleAnimation_->setStartValue(scale_);
  scaleAnimation_->setEndValue(target);
  scaleAnimation_->start();
}

void HomeCardBase::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  animateScaleTo(hovered ? kHoverScale : 1.0);
  update();
}

void HomeCardBase::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QWidget::enterEvent(event);
}

void HomeCardBase::leaveEvent(QEvent* event) {
  setHovered(false);
  QWidget::leaveEvent(event);
}

void HomeCardBase::focusInEvent(QFocusEvent* event) {
  focused_ = true;
  update();
  QWidget::focusInEvent(event);
}

void HomeCardBase::focusOutEvent(QFocusEvent* event) {
  focused_ = false;
  update();
  QWidget::focusOutEvent(event);
}

void HomeCardBase::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  pressed_ = true;
  longPressed_ = false;
  pressGlobal_ = event->globalPosition().toPoint();
  const QPointF inBody = event->position() - bodyRect().topLeft();
  // The grabbed point, limited to the 200 x 133 drag picture: a press at x 320 on a wide card
  // becomes 200, so the pointer stays at the picture's edge.
  grabOffset_ = QPoint(std::clamp(static_cast<int>(inBody.x()), 0, 200), std::clamp(static_cast<int>(inBody.y()), 0, 133));
  if (longPressContext_) longPress_->start();
  event->accept();
}

void HomeCardBase::mouseMoveEvent(QMouseEvent* event) {
  const QPoint global = event->globalPosition().toPoint();
  if (dragging_) {
    moveFeedback(global);
  } else if (pressed_ && (global - pressGlobal_).manhattanLength() >= QApplication::startDragDistance()) {
    // Movement cancels the long press even on a card that cannot be dragged; a release inside such
    // a card still counts as a tap.
    longPress_->stop();
    if (draggable_ && !longPressed_) startDrag(global);
  }
  event->accept();
}

void HomeCardBase::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad carries the keypad modifier, which is masked out so that it works like
  // Return. Auto-repeat is ignored, so a held key taps once.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (plain && !event->isAutoRepeat() &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    tapped();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void HomeCardBase::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  longPress_->stop();
  const bool wasPressed = std::exchange(pressed_, false);
  if (dragging_) {
    // A finished drag is never also a tap, even when released over the card itself.
    endDrag();
  } else if (wasPressed && !longPressed_ && rect().contains(event->position().toPoint())) {
    tapped();
  }
  event->accept();
}

void HomeCardBase::contextMenuEvent(QContextMenuEvent* event) {
  if (!longPressContext_) {
    // The base class ignores the event, which lets it travel on to the parent widget.
    QWidget::contextMenuEvent(event);
    return;
  }
  contextRequested(event->globalPos());
  event->accept();
}

void HomeCardBase::startDrag(const QPoint& globalPos) {
  dragging_ = true;
  delete feedback_;
  // The picture is taken before onDragStarted_ runs, so it shows the card as it was before the
  // callback reacts.
  if (QWidget* window = this->window()) feedback_ = new DragFeedbackView(window, dragFeedback());
  moveFeedback(globalPos);
  if (onDragStarted_) onDragStarted_();
}

void HomeCardBase::moveFeedback(const QPoint& globalPos) {
  if (!feedback_) return;
  // Keeps the grabbed point under the pointer: at (500, 300) in the window with an offset of (50,
  // 20), the view goes to (450, 280).
  feedback_->move(feedback_->parentWidget()->mapFromGlobal(globalPos) - grabOffset_);
  feedback_->raise();
}

void HomeCardBase::endDrag() {
  if (!dragging_) return;
  // Cleared before the callback, so a nested call returns at once and each drag reports its end
  // once.
  dragging_ = false;
  delete feedback_;
  if (onDragEnded_) onDragEnded_();
}

}  // namespace tellwick::projects
