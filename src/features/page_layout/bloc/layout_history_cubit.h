#pragma once

// The layout editor's undo history: finished edits on two lists, at most 100
// to undo. It hands commands back; the editor applies them. Never stored.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "features/page_layout/domain/entities/layout_command.h"
#include "platform/state/cubit.h"

namespace tellwick::page_layout {

inline constexpr std::size_t kLayoutHistoryLimit = 100;

struct LayoutHistoryState {
  bool canUndo = false;
  bool canRedo = false;
  // The command most recently pushed, undone or redone; not part of equality.
  LayoutCommandPtr lastCommand;
  // What Undo would reverse now (the toolbar's "Undo: <description>"); none when nothing.
  std::optional<QString> undoDescription;
  std::int64_t version = 0;

  friend bool operator==(const LayoutHistoryState& a, const LayoutHistoryState& b) {
    return a.canUndo == b.canUndo && a.canRedo == b.canRedo && a.undoDescription == b.undoDescription &&
           a.version == b.version;
  }
};

class LayoutHistoryCubit final : public Cubit<LayoutHistoryState> {
 public:
  LayoutHistoryCubit() : Cubit<LayoutHistoryState>(LayoutHistoryState{}) {}

  // A new edit: clears what was undone; the oldest goes past 100.
  void push(LayoutCommandPtr command);
  // The command to reverse, or none (nothing emitted then).
  LayoutCommandPtr undo();
  // The command to repeat, or none.
  LayoutCommandPtr redo();

 private:
  void publish(LayoutCommandPtr last);

  std::vector<LayoutCommandPtr> undo_;
  std::vector<LayoutCommandPtr> redo_;
  std::int64_t emits_ = 0;
};

}  // namespace tellwick::page_layout
