/*
 * Turns the finger travel of an Android handle drag into document selections and hands them to the
 * select callback. A drag begins with onHandlePanStart, which stores the selection, the moving end
 * and a screen point; updates without that state are ignored. onHandlePanUpdate adds the finger's
 * delta to the point, looks up the nearest document position and derives the direction of travel
 * from the last one. Direction and handle together choose word or character steps, and modifier_
 * keeps that choice between updates.
 */
#include "brava_editor/infrastructure/platforms/android/android_drag_handle_selection.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/views/selection_operations.h"

namespace tellwick::editor {

// Document and layout are held by reference, so both must outlive the strategy.
AndroidTextFieldDragHandleSelectionStrategy::AndroidTextFieldDragHandleSelectionStrategy(
    const MutableDocument& document, const DocumentLayout& layout, std::function<void(const DocumentSelection&)> select)
    : document_(document), layout_(layout), select_(std::move(select)) {}

// Throws on a mismatched handle before the drag state below is reset, so the caller has to choose
// the type from the current selection.
void AndroidTextFieldDragHandleSelectionStrategy::onHandlePanStart(const DocumentSelection& selection, HandleType handleType) {
  currentSelection_ = selection;
  if (handleType == HandleType::collapsed && !selection.isCollapsed()) {
    throw EditorException(QStringLiteral("Tried to drag a collapsed Android handle but the selection is expanded."));
  }
  if (handleType != HandleType::collapsed && selection.isCollapsed()) {
    throw EditorException(QStringLiteral("Tried to drag an expanded Android handle but the selection is collapsed."));
  }
  // Base and extent keep the order of selecting, handles the order of the document: with base 11
  // and extent 6 in one text, the upstream handle sits on the extent.
  const bool downstream = selection.hasDownstreamAffinity(document_);
  const DocumentPosition& start = downstream ? (handleType == HandleType::upstream ? selection.base() : selection.extent())
                                             : (handleType == HandleType::upstream ? selection.extent() : selection.base());
  const std::optional<QRectF> rect = layout_.getRectForPosition(start);
  // Tracking begins at the centre of the position's rectangle, not at the finger, which touches
  // the handle rather than the text.
  dragHandleOffset_ = layout_.getGlobalOffsetFromDocumentOffset(rect ? rect->center() : QPointF());
  dragHandleType_ = handleType;
  effectiveHandleType_ = handleType;
  lastFocalPosition_ = start;
  lastDragDirection_.reset();
  modifier_.reset();
}

void AndroidTextFieldDragHandleSelectionStrategy::onHandlePanUpdate(const DragUpdateDetails& details) {
  if (!currentSelection_ || !lastFocalPosition_) return;
  dragHandleOffset_ += details.delta;
  const std::optional<DocumentPosition> position =
      layout_.getDocumentPositionNearestToOffset(layout_.getDocumentOffsetFromAncestorOffset(dragHandleOffset_));
  if (!position) return;
  if (dragHandleType_ == HandleType::collapsed) {
    currentSelection_ = DocumentSelection::collapsed(*position);
    select_(*currentSelection_);
    return;
  }
  const auto* text = position->nodePositionAs<TextNodePosition>();
  if (!text) {
    // A block: its edge becomes the extent, unless it is the base's own node.
    if (position->nodeId() == currentSelection_->base().nodeId()) return;
    select_(currentSelection_->copyWith({.base = std::nullopt, .extent = *position}));
    return;
  }
  const auto* previous = lastFocalPosition_->nodePositionAs<TextNodePosition>();
  const bool sameNode = position->nodeId() == lastFocalPosition_->nodeId();
  const double dx = details.delta.x();
  bool movedDownstream = false;
  bool movedUpstream = false;
  if (sameNode) {
    // With an unchanged offset the sideways travel decides; with no travel either, both flags stay
    // false.
    const int p = previous ? previous->offset() : text->offset();
    movedDownstream = text->offset() > p || dx > 0;
    movedUpstream = text->offset() < p || dx < 0;
  } else {
    // Offsets in two nodes cannot be compared, so document order gives the direction.
    const TextAffinity a = InspectDocumentAffinity::getAffinityBetween(document_, *lastFocalPosition_, *position);
    movedDownstream = a == TextAffinity::downstream;
    movedUpstream = a == TextAffinity::upstream;
  }
  lastFocalPosition_ = *position;
  auto sameWay = [](HandleType handle, Direction direction) {
    return (handle == HandleType::downstream && direction == Direction::downstream) ||
           (handle == HandleType::upstream && direction == Direction::upstream);
  };
  if (!lastDragDirection_) {
    // The first step sets the mode: pulling the downstream handle from 5 to 7 in "hello world"
    // goes outward, so word mode takes the end to 11.
    lastDragDirection_ = movedDownstream ? Direction::downstream : Direction::upstream;
    modifier_ = (dragHandleType_ == HandleType::upstream && movedUpstream) ||
                        (dragHandleType_ == HandleType::downstream && movedDownstream)
                    ? SelectionModifier::word
                    : SelectionModifier::character;
  } else {
    // If both flags are set, the one against the last direction wins; if neither is, the last
    // direction stays.
    const Direction direction = *lastDragDirection_ == Direction::upstream
                                    ? (movedDownstream ? Direction::downstream : Direction::upstream)
                                    : (movedUpstream ? Direction::upstream : Direction::downstream);
    // Once the selection is inside out the handle acts as its opposite, so moving further out
    // counts as outward again.
    const HandleType effective =
        currentSelection_->hasDownstreamAffinity(document_)
            ? dragHandleType_
            : (dragHandleType_ == HandleType::downstream ? HandleType::upstream : HandleType::downstream);
    if (direction != *lastDragDirection_ || effective != effectiveHandleType_) {
      lastDragDirection_ = direction;
      effectiveHandleType_ = effective;
      modifier_ = sameWay(effective, direction) ? SelectionModifier::word : SelectionModifier::character;
    }
  }
  std::optional<DocumentSelection> candidate;
  if (modifier_ == SelectionModifier::word) {
    candidate = getWordSelection(layout_, *position);
    // Flipping swaps the word's ends, so an inverted drag picks up the far edge of the word
    // instead of the near one.
    if (candidate && dragHandleType_ != effectiveHandleType_) candidate = flipSelection(*candidate);
  } else {
    candidate = DocumentSelection::collapsed(*position);
  }
  if (!candidate) return;
  DocumentSelection next = *currentSelection_;
  if (dragHandleType_ == HandleType::upstream) next = next.copyWith({.base = candidate->base(), .extent = std::nullopt});
  if (dragHandleType_ == HandleType::downstream) next = next.copyWith({.base = std::nullopt, .extent = candidate->extent()});
  currentSelection_ = next;
  select_(next);
}

}  // namespace tellwick::editor
