/*
 * Runs binder commands and moves them between two stacks: execute and redo put a command on the
 * undo stack, undo puts it on the redo stack. A command changes stacks and listeners are told only
 * after its database work succeeded. The stacks own the commands, so a pointer from newestUndo or
 * newestRedo is good only while its command stays on a stack.
 */
#include "features/binder/data/binder_history.h"

namespace tellwick::binder {

DbResult<void> BinderHistory::execute(std::unique_ptr<BinderCommand> command, BinderDocumentQueries& db,
                                      WorldbuildingSyncService& worldbuilding) {
  if (!command) return {};
  if (auto done = command->execute(db, worldbuilding); !done) return done;
  undoStack_.push_back(std::move(command));
  // Undone commands were made for the state before this edit, so they cannot be redone on top of
  // it.
  redoStack_.clear();
  // The 51st command pushes out the oldest, at the front.
  if (undoStack_.size() > kMaxUndo) undoStack_.erase(undoStack_.begin());
  notify();
  return {};
}

DbResult<void> BinderHistory::undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) {
  if (undoStack_.empty()) return {};
  std::unique_ptr<BinderCommand> command = std::move(undoStack_.back());
  undoStack_.pop_back();
  if (auto done = command->undo(db, worldbuilding); !done) {
    // Back on top in its old place; listeners hear nothing, since the stacks end as they began.
    undoStack_.push_back(std::move(command));
    return done;
  }
  redoStack_.push_back(std::move(command));
  notify();
  return {};
}

DbResult<void> BinderHistory::redo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) {
  if (redoStack_.empty()) return {};
  std::unique_ptr<BinderCommand> command = std::move(redoStack_.back());
  redoStack_.pop_back();
  if (auto done = command->execute(db, worldbuilding); !done) {
    redoStack_.push_back(std::move(command));
    return done;
  }
  undoStack_.push_back(std::move(command));
  if (undoStack_.size() > kMaxUndo) undoStack_.erase(undoStack_.begin());
  notify();
  return {};
}

void BinderHistory::clear() {
  undoStack_.clear();
  redoStack_.clear();
  notify();
}

std::optional<std::string> BinderHistory::undoDescription() const {
  if (undoStack_.empty()) return std::nullopt;
  return undoStack_.back()->description();
}

std::optional<std::string> BinderHistory::redoDescription() const {
  if (redoStack_.empty()) return std::nullopt;
  return redoStack_.back()->description();
}

}  // namespace tellwick::binder
