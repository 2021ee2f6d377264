#include "core/widgets/horizontal_scroll_hint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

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
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setWidgetResizable(false);
  setWidget(child);
  if (reverse_) setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  widget()->installEventFilter(this);
  startFade_ = new Fade(true, this);
  endFade_ = new Fade(false, this);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &HorizontalScrollHint::recompute);
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &HorizontalScrollHint::recompute);
}

QColor HorizontalScrollHint::fadeColor() const { return fadeColor_.value_or(palette().color(QPalette::Window)); }

void HorizontalScrollHint::recompute() {
  const QScrollBar* bar = horizontalScrollBar();
  // A reversed row starts at its right end: the distance scrolled is counted from there.
  const double position = reverse_ ? bar->maximum() - bar->value() : bar->value();
  const EdgeFades next = edgeFades(position, bar->maximum(), reverse_);
  if (next == fades_) return;
  fades_ = next;
  const QColor color = fadeColor();
  const QRect area = viewport()->geometry();
  startFade_->setGeometry(area.left(), area.top(), fadeWidth_, area.height());
  endFade_->setGeometry(area.right() - fadeWidth_ + 1, area.top(), fadeWidth_, area.height());
  startFade_->setColor(color);
  endFade_->setColor(color);
  startFade_->setVisible(fades_.start);
  endFade_->setVisible(fades_.end);
  startFade_->raise();
  endFade_->raise();
}

void HorizontalScrollHint::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = horizontalScrollBar();
  // The bar clamps to 0 and its maximum.
  const int delta = -event->angleDelta().y() / 8;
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
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace tellwick
