// Drawing on the board canvas with the mouse: strokes, shapes, the eraser,
// text annotations, and moving and deleting drawings under Select.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "core/theme/app_theme.h"
#include "features/idea_boards/presentation/widgets/canvas_board_widget.h"

namespace tellwick::idea_boards {
namespace {

// Members that are not named keep their defaults, so the rectangle has no fill unless a test adds
// one. z only matters where rectangles overlap.
CanvasDrawingEntity rect(const std::string& id, double x, double y, double w, double h, std::int64_t z = 0) {
  return {.id = id, .boardId = "b", .type = CanvasDrawingType::rectangle, .x = x, .y = y, .width = w, .height = h,
          .zIndex = z};
}

class CanvasDrawingTest : public ::testing::Test {
 protected:
  // Replaces the canvas and destroys the one before, so older references are dead. The lists below
  // are not cleared, and counts continue across canvases within a test.
  CanvasBoardWidget& make(std::vector<CanvasDrawingEntity> drawings = {}, const ThemeData& theme = AppTheme::lightTheme()) {
    CanvasBoardCallbacks callbacks;
    callbacks.onDrawingCreated = [this](const CanvasDrawingEntity& d) { created.push_back(d); };
    callbacks.onDrawingUpdated = [this](const CanvasDrawingEntity& d) { updated.push_back(d); };
    callbacks.onDrawingDeleted = [this](const std::string& id) { deleted.push_back(id); };
    IdeaBoardEntity board;
    board.id = "b";
    canvas = std::make_unique<CanvasBoardWidget>(board, std::vector<IdeaBoardPinEntity>{}, std::move(drawings),
                                                 std::move(callbacks), theme);
    canvas->resize(1000, 800);
    canvas->show();
    canvas->setFocus();
    return *canvas;
  }
  // Presses, moves to the halfway point, moves to the end and releases, so the canvas sees a drag
  // in progress and not one jump. It acts on the current canvas, which keeps it usable after
  // another make().
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(canvas.get(), Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas.get(), (from + to) / 2);
    QTest::mouseMove(canvas.get(), to);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, {}, to);
  }

  // Reported entities are copied here, so they stay valid once the canvas is gone. Like the list
  // of deleted ids, they are declared before the canvas and outlive it.
  std::vector<CanvasDrawingEntity> created, updated;
  std::vector<std::string> deleted;
  std::unique_ptr<CanvasBoardWidget> canvas;
};

TEST_F(CanvasDrawingTest, ShapesNeedThreeUnitsAndKeepTheirDirection) {
  CanvasBoardWidget& w = make();
  w.setTool(CanvasTool::rectangle);
  // A click has no extent at all, so it falls short of the three units and creates nothing.
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(created.empty());
  drag({100, 100}, {40, 70});
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].type, CanvasDrawingType::rectangle);
  // The drag ran up and to the left, yet the box is stored with its top left corner and positive
  // sizes: 100 - 40 = 60 wide and 100 - 70 = 30 high.
  EXPECT_EQ(QRectF(created[0].x, created[0].y, created[0].width, created[0].height), QRectF(40, 70, 60, 30));
  EXPECT_EQ(created[0].id.size(), 36u);
  EXPECT_EQ(created[0].boardId, "b");
  w.setTool(CanvasTool::line);
  drag({300, 200}, {200, 250});
  ASSERT_EQ(created.size(), 2u);
  // A line is not turned round like a box: it starts where the press was, at 300, and ends to the
  // left of it at 200, which is what gives an arrow its direction.
  EXPECT_EQ(created[1].x, 300);
  EXPECT_EQ(created[1].endX, 200);
  EXPECT_EQ(created[1].endY, 250);
}

