/*
 * Keeps history as two vectors with the newest action at the back. Undoing moves an action from
 * one to the other and returns a copy; redoing moves it back, without applying anything.
 */
#include "features/idea_boards/bloc/canvas_undo_manager.h"

#include <utility>

namespace tellwick::idea_boards {

void CanvasUndoManager::record(CanvasAction action) {
  undoStack_.push_back(std::move(action));
  redoStack_.clear();
  if (undoStack_.size() > kMaxActions) undoStack_.erase(undoStack_.begin());
}

std::optional<CanvasAction> CanvasUndoManager::undo() {
  if (undoStack_.empty()) return std::nullopt;
  CanvasAction action = std::move(undoStack_.back());
  undoStack_.pop_back();
  redoStack_.push_back(action);
  return action;
}

std::optional<CanvasAction> CanvasUndoManager::redo() {
  if (redoStack_.empty()) return std::nullopt;
  CanvasAction action = std::move(redoStack_.back());
  redoStack_.pop_back();
  undoStack_.push_back(action);
  return action;
}

void CanvasUndoManager::clear() {
  undoStack_.clear();
  redoStack_.clear();
}

bool CanvasUndoManager::removeNewest(const std::function<bool(const CanvasAction&)>& matches) {
  for (auto* stack : {&undoStack_, &redoStack_}) {
    for (auto it = stack->rbegin(); it != stack->rend(); ++it) {
      if (matches(*it)) {
        // A reverse iterator's base() lies one past its element, hence the step first: for the
        // last of three, base() is index 3, std::next(it).base() index 2.
        stack->erase(std::next(it).base());
        return true;
      }
    }
  }
  return false;
}

}  // namespace tellwick::idea_boards
