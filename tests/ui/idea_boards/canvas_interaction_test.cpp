// The canvas's interaction without a window: hit-testing, the Select tool's
// drags and the keyboard's shortcuts, driven with view-pixel positions and
// keys as the widget hands them on.

#include "features/idea_boards/presentation/widgets/canvas_interaction.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace tellwick::idea_boards {
namespace {

// All four geometry fields are set, so the expected positions never rest on the layout's defaults
// for a pin without a place or size.
IdeaBoardPinEntity placedPin(const std::string& id, double x, double y, double w, double h, std::int64_t z = 0) {
  IdeaBoardPinEntity p;
  p.id = id;
  p.boardId = "b";
  p.canvasX = x;
  p.canvasY = y;
  p.canvasWidth = w;
  p.canvasHeight = h;
  p.zIndex = z;
  return p;
}

// endX and endY are the absolute canvas position of the far end, not an extent from x and y. A
// move therefore has to shift both points.
CanvasDrawingEntity lineDrawing(const std::string& id, double x, double y, double endX, double endY,
                                std::int64_t z = 0) {
  CanvasDrawingEntity d;
  d.id = id;
  d.boardId = "b";
  d.type = CanvasDrawingType::line;
  d.x = x;
  d.y = y;
  d.endX = endX;
  d.endY = endY;
  d.strokeWidth = 2;
  d.zIndex = z;
  return d;
}

CanvasDrawingEntity boxDrawing(const std::string& id, CanvasDrawingType type, double x, double y, double w, double h) {
  // Starts from a line to share its id, board and stroke. The end point is then cleared, so the
  // box is described by width and height alone and never carries both forms at once.
  CanvasDrawingEntity d = lineDrawing(id, x, y, x, y);
  d.type = type;
  d.endX.reset();
  d.endY.reset();
  d.width = w;
  d.height = h;
  return d;
}

class CanvasInteractionTest : public ::testing::Test {
 protected:
  // Builds a new canvas whose callbacks write into the fixture's members. The returned reference
  // lasts until the next make, which destroys the old canvas. The records are not cleared, so a
  // test that calls make twice goes on counting from the first.
  CanvasInteraction& make(std::vector<IdeaBoardPinEntity> pins, std::vector<CanvasDrawingEntity> drawings = {}) {
    CanvasBoardCallbacks callbacks;
    callbacks.onPinPositionChanged = [this](const std::string& id, double x, double y, double w, double h) {
      positions.emplace_back(id, x, y, w, h);
    };
    callbacks.onPinTap = [this](const IdeaBoardPinEntity& p) { taps.push_back(p.id); };
    callbacks.onDeletePin = [this](const IdeaBoardPinEntity& p) { deletedPins.push_back(p.id); };
    callbacks.onDrawingUpdated = [this](const CanvasDrawingEntity& d) { updatedDrawings.push_back(d); };
    callbacks.onDrawingDeleted = [this](const std::string& id) { deletedDrawings.push_back(id); };
    callbacks.onViewportChanged = [this](double x, double y, double s) { viewports.emplace_back(x, y, s); };
    callbacks.onUndo = [this] { ++undos; };
    callbacks.onRedo = [this] { ++redos; };
    CanvasInteractionHost host;
    host.layoutChanged = [this] { ++repaints; };
    host.focusCanvas = [this](Qt::FocusReason) { ++focusRequests; };
    // Asked through a callback rather than copied in, so a test can change typing after make and
    // the canvas sees the new value the next time it asks.
    host.textState = [this] { return typing; };
    host.announce = [this](const QString& text) { announcements.push_back(text); };
    interaction = std::make_unique<CanvasInteraction>(std::move(callbacks), std::move(host));
    interaction->setInputs(std::move(pins), std::move(drawings));
    return *interaction;
  }