// Relative luminance as WCAG defines it: each channel is converted from sRGB to linear light, then
// weighted by how bright the eye finds it.
double luminance(QColor c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The lighter colour always goes on top, so the order of the arguments does not matter. The result
// runs from 1 for equal luminance to 21 for black on white, 1.05 / 0.05.
double contrast(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(CanvasDrawingTest, TheDefaultInkReadsInBothLooksAndAChosenColourStays) {
  // Drawn in the light look with the default ink, then shown in each look.
  make();
  // A width of 6 covers about three pixels either side of y 300, so the sample below lands on
  // solid ink and not on a blended edge.
  canvas->setStrokeWidth(6);
  canvas->setTool(CanvasTool::line);
  drag({100, 300}, {700, 300});
  ASSERT_EQ(created.size(), 1u);
  // The default ink is stored as a role name and not as a colour, so each theme can resolve it to
  // its own shade when painting.
  EXPECT_EQ(created[0].strokeColorHex, "onSurface");
  CanvasDrawingEntity stroke = created[0];
  for (const ThemeData& look : {AppTheme::lightTheme(), AppTheme::darkTheme()}) {
    SCOPED_TRACE(look.brightness() == Brightness::dark ? "dark" : "light");
    CanvasBoardWidget& w = make({stroke}, look);
    w.setView({0, 0}, 1.0);
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    const QColor ink = shot.pixelColor(400, 300);
    // 60 pixels below the line, well clear of it.
    const QColor ground = shot.pixelColor(400, 360);
    // 4.5 is the contrast WCAG asks for normal text at level AA.
    EXPECT_GE(contrast(ink, ground), 4.5) << ink.name().toStdString() << " on " << ground.name().toStdString();
  }
  // A colour picked on the toolbar is stored as picked.
  CanvasBoardWidget& w = make();
  w.setDrawingColor(QColor(0x21, 0x96, 0xF3));
  w.setTool(CanvasTool::line);
  drag({100, 300}, {700, 300});
  // The first line, drawn on an earlier canvas, is still in the list.
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1].strokeColorHex, "FF2196F3");
}

// The two strokes differ by a single point to pin down the limit: 500 are kept as recorded, 501
// are simplified.
TEST_F(CanvasDrawingTest, StrokesTakeEveryMoveAndSimplifyPastFiveHundred) {
  CanvasBoardWidget& w = make();
  w.setStrokeWidth(5);
  w.setTool(CanvasTool::freehand);
  QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
  // The press gives the first point and the 499 moves the rest. The release repeats the last
  // position and adds none.
  for (int i = 1; i < 500; ++i) QTest::mouseMove(&w, QPoint(10 + i, 10));
  QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(509, 10));
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(decodePoints(created[0].pointsJson).size(), 500u);  // as recorded
  EXPECT_EQ(created[0].strokeWidth, 5);
  QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
  // One move more than before brings the stroke to 501 points.
  for (int i = 1; i < 501; ++i) QTest::mouseMove(&w, QPoint(10 + i, 10));
  QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(510, 10));
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(decodePoints(created[1].pointsJson).size(), 2u);  // a straight line keeps its ends
  EXPECT_EQ(created[1].x, 10);
}

// A stroke's move repaints only a few pixels: what such a partial paint draws
// there is what a whole paint draws, with the view panned, while
// the stroke is under way.
TEST_F(CanvasDrawingTest, APartialPaintDrawsWhatAWholeOneDoes) {
  // This rectangle and the outline overlap between 380, 240 and 420, 280, so the order of painting
  // shows in the result as well.
  auto filled = rect("filled", 120, 80, 300, 200);
  filled.fillColorHex = "FF2196F3";
  CanvasBoardWidget& w = make({filled, rect("outline", 380, 240, 260, 180, 1)});
  w.setView(QPointF(-37, 23), 1.0);  // panned; a zoom would paint stretched tiles until it settles
  w.setTool(CanvasTool::freehand);
  QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(200, 300));
  // The button stays down until the end of the test, so every picture is taken while the stroke is
  // unfinished.
  for (int i = 1; i < 60; ++i) QTest::mouseMove(&w, QPoint(200 + i * 5, 300 + (i % 7) * 4));
  QApplication::processEvents();
  const QImage whole = w.grab().toImage();
  for (const QRect area : {QRect(180, 110, 90, 70), QRect(500, 290, 140, 120), QRect(210, 280, 60, 60)}) {
    SCOPED_TRACE(::testing::Message() << area.x() << "," << area.y());
    QImage part = whole.copy();
    // A colour the scene does not use: any pixel the partial paint misses stays magenta and fails
    // the comparison.
    part.fill(Qt::magenta);
    // The target offset equals the corner of the area, so the part lands at the same coordinates
    // as in the whole picture and the two can be compared directly.
    w.render(&part, area.topLeft(), QRegion(area));
    EXPECT_EQ(part.copy(area), whole.copy(area));
  }
  QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(500, 300));
}

