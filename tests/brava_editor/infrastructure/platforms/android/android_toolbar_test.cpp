/*
 * Checks a floating selection toolbar at three levels: placement against two anchor points, the
 * layout that splits buttons between a row and an overflow menu, and the live widget. The first
 * two work on plain sizes and pin exact pixels, while the widget tests measure real buttons and
 * compare them with each other. Width limit and side are set before relayout(), which applies
 * them. Animations run on a manual clock with tickers fired by hand, so they need no real time.
 */
#include "brava_editor/infrastructure/platforms/android/android_popover_toolbar.h"
#include "brava_editor/infrastructure/toolbar_position_delegate.h"
#include "brava_editor/infrastructure/touch_fakes.h"
#include "brava_editor/views/tap_sequence_gesture_recognizer.h"

#include <QTest>
#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

TEST(ToolbarPositionDelegateTest, AboveWhenThereIsRoomElseBelowAndKeptWithinTheWidth) {
  // Both anchors are points in a 400 by 800 space, and expected is the top left corner of a child
  // 48 px high.
  struct Case {
    const char* name;
    QPointF top;
    QPointF bottom;
    double width;
    QPointF expected;
  };
  // The child is centred on the anchor, then kept inside: 200 - 50 = 150, but 10 - 50 = -40
  // becomes 0 and 390 - 50 = 340 becomes 400 - 100 = 300. Above, y is 100 - 48 = 52. With the
  // anchor at 60 there would be 12 px left over, yet the child goes below, so room means more than
  // its bare height. A width of 500 can't be kept inside and is centred in the space: (400 - 500)
  // / 2 = -100.
  const std::vector<Case> cases{
      {"room above: its bottom on the top anchor", {200, 100}, {200, 130}, 100, {150, 52}},
      {"no room: its top on the bottom anchor", {200, 60}, {200, 80}, 100, {150, 80}},
      {"10 px from the left edge", {10, 300}, {10, 320}, 100, {0, 252}},
      {"near the right edge", {390, 300}, {390, 320}, 100, {300, 252}},
      {"wider than the space", {200, 300}, {200, 320}, 500, {-100, 252}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolbarPositionDelegate delegate{{}, c.top, c.bottom};
    EXPECT_EQ(delegate.getPositionForChild({400, 800}, {c.width, 48}), c.expected);
  }
}

TEST(ToolbarItemsLayoutTest, ButtonsThatDoNotFitGoBehindTheOverflowButton) {
  const QSizeF overflow(48, 48);
  // Index 0 is the overflow button and the others start at 1. The two flags passed to compute()
  // are above the selection and menu open, in that order.
  const std::vector<QSizeF> four{overflow, {60, 44}, {60, 44}, {60, 44}, {80, 44}};
  // Closed: two buttons and the overflow after them.
  ToolbarItemsLayout closed = ToolbarItemsLayout::compute(four, 200, false, false, Qt::LeftToRight);
  // All four need 3 * 60 + 80 = 260 of the 200 px. Two and the overflow take 120 + 48 = 168; a
  // third would make it 228.
  EXPECT_EQ(closed.lastIndexThatFits, 2);
  EXPECT_EQ(closed.painted, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(closed.rects[1], QRectF(0, 0, 60, 44));
  EXPECT_EQ(closed.rects[0], QRectF(120, 0, 48, 48));
  EXPECT_EQ(closed.size, QSizeF(168, 48));
  // Right to left: the overflow first, the buttons from the right end.
  ToolbarItemsLayout rtl = ToolbarItemsLayout::compute(four, 200, false, false, Qt::RightToLeft);
  EXPECT_EQ(rtl.rects[0].x(), 0);
  // Mirrored within the row's own 168 px, not the 200 allowed: 168 - 60 = 108, then 108 - 60 = 48.
  EXPECT_EQ(rtl.rects[1].x(), 108);
  EXPECT_EQ(rtl.rects[2].x(), 48);
  // Open below the selection: "Back" on top, the rest stretched 20 px wider than the widest.
  ToolbarItemsLayout open = ToolbarItemsLayout::compute(four, 200, false, true, Qt::LeftToRight);
  EXPECT_EQ(open.painted, (std::vector<bool>{true, false, false, true, true}));
  EXPECT_EQ(open.rects[0].topLeft(), QPointF(0, 0));
  // 80 + 20 = 100 wide, stacked under the 48 px "Back": 48, then 48 + 44 = 92, ending at 136.
  EXPECT_EQ(open.rects[3], QRectF(0, 48, 100, 44));
  EXPECT_EQ(open.rects[4], QRectF(0, 92, 100, 44));
  EXPECT_EQ(open.size, QSizeF(100, 136));
  // Above the selection: "Back" at the bottom.
  ToolbarItemsLayout openAbove = ToolbarItemsLayout::compute(four, 200, true, true, Qt::LeftToRight);
  EXPECT_EQ(openAbove.rects[3].y(), 0);
  EXPECT_EQ(openAbove.rects[0].y(), 88);
  // Only the last one out, and all fit without the overflow button: no overflow.
  ToolbarItemsLayout fits = ToolbarItemsLayout::compute({overflow, {60, 44}, {60, 44}, {60, 44}}, 200, false, false, Qt::LeftToRight);
  // -1 stands for no overflow. The three buttons take 180 px on their own, and the unpainted
  // overflow button no longer counts for the height, which drops from 48 to 44.
  EXPECT_EQ(fits.lastIndexThatFits, -1);
  EXPECT_EQ(fits.painted, (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(fits.size, QSizeF(180, 44));
  // Closed, no button is taller than 54.
  ToolbarItemsLayout tall = ToolbarItemsLayout::compute({overflow, {60, 70}}, 200, false, false, Qt::LeftToRight);
  EXPECT_EQ(tall.size.height(), 54);
}

TEST(AndroidTextEditingFloatingToolbarTest, OverflowsAt200PxOpensAMenuAndKeepsItsTrailingEdge) {
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction);
    QWidget window;
    window.resize(600, 400);
    window.setLayoutDirection(direction);
    int pasted = 0;
    AndroidTextEditingFloatingToolbar toolbar({[] {}, [] {}, [&] { ++pasted; }, [] {}}, &window);
    AndroidPopoverToolbar& popover = toolbar.toolbar();
    popover.maxWidth = 200;
    popover.setAbove(false);
    popover.relayout();
    EXPECT_EQ(toolbar.labels(), (QStringList{"Cut", "Copy", "Paste", "Select All"}));
    ToolbarOverflowButton* more = popover.overflowButton();
    // The window is never shown, so isVisible() would be false for its children; isHidden() still
    // tells which ones the toolbar hid.
    ASSERT_FALSE(more->isHidden());
    EXPECT_EQ(more->toolTip(), "More");
    int shown = 0;
    for (ToolbarTextButton* b : popover.buttons()) shown += b->isHidden() ? 0 : 1;
    // Text widths depend on the font, so only bounds hold: at least one button in the row and at
    // least one behind the overflow.
    EXPECT_GE(shown, 1);
    EXPECT_LT(shown, 4);
    EXPECT_LE(popover.itemsRect().width(), 200);
    if (direction == Qt::RightToLeft) {
      EXPECT_EQ(more->geometry().x(), 0);
    }
    const double closedTrailing = direction == Qt::LeftToRight ? popover.itemsRect().right() : popover.itemsRect().left();
    // The paddings of the row's ends.
    EXPECT_EQ(popover.buttons().front()->leadingPadding(), 14.5);
    EXPECT_EQ(popover.buttons().front()->trailingPadding(), 9.5);
    EXPECT_EQ(popover.buttons().back()->trailingPadding(), 14.5);

    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(popover.isOverflowOpen());
    EXPECT_EQ(more->toolTip(), "Back");
    EXPECT_EQ(more->geometry().y(), 0);
    // "Back" takes part in the widest too, since it is stretched along with the menu's entries.
    double widest = more->sizeHint().width();
    for (ToolbarTextButton* b : popover.buttons()) {
      if (!b->isHidden()) widest = std::max(widest, double(b->sizeHint().width()));
    }
    EXPECT_EQ(popover.itemsRect().width(), widest + 20);
    ASSERT_LE(popover.itemsRect().width(), popover.width());
    EXPECT_EQ(direction == Qt::LeftToRight ? popover.itemsRect().right() : popover.itemsRect().left(), closedTrailing);
    // The hidden ones act from the menu.
    for (ToolbarTextButton* b : popover.buttons()) {
      if (b->text() == "Paste" && !b->isHidden()) QTest::mouseClick(b, Qt::LeftButton);
    }
    // Index 2 is "Paste". It is in the menu only if the row had no room for it, which depends on
    // the font.
    if (!popover.buttons()[2]->isHidden()) {
      EXPECT_EQ(pasted, 1);
    }
    // The toolbar never takes the focus.
    EXPECT_EQ(more->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(popover.buttons()[0]->accessibleName(), "Cut");
  }
}

// Opening the overflow grows the card from the row to the menu over 140 ms,
// its trailing edge in place; closing it shrinks it back the same way.
TEST(AndroidTextEditingFloatingToolbarTest, TheOverflowChangesTheCardsSizeOver140Ms) {
  QWidget window;
  window.resize(600, 400);
  AndroidTextEditingFloatingToolbar toolbar({[] {}, [] {}, [] {}, [] {}}, &window);
  AndroidPopoverToolbar& popover = toolbar.toolbar();
  ManualGestureClock clock;
  auto frames = std::make_unique<HandTicker>();
  // Ownership of both tickers moves to the popover below, so raw pointers are kept to fire them by
  // hand.
  HandTicker* ticker = frames.get();
  auto colourFrames = std::make_unique<HandTicker>();
  HandTicker* colourTicker = colourFrames.get();
  popover.setAnimationClock(&clock, std::move(frames), std::move(colourFrames));
  window.show();
  popover.maxWidth = 200;
  popover.setAbove(false);
  popover.relayout();
  const QRectF row = popover.itemsRect();
  auto step = [&](int ms) {
    clock.advance(ms);
    ticker->fire();
  };

  popover.setOverflowOpen(true);
  // itemsRect() is the final menu at once, while shownCardRect() starts from the row and catches
  // up with the clock.
  const QRectF menu = popover.itemsRect();
  ASSERT_GT(menu.height(), row.height());
  ASSERT_TRUE(popover.isChangingSize());
  EXPECT_EQ(popover.shownCardRect().height(), row.height());
  EXPECT_EQ(popover.shownCardRect().right(), menu.right());
  step(70);
  const QRectF half = popover.shownCardRect();
  EXPECT_GT(half.height(), row.height());
  EXPECT_LT(half.height(), menu.height());
  EXPECT_EQ(half.right(), menu.right());
  // Nothing is drawn outside the card as it stands.
  EXPECT_FALSE(popover.mask().isEmpty());
  EXPECT_LE(popover.mask().boundingRect().height(), std::ceil(half.height()) + 1);
  step(70);
  EXPECT_FALSE(popover.isChangingSize());
  EXPECT_EQ(popover.shownCardRect(), menu);
  EXPECT_TRUE(popover.mask().isEmpty());

  popover.setOverflowOpen(false);
  ASSERT_TRUE(popover.isChangingSize());
  EXPECT_EQ(popover.shownCardRect().height(), menu.height());
  // A single frame at the full duration is enough, because the size follows the time passed and
  // not the number of frames.
  step(140);
  EXPECT_EQ(popover.shownCardRect().height(), popover.itemsRect().height());
  EXPECT_EQ(popover.height(), static_cast<int>(std::ceil(popover.itemsRect().bottom())));

  // A change of brightness turns the card to the other colour over 200 ms.
  const QColor light = FloatingToolbarScheme::light().container;
  const QColor dark = FloatingToolbarScheme::dark().container;
  ASSERT_EQ(popover.shownContainerColor(), light);
  popover.setDark(true);
  EXPECT_EQ(popover.shownContainerColor(), light);
  // The colour has its own ticker. 100 of 200 ms lies strictly between the two schemes, and the
  // next 100 lands exactly on the dark one.
  clock.advance(100);
  colourTicker->fire();
  const QColor between = popover.shownContainerColor();
  EXPECT_LT(between.red(), light.red());
  EXPECT_GT(between.red(), dark.red());
  clock.advance(100);
  colourTicker->fire();
  EXPECT_EQ(popover.shownContainerColor(), dark);
}

}  // namespace
}  // namespace tellwick::editor