  std::unique_ptr<CanvasInteraction> interaction;
  // What the host reports about the text editor. The default state stands for nobody typing.
  CanvasTextState typing;
  std::vector<std::tuple<std::string, double, double, double, double>> positions;
  std::vector<std::string> taps;
  std::vector<std::string> deletedPins;
  std::vector<CanvasDrawingEntity> updatedDrawings;
  std::vector<std::string> deletedDrawings;
  // Offset x, offset y and scale, in the order the callback passes them.
  std::vector<std::tuple<double, double, double>> viewports;
  std::vector<QString> announcements;
  int undos = 0;
  int redos = 0;
  int repaints = 0;
  int focusRequests = 0;
};

// The points are canvas coordinates, not view pixels. At 50% the point (362, 338) still hits the
// line, whereas read as view pixels it would be (724, 676), far past the line's end at (400, 400).
TEST_F(CanvasInteractionTest, HitTestingFindsTheTopmostPinAndTheDrawingWithinTheScaledTolerance) {
  CanvasInteraction& canvas =
      make({placedPin("low", 0, 0, 100, 100, 1), placedPin("high", 50, 50, 100, 100, 5)},
           {lineDrawing("diagonal", 300, 300, 400, 400),
            boxDrawing("frame", CanvasDrawingType::rectangle, 600, 600, 50, 50)});
  struct Case {
    const char* name;
    double scale;
    QPointF at;
    std::optional<std::string> pin;
    std::optional<std::string> drawing;
    // A wider net than drawing. For the diagonal it takes in (362, 338), which is too far from the
    // stroke to hit at 100%, and for the frame a point 15 units outside its left edge.
    std::optional<std::string> gestureArea;
  };
  // Distances to the diagonal are perpendicular: 8 right and 8 up is 16/√2, about 11.3, within 12.
  // Moving 12 each way gives 24/√2, about 17, which misses at 100% but falls within the 24 allowed
  // at 50%. The point (75, 75) lies in both pins, and z 5 beats z 1.
  const Case cases[] = {
      {"only the low pin", 1.0, {10, 10}, "low", std::nullopt, std::nullopt},
      {"the overlap goes to the higher z", 1.0, {75, 75}, "high", std::nullopt, std::nullopt},
      {"a pin's right edge is outside it", 1.0, {150, 100}, std::nullopt, std::nullopt, std::nullopt},
      // 12 view pixels: 12 canvas units at 100%, 24 at 50%; never under 6.
      {"beside the line, within 12", 1.0, {350 + 8, 350 - 8}, std::nullopt, "diagonal", "diagonal"},
      {"beside the line, beyond 12 at 100%", 1.0, {350 + 12, 350 - 12}, std::nullopt, std::nullopt, "diagonal"},
      {"the same point at 50%", 0.5, {350 + 12, 350 - 12}, std::nullopt, "diagonal", "diagonal"},
      {"inside the frame's margin only", 1.0, {600 - 15, 620}, std::nullopt, std::nullopt, "frame"},
      {"nowhere", 1.0, {2000, 2000}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, so the 50% case does not leak its tolerance into those after it.
    canvas.setView({0, 0}, c.scale);
    EXPECT_EQ(canvas.pinAtPosition(c.at), c.pin);
    EXPECT_EQ(canvas.drawingAtPosition(c.at), c.drawing);
    EXPECT_EQ(canvas.gestureAreaAt(c.at), c.gestureArea);
  }
}

// A drag has three parts: press selects the pin and takes the gesture, move changes only the
// canvas's own layout, and release reports the result. The same press and release without a move
// between them ends as a tap instead.
TEST_F(CanvasInteractionTest, DraggingAPinMovesItByTheViewDistanceOverTheScaleAndReportsOnceAtTheEnd) {
  CanvasInteraction& canvas = make({placedPin("p", 100, 100, 100, 100)});
  canvas.setView({10, 20}, 2.0);
  // Emptied after the view is set, so the check at the end speaks of the drag alone.
  viewports.clear();
  // Canvas (150, 150) is view (310, 320).
  EXPECT_EQ(canvas.press({310, 320}, Qt::LeftButton), CanvasInteraction::Press::taken);
  EXPECT_EQ(canvas.selectedPinId(), std::optional<std::string>("p"));
  canvas.move({330, 330});
  canvas.move({350, 340});
  // Nothing is reported while the pointer moves. The store gets one write for each drag, not one
  // for each mouse event.
  EXPECT_TRUE(positions.empty());
  // The pointer ends 40 right and 20 down of the press in view pixels. At scale 2 that is 20 and
  // 10 canvas units, so (100, 100) becomes (120, 110).
  EXPECT_EQ(canvas.layoutForPin("p").x, 120);
  EXPECT_EQ(canvas.layoutForPin("p").y, 110);
  // New records while the drag lasts keep the dragged layout.
  canvas.setInputs({placedPin("p", 100, 100, 100, 100)}, {});
  EXPECT_EQ(canvas.layoutForPin("p").x, 120);
  // False for a Select drag. After a press with a drawing tool, release returns true, as a later
  // test shows.
  EXPECT_FALSE(canvas.release(Qt::LeftButton));
  ASSERT_EQ(positions.size(), 1u);
  EXPECT_EQ(positions[0], std::make_tuple(std::string("p"), 120.0, 110.0, 100.0, 100.0));
  EXPECT_TRUE(taps.empty());
  // A drag that began on a pin must not pan the view as well.
  EXPECT_TRUE(viewports.empty());

  // A press and release without a move is a tap and stores nothing.
  canvas.setInputs({placedPin("p", 120, 110, 100, 100)}, {});
  // Still a hit: the press is at canvas (150, 150), and the pin now covers 120 to 220 across and
  // 110 to 210 down.
  canvas.press({310, 320}, Qt::LeftButton);
  canvas.release(Qt::LeftButton);
  EXPECT_EQ(taps, std::vector<std::string>{"p"});
  // The one entry is left from the drag. A tap that stored the unchanged position would make it
  // two.
  EXPECT_EQ(positions.size(), 1u);
}

// Where a press lands decides what the drag does: on a handle of the selected pin it resizes, on
// empty canvas it pans, and on empty canvas while something is selected it only clears the
// selection.
TEST_F(CanvasInteractionTest, ACornerResizeStopsAtTheSmallestPinAndAnEmptyPressPansTheView) {
  CanvasInteraction& canvas = make({placedPin("p", 100, 100, 100, 100)});
  // Handles exist on a selected pin only. Without this the same press would not start a resize.
  canvas.selectPin("p");
  // The bottom-right handle sits on the card's corner: drag it far up and left.
  const CanvasPinWidget view = canvas.pinView(*canvas.pinById("p"), true);
  // The view is still at offset 0 and scale 1, so the card's corner in canvas units can be used as
  // a pointer position.
  const QPointF corner = view.cardRect().bottomRight();
  ASSERT_TRUE(view.handleAt(corner));
  canvas.press(corner, Qt::LeftButton);
  // Unclamped, this would give a width of 100 - 500 = -400.
  canvas.move(corner - QPointF(500, 500));
  canvas.release(Qt::LeftButton);
  ASSERT_EQ(positions.size(), 1u);
  const auto [id, x, y, w, h] = positions[0];
  // The corner opposite the dragged one is the anchor: the clamp must stop the size without
  // pushing the pin's origin along.
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 100);
  EXPECT_EQ(w, CanvasInteraction::kMinPinSize);
  EXPECT_EQ(h, CanvasInteraction::kMinPinSize);

  // Empty canvas with nothing selected: the view follows the pointer exactly.
  canvas.clearSelection();
  viewports.clear();
  canvas.press({1000, 1000}, Qt::LeftButton);
  canvas.move({1030, 990});
  canvas.release(Qt::LeftButton);
  // 1030 - 1000 and 990 - 1000. The offset is in view pixels, so it equals the pointer's travel.
  EXPECT_EQ(canvas.transform().dx(), 30);
  EXPECT_EQ(canvas.transform().dy(), -10);
  ASSERT_EQ(viewports.size(), 1u);
  EXPECT_EQ(viewports[0], std::make_tuple(30.0, -10.0, 1.0));
  // With a selection, the first empty press only clears it.
  canvas.selectPin("p");
  canvas.press({1000, 1000}, Qt::LeftButton);
  canvas.move({1100, 1100});
  canvas.release(Qt::LeftButton);
  EXPECT_FALSE(canvas.selectedPinId());
  // The whole gesture is used up by clearing, not just its press: the 100 pixel move that follows
  // leaves the offset at 30.
  EXPECT_EQ(canvas.transform().dx(), 30);
}

// With the Select tool the canvas moves the drawing itself. With a drawing tool it only says that
// the gesture belongs to the drawing, through the results of press, move and release, and leaves
// the stroke to its caller.
TEST_F(CanvasInteractionTest, DraggingADrawingMovesBothEndsAndADrawingToolPressIsTheDrawingsOwn) {
  CanvasInteraction& canvas = make({}, {lineDrawing("l", 100, 100, 200, 100)});
  canvas.press({150, 100}, Qt::LeftButton);
  EXPECT_EQ(canvas.selectedDrawingId(), std::optional<std::string>("l"));
  canvas.move({160, 130});
  canvas.release(Qt::LeftButton);
  ASSERT_EQ(updatedDrawings.size(), 1u);
  // The pointer moved by (10, 30), and both ends take that same shift, so length and slope are
  // kept.
  EXPECT_EQ(updatedDrawings[0].x, 110);
  EXPECT_EQ(updatedDrawings[0].y, 130);
  EXPECT_EQ(updatedDrawings[0].endX, 210);
  EXPECT_EQ(updatedDrawings[0].endY, 130);

  canvas.setTool(CanvasTool::freehand);
  // Changing to a drawing tool drops the selection.
  EXPECT_FALSE(canvas.selectedDrawingId());
  EXPECT_EQ(canvas.press({150, 130}, Qt::LeftButton), CanvasInteraction::Press::drawing);
  EXPECT_TRUE(canvas.move({170, 140}));
  EXPECT_TRUE(canvas.release(Qt::LeftButton));
  // Still the one update from the Select drag: the freehand gesture reports no change to an
  // existing drawing.
  EXPECT_EQ(updatedDrawings.size(), 1u);
  // The right button is passed on even while a drawing tool is active.
  EXPECT_EQ(canvas.press({150, 130}, Qt::RightButton), CanvasInteraction::Press::passed);
}

// shortcutFor only decides what a key means and changes nothing. An empty result leaves the key to
// whoever else wants it, such as the text field or the window, so each empty row guards a key the
// canvas must not swallow.
TEST_F(CanvasInteractionTest, ShortcutsMeanWhatTheSelectionAndTheTextEditorAllow) {
  using S = CanvasShortcut;
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool pinSelected;
    CanvasTextState typing;
    std::optional<S> expected;
  };
  // Two ways for text to own the keyboard, each setting flags the other leaves false. Either one
  // has to hold back a key that edits text: Delete must erase a letter, not the pin.
  const CanvasTextState typed{false, true, true, std::nullopt};
  const CanvasTextState fieldFocused{true, false, false, std::nullopt};
  const Case cases[] = {
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, false, {}, S::undo},
      {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, false, {}, S::redo},
      {"Z alone", Qt::Key_Z, none, true, {}, std::nullopt},
      {"Escape", Qt::Key_Escape, none, false, {}, S::clearSelection},
      {"Home", Qt::Key_Home, none, false, {}, S::fitToPins},
      {"Home while typing", Qt::Key_Home, none, false, typed, std::nullopt},
      {"Delete with a pin", Qt::Key_Delete, none, true, {}, S::deleteSelection},
      {"Backspace with a pin", Qt::Key_Backspace, none, true, {}, S::deleteSelection},
      {"Delete with nothing selected", Qt::Key_Delete, none, false, {}, std::nullopt},
      {"Delete while a field has focus", Qt::Key_Delete, none, true, fieldFocused, std::nullopt},
      {"an arrow moves a pin", Qt::Key_Left, none, true, {}, S::movePin},
      {"Shift and an arrow move it further", Qt::Key_Down, Qt::ShiftModifier, true, {}, S::movePin},
      {"Alt and an arrow resize it", Qt::Key_Right, Qt::AltModifier, true, {}, S::resizePin},
      {"Ctrl and an arrow stay the window's", Qt::Key_Left, Qt::ControlModifier, true, {}, std::nullopt},
      {"an arrow without a pin stays the window's", Qt::Key_Left, Qt::AltModifier, false, {}, std::nullopt},
      {"an arrow while typing", Qt::Key_Up, none, true, typed, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new canvas for each case, so a selection made for one row is gone in the next.
    CanvasInteraction& canvas = make({placedPin("p", 0, 0, 100, 100)});
    if (c.pinSelected) canvas.selectPin("p");
    typing = c.typing;
    EXPECT_EQ(canvas.shortcutFor(c.key, c.modifiers), c.expected);
  }
}

