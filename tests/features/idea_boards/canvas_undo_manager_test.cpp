/*
 * Exercises the undo history of a canvas: recording, walking back and forth, the size limit,
 * clearing and removing a single action. An undone action moves to the redo side and returns on
 * redo, while a new recording empties that side. The tests tell actions apart by the pin id that
 * move builds from its number.
 */
#include "features/idea_boards/bloc/canvas_undo_manager.h"

#include <gtest/gtest.h>

namespace tellwick::idea_boards {
namespace {

CanvasAction move(int n) { return PinMovedAction{.pinId = "p" + std::to_string(n), .newX = double(n)}; }
std::string movedPin(const std::optional<CanvasAction>& action) {
  // std::get throws if the action is of another kind, so this suits moves only.
  return action ? std::get<PinMovedAction>(*action).pinId : std::string("none");
}

TEST(CanvasUndoManagerTest, KeepsTheLastHundredActions) {
  CanvasUndoManager manager;
  // Records 101 actions, 0 to 100; the limit drops the oldest, so the undo loop ends at p1 and p0
  // never comes back.
  for (int i = 0; i <= 100; ++i) manager.record(move(i));
  for (int i = 100; i >= 1; --i) ASSERT_EQ(movedPin(manager.undo()), "p" + std::to_string(i));
  EXPECT_FALSE(manager.undo());
  EXPECT_FALSE(manager.canUndo());
  EXPECT_TRUE(manager.canRedo());
  // Redo walks back up in order and never exceeds the limit.
  EXPECT_EQ(movedPin(manager.redo()), "p1");
}

TEST(CanvasUndoManagerTest, RecordingAfterAnUndoEmptiesRedo) {
  CanvasUndoManager manager;
  manager.record(move(1));
  manager.record(DrawingCreatedAction{.drawing = {.id = "d"}});
  auto undone = manager.undo();
  ASSERT_TRUE(undone);
  EXPECT_EQ(std::get<DrawingCreatedAction>(*undone).drawing.id, "d");
  EXPECT_TRUE(manager.canRedo());
  manager.record(move(2));
  EXPECT_FALSE(manager.canRedo());
  EXPECT_FALSE(manager.redo());
  // The undone drawing is gone for good, so p1 comes directly after p2.
  EXPECT_EQ(movedPin(manager.undo()), "p2");
  EXPECT_EQ(movedPin(manager.undo()), "p1");
}

TEST(CanvasUndoManagerTest, EmptyStacksGiveNoneAndClearEmptiesBoth) {
  CanvasUndoManager manager;
  EXPECT_FALSE(manager.undo());
  EXPECT_FALSE(manager.redo());
  EXPECT_FALSE(manager.canUndo());
  manager.record(move(1));
  manager.record(move(2));
  manager.undo();
  manager.clear();
  EXPECT_FALSE(manager.canUndo());
  EXPECT_FALSE(manager.canRedo());
  EXPECT_FALSE(manager.undo());
}

TEST(CanvasUndoManagerTest, RemovingTheNewestMatchLeavesTheRestInOrder) {
  CanvasUndoManager manager;
  manager.record(move(1));
  manager.record(DrawingCreatedAction{.drawing = {.id = "d"}});
  manager.record(move(2));
  manager.undo();  // move 2 now waits in the redo history
  const auto isDrawing = [](const CanvasAction& a) { return std::holds_alternative<DrawingCreatedAction>(a); };
  EXPECT_TRUE(manager.removeNewest(isDrawing));
  // There was a single drawing, so a second search finds nothing and says so.
  EXPECT_FALSE(manager.removeNewest(isDrawing));
  EXPECT_EQ(movedPin(manager.redo()), "p2");
  // Redo put p2 back on top of p1, with no gap where the drawing had been.
  EXPECT_EQ(movedPin(manager.undo()), "p2");
  EXPECT_EQ(movedPin(manager.undo()), "p1");
  EXPECT_FALSE(manager.undo());
}

}  // namespace
}  // namespace tellwick::idea_boards
