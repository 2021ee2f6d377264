/*
 * Moves commands between two stacks whose last items are the next to undo and to redo. Each change
 * ends in a published state.
 */
#include "features/page_layout/bloc/layout_history_cubit.h"

namespace tellwick::page_layout {

void LayoutHistoryCubit::publish(LayoutCommandPtr last) {
  LayoutHistoryState next;
  next.canUndo = !undo_.empty();
  next.canRedo = !redo_.empty();
  next.lastCommand = std::move(last);
  if (!undo_.empty()) next.undoDescription = undo_.back()->description();
  // Keeps successive states unequal even when flags and description match, as equality ignores
  // lastCommand.
  next.version = ++emits_;
  emitState(std::move(next));
}

void LayoutHistoryCubit::push(LayoutCommandPtr command) {
  if (!command) return;
  undo_.push_back(command);
  redo_.clear();
  // The 101st edit drops the first. redo() needs no such check, since it only returns what undo()
  // took.
  if (undo_.size() > kLayoutHistoryLimit) undo_.erase(undo_.begin());
  publish(std::move(command));
}

LayoutCommandPtr LayoutHistoryCubit::undo() {
  if (undo_.empty()) return nullptr;
  LayoutCommandPtr command = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(command);
  publish(command);
  return command;
}

LayoutCommandPtr LayoutHistoryCubit::redo() {
  if (redo_.empty()) return nullptr;
  LayoutCommandPtr command = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(command);
  publish(command);
  return command;
}

}  // namespace tellwick::page_layout