// The steps build on each other: each starts from the layout the last one left, with no new
// records in between.
TEST_F(CanvasInteractionTest, AppliedShortcutsMoveResizeDeleteAndUndo) {
  CanvasInteraction& canvas = make({placedPin("p", 0, 0, 100, 100)});
  canvas.selectPin("p");
  // Goes the way a key press does: decide first, then apply. The key and modifiers are passed
  // again because movePin and resizePin name neither a direction nor a step.
  const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
    if (auto shortcut = canvas.shortcutFor(key, modifiers)) canvas.apply(*shortcut, key, modifiers);
  };
  press(Qt::Key_Right, Qt::NoModifier);
  press(Qt::Key_Down, Qt::ShiftModifier);
  press(Qt::Key_Left, Qt::AltModifier | Qt::ShiftModifier);
  press(Qt::Key_Up, Qt::AltModifier);
  ASSERT_EQ(positions.size(), 4u);
  // A plain arrow steps 10 and Shift makes it 24. So x goes from 0 to 10, y from 0 to 24, the
  // width from 100 to 76 and the height from 100 to 90.
  EXPECT_EQ(positions[0], std::make_tuple(std::string("p"), 10.0, 0.0, 100.0, 100.0));
  EXPECT_EQ(positions[1], std::make_tuple(std::string("p"), 10.0, 24.0, 100.0, 100.0));
  EXPECT_EQ(positions[2], std::make_tuple(std::string("p"), 10.0, 24.0, 76.0, 100.0));
  EXPECT_EQ(positions[3], std::make_tuple(std::string("p"), 10.0, 24.0, 76.0, 90.0));
  // One announcement for each change, giving the new values rather than the step, so a screen
  // reader user knows where the pin now is.
  ASSERT_EQ(announcements.size(), 4u);
  EXPECT_EQ(announcements[1], QStringLiteral("Pin moved to x 10, y 24."));
  EXPECT_EQ(announcements[3], QStringLiteral("Pin resized to 76 by 90."));
  // At the smallest size a further shrink changes nothing and says nothing.
  canvas.setInputs({placedPin("p", 10, 24, 60, 60)}, {});
  press(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(positions.size(), 4u);

  press(Qt::Key_Z, Qt::ControlModifier);
  press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(redos, 1);
  press(Qt::Key_Delete, Qt::NoModifier);
  EXPECT_EQ(deletedPins, std::vector<std::string>{"p"});
  // The selection goes with the deletion, although the pin is still in the canvas's records until
  // new ones are set.
  EXPECT_FALSE(canvas.selectedPinId());
}

}  // namespace
}  // namespace tellwick::idea_boards
