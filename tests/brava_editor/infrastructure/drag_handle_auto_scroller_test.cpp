#include "brava_editor/infrastructure/drag_handle_auto_scroller.h"
#include "touch_fakes.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

constexpr double kViewport = 600;

TEST(DragHandleAutoScrollerTest, EnsuringAnOffsetJumpsItOutOfTheBandsWithinTheExtents) {
  struct Case {
    double offsetY;
    double pixels;
    double expected;
  };
  const std::vector<Case> cases{
      {20, 100, 66},     // 34 px into the top band
      {300, 100, 100},   // between the bands
      {20, 0, 0},        // at the top already
      {10, 20, 0},       // not above the top
      {580, 100, 134},   // 34 px into the bottom band
      {590, 1000, 1000}, // at the maximum already
      {599, 990, 1000},  // not beyond it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offsetY);
    NumberScrollPosition position(c.pixels, 1000, kViewport);
    DragHandleAutoScroller scroller([&] { return &position; }, [] { return kViewport; }, std::make_unique<HandTicker>());
    scroller.ensureOffsetIsVisible(QPointF(40, c.offsetY));
    EXPECT_DOUBLE_EQ(position.pixels(), c.expected);
  }
}

TEST(DragHandleAutoScrollerTest, ADragAtTheBottomEdgeScrollsUntilTheMaximumAndTheTickerRunsOnlyMeanwhile) {
  NumberScrollPosition position(988, 1000, kViewport);
  auto ticker = std::make_unique<HandTicker>();
  HandTicker* frames = ticker.get();
  DragHandleAutoScroller scroller([&] { return &position; }, [] { return kViewport; }, std::move(ticker));
  scroller.startAutoScrollHandleMonitoring();
  scroller.updateAutoScrollHandleMonitoring(QPointF(40, 300));
  EXPECT_FALSE(frames->isActive());
  // Half way into the band: half speed.
  scroller.updateAutoScrollHandleMonitoring(QPointF(40, kViewport - 27));
  ASSERT_TRUE(frames->isActive());
  frames->fire();
  EXPECT_DOUBLE_EQ(position.pixels(), 990.5);
  // At the edge: 5 px a frame, then the maximum holds.
  scroller.updateAutoScrollHandleMonitoring(QPointF(40, kViewport));
  frames->fire();
  EXPECT_DOUBLE_EQ(position.pixels(), 995.5);
  frames->fire();
  frames->fire();
  EXPECT_DOUBLE_EQ(position.pixels(), 1000);
  scroller.updateAutoScrollHandleMonitoring(QPointF(40, kViewport));
  EXPECT_FALSE(frames->isActive());
  // Up from the top edge, and back into the middle stops it.
  scroller.updateAutoScrollHandleMonitoring(QPointF(40, 0));
  frames->fire();
  EXPECT_DOUBLE_EQ(position.pixels(), 995);
  scroller.updateAutoScrollHandleMonitoring(QPointF(40, 300));
  EXPECT_FALSE(frames->isActive());
  scroller.stopAutoScrollHandleMonitoring();
}

}  // namespace
}  // namespace tellwick::editor
