/*
 * Sorts widths into four classes and derives grid columns and dialog widths from the class. The
 * widget-based functions reduce their context to its window's width and then use the same
 * width-based functions, so the class limits stand only in minWidth.
 */
#include "core/utils/responsive.h"

#include <QWidget>
#include <cmath>

namespace tellwick {

namespace {

// A null context counts as width 0, which makes it mobile.
double windowWidthOf(const QWidget* context) {
  if (context == nullptr) return 0;
  const QWidget* window = context->window();
  return window != nullptr ? window->width() : context->width();
}

}  // namespace

double minWidth(Breakpoint breakpoint) {
  switch (breakpoint) {
    case Breakpoint::mobile: return 0;
    case Breakpoint::tablet: return 600;
    case Breakpoint::desktop: return 900;
    case Breakpoint::wide: return 1200;
  }
  return 0;
}

Breakpoint breakpointForWidth(double width) {
  // Widest first, because a large width passes the smaller minimums too: 1000 fails 1200, passes
  // 900 and is desktop.
  for (Breakpoint b : {Breakpoint::wide, Breakpoint::desktop, Breakpoint::tablet}) {
    if (width >= minWidth(b)) return b;
  }
  return Breakpoint::mobile;
}

Breakpoint breakpointOf(const QWidget* context) { return breakpointForWidth(windowWidthOf(context)); }

int compareBreakpoints(Breakpoint a, Breakpoint b) { return static_cast<int>(a) - static_cast<int>(b); }

// Relies on the enumerators counting from 0 in order of width: 700 is tablet, position 1, so 2
// columns.
int responsiveGridColumns(double width) { return static_cast<int>(breakpointForWidth(width)) + 1; }

DialogWidthConstraints dialogConstraintsForWindowWidth(double windowWidth) {
  switch (breakpointForWidth(windowWidth)) {
    case Breakpoint::mobile: return {windowWidth * 0.8, windowWidth * 0.92};
    case Breakpoint::tablet: return {400, 500};
    case Breakpoint::desktop:
    case Breakpoint::wide: return {400, 560};
  }
  return {400, 560};
}

DialogWidthConstraints responsiveDialogConstraints(const QWidget* context) {
  return dialogConstraintsForWindowWidth(windowWidthOf(context));
}

void applyResponsiveDialogConstraints(QWidget* content, const QWidget* context) {
  const DialogWidthConstraints c = responsiveDialogConstraints(context);
  // Rounded inwards to stay within the range: a 501 wide window gives 400.8 to 460.92, set as 401
  // and 460.
  content->setMinimumWidth(static_cast<int>(std::ceil(c.minWidth)));
  content->setMaximumWidth(static_cast<int>(std::floor(c.maxWidth)));
}

}  // namespace tellwick
