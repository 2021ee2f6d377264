// The board canvas driven as a writer drives it: zoom buttons, wheel and
// double clicks, middle-button pans, pin drags, corner resizes, keyboard
// moves with their announcements, stacking, Tab and the accessible tree.

#include "features/idea_boards/presentation/widgets/canvas_board_widget.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/theme/app_theme.h"
#include "core/widgets/horizontal_scroll_hint.h"
#include "core/widgets/icon_button.h"

namespace tellwick::idea_boards {
namespace {

// Sets both coordinates and both sizes, so the result counts as placed on the canvas. Tests that
// need an unplaced pin build the entity by hand and leave the coordinates unset.
IdeaBoardPinEntity pin(const std::string& id, double x, double y, double w = 100, double h = 100, std::int64_t z = 0,
                       std::string caption = {}) {
  IdeaBoardPinEntity p;
  p.id = id;
  p.boardId = "b";
  p.caption = std::move(caption);
  p.canvasX = x;
  p.canvasY = y;
  p.canvasWidth = w;
  p.canvasHeight = h;
  p.zIndex = z;
  return p;
}

// Collects what the canvas reports through its callbacks, in order of arrival. It belongs to the
// fixture and not to the canvas, so it keeps growing when one test calls make() more than once.
struct Reports {
  std::vector<std::tuple<std::string, double, double, double, double>> positions;
  std::vector<std::pair<std::string, std::int64_t>> zIndexes;
  // Horizontal offset, vertical offset, then scale.
  std::vector<std::tuple<double, double, double>> viewports;
  int taps = 0;
};

class CanvasBoardTest : public ::testing::Test {
 protected:
  // Builds and shows a canvas whose callbacks write into reports. Each call replaces the previous
  // canvas and destroys it, so a reference from an earlier call must not be used afterwards.
  CanvasBoardWidget& make(std::vector<IdeaBoardPinEntity> pins, IdeaBoardEntity board = {}) {
    board.id = "b";
    CanvasBoardCallbacks callbacks;
    callbacks.onPinPositionChanged = [this](const std::string& id, double x, double y, double w, double h) {
      reports.positions.emplace_back(id, x, y, w, h);
    };
    callbacks.onPinZIndexChanged = [this](const std::string& id, std::int64_t z) { reports.zIndexes.emplace_back(id, z); };
    callbacks.onViewportChanged = [this](double x, double y, double s) { reports.viewports.emplace_back(x, y, s); };
    callbacks.onPinTap = [this](const IdeaBoardPinEntity&) { ++reports.taps; };
    canvas = std::make_unique<CanvasBoardWidget>(board, std::move(pins), std::vector<CanvasDrawingEntity>{},
                                                 std::move(callbacks), AppTheme::lightTheme());
    // The tests give mouse positions in pixels and take 500, 400 as the centre, so they depend on
    // this size.
    canvas->resize(1000, 800);
    canvas->show();
    canvas->setFocus();
    return *canvas;
  }
  // Maps a canvas point to widget pixels through the view in force at the moment of the call, so
  // call it after setView. With no offset and scale 2, canvas 150, 150 becomes pixel 300, 300.
  QPointF screenOf(QPointF c) const { return canvas->viewTransform().map(c); }

