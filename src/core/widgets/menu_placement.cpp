#include "core/widgets/menu_placement.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace tellwick {

QPoint menuPositionInside(const QRect& anchor, const QSize& menu, const QRect& window) {
  // QRect's right() and bottom() are one short of the edge; an empty
  // rectangle at a point has its edges on that point.
  const int anchorRight = anchor.x() + std::max(0, anchor.width());
  const int anchorBottom = anchor.y() + std::max(0, anchor.height());
  const int windowRight = window.x() + window.width();
  const int windowBottom = window.y() + window.height();
  QPoint at(anchor.x(), anchorBottom);
  if (at.x() + menu.width() > windowRight) at.setX(anchorRight - menu.width());
  if (at.y() + menu.height() > windowBottom && anchor.y() - menu.height() >= window.y()) {
    at.setY(anchor.y() - menu.height());
  }
  at.setX(std::clamp(at.x(), window.x(), std::max(window.x(), windowRight - menu.width())));
  at.setY(std::clamp(at.y(), window.y(), std::max(window.y(), windowBottom - menu.height())));
  return at;
}

void popupInsideWindow(QMenu& menu, const QRect& anchor, const QWidget& inside) {
  const QWidget* window = inside.window();
  const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
  menu.ensurePolished();
  menu.popup(menuPositionInside(anchor, menu.sizeHint(), frame));
}

}  // namespace tellwick
