#pragma once

// The iOS long press selects the word (or the block) under the finger and
// grows by whole words as the finger drags, always keeping that first word;
// a tap never lands inside a word but on its nearer edge.

#include "brava_editor/core/document_selection.h"

#include <QPointF>
#include <QString>
#include <functional>
#include <optional>

namespace tellwick::editor {

class DocumentLayout;
class MutableDocument;

class IosLongPressSelectionStrategy {
 public:
  IosLongPressSelectionStrategy(const MutableDocument& document, const DocumentLayout& layout,
                                std::function<void(const DocumentSelection&)> select);
  // Whether something was selected.
  bool onLongPressStart(const QPointF& documentOffset);
  void onLongPressDragStart();
  void onLongPressDragUpdate(const std::optional<DocumentPosition>& position);
  void onLongPressEnd();
  const std::optional<DocumentSelection>& initialSelection() const { return initial_; }

 private:
  const MutableDocument& document_;
  const DocumentLayout& layout_;
  std::function<void(const DocumentSelection&)> select_;
  std::optional<DocumentSelection> initial_;
};

namespace IosHeuristics {
// Where a tap at `offset` (below the text's length) puts the caret: a word's
// start or end, the nearer word edge in a run of spaces.
int adjustTapOffset(const QString& text, int offset);
}  // namespace IosHeuristics

}  // namespace tellwick::editor
