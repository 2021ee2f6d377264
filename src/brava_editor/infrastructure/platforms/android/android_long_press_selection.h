#pragma once

// The selection of a long press and the drag after it: the word under the
// finger first, then whole words while the finger moves away from it, and
// single characters from a turn back of more than 24 units (the finger's
// point shifted so the edge does not jump) until the finger changes line
// or node or comes back into the first word.

#include "brava_editor/core/document_selection.h"

#include <QPointF>
#include <functional>
#include <optional>

namespace tellwick::editor {

class DocumentLayout;
class MutableDocument;

class AndroidDocumentLongPressSelectionStrategy {
 public:
  static constexpr double kReverseDistance = 24;
  AndroidDocumentLongPressSelectionStrategy(const MutableDocument& document, const DocumentLayout& layout,
                                            std::function<void(const DocumentSelection&)> select);

  bool onLongPressStart(const QPointF& documentOffset);
  void onLongPressDragStart();
  void onLongPressDragUpdate(const QPointF& fingerDocumentOffset, const std::optional<DocumentPosition>& fingerPosition);
  void onLongPressEnd();

  bool isSelectingByCharacter() const { return byCharacter_; }
  double characterSelectionXOffset() const { return characterXOffset_; }

 private:
  enum class Direction { upstream, downstream };
  void resetWordVsCharacterTracking();
  void fingerInInitialWord(const QPointF& finger);
  void dragDownstream(const QPointF& finger, const DocumentPosition& fingerPosition, DocumentPosition focal);
  void dragUpstream(const QPointF& finger, const DocumentPosition& fingerPosition, DocumentPosition focal);
  // Whether the drag in `direction_` goes on by word: within the boundary it
  // turns to characters once the finger moves back past the reverse distance,
  // and then `focal` keeps the finger's offset to the boundary.
  bool keepsSelectingByWord(bool withinBoundary, const QPointF& finger, const DocumentPosition& fingerPosition,
                            const DocumentPosition& boundaryPosition, DocumentPosition& focal);
  // The word under the finger; none is logged.
  std::optional<DocumentSelection> wordAtFinger(const DocumentPosition& fingerPosition) const;
  bool atOrBefore(const DocumentPosition& a, const DocumentPosition& b) const;
  std::optional<DocumentPosition> nearest(const QPointF& point) const;
  int initialBaseOffset() const;
  int initialExtentOffset() const;

  const MutableDocument& document_;
  const DocumentLayout& layout_;
  std::function<void(const DocumentSelection&)> select_;
  std::optional<DocumentSelection> initial_;
  std::optional<QString> boundaryNodeId_;
  std::optional<Direction> direction_;
  std::optional<int> upstreamBoundary_;
  std::optional<int> downstreamBoundary_;
  bool byCharacter_ = false;
  std::optional<DocumentPosition> mostRecentDragPosition_;
  double characterXOffset_ = 0;
};

}  // namespace tellwick::editor
