/*
 * Floats two gradient strips over the left and right edges of a content widget, each shown while
 * the scroll bar's position calls for it. Value and range changes of the bar lead to recompute,
 * which touches the strips only when the answer differs from the last one. Showing the widget or
 * swapping the bar also leads there, but by way of the event loop.
 */
#include "core/widgets/scroll_fade_overlay.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tellwick {

// A gradient strip that lets the pointer through to the content. It reads
// the surface colour from the palette at paint time, so a theme change
// recolours it.
class ScrollFadeOverlay::Fade final : public QWidget {
 public:
  Fade(bool leftEdge, QWidget* parent) : QWidget(parent), leftEdge_(leftEdge) {
    setObjectName(leftEdge ? QStringLiteral("startFade") : QStringLiteral("endFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor color = palette().color(QPalette::Base);
    // The same colour at zero alpha, not plain transparent, which is black underneath and would
    // grey the middle of the blend.
    QColor clear = color;
    clear.setAlpha(0);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, leftEdge_ ? color : clear);
    gradient.setColorAt(1, leftEdge_ ? clear : color);
    painter.fillRect(rect(), gradient);
  }

 private:
  bool leftEdge_;
};

ScrollFadeOverlay::ScrollFadeOverlay(QScrollBar* controller, QWidget* child, int fadeWidth, QWidget* parent)
    : QWidget(parent), controller_(controller), child_(child), fadeWidth_(fadeWidth) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(child);
  // The strips are children outside the layout, so they cover the content's edges instead of
  // taking room from it.
  startFade_ = new Fade(true, this);
  endFade_ = new Fade(false, this);
  listen();
}

void ScrollFadeOverlay::setController(QScrollBar* controller) {
  if (controller == controller_) return;
  controller_ = controller;
  listen();
  recomputeSoon();
}

void ScrollFadeOverlay::listen() {
  // The old bar must be let go first, or it would go on triggering recompute after a swap.
  disconnect(valueConnection_);
  disconnect(rangeConnection_);
  if (!controller_) return;
  valueConnection_ = connect(controller_, &QScrollBar::valueChanged, this, &ScrollFadeOverlay::recompute);
  // Content that grows or shrinks changes the range without a scroll.
  rangeConnection_ = connect(controller_, &QScrollBar::rangeChanged, this, &ScrollFadeOverlay::recompute);
}

// Waits for the event loop so that pending layout work can settle the bar's range first.
void ScrollFadeOverlay::recomputeSoon() { QTimer::singleShot(0, this, &ScrollFadeOverlay::recompute); }

void ScrollFadeOverlay::recompute() {
  // Without a controller the flags stay as they are.
  if (!controller_) return;
  const EdgeFades next = edgeFades(controller_->value(), controller_->maximum(), /*reverse=*/false);
  if (next == fades_) return;
  fades_ = next;
  startFade_->setVisible(fades_.start);
  endFade_->setVisible(fades_.end);
  // Keeps the strips above the content, which is their sibling.
  startFade_->raise();
  endFade_->raise();
}

void ScrollFadeOverlay::placeFades() {
  startFade_->setGeometry(0, 0, fadeWidth_, height());
  // At width 300 with a 24 px fade this strip starts at 276.
  endFade_->setGeometry(width() - fadeWidth_, 0, fadeWidth_, height());
}

void ScrollFadeOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFades();
}

void ScrollFadeOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  recomputeSoon();
}

}  // namespace tellwick
