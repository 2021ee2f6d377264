/*
 * Keeps one child centred and no wider than maxWidth_ without using a layout. placeChild therefore
 * has to run after whatever can move the child: a resize, a new maximum or a layout request.
 */
#include "core/widgets/constrained_body.h"

#include <QEvent>
#include <algorithm>

namespace tellwick {

ConstrainedBody::ConstrainedBody(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth) {
  if (child_ != nullptr) child_->setParent(this);
  placeChild();
}

void ConstrainedBody::setMaxWidth(int maxWidth) {
  if (maxWidth == maxWidth_) return;
  maxWidth_ = maxWidth;
  // The size hints depend on maxWidth_, so the parent's layout has to ask for them again.
  updateGeometry();
  placeChild();
}

QSize ConstrainedBody::sizeHint() const {
  // child_ is a QPointer, so this also covers a child deleted elsewhere.
  if (child_ == nullptr) return {0, 0};
  const QSize hint = child_->sizeHint();
  return {std::min(hint.width(), maxWidth_), hint.height()};
}

QSize ConstrainedBody::minimumSizeHint() const {
  if (child_ == nullptr) return {0, 0};
  const QSize hint = child_->minimumSizeHint();
  return {std::min(hint.width(), maxWidth_), hint.height()};
}

void ConstrainedBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChild();
}

bool ConstrainedBody::event(QEvent* event) {
  // A child whose hints change asks its parent to lay it out again.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    placeChild();
  }
  return QWidget::event(event);
}

void ConstrainedBody::placeChild() {
  if (child_ == nullptr) return;
  // At a width of 1200 and a maximum of 900 the child starts at x = 150; at 600 it fills the width
  // from 0.
  const int w = std::min(width(), maxWidth_);
  child_->setGeometry((width() - w) / 2, 0, w, height());
}

}  // namespace tellwick