TEST_F(CanvasDrawingTest, ASecondFingerDropsTheStrokeAndStartsNothing) {
  // Static, so that the touch device is created once and reused.
  static QPointingDevice* screen = QTest::createTouchDevice();
  CanvasBoardWidget& w = make();
  w.setTool(CanvasTool::freehand);
  // Each touchEvent() sequence is sent when the temporary object ends, so every statement here is
  // one event. A finger that stays down must be listed as stationary in the events that follow.
  QTest::touchEvent(&w, screen).press(0, QPoint(100, 100));
  QTest::touchEvent(&w, screen).move(0, QPoint(120, 110));
  EXPECT_EQ(w.strokePointCount(), 2u);
  QTest::touchEvent(&w, screen).stationary(0).press(1, QPoint(300, 300));
  // The second finger discards the points at once, without waiting for a release.
  EXPECT_EQ(w.strokePointCount(), 0u);
  QTest::touchEvent(&w, screen).stationary(0).release(1, QPoint(300, 300));
  QTest::touchEvent(&w, screen).stationary(0).press(2, QPoint(400, 300));  // one finger still down
  QTest::touchEvent(&w, screen).stationary(0).move(2, QPoint(420, 320));
  QTest::touchEvent(&w, screen).stationary(0).release(2, QPoint(420, 320));
  QTest::touchEvent(&w, screen).release(0, QPoint(120, 110));
  // Neither the dropped stroke nor the finger that came down while another was still resting has
  // drawn anything.
  EXPECT_TRUE(created.empty());
  // With every finger up, one finger draws again.
  QTest::touchEvent(&w, screen).press(3, QPoint(100, 100));
  QTest::touchEvent(&w, screen).move(3, QPoint(130, 100));
  QTest::touchEvent(&w, screen).release(3, QPoint(130, 100));
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(decodePoints(created[0].pointsJson).size(), 2u);
}

TEST_F(CanvasDrawingTest, TheEraserTakesTheLaterOneAndSelectTheHigherOne) {
  // The two rectangles cover the same area, with the higher z on the one listed first, so that
  // picking by z and picking by list order give different answers.
  CanvasBoardWidget& w = make({rect("high", 0, 0, 100, 100, 5), rect("later", 0, 0, 100, 100, 1)});
  EXPECT_EQ(w.drawingAtPosition(QPointF(50, 50)), "high");
  w.setTool(CanvasTool::eraser);
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(deleted, (std::vector<std::string>{"later"}));
  // The tolerance: 12 at scale 1, 24 at 0.5, 6 from 2 up.
  for (auto [scale, tolerance] : {std::pair{1.0, 12.0}, {0.5, 24.0}, {2.0, 6.0}, {4.0, 6.0}}) {
    w.setView({0, 0}, scale);
    // The tolerance is 12 screen pixels turned into canvas units, 12 / scale, but never less than
    // 6: at scale 4 the division gives 3 and 6 is used.
    EXPECT_DOUBLE_EQ(w.hitTolerance(), tolerance);
  }
  // The nearest point is held to the segment, here its end at 10, 0. Measured to the endless line
  // the distance would be only 3.
  EXPECT_DOUBLE_EQ(distanceToSegment({20, 3}, {0, 0}, {10, 0}), std::hypot(10.0, 3.0));
  // Inside a stroke's bounds but far from its points: Select's press area still takes it.
  CanvasDrawingEntity arc{.id = "arc", .boardId = "b", .pointsJson = encodePoints({{0, 300}, {100, 400}, {200, 300}})};
  w.setInputs({}, {}, {arc});
  w.setView({0, 0}, 1);
  // The point is about 57 units from the nearest part of the stroke, far beyond the tolerance of
  // 12, though it lies inside the bounds from 0, 300 to 200, 400.
  EXPECT_FALSE(w.drawingAtPosition(QPointF(100, 320)));
  EXPECT_EQ(w.gestureAreaAt(QPointF(100, 320)), "arc");
}

