/*
 * Checks the layout rules that depend on the window's width, and the padding kept free at the
 * bottom. Some functions take plain numbers; the widget variants first find the widget's window
 * and measure that.
 */
#include "core/utils/responsive.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "core/utils/safe_bottom_padding.h"

namespace tellwick {
namespace {

TEST(ResponsiveTest, WidthClassesAndGridColumnsChangeAtTheirBoundaries) {
  struct Case {
    double width;
    Breakpoint breakpoint;
    int columns;
  };
  // A boundary belongs to the wider class, and fractions are not rounded up: 599.5 is still
  // mobile, 600 is tablet.
  const Case cases[] = {
      {0, Breakpoint::mobile, 1},     {599, Breakpoint::mobile, 1},    {599.5, Breakpoint::mobile, 1},
      {600, Breakpoint::tablet, 2},   {899, Breakpoint::tablet, 2},    {900, Breakpoint::desktop, 3},
      {1199, Breakpoint::desktop, 3}, {1200, Breakpoint::wide, 4},     {4000, Breakpoint::wide, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(breakpointForWidth(c.width), c.breakpoint);
    EXPECT_EQ(responsiveGridColumns(c.width), c.columns);
  }
  EXPECT_LT(compareBreakpoints(Breakpoint::mobile, Breakpoint::wide), 0);
  // The result is the distance between the classes, not just a sign: wide is two steps above
  // tablet.
  EXPECT_EQ(compareBreakpoints(Breakpoint::wide, Breakpoint::tablet), 2);
}

TEST(ResponsiveTest, DialogWidthsFollowTheWindowsClass) {
  struct Case {
    double windowWidth;
    DialogWidthConstraints expected;
  };
  // In the mobile rows the limits are 80 and 92 percent of the window: 599 gives 479.2 and 551.08.
  // The wider rows use fixed limits.
  const Case cases[] = {
      {500, {400, 460}}, {599, {479.2, 551.08}}, {600, {400, 500}},
      {700, {400, 500}}, {900, {400, 560}},      {1600, {400, 560}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowWidth);
    const DialogWidthConstraints got = dialogConstraintsForWindowWidth(c.windowWidth);
    EXPECT_DOUBLE_EQ(got.minWidth, c.expected.minWidth);
    EXPECT_DOUBLE_EQ(got.maxWidth, c.expected.maxWidth);
  }
}

TEST(ResponsiveTest, AWidgetIsMeasuredByItsWindowNotItself) {
  QWidget window;
  window.resize(1250, 700);
  auto* narrow = new QWidget(&window);
  narrow->setGeometry(0, 0, 300, 300);
  EXPECT_EQ(breakpointOf(narrow), Breakpoint::wide);
  EXPECT_EQ(responsiveDialogConstraints(narrow), (DialogWidthConstraints{400, 560}));

  QWidget content;
  window.resize(500, 700);
  // The content has no parent, so its limits come from the second widget's window, now 500 wide:
  // 92 percent is 460.
  applyResponsiveDialogConstraints(&content, narrow);
  EXPECT_EQ(content.minimumWidth(), 400);
  EXPECT_EQ(content.maximumWidth(), 460);
}

TEST(SafeBottomPaddingTest, TakesTheLargerInsetAndClearsAFloatingButton) {
  EXPECT_EQ(safeBottomPadding(20, 300), 300);
  // The larger inset counts, not the sum, and a floating button adds 80: 300 becomes 380.
  EXPECT_EQ(safeBottomPadding(20, 300, /*hasFab=*/true), 380);
  EXPECT_EQ(safeBottomPadding(20, 0), 20);
  QWidget window;
  EXPECT_EQ(safeBottomPadding(&window, true), 80);
}

}  // namespace
}  // namespace tellwick
