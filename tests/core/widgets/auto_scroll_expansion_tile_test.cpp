/*
 * Checks that an expansion tile at the end of a scrolling list brings itself into view when it is
 * reopened, but stays put on its first opening and on closing, and that Space and Return on its
 * header toggle it. The fixture builds and shows the list; the tests click or key the header, let
 * events run, then read the scroll bar and the tile's place in the viewport.
 */
#include "core/widgets/auto_scroll_expansion_tile.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tellwick {
namespace {

// A 300-pixel list whose last entry is the tile, below 800 pixels of others.
class AutoScrollExpansionTileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    auto* filler = new QWidget;
    // Taller than the 300-pixel area, so the tile starts out of sight and a scroll towards it must
    // give a bar value above 0.
    filler->setFixedHeight(800);
    column->addWidget(filler);
    auto* answer = new QLabel(QStringLiteral("The answer"));
    answer->setFixedHeight(200);
    tile_ = new AutoScrollExpansionTile(QStringLiteral("A question"), answer,
                                        {.subtitle = QStringLiteral("More"), .childPadding = QMargins(16, 0, 16, 16)});
    column->addWidget(tile_);
    column->addStretch();
    area_.setWidget(list);
    area_.setWidgetResizable(true);
    area_.resize(400, 300);
    area_.show();
  }
  int scrolled() const { return area_.verticalScrollBar()->value(); }
  void settle() {
    // Handling one event can post others, such as a layout request, so a single pass could stop
    // too early.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // Clicks the header as the user would.
  void toggle() { QTest::mouseClick(tile_->header(), Qt::LeftButton); }
  bool tileInView() const {
    const int top = tile_->mapTo(area_.viewport(), QPoint(0, 0)).y();
    // The whole tile has to fit, its bottom as well as its top.
    return top >= 0 && top + tile_->height() <= area_.viewport()->height();
  }

  QScrollArea area_;
  AutoScrollExpansionTile* tile_ = nullptr;
};

TEST_F(AutoScrollExpansionTileTest, ScrollsIntoViewOnEveryOpeningButTheFirst) {
  ASSERT_FALSE(tile_->isExpanded());
  ASSERT_FALSE(tile_->child()->isVisible());

  toggle();
  settle();
  EXPECT_TRUE(tile_->isExpanded());
  EXPECT_TRUE(tile_->child()->isVisible());
  EXPECT_EQ(scrolled(), 0) << "the first opening scrolled";

  toggle();
  settle();
  EXPECT_FALSE(tile_->child()->isVisible());
  EXPECT_EQ(scrolled(), 0) << "closing scrolled";

  // This is the second opening, the first one allowed to scroll. It is polled, since the scroll
  // may outlast settle()'s three passes.
  toggle();
  EXPECT_TRUE(testing::waitUntil([&] { return tileInView(); }));
  // Near the top of the viewport, not merely somewhere inside it.
  EXPECT_LT(tile_->mapTo(area_.viewport(), QPoint(0, 0)).y(), area_.viewport()->height() / 5);
}

TEST_F(AutoScrollExpansionTileTest, KeyboardTogglesTheTileToo) {
  tile_->header()->setFocus();
  QTest::keyClick(tile_->header(), Qt::Key_Space);
  EXPECT_TRUE(tile_->isExpanded());
  QTest::keyClick(tile_->header(), Qt::Key_Return);
  EXPECT_FALSE(tile_->isExpanded());
}

}  // namespace
}  // namespace tellwick