  // Declared before the canvas so that it is destroyed after it, because the callbacks hold on to
  // this fixture and write here.
  Reports reports;
  std::unique_ptr<CanvasBoardWidget> canvas;
};

// Each start is close enough to a limit that a full zoom step would pass it: 4.5 has to stop at
// 500% and 0.11 at 10%. Reset has no limit to meet but must hold the centre just the same.
TEST_F(CanvasBoardTest, ZoomButtonsClampAndScaleAboutTheCentre) {
  struct Case {
    const char* name;
    double start;
    // A pointer to the getter, since the button itself exists only once the canvas has been made.
    IconButton* (CanvasBoardWidget::*button)() const;
    QString label;
  } cases[] = {{"in at 4.5", 4.5, &CanvasBoardWidget::zoomInButton, "500%"},
               {"out at 0.11", 0.11, &CanvasBoardWidget::zoomOutButton, "10%"},
               {"reset at 3", 3, &CanvasBoardWidget::resetZoomButton, "100%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanvasBoardWidget& w = make({});
    w.setView(QPointF(-300, -200), c.start);
    const QPointF centre(500, 400);
    // With offset -300 and scale 4.5 the centre shows canvas x (500 + 300) / 4.5, about 177.8.
    // After the clamp to 5 the offset must have changed so that the same point is still there.
    const QPointF before = w.toCanvasCoords(centre);
    (w.*c.button)()->click();
    EXPECT_EQ(w.zoomLabel()->text(), c.label);
    const QPointF after = w.toCanvasCoords(centre);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
  }
}

// A stored view is taken whole or not at all. NaN has its own case because it compares false with
// every number, so a plain check for zero or less would let it through.
TEST_F(CanvasBoardTest, AStoredViewportOpensOnlyWhenFiniteAndInRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<double> y, scale;
    bool restored;
  } cases[] = {{"usable", 40, 2, true}, {"zero", 40, 0, false}, {"negative", 40, -1, false},
               {"nan", 40, nan, false}, {"no y", std::nullopt, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IdeaBoardEntity board;
    board.viewportX = 30;
    board.viewportY = c.y;
    board.viewportScale = c.scale;
    CanvasBoardWidget& w = make({}, board);
    // The transform scales by 2 and shifts by 30, 40 in pixels. When scale or y is unusable, the
    // valid x of 30 is dropped as well and the view is the identity.
    EXPECT_EQ(w.viewTransform(), c.restored ? QTransform(2, 0, 0, 2, 30, 40) : QTransform());
    EXPECT_TRUE(reports.viewports.empty());  // restoring reports nothing
  }
}

TEST_F(CanvasBoardTest, DoubleClickWheelAndMiddlePan) {
  CanvasBoardWidget& w = make({});
  // 1.4 and 1.5 sit on either side of the point where a double click changes direction: from 1.4
  // it zooms in to 2, from 1.5 it goes back to 1.
  w.setView({0, 0}, 1.4);
  QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(200, 100));
  EXPECT_DOUBLE_EQ(w.scale(), 2);
  w.setView({0, 0}, 1.5);
  QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(200, 100));
  EXPECT_DOUBLE_EQ(w.scale(), 1);

  // A middle-button drag moves the content exactly as far as the pointer.
  w.setView({10, 20}, 2);
  // The pixel 300, 300 shows canvas x (300 - 10) / 2 = 145. After a pan of 10 pixels the offset is
  // 20 and pixel 310 shows (310 - 20) / 2, again 145.
  const QPointF under = w.toCanvasCoords(QPointF(300, 300));
  QTest::mousePress(&w, Qt::MiddleButton, {}, QPoint(300, 300));
  QTest::mouseMove(&w, QPoint(310, 300));
  QTest::mouseRelease(&w, Qt::MiddleButton, {}, QPoint(310, 300));
  EXPECT_DOUBLE_EQ(w.viewTransform().dx(), 20);
  EXPECT_EQ(w.toCanvasCoords(QPointF(310, 300)), under);
  EXPECT_EQ(std::get<0>(reports.viewports.back()), 20);

