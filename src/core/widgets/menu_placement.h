#pragma once

// Where a pop-up menu opens so that it stays inside the window: the toolkit
// keeps menus on the screen only, so a menu opened near the window's edge
// hung past it.

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

namespace tellwick {

// The top-left (global) of a menu of `menu` size opened at `anchor` (global;
// an empty rectangle at a point for a pointer): below the anchor from its
// left edge; ending at its right edge when that passes the window's right
// edge; above it when the window is too short below; clamped into `window`.
QPoint menuPositionInside(const QRect& anchor, const QSize& menu, const QRect& window);

// Opens `menu` at `anchor` (global) inside `inside`'s window.
void popupInsideWindow(QMenu& menu, const QRect& anchor, const QWidget& inside);
inline void popupInsideWindow(QMenu& menu, const QPoint& at, const QWidget& inside) {
  popupInsideWindow(menu, QRect(at, QSize(0, 0)), inside);
}

}  // namespace tellwick
