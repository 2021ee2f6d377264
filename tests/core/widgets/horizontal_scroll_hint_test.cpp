#include "core/widgets/horizontal_scroll_hint.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace tellwick {
namespace {

TEST(HorizontalScrollHintTest, FadesShowWhereMoreContentLies) {
  struct Case {
    const char* name;
    double position;
    double maxExtent;
    bool reverse;
    EdgeFades expected;
  };
  const Case cases[] = {
      {"at the start", 0, 300, false, {false, true}},
      {"within a pixel of the end", 299.5, 300, false, {true, false}},
      {"in the middle", 150, 300, false, {true, true}},
      {"fits without scrolling", 0, 0, false, {false, false}},
      {"reversed at the start", 0, 300, true, {true, false}},
      {"reversed near the end", 299.5, 300, true, {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(edgeFades(c.position, c.maxExtent, c.reverse), c.expected);
  }
}

TEST(HorizontalScrollHintTest, AWheelTurnScrollsSidewaysAndStopsAtTheStart) {
  auto* row = new QWidget;
  row->setFixedSize(1000, 40);
  HorizontalScrollHint hint(row);
  hint.resize(300, 40);
  hint.show();
  QScrollBar* bar = hint.horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);

  const auto turn = [&](int angle) {
    QWheelEvent wheel(QPointF(10, 10), hint.mapToGlobal(QPointF(10, 10)), {}, QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(hint.viewport(), &wheel);
  };
  turn(120);
  EXPECT_EQ(bar->value(), 0);
  turn(-240);
  EXPECT_EQ(bar->value(), 30);
  EXPECT_EQ(hint.fades(), (EdgeFades{true, true}));
  bar->setValue(bar->maximum());
  EXPECT_EQ(hint.fades(), (EdgeFades{true, false}));
}

// Sideways wheels, touchpads and Shift+wheel all move the row, and the fades follow.
TEST(HorizontalScrollHintTest, SidewaysWheelTouchpadAndShiftWheelScrollTheRow) {
  struct Case {
    const char* name;
    QPoint pixels;
    QPoint angle;
    Qt::KeyboardModifiers modifiers;
    int expected;
  };
  const Case cases[] = {
      {"horizontal wheel", {}, {-240, 0}, Qt::NoModifier, 30},
      {"Shift and wheel", {}, {0, -240}, Qt::ShiftModifier, 30},
      {"touchpad swipe", {-45, 0}, {-360, 0}, Qt::NoModifier, 45},
      {"vertical touchpad swipe", {0, -20}, {0, -160}, Qt::NoModifier, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* row = new QWidget;
    row->setFixedSize(1000, 40);
    HorizontalScrollHint hint(row);
    hint.resize(300, 40);
    hint.show();
    QWheelEvent wheel(QPointF(10, 10), hint.mapToGlobal(QPointF(10, 10)), c.pixels, c.angle, Qt::NoButton,
                      c.modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(hint.viewport(), &wheel);
    EXPECT_EQ(hint.horizontalScrollBar()->value(), c.expected);
    EXPECT_EQ(hint.fades(), (EdgeFades{true, true}));
  }
}

// A drag with the mouse, even one that starts on a chip, scrolls the row and
// clicks nothing; a click without a drag still reaches the chip.
TEST(HorizontalScrollHintTest, DraggingWithTheMouseScrollsWithoutClicking) {
  auto* row = new QWidget;
  row->setFixedSize(1000, 40);
  auto* chip = new QPushButton(QStringLiteral("Serif"), row);
  chip->setGeometry(100, 0, 120, 40);
  int clicks = 0;
  QObject::connect(chip, &QPushButton::clicked, [&] { ++clicks; });
  HorizontalScrollHint hint(row);
  hint.resize(300, 40);
  hint.show();
  QScrollBar* bar = hint.horizontalScrollBar();

  // As the toolkit delivers them: every event of the gesture to the chip the
  // press landed on, the pointer given on screen (the viewport stays put).
  QWidget* view = hint.viewport();
  const auto send = [&](QEvent::Type type, int viewX, Qt::MouseButtons held) {
    const QPointF global = view->mapToGlobal(QPointF(viewX, 20));
    QMouseEvent event(type, chip->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(chip, &event);
  };
  send(QEvent::MouseButtonPress, 200, Qt::LeftButton);
  send(QEvent::MouseMove, 160, Qt::LeftButton);
  send(QEvent::MouseMove, 100, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 100, Qt::NoButton);
  EXPECT_EQ(bar->value(), 100);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(chip->isDown());
  EXPECT_EQ(hint.fades(), (EdgeFades{true, true}));

  bar->setValue(0);
  send(QEvent::MouseButtonPress, 150, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 150, Qt::NoButton);
  EXPECT_EQ(clicks, 1);
}

// The fade dims only what the edge cuts: a control shown whole keeps its ink
// right up to its edge, whichever way the row is scrolled, while the cut one fades.
TEST(HorizontalScrollHintTest, TheFadeNeverDimsAControlShownWhole) {
  struct Case {
    const char* name;
    int scrolled;
    int wholeX;  // a pixel of a whole control next to the edge, in the view
    int cutX;    // a pixel of the control the edge cuts
  };
  // Dark blocks 40 px wide, 10 px apart, in a view 310 px wide.
  const Case cases[] = {
      {"the end edge cuts a block", 0, 288, 308},
      {"the start edge cuts a block", 30, 21, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* row = new QWidget;
    row->setFixedSize(1000, 40);
    for (int x = 0; x < 1000; x += 50) {
      auto* block = new QWidget(row);
      block->setGeometry(x, 0, 40, 40);
      block->setAutoFillBackground(true);
      QPalette dark = block->palette();
      dark.setColor(QPalette::Window, Qt::black);
      block->setPalette(dark);
    }
    HorizontalScrollHint hint(row, 24, false, QColor(Qt::white));
    hint.resize(310, 40);
    hint.show();
    hint.horizontalScrollBar()->setValue(c.scrolled);
    QCoreApplication::processEvents();
    const QImage shown = hint.grab().toImage();
    EXPECT_EQ(shown.pixelColor(c.wholeX, 20).name(), QStringLiteral("#000000"));
    EXPECT_GT(shown.pixelColor(c.cutX, 20).lightness(), 60);
  }
}

// A row that shows only whole controls (the toolbar, whose overflow menu
// holds the rest) draws no part of a cut one and fades nothing.
TEST(HorizontalScrollHintTest, ARowOfWholeControlsDrawsNoneCut) {
  auto* row = new QWidget;
  row->setFixedSize(1000, 40);
  for (int x = 0; x < 1000; x += 50) {
    auto* block = new QWidget(row);
    block->setGeometry(x, 0, 40, 40);
    block->setAutoFillBackground(true);
    QPalette dark = block->palette();
    dark.setColor(QPalette::Window, Qt::black);
    block->setPalette(dark);
  }
  HorizontalScrollHint hint(row, 24, false, QColor(Qt::white));
  hint.setShowsOnlyWholeControls(true);
  hint.resize(310, 40);
  hint.show();
  struct Case {
    int scrolled;
    int wholeX;  // in the view: a pixel of a whole block next to the edge
    int cutX;    // in the view: a pixel of the block the edge cuts
  };
  // Blocks at 0, 50, ... of the row, 40 px wide, in a view 310 px wide.
  for (const Case& c : {Case{0, 288, 300}, Case{30, 21, 9}}) {
    SCOPED_TRACE(c.scrolled);
    hint.horizontalScrollBar()->setValue(c.scrolled);
    QCoreApplication::processEvents();
    const QImage shown = hint.grab().toImage();
    EXPECT_EQ(shown.pixelColor(c.wholeX, 20).name(), QStringLiteral("#000000"));
    EXPECT_GT(shown.pixelColor(c.cutX, 20).lightness(), 200) << "the cut block is drawn";
  }
}

}  // namespace
}  // namespace tellwick
