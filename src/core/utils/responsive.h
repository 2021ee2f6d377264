#pragma once

// The window-width classes every screen lays itself out by, and the dialog
// widths and grid columns that follow from them. Widths are logical pixels.

class QWidget;

namespace tellwick {

// In order of width; the built-in comparison follows that order.
enum class Breakpoint { mobile, tablet, desktop, wide };

// Smallest width of each class: 0, 600, 900, 1200.
double minWidth(Breakpoint breakpoint);

// The class of a width; a boundary belongs to the larger class.
Breakpoint breakpointForWidth(double width);

// The class of the window that holds `context` (the widget itself when it is
// a window).
Breakpoint breakpointOf(const QWidget* context);

// The difference of the two positions: negative when a is narrower.
int compareBreakpoints(Breakpoint a, Breakpoint b);

// 1 to 4 columns; pass the width the grid has, not necessarily the window's.
int responsiveGridColumns(double width);

// How wide a dialog's content may be; the height is left free.
struct DialogWidthConstraints {
  double minWidth = 0;
  double maxWidth = 0;

  friend bool operator==(const DialogWidthConstraints&, const DialogWidthConstraints&) = default;
};

// Mobile windows: 80% to 92% of their width; tablet: 400 to 500; desktop and
// wide: 400 to 560.
DialogWidthConstraints dialogConstraintsForWindowWidth(double windowWidth);
DialogWidthConstraints responsiveDialogConstraints(const QWidget* context);

// Sets a widget's minimum and maximum width to the constraints of the window
// holding `context`.
void applyResponsiveDialogConstraints(QWidget* content, const QWidget* context);

}  // namespace tellwick
