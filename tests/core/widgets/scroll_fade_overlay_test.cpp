/*
 * Puts a fade overlay around a real scroll area and checks which edge strips it shows as a scroll
 * bar moves. Each check has two sides: `fades()`, the state the overlay reports, and `shown()`,
 * read from the strip widgets themselves. One test runs through scroll positions, the other swaps
 * the scroll bar being followed.
 */
#include "core/widgets/scroll_fade_overlay.h"

#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tellwick {
namespace {

// A sideways-scrolling area of `contentWidth` in a 300-pixel overlay.
struct Fixture {
  explicit Fixture(int contentWidth) {
    auto* content = new QWidget;
    content->setFixedSize(contentWidth, 40);
    area = new QScrollArea;
    area->setWidget(content);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    overlay = std::make_unique<ScrollFadeOverlay>(area->horizontalScrollBar(), area);
    overlay->resize(300, 40);
    overlay->show();
  }
  // What the user sees: which strips are on screen, and where.
  EdgeFades shown() const {
    const QWidget* start = overlay->findChild<QWidget*>(QStringLiteral("startFade"));
    const QWidget* end = overlay->findChild<QWidget*>(QStringLiteral("endFade"));
    const int height = overlay->height();
    EXPECT_EQ(start->geometry(), QRect(0, 0, 24, height));
    EXPECT_EQ(end->geometry(), QRect(overlay->width() - 24, 0, 24, height));
    // `isVisible()` is true only when the ancestors are shown too, hence the `show()` in the
    // constructor.
    return {start->isVisible(), end->isVisible()};
  }
  QScrollArea* area;
  std::unique_ptr<ScrollFadeOverlay> overlay;
};

TEST(ScrollFadeOverlayTest, FadesOnlyTheEdgesBeyondWhichMoreLies) {
  struct Case {
    const char* name;
    int contentWidth;
    int scrolledFromEnd;  // -1: stays at the start
    EdgeFades expected;
  };
  const Case cases[] = {
      {"at the start", 1000, -1, {false, true}},
      {"in the middle", 1000, 300, {true, true}},
      {"at the end", 1000, 0, {true, false}},
      {"fits without scrolling", 200, -1, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.contentWidth);
    QScrollBar* bar = f.area->horizontalScrollBar();
    // With 1000 pixels of content in a 300-pixel view the maximum is 700, so 300 from the end
    // means value 400.
    if (c.scrolledFromEnd >= 0) bar->setValue(bar->maximum() - c.scrolledFromEnd);
    EXPECT_TRUE(testing::waitUntil([&] { return f.overlay->fades() == c.expected; }));
    EXPECT_EQ(f.shown(), c.expected);
  }
}

TEST(ScrollFadeOverlayTest, FollowsTheNewControllerOnly) {
  Fixture f(1000);
  ASSERT_TRUE(testing::waitUntil([&] { return f.overlay->fades() == EdgeFades{false, true}; }));
  // Despite its name, `old` is the bar that takes over. At 500 of 500 it yields {true, false}, the
  // reverse of the first bar's state, so a stale result cannot satisfy the wait below.
  QScrollBar old(Qt::Horizontal);
  old.setRange(0, 500);
  old.setValue(500);
  QScrollBar* first = f.area->horizontalScrollBar();
  f.overlay->setController(&old);
  EXPECT_TRUE(testing::waitUntil([&] { return f.overlay->fades() == EdgeFades{true, false}; }));

  first->setValue(first->maximum() / 2);  // no longer followed
  old.setValue(0);
  EXPECT_EQ(f.overlay->fades(), (EdgeFades{false, true}));
  EXPECT_EQ(f.shown(), (EdgeFades{false, true}));
}

}  // namespace
}  // namespace tellwick