// What Return does depends on the text and on whether the annotation exists: text in a new editor
// creates, blank text in a new editor does nothing, and blank text in an existing annotation
// deletes it.
TEST_F(CanvasDrawingTest, TextIsWrittenEditedAndEmptiedAway) {
  CanvasBoardWidget& w = make();
  w.setTool(CanvasTool::text);
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(200, 150));
  ASSERT_TRUE(w.textEditor()->isVisible());
  EXPECT_EQ(w.textEditor()->placeholderText(), "Type text...");
  QTest::keyClicks(w.textEditor(), "Hello");
  QTest::keyClick(w.textEditor(), Qt::Key_Return);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].textContent, "Hello");
  EXPECT_EQ(created[0].fontSize, 16);
  EXPECT_EQ(created[0].width, 200);
  EXPECT_EQ(created[0].height, 30);
  // Spaces in a new editor create nothing.
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(600, 500));
  QTest::keyClicks(w.textEditor(), "   ");
  QTest::keyClick(w.textEditor(), Qt::Key_Return);
  EXPECT_EQ(created.size(), 1u);

  // A press inside the first 100 x 30 of a short annotation edits it; spaces delete it.
  CanvasDrawingEntity note{.id = "t", .boardId = "b", .type = CanvasDrawingType::text, .x = 10, .y = 10,
                           .width = 20, .height = 10, .textContent = "Old"};
  w.setInputs({}, {}, {note});
  // The annotation itself ends at 30, 20, but its press area is at least 100 x 30 and reaches 110,
  // 40, so this press opens it instead of starting a new text.
  QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(100, 30));
  EXPECT_EQ(w.textEditor()->text(), "Old");
  // Sent to the canvas and not to the editor, where Delete would otherwise remove a drawing.
  QTest::keyClick(&w, Qt::Key_Delete);  // the editor is open: nothing is deleted
  EXPECT_TRUE(deleted.empty());
  w.textEditor()->setText("  ");
  QTest::keyClick(w.textEditor(), Qt::Key_Return);
  EXPECT_EQ(deleted, (std::vector<std::string>{"t"}));
}

TEST_F(CanvasDrawingTest, MovingFollowsThePointerAndDeleteRemovesTheSelection) {
  CanvasDrawingEntity line{.id = "l", .boardId = "b", .type = CanvasDrawingType::line, .x = 100, .y = 100,
                           .endX = 200, .endY = 100};
  CanvasDrawingEntity stroke{.id = "s", .boardId = "b", .pointsJson = encodePoints({{400, 400}, {420, 410}}),
                             .x = 400, .y = 400};
  CanvasBoardWidget& w = make({line, stroke});
  w.setView({0, 0}, 2);
  // Pixel 300, 200 at zoom 2 is canvas 150, 100. The move of 40 x 20 pixels becomes 20 x 10 units.
  drag({300, 200}, {340, 220});  // the line's middle, 40 x 20 pixels at zoom 2
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(QPointF(updated[0].x, updated[0].y), QPointF(120, 110));
  // The end point has to move along with the start, or the line would change its slope and length.
  EXPECT_EQ(QPointF(*updated[0].endX, *updated[0].endY), QPointF(220, 110));
  // A drag back to where it began reports nothing.
  QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(800, 800));
  QTest::mouseMove(&w, QPoint(820, 800));
  // Returning to the press point makes the total movement zero, even though the drawing did move
  // in between.
  QTest::mouseMove(&w, QPoint(800, 800));
  QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(800, 800));
  EXPECT_EQ(updated.size(), 1u);
  w.setView({0, 0}, 1);
  drag({400, 400}, {410, 400});
  ASSERT_EQ(updated.size(), 2u);
  // A stroke carries its shape in its points, so a move rewrites all of them: each x grows by 10
  // and each y stays.
  EXPECT_EQ(decodePoints(updated[1].pointsJson), (StrokePoints{{410, 400}, {430, 410}}));
  EXPECT_EQ(w.selectedDrawingId(), "s");
  ASSERT_TRUE(w.deleteButtonRect());
  QTest::keyClick(&w, Qt::Key_Backspace);
  EXPECT_EQ(deleted, (std::vector<std::string>{"s"}));
  // The selection is cleared together with the deletion, so a second key press has nothing left to
  // delete.
  EXPECT_FALSE(w.selectedDrawingId());
}

}  // namespace
}  // namespace tellwick::idea_boards
