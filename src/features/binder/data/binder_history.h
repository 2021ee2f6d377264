#pragma once

// The process-wide history of undoable binder edits: every project's binder
// and the assistant's document tools record into the same one. The newest
// entry is at the end of each stack; the undo stack keeps the 50 newest.
// Listeners hear of every change of the stacks.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/binder/data/commands/binder_command.h"
#include "platform/stream/stream.h"

namespace tellwick::binder {

class BinderHistory {
 public:
  static constexpr std::size_t kMaxUndo = 50;

  BinderHistory() = default;
  BinderHistory(const BinderHistory&) = delete;
  BinderHistory& operator=(const BinderHistory&) = delete;

  // Applies the command and records it (emptying the redo stack); a failed
  // command is not recorded and its failure is given back.
  DbResult<void> execute(std::unique_ptr<BinderCommand> command, BinderDocumentQueries& db,
                         WorldbuildingSyncService& worldbuilding);
  // Nothing on an empty stack. A failed undo or redo keeps its command where
  // it was, so the next request tries it again.
  DbResult<void> undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding);
  DbResult<void> redo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding);
  void clear();

  bool canUndo() const { return !undoStack_.empty(); }
  bool canRedo() const { return !redoStack_.empty(); }
  std::optional<std::string> undoDescription() const;
  std::optional<std::string> redoDescription() const;
  // The newest command of each stack (null when empty), so that an undo
  // offered after one change can check that the change is still the newest.
  const BinderCommand* newestUndo() const { return undoStack_.empty() ? nullptr : undoStack_.back().get(); }
  const BinderCommand* newestRedo() const { return redoStack_.empty() ? nullptr : redoStack_.back().get(); }
  std::size_t undoCount() const { return undoStack_.size(); }
  std::size_t redoCount() const { return redoStack_.size(); }

  // A value (a running change count) after every change.
  Stream<int> changes() const { return changes_.stream(); }

 private:
  void notify() { changes_.add(++changeCount_); }

  std::vector<std::unique_ptr<BinderCommand>> undoStack_;
  std::vector<std::unique_ptr<BinderCommand>> redoStack_;
  StreamController<int> changes_;
  int changeCount_ = 0;
};

}  // namespace tellwick::binder
