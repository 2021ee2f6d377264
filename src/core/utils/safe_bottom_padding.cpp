/*
 * Computes the bottom padding from insets given as numbers, or measures the keyboard's overlap
 * with a widget's window and passes it to the numeric form.
 */
#include "core/utils/safe_bottom_padding.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>
#include <algorithm>

namespace tellwick {

double safeBottomPadding(double safeAreaBottom, double viewInsetBottom, bool hasFab) {
  // The insets overlap at the same edge, so the larger one covers both; the button's clearance
  // comes on top.
  return std::max(safeAreaBottom, viewInsetBottom) + (hasFab ? kFabClearance : 0);
}

double safeBottomPadding(const QWidget* context, bool hasFab) {
  double keyboardInset = 0;
  const QWidget* window = context != nullptr ? context->window() : nullptr;
  const QInputMethod* input = QGuiApplication::inputMethod();
  if (window != nullptr && input != nullptr && input->isVisible()) {
    // The keyboard's rectangle is in global coordinates.
    const QRect keyboard = input->keyboardRectangle().toRect();
    const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QRect covered = keyboard.intersected(frame);
    // QRect::bottom() is top + height - 1, hence the + 1: a frame from 0 with height 800, covered
    // from 500 down, gives 799 - 500 + 1 = 300.
    if (!covered.isEmpty()) keyboardInset = frame.bottom() - covered.top() + 1;
  }
  return safeBottomPadding(0, keyboardInset, hasFab);
}

}  // namespace tellwick
