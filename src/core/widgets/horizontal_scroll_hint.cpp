#include "core/widgets/horizontal_scroll_hint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tellwick {

EdgeFades edgeFades(double position, double maxExtent, bool reverse) {
  const bool back = position > 0;
  const bool forward = position < maxExtent - 1;
  return reverse ? EdgeFades{forward, back} : EdgeFades{back, forward};
}

// A gradient strip that lets the pointer through to the content.
class HorizontalScrollHint::Fade final : public QWidget {
 public:
  Fade(bool leftEdge, QWidget* parent) : QWidget(parent), leftEdge_(leftEdge) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  void setColor(const QColor& color) {
    color_ = color;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QColor clear = color_;
    clear.setAlpha(0);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, leftEdge_ ? color_ : clear);
    gradient.setColorAt(1, leftEdge_ ? clear : color_);
    painter.fillRect(rect(), gradient);
  }

 private:
  bool leftEdge_;
  QColor color_;
};

HorizontalScrollHint::HorizontalScrollHint(QWidget* child, int fadeWidth, bool reverse,
                                           std::optional<QColor> fadeColor, QWidget* parent)
    : QScrollArea(parent), fadeWidth_(fadeWidth), reverse_(reverse), fadeColor_(std::move(fadeColor)) {
  setFrameShape(QFrame::NoFrame);
  // Not a Tab stop of its own: Tab goes to the controls on the row.
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setWidget(child);
  if (reverse_) setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  widget()->installEventFilter(this);
  startFade_ = new Fade(true, this);
  endFade_ = new Fade(false, this);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &HorizontalScrollHint::recompute);
  // Dragging the row with the mouse scrolls it, wherever on the row it starts.
  qApp->installEventFilter(this);
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &HorizontalScrollHint::recompute);
}

QColor HorizontalScrollHint::fadeColor() const { return fadeColor_.value_or(palette().color(QPalette::Window)); }

void HorizontalScrollHint::recompute() {
  const QScrollBar* bar = horizontalScrollBar();
  // A reversed row starts at its right end: the distance scrolled is counted from there.
  const double position = reverse_ ? bar->maximum() - bar->value() : bar->value();
  const EdgeFades next = edgeFades(position, bar->maximum(), reverse_);
  const QRect area = viewport()->geometry();
  // A fade falls only on what the edge cuts: a control shown whole is never
  // dimmed by it, so the fade starts where the last whole one ends.
  int startWidth = fadeWidth_;
  int endWidth = fadeWidth_;
  if (QWidget* row = widget()) {
    const int from = -row->x();
    const int to = from + viewport()->width();
    int wholeLeft = to;
    int wholeRight = from;
    for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (!child->isVisibleTo(row) || child->width() <= 0) continue;
      const QRect place = child->geometry();
      if (place.left() < from || place.right() >= to) continue;
      wholeLeft = std::min(wholeLeft, place.left());
      wholeRight = std::max(wholeRight, place.right() + 1);
    }
    startWidth = std::clamp(wholeLeft - from, 0, fadeWidth_);
    endWidth = std::clamp(to - wholeRight, 0, fadeWidth_);
    if (onlyWhole_) {
      // The cut controls are masked away, with nothing left to fade.
      if (wholeRight > wholeLeft) {
        row->setMask(QRegion(wholeLeft, 0, wholeRight - wholeLeft, row->height()));
      } else {
        row->clearMask();
      }
      startWidth = endWidth = 0;
    }
  }
  startFade_->setGeometry(area.left(), area.top(), startWidth, area.height());
  endFade_->setGeometry(area.right() - endWidth + 1, area.top(), endWidth, area.height());
  if (next == fades_) return;
  fades_ = next;
  const QColor color = fadeColor();
  startFade_->setColor(color);
  endFade_->setColor(color);
  startFade_->setVisible(fades_.start);
  endFade_->setVisible(fades_.end);
  startFade_->raise();
  endFade_->raise();
}

void HorizontalScrollHint::setShowsOnlyWholeControls(bool on) {
  onlyWhole_ = on;
  if (!on && widget()) widget()->clearMask();
  fades_ = {!fades_.start, !fades_.end};  // the strips follow
  recompute();
}

void HorizontalScrollHint::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = horizontalScrollBar();
  // A sideways wheel or touchpad swipe moves the row its own way; a plain or
  // Shift+wheel turn moves it too. Touchpads report pixels, wheels angles.
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  const bool vertical = (pixels.isNull() ? angle.x() : pixels.x()) == 0;
  if (passesVerticalWheel_ && vertical && !(event->modifiers() & Qt::ShiftModifier)) {
    event->ignore();
    return;
  }
  int delta = 0;
  if (!pixels.isNull()) {
    delta = -(pixels.x() != 0 ? pixels.x() : pixels.y());
  } else {
    delta = -(angle.x() != 0 ? angle.x() : angle.y()) / 8;
  }
  // The bar clamps to 0 and its maximum.
  bar->setValue(std::clamp(bar->value() + (reverse_ ? -delta : delta), 0, bar->maximum()));
  event->accept();
}

void HorizontalScrollHint::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fades_ = {!fades_.start, !fades_.end};  // force the strips to follow the new size
  recompute();
}

void HorizontalScrollHint::showEvent(QShowEvent* event) {
  QScrollArea::showEvent(event);
  if (reverse_) horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
  QTimer::singleShot(0, this, &HorizontalScrollHint::recompute);
}

bool HorizontalScrollHint::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::Resize) recompute();
  if (dragInput(watched, event)) return true;
  return QScrollArea::eventFilter(watched, event);
}

bool HorizontalScrollHint::dragInput(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) {
    return false;
  }
  auto* target = qobject_cast<QWidget*>(watched);
  if (!target || (target != viewport() && !viewport()->isAncestorOf(target))) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const double x = mouse->globalPosition().x();
  QScrollBar* bar = horizontalScrollBar();
  if (type == QEvent::MouseButtonPress) {
    if (mouse->button() == Qt::LeftButton) drag_ = Drag{x, bar->value(), false};
    return false;
  }
  if (!drag_) return false;
  if (type == QEvent::MouseMove) {
    if (!(mouse->buttons() & Qt::LeftButton)) {
      drag_.reset();
      return false;
    }
    const double moved = x - drag_->startX;
    if (!drag_->active && std::abs(moved) < QApplication::startDragDistance()) return false;
    drag_->active = true;
    const int delta = static_cast<int>(std::lround(moved));
    bar->setValue(std::clamp(drag_->startValue - delta, 0, bar->maximum()));
    return true;
  }
  // The release ends the drag; after a real drag the control under the
  // pointer gets it away from itself, so the drag clicks nothing.
  const bool dragged = drag_->active;
  drag_.reset();
  if (!dragged || mouse->button() != Qt::LeftButton) return false;
  QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-100000, -100000), mouse->globalPosition(), Qt::LeftButton,
                   mouse->buttons(), mouse->modifiers());
  QCoreApplication::sendEvent(target, &away);
  return true;
}

}  // namespace tellwick