  const double scale = w.scale();
  // The event is built by hand to set the angle delta: 120 is one notch of an ordinary wheel, and
  // it multiplies the scale by 1.1.
  QWheelEvent wheel(QPointF(100, 100), w.mapToGlobal(QPointF(100, 100)), {}, QPoint(0, 120), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&w, &wheel);
  EXPECT_NEAR(w.scale(), scale * 1.1, 1e-9);
}

TEST_F(CanvasBoardTest, CullingKeepsTheSelectedPinAndSkipsTouchingEdges) {
  // At identity the cull rectangle starts at -240.
  CanvasBoardWidget& w = make({pin("edge", -340, 0, 100, 100), pin("in", -339, 0, 100, 100), pin("far", 9000, 9000)});
  // "edge" ends at -340 + 100 = -240, which only touches the cull rectangle, so it is skipped.
  // "in" ends at -239 and overlaps by one unit, so it is painted.
  EXPECT_EQ(w.paintedPinIds(), (std::vector<std::string>{"in"}));
  // Selection overrides culling: the pin at 9000, 9000 is listed although it is nowhere near the
  // view.
  w.selectPin("far");
  EXPECT_EQ(w.paintedPinIds(), (std::vector<std::string>{"in", "far"}));
  w.clearSelection();
  // Taken after clearSelection, so that any update the clearing asks for is not counted against
  // the Escape key.
  const int updates = w.updateRequests();
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(w.updateRequests(), updates);  // nothing selected, nothing repainted
}

// Covers the three outcomes of a left press: a drag reports one position on release, a click
// reports a tap, and a press on a handle of the selected pin resizes it.
TEST_F(CanvasBoardTest, DragsFollowThePointerAndHandlesKeepTheMinimum) {
  CanvasBoardWidget& w = make({pin("a", 100, 100, 200, 200), pin("b", 0, 0, 100, 100, -5)});
  w.setView({0, 0}, 2);
  QTest::mousePress(&w, Qt::LeftButton, {}, screenOf({150, 150}).toPoint());
  QTest::mouseMove(&w, (screenOf({150, 150}) + QPointF(60, 0)).toPoint());
  // Both moves are measured from the press point, so the pin ends 100 pixels along and not 160.
  QTest::mouseMove(&w, (screenOf({150, 150}) + QPointF(100, 0)).toPoint());
  // Records arriving mid-drag do not move the pin back.
  w.setInputs({}, {pin("a", 100, 100, 200, 200), pin("b", 0, 0, 100, 100, -5)}, {});
  QTest::mouseRelease(&w, Qt::LeftButton, {}, (screenOf({150, 150}) + QPointF(100, 0)).toPoint());
  // Two moves and a release give a single report, so a drag is stored once and not at every step.
  ASSERT_EQ(reports.positions.size(), 1u);
  // 100 pixels at scale 2 are 50 canvas units, which takes x from 100 to 150.
  EXPECT_EQ(reports.positions[0], std::make_tuple(std::string("a"), 150.0, 100.0, 200.0, 200.0));
  EXPECT_EQ(reports.taps, 0);

  // A click without movement is a tap and reports no position.
  w.setView({0, 0}, 1);
  w.setInputs({}, {pin("a", 300, 300, 200, 200), pin("b", 0, 0, 100, 100, -5)}, {});
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(w.selectedPinId(), "b");
  EXPECT_EQ(reports.taps, 1);
  // Still the one report from the drag above.
  EXPECT_EQ(reports.positions.size(), 1u);

  // The selected pin's top-left handle, dragged past the minimum.
  CanvasBoardWidget& fresh = make({pin("b", 0, 0, 100, 100)});
  // The reports outlive the first canvas, so the earlier drag has to be removed before counting
  // again.
  reports.positions.clear();
  fresh.selectPin("b");
  // (QTest takes a null point for the widget's centre.)
  QTest::mousePress(&fresh, Qt::LeftButton, {}, QPoint(1, 1));
  QTest::mouseMove(&fresh, QPoint(71, 71));
  QTest::mouseRelease(&fresh, Qt::LeftButton, {}, QPoint(71, 71));
  ASSERT_EQ(reports.positions.size(), 1u);
  // The bottom right corner stays at 100, 100. Following the pointer for 70 units would leave a
  // size of 30, so the minimum of 60 holds and the top left corner stops at 40, 40.
  EXPECT_EQ(reports.positions[0], std::make_tuple(std::string("b"), 40.0, 40.0, 60.0, 60.0));
}

TEST_F(CanvasBoardTest, KeyboardMovesAndResizesAreReportedAndAnnounced) {
  // A width of 65 is just above the minimum of 60, and the padded and blank captions show what the
  // announcement makes of spaces.
  CanvasBoardWidget& w = make({pin("a", 10, 20, 65, 100, 0, "  Map "), pin("blank", 0, 0, 250, 200, 1, "   ")});
  w.setView({0, 0}, 3);
  w.selectPin("a");
  QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(reports.positions.back(), std::make_tuple(std::string("a"), 34.0, 20.0, 65.0, 100.0));
  // The caption is trimmed before it is spoken.
  EXPECT_EQ(w.lastAnnouncement(), "Map moved to x 34, y 20.");
  QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(reports.positions.back(), std::make_tuple(std::string("a"), 34.0, 20.0, 60.0, 100.0));
  // The width is now 60, the minimum. Another Alt+Left changes nothing and so must not add a
  // report.
  const auto count = reports.positions.size();
  QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(reports.positions.size(), count);
  EXPECT_EQ(w.lastAnnouncement(), "Map resized to 60 by 100.");

  // Blocked while the text editor has focus or under another tool.
  w.setTextEditorFocused(true);
  QTest::keyClick(&w, Qt::Key_Down);
  w.setTextEditorFocused(false);
  w.setTool(CanvasTool::freehand);
  // Calls the move directly instead of through a key, so the tool check has to hold on this path
  // as well. The count below covers both blocked attempts.
  w.applyKeyboardPinMove("a", {10, 0});
  EXPECT_EQ(reports.positions.size(), count);
  w.setTool(CanvasTool::select);

  IdeaBoardPinEntity blank = pin("blank", 0, 0, 259.5, 200.4, 1, "   ");
  // A caption of spaces falls back to "Pin". Sizes are spoken rounded: 259.5 becomes 260 and 200.4
  // becomes 200.
  EXPECT_EQ(pinAdjustmentAnnouncement(blank, PinLayout::fromPin(blank), true), "Pin resized to 260 by 200.");
}

// The first half covers z values, the second the automatic grid. New pins depend on both, since
// they take a free slot and stack above what is already placed.
TEST_F(CanvasBoardTest, StackingSaturatesAndUnplacedPinsGoOnAGrid) {
  const std::vector<IdeaBoardPinEntity> three{pin("a", 0, 0, 100, 100, 0), pin("b", 0, 0, 100, 100, 3),
                                              pin("c", 0, 0, 100, 100, 5)};
  // One above the highest z (5) and one below the lowest (0).
  EXPECT_EQ(frontZIndex(three), 6);
  EXPECT_EQ(backZIndex(three), -1);
  const auto max = std::numeric_limits<std::int64_t>::max();
  const auto min = std::numeric_limits<std::int64_t>::min();
  // Adding one to the largest value would overflow a signed integer, which is undefined behaviour,
  // so the result stays at the limit. The same holds for the smallest value below.
  EXPECT_EQ(frontZIndex({pin("a", 0, 0, 1, 1, max)}), max);
  EXPECT_EQ(backZIndex({pin("a", 0, 0, 1, 1, min)}), min);

  std::vector<IdeaBoardPinEntity> unplaced(5);
  for (int i = 0; i < 5; ++i) unplaced[size_t(i)].id = std::to_string(i);
  unplaced[1].canvasX = 5;  // x without y still counts as unplaced
  unplaced[4].canvasX = 5000;  // placed, away from the grid
  unplaced[4].canvasY = 5000;
  const auto placed = autoPositionPins(unplaced);
  // Only the pins that were given a place come back; the one at 5000, 5000 is left out.
  ASSERT_EQ(placed.size(), 4u);
  // Slots start at 100, 100 and are 220 apart, a 200 wide pin plus a gap of 20. After three
  // columns the next row begins, so the fourth pin goes to 100, 320.
  const std::pair<double, double> expected[] = {{100, 100}, {320, 100}, {540, 100}, {100, 320}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(placed[size_t(i)].canvasX, expected[i].first);
    EXPECT_EQ(placed[size_t(i)].canvasY, expected[i].second);
    EXPECT_EQ(placed[size_t(i)].canvasWidth, 200);
    EXPECT_EQ(placed[size_t(i)].zIndex, i + 1);  // above the placed pin (z 0)
  }
  const std::string id = generateDrawingId();
  EXPECT_EQ(id.size(), 36u);
  // The id has the usual 36 character UUID form, where index 14 holds the version digit. 4 marks a
  // random UUID.
  EXPECT_EQ(id[14], '4');
}

TEST_F(CanvasBoardTest, NewPinsTakeTheGridSlotsPlacedPinsLeaveFree) {
  // Slot 0 is covered by a pin nudged off the grid, slot 2 by one placed on it.
  std::vector<IdeaBoardPinEntity> pins{pin("a", 130, 90, 200, 200, 4), pin("b", 540, 100, 200, 200, 9)};
  // No coordinates are set, so these four are the unplaced ones.
  for (int i = 0; i < 4; ++i) {
    IdeaBoardPinEntity p;
    p.id = "new" + std::to_string(i);
    pins.push_back(p);
  }
  const auto placed = autoPositionPins(pins);
  // Slot 1 spans x 320 to 520, and "a" reaches x 330, so ten units of overlap are enough to rule
  // it out. With "b" on slot 2 the first row is full, and the next one starts at y 320, below the
  // end of "a" at 290.
  ASSERT_EQ(placed.size(), 4u);
  // "a" spans x 130-330 and y 90-290, so it covers the first two slots.
  const std::pair<double, double> expected[] = {{100, 320}, {320, 320}, {540, 320}, {100, 540}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(placed[size_t(i)].canvasX, expected[i].first) << i;
    EXPECT_EQ(placed[size_t(i)].canvasY, expected[i].second) << i;
    // The highest placed z is 9, so numbering starts at 10 and follows the order of the list.
    EXPECT_EQ(placed[size_t(i)].zIndex, 10 + i);  // above the placed pins
  }
}

TEST_F(CanvasBoardTest, FitToPinsBringsEveryPinBackIntoViewAfterAPan) {
  CanvasBoardWidget& w = make({pin("a", 100, 100, 200, 200), pin("b", 2400, 1800, 200, 200), pin("c", 900, 3000)});
  w.setView({-6000, -6000}, 1.0);  // panned far away: nothing in view
  // Counts the pins whose whole rectangle lies inside the widget; one that is partly visible does
  // not count.
  const auto inView = [&] {
    int n = 0;
    for (const char* id : {"a", "b", "c"}) {
      const PinLayout l = w.layoutForPin(id);
      n += QRectF(w.rect()).contains(w.viewTransform().mapRect(QRectF(l.x, l.y, l.width, l.height)));
    }
    return n;
  };
  // Makes sure the pins really are out of view, so that finding them later proves the fit worked.
  ASSERT_EQ(inView(), 0);
  for (const bool byKey : {false, true}) {
    // Starts at scale 2 so that the check for at most 1.0 below cannot pass just because the scale
    // was left alone.
    w.setView({-6000, -6000}, 2.0);
    if (byKey)
      QTest::keyClick(&w, Qt::Key_Home);
    else
      w.fitToPinsButton()->click();
    // The pins reach from y 100 to 3100, 3000 units in a canvas 800 high, so the scale must fall
    // below about 0.27 to show them all.
    EXPECT_EQ(inView(), 3) << (byKey ? "Home" : "button");
    EXPECT_LE(w.scale(), 1.0);
    // The pins clear the zoom panel.
    for (const char* id : {"a", "b", "c"}) {
      const PinLayout l = w.layoutForPin(id);
      EXPECT_FALSE(w.viewTransform().mapRect(QRectF(l.x, l.y, l.width, l.height)).intersects(QRectF(w.zoomInButton()->geometry())));
    }
  }
  EXPECT_EQ(std::get<2>(reports.viewports.back()), w.scale());  // the new view is stored
  // In the zoom panel after Reset zoom, within the canvas, before the zoom label.
  const QRect fit = w.fitToPinsButton()->geometry();
  EXPECT_TRUE(w.fitToPinsButton()->isVisible());
  EXPECT_GE(fit.left(), w.resetZoomButton()->geometry().right());
  EXPECT_TRUE(w.rect().contains(fit)) << fit.x() << "," << fit.y();
  EXPECT_GE(w.zoomLabel()->geometry().left(), fit.right());
  // Pins that fit stay at full size.
  CanvasBoardWidget& one = make({pin("a", 4000, 4000, 200, 200)});
  one.fitToPinsButton()->click();
  // A single pin would have room to grow, but fitting moves the view without enlarging past 1.
  EXPECT_EQ(one.scale(), 1.0);
  EXPECT_TRUE(QRectF(one.rect()).contains(one.viewTransform().mapRect(QRectF(4000, 4000, 200, 200))));
}

TEST_F(CanvasBoardTest, TabWalksThePinsThenLeavesAndTheTreeOffersTheirActions) {
  // Uses its own window instead of make(), because Tab needs a widget before and after the canvas
  // to move between. The children belong to the window and are deleted with it.
  QWidget window;
  // The three children are created in the order before, canvas, after, and Qt's default Tab order
  // follows creation.
  auto* before = new QLineEdit(&window);
  CanvasBoardCallbacks callbacks;
  callbacks.onPinPositionChanged = [this](const std::string& id, double x, double y, double w, double h) {
    reports.positions.emplace_back(id, x, y, w, h);
  };
  auto* w = new CanvasBoardWidget({}, {pin("top", 300, 0, 100, 100, 2, "Top"), pin("low", 0, 0, 100, 100, 1, "Low")},
                                  {}, std::move(callbacks), AppTheme::lightTheme(), &window);
  auto* after = new QLineEdit(&window);
  before->setGeometry(0, 0, 100, 20);
  w->setGeometry(0, 30, 800, 600);
  after->setGeometry(0, 640, 100, 20);
  window.resize(900, 700);
  window.show();
  // Focus is only dependable once the window is on screen, and the Tab checks below rest on it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  w->setFocus();
  QTest::keyClick(w, Qt::Key_Tab);
  // "low" is listed second but has the smaller z, so Tab goes from the bottom of the stack to the
  // top.
  EXPECT_EQ(w->selectedPinId(), "low");
  QTest::keyClick(w, Qt::Key_Tab);
  EXPECT_EQ(w->selectedPinId(), "top");
  EXPECT_TRUE(w->hasFocus());
  // There is no pin after "top", so this Tab passes focus on instead of wrapping round, and a
  // keyboard user is not trapped in the canvas.
  QTest::keyClick(w, Qt::Key_Tab);
  EXPECT_FALSE(w->hasFocus());

  QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(w);
  ASSERT_NE(tree, nullptr);
  QAccessibleInterface* element = nullptr;
  QStringList names;
  // Pins and zoom buttons are children of the same tree, so the pin is found by name and not by a
  // fixed index.
  for (int i = 0; i < tree->childCount(); ++i) {
    QAccessibleInterface* child = tree->child(i);
    names << child->text(QAccessible::Name);
    if (child->text(QAccessible::Name) == "Idea board pin: Top") element = child;
  }
  EXPECT_TRUE(names.contains("Zoom in")) << names.join(", ").toStdString();
  ASSERT_NE(element, nullptr) << names.join(", ").toStdString();
  // Looking up a child by index and an index by child must agree.
  EXPECT_EQ(tree->indexOfChild(element), names.indexOf("Idea board pin: Top"));
  auto* actions = element->actionInterface();
  ASSERT_NE(actions, nullptr);
  for (const char* name : {"Move left", "Move right", "Move up", "Move down", "Increase width", "Decrease width",
                           "Increase height", "Decrease height"})
    EXPECT_TRUE(actions->actionNames().contains(name)) << name;
  actions->doAction("Move right");
  ASSERT_EQ(reports.positions.size(), 1u);
  // The accessible action moves the pin 10 units and reports through the same callback as a drag,
  // so both are stored alike.
  EXPECT_EQ(reports.positions[0], std::make_tuple(std::string("top"), 310.0, 0.0, 100.0, 100.0));
}

TEST_F(CanvasBoardTest, TheToolbarScrollsWhenTheCanvasIsTooSmallForIt) {
  CanvasBoardWidget& w = make({});
  // A scroll bar that starts at 0 has a maximum above 0 only when the content is larger than the
  // space shown.
  const auto scrolls = [](QScrollArea* holder, Qt::Orientation along) {
    QScrollBar* bar = along == Qt::Horizontal ? holder->horizontalScrollBar() : holder->verticalScrollBar();
    return bar->maximum() > 0;
  };

  // A short window: the column beside the canvas stops 16 pixels above its foot and scrolls.
  w.resize(1000, 260);
  // Runs the events that the resize left pending, so that the geometry read below is settled.
  QApplication::processEvents();
  ASSERT_TRUE(w.toolbarHolder());
  EXPECT_FALSE(w.toolbar()->isHorizontal());
  EXPECT_FALSE(qobject_cast<HorizontalScrollHint*>(w.toolbarHolder()));
  // 16 pixels are kept clear above and below, which leaves a height of 228.
  EXPECT_EQ(w.toolbarHolder()->geometry(), QRect(16, 16, w.toolbar()->width(), 260 - 32));
  EXPECT_TRUE(scrolls(w.toolbarHolder(), Qt::Vertical));

  // A phone-wide window: a row at the foot, as wide as the canvas allows, scrolling sideways.
  w.resize(420, 700);
  QApplication::processEvents();
  // The holder is asked for again because the row uses a different kind of scroll area from the
  // column; a pointer kept from before the resize may be stale.
  auto* row = qobject_cast<HorizontalScrollHint*>(w.toolbarHolder());
  ASSERT_TRUE(row);
  EXPECT_TRUE(w.toolbar()->isHorizontal());
  EXPECT_EQ(w.toolbar()->parentWidget(), row->viewport());
  EXPECT_EQ(row->width(), 420 - 32);
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1: a margin of 16 in a
  // height of 700 gives 683.
  EXPECT_EQ(row->geometry().bottom(), 700 - 16 - 1);
  EXPECT_TRUE(scrolls(row, Qt::Horizontal));

  // Wide again: back in a column, and the tools still reach the canvas.
  w.resize(1000, 800);
  QApplication::processEvents();
  EXPECT_FALSE(w.toolbar()->isHorizontal());
  EXPECT_FALSE(scrolls(w.toolbarHolder(), Qt::Vertical));
  // The toolbar has been moved between holders by now, so this click shows that its buttons are
  // still connected to the canvas.
  w.toolbar()->toolButton(CanvasTool::freehand)->click();
  EXPECT_EQ(w.currentTool(), CanvasTool::freehand);
}

}  // namespace
}  // namespace tellwick::idea_boards
