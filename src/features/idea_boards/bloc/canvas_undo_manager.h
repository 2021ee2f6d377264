#pragma once

// The undo history of one open board's canvas: pins created, deleted, moved,
// resized or restacked, and drawings created, changed or deleted. Actions are
// plain data; the boards workspace applies and reverses them. At most 100 are
// kept, and the history lives only while the board stays open.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/idea_boards/domain/entities/canvas_drawing_entity.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"

namespace tellwick::idea_boards {

struct PinCreatedAction {
  IdeaBoardPinEntity pin;  // as placed on the canvas
};
struct PinDeletedAction {
  IdeaBoardPinEntity pin;  // as it was when deleted
};
struct PinMovedAction {
  std::string pinId;
  double oldX = 0.0;
  double oldY = 0.0;
  double oldWidth = 0.0;
  double oldHeight = 0.0;
  double newX = 0.0;
  double newY = 0.0;
  double newWidth = 0.0;
  double newHeight = 0.0;
};
struct PinZIndexChangedAction {
  std::string pinId;
  std::int64_t oldZIndex = 0;
  std::int64_t newZIndex = 0;
};
struct DrawingCreatedAction {
  CanvasDrawingEntity drawing;
};
struct DrawingUpdatedAction {
  CanvasDrawingEntity before;
  CanvasDrawingEntity after;
};
struct DrawingDeletedAction {
  CanvasDrawingEntity drawing;  // as it was when deleted
};

using CanvasAction = std::variant<PinCreatedAction, PinDeletedAction, PinMovedAction, PinZIndexChangedAction,
                                  DrawingCreatedAction, DrawingUpdatedAction, DrawingDeletedAction>;

class CanvasUndoManager {
 public:
  static constexpr std::size_t kMaxActions = 100;

  // Empties the redo history and drops the oldest action past the limit.
  void record(CanvasAction action);
  // The action to reverse (it moves to the redo history), or none.
  std::optional<CanvasAction> undo();
  // The action to apply again (it moves back to the undo history), or none.
  std::optional<CanvasAction> redo();
  void clear();
  // Takes the newest action that `matches` out of either history; false when none does.
  bool removeNewest(const std::function<bool(const CanvasAction&)>& matches);

  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }

 private:
  std::vector<CanvasAction> undoStack_;  // oldest first
  std::vector<CanvasAction> redoStack_;  // oldest first
};

}  // namespace tellwick::idea_boards
