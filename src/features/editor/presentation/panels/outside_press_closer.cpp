#include "features/editor/presentation/panels/outside_press_closer.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

namespace tellwick::editor {

OutsidePressCloser::OutsidePressCloser(QWidget* popover, std::function<void()> close, QObject* parent)
    : QObject(parent), popover_(popover), close_(std::move(close)) {
  qApp->installEventFilter(this);
}

OutsidePressCloser::~OutsidePressCloser() { qApp->removeEventFilter(this); }

bool OutsidePressCloser::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && popover_ && close_) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget != popover_ && !popover_->isAncestorOf(widget)) {
      // Closing may delete this watcher; the press goes on to its target either way.
      auto close = close_;
      close();
    }
  }
  return false;
}

}  // namespace tellwick::editor
