/*
 * Pins the numbers behind the timeline's layout, first in the free functions and then in a canvas
 * that lays out real cards. Label width, card width and zoom level determine where a card's centre
 * lies, and that centre is the card's anchor. The nominal formulas hold while rows keep their
 * height of 92; a taller card pushes the rows below it down, and the anchors must follow.
 */
#include <gtest/gtest.h>

#include "timeline_test_support.h"

namespace tellwick::timeline {
namespace {

using testing::CanvasHost;
using testing::threeTracks;

TEST(TimelineCanvasGeometry, LabelAndCardWidthsFollowTheWindowAndTheZoom) {
  EXPECT_EQ(responsiveTrackLabelWidth(1000), 160);
  EXPECT_EQ(responsiveTrackLabelWidth(400), 88);
  EXPECT_EQ(responsiveTrackLabelWidth(1500), 180);
  EXPECT_EQ(responsiveTrackLabelWidth(1000, 2.0), 180);
  EXPECT_EQ(cardWidthForZoom(TimelineZoomLevel::actOverview), 120);
  EXPECT_EQ(cardWidthForZoom(TimelineZoomLevel::chapterLevel), 180);
  EXPECT_EQ(cardWidthForZoom(TimelineZoomLevel::sceneDetail), 260);
  EXPECT_EQ(timelineContentWidth(5, 180, 160), 1204);
  EXPECT_EQ(timelineCanvasWidth(1204, 1000), 1204);
  // The canvas is as wide as its content or the window less 32, whichever is larger: 1400 - 32 =
  // 1368 beats 1204, while 1000 - 32 = 968 does not.
  EXPECT_EQ(timelineCanvasWidth(1204, 1400), 1368);
  // x adds the label of 160, a lead of 24, one step of 188 (the card's 180 and a gap of 8) and
  // half a card, giving 462. y is the centre of the third row, 92 below the 194 of the second.
  EXPECT_EQ(nominalCardAnchor(2, 1, 160, 180), QPointF(160 + 24 + 188 + 90, 286));
}

TEST(TimelineCanvasGeometry, TheCanvasAnchorsCardsAtTheirCentresAsLaidOut) {
  CanvasHost host(1000);
  host.canvas->setTimeline(threeTracks());
  EXPECT_EQ(host.canvas->labelWidth(), 160);
  EXPECT_EQ(host.canvas->contentWidth(), 1204);
  EXPECT_EQ(host.canvas->canvasWidth(), 1204);
  ASSERT_EQ(host.canvas->tracks().size(), 3u);
  const auto& anchors = host.canvas->anchorPoints();
  EXPECT_EQ(anchors.at("c0"), nominalCardAnchor(2, 0, 160, 180));
  EXPECT_EQ(anchors.at("b1"), nominalCardAnchor(1, 1, 160, 180));
  EXPECT_EQ(anchors.at("b1").y(), 194);
  EXPECT_EQ(host.canvas->cardRect(1, 1).center(), anchors.at("b1"));

  CanvasHost wide(1400);
  wide.canvas->setTimeline(threeTracks());
  EXPECT_EQ(wide.canvas->canvasWidth(), 1368);
  // The screen hands in its window's width, which the body need not fill.
  wide.canvas->setWindowWidth(400);
  EXPECT_EQ(wide.canvas->labelWidth(), 88);
  // The widget is still 1400 wide, but the window width set above decides: 400 less 32 is narrower
  // than five cards, so the content sets the width.
  EXPECT_EQ(wide.canvas->canvasWidth(), timelineContentWidth(5, 180, 88));

  // Each zoom level moves every anchor.
  std::vector<QPointF> previous;
  for (const TimelineZoomLevel level :
       {TimelineZoomLevel::actOverview, TimelineZoomLevel::chapterLevel, TimelineZoomLevel::sceneDetail}) {
    // The zoom level travels in the input, so a change of level goes through a full setTimeline().
    TimelineCanvasInput input = threeTracks();
    input.zoomLevel = level;
    host.canvas->setTimeline(input);
    EXPECT_EQ(host.canvas->cardWidth(), cardWidthForZoom(level));
    std::vector<QPointF> now;
    for (const auto& id : {"a0", "a1", "b4", "c0"}) now.push_back(host.canvas->anchorPoints().at(id));
    if (!previous.empty()) {
      for (std::size_t i = 1; i < now.size(); ++i) EXPECT_NE(now[i], previous[i]) << i;
    }
    previous = now;
  }
}

TEST(TimelineCanvasGeometry, ATallCardMakesItsRowTallerAndTheCurvesFollowIt) {
  TimelineCanvasInput input = threeTracks();
  // Long words, a date, a description and a duration give the card more rows of text, which takes
  // it past its nominal height.
  input.events[0].title = std::string(60, 'W') + " " + std::string(60, 'W');
  input.events[0].storyDate = "Spring";
  input.events[0].description = std::string(400, 'x');
  input.events[0].duration = "two days";
  CanvasHost host(1000);
  host.canvas->setTimeline(input);
  const double tall = host.canvas->tracks()[0].cards()[0].height();
  EXPECT_GT(tall, TimelineEventCard::kNominalHeight);
  // Rows are 92 high with nominal cards; if this one were 132, b0 would move from 194 to 234.
  EXPECT_GT(host.canvas->rowRect(0).height(), 92);
  // The next row moves down by as much; its anchors are still the cards' centres.
  EXPECT_EQ(host.canvas->anchorPoints().at("b0").y(), 194 + (host.canvas->rowRect(0).height() - 92));
  EXPECT_EQ(host.canvas->cardRect(1, 0).center(), host.canvas->anchorPoints().at("b0"));
}

TEST(TimelineCanvasGeometry, AThousandsOfEventsTrackWidensTheCanvas) {
  TimelineCanvasInput input;
  // The input names no plotlines; the shared id "a" is enough to put the events into one track.
  for (int i = 0; i < 5000; ++i) input.events.push_back(testing::timelineEvent("e" + std::to_string(i), "a"));
  CanvasHost host(1000);
  host.canvas->setTimeline(input);
  EXPECT_EQ(host.canvas->canvasWidth(), timelineContentWidth(5000, 180, 160));
  // The last anchor is exact, so the steps must not drift: x is 160 + 24 + 4999 × 188 + 90 =
  // 940086.
  EXPECT_EQ(host.canvas->anchorPoints().at("e4999"), nominalCardAnchor(0, 4999, 160, 180));
}

}  // namespace
}  // namespace tellwick::timeline
