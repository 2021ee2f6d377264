#pragma once

// The selection while an Android handle is dragged. The caret handle moves
// position by position. An expanded handle moves its end a whole word at a
// time while it moves away from the other end, and position by position
// from the first step back; a turn of direction, or the selection turning
// inside out, decides again.

#include "brava_editor/core/document_selection.h"
#include "brava_editor/infrastructure/drag_gesture_recognizer.h"
#include "brava_editor/infrastructure/magnifiers.h"

#include <functional>
#include <optional>

namespace tellwick::editor {

class DocumentLayout;
class MutableDocument;

class AndroidTextFieldDragHandleSelectionStrategy {
 public:
  enum class Direction { upstream, downstream };
  enum class SelectionModifier { character, word };

  AndroidTextFieldDragHandleSelectionStrategy(const MutableDocument& document, const DocumentLayout& layout,
                                              std::function<void(const DocumentSelection&)> select);

  // Fails (EditorException) for a handle that does not match the selection.
  void onHandlePanStart(const DocumentSelection& selection, HandleType handleType);
  void onHandlePanUpdate(const DragUpdateDetails& details);

  std::optional<SelectionModifier> selectionModifier() const { return modifier_; }
  HandleType effectiveHandleType() const { return effectiveHandleType_; }
  const DocumentSelection& currentSelection() const { return *currentSelection_; }

 private:
  static DocumentSelection flipSelection(const DocumentSelection& selection) {
    return DocumentSelection(selection.extent(), selection.base());
  }

  const MutableDocument& document_;
  const DocumentLayout& layout_;
  std::function<void(const DocumentSelection&)> select_;
  std::optional<DocumentSelection> currentSelection_;
  HandleType dragHandleType_ = HandleType::collapsed;
  HandleType effectiveHandleType_ = HandleType::collapsed;
  std::optional<DocumentPosition> lastFocalPosition_;
  std::optional<Direction> lastDragDirection_;
  QPointF dragHandleOffset_;
  std::optional<SelectionModifier> modifier_;
};

}  // namespace tellwick::editor
