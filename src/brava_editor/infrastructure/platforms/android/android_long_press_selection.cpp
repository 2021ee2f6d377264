/*
 * Selects a word or block on a long press and extends that selection as the finger drags on.
 * onLongPressStart fixes initial_, and the drag updates do nothing without it. An update first
 * checks whether the finger is back in the initial selection, then whether it changed line or
 * node, and then hands over to dragUpstream or dragDownstream by its side of the initial
 * selection. Those two share keepsSelectingByWord, which switches between words and characters by
 * comparing the focal position with the furthest word edge reached, held in upstreamBoundary_ and
 * downstreamBoundary_. onLongPressEnd clears initial_ and both boundaries.
 */
#include "brava_editor/infrastructure/platforms/android/android_long_press_selection.h"

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_affinity.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/views/selection_operations.h"
#include "platform/log/logger.h"

#include <algorithm>
#include <cmath>

namespace tellwick::editor {

namespace {

const Logger& longPressSelectionLog() {
  static const Logger& log = Logger::get(QStringLiteral("infrastructure.gestures.longPress"));
  return log;
}

// A position in a block has no text offset and counts as 0.
int longPressOffsetOf(const DocumentPosition& position) {
  const auto* text = position.nodePositionAs<TextNodePosition>();
  return text ? text->offset() : 0;
}

}  // namespace

// Keeps references to the document and the layout, which must outlive it.
AndroidDocumentLongPressSelectionStrategy::AndroidDocumentLongPressSelectionStrategy(
    const MutableDocument& document, const DocumentLayout& layout, std::function<void(const DocumentSelection&)> select)
    : document_(document), layout_(layout), select_(std::move(select)) {}

std::optional<DocumentPosition> AndroidDocumentLongPressSelectionStrategy::nearest(const QPointF& point) const {
  return layout_.getDocumentPositionNearestToOffset(point);
}

// Compares by document order, so the two positions may lie in different nodes.
bool AndroidDocumentLongPressSelectionStrategy::atOrBefore(const DocumentPosition& a, const DocumentPosition& b) const {
  return InspectDocumentAffinity::getAffinityBetween(document_, a, b) == TextAffinity::downstream;
}

// Both offset readers dereference initial_ unchecked, so they may run only between a successful
// start and the end of the press.
int AndroidDocumentLongPressSelectionStrategy::initialBaseOffset() const { return longPressOffsetOf(initial_->base()); }
int AndroidDocumentLongPressSelectionStrategy::initialExtentOffset() const { return longPressOffsetOf(initial_->extent()); }

// On false nothing has been selected or stored, as both failure checks come before initial_ is
// set.
bool AndroidDocumentLongPressSelectionStrategy::onLongPressStart(const QPointF& documentOffset) {
  const std::optional<DocumentPosition> position = nearest(documentOffset);
  if (!position) return false;
  std::optional<DocumentSelection> selection;
  if (position->nodePositionAs<TextNodePosition>()) {
    selection = getWordSelection(layout_, *position);
  } else {
    // A block has no words, so it is taken whole, from its upstream edge to its downstream edge.
    selection = DocumentSelection(DocumentPosition(position->nodeId(), UpstreamDownstreamNodePosition::upstream()),
                                  DocumentPosition(position->nodeId(), UpstreamDownstreamNodePosition::downstream()));
  }
  // A text component without a word there: no long press on nothing.
  if (!selection) return false;
  initial_ = selection;
  select_(*initial_);
  boundaryNodeId_ = initial_->base().nodeId();
  // For a block no boundary is set here; readers fall back to the initial offsets, which are 0 for
  // a block.
  if (position->nodePositionAs<TextNodePosition>()) {
    upstreamBoundary_ = initialBaseOffset();
    downstreamBoundary_ = initialExtentOffset();
  }
  return true;
}

void AndroidDocumentLongPressSelectionStrategy::onLongPressDragStart() {
  if (longPressSelectionLog().isLoggable(Level::FINE)) longPressSelectionLog().fine(QStringLiteral("Long press drag start"));
}

void AndroidDocumentLongPressSelectionStrategy::onLongPressEnd() {
  if (longPressSelectionLog().isLoggable(Level::FINE)) longPressSelectionLog().fine(QStringLiteral("Long press end"));
  // Without initial_ a late drag update returns at its first check.
  initial_.reset();
  upstreamBoundary_.reset();
  downstreamBoundary_.reset();
}

// The boundary node goes back to the initial one on purpose: if the focal position is in another
// node, the drag methods then see a difference and set a fresh boundary for that node.
void AndroidDocumentLongPressSelectionStrategy::resetWordVsCharacterTracking() {
  boundaryNodeId_ = initial_->base().nodeId();
  byCharacter_ = false;
  characterXOffset_ = 0;
}

// Two positions are carried from here on: fingerPosition is what lies under the finger, while
// focal may be shifted sideways in character mode and is where a character selection ends.
void AndroidDocumentLongPressSelectionStrategy::onLongPressDragUpdate(const QPointF& finger,
                                                                      const std::optional<DocumentPosition>& fingerPosition) {
  if (!initial_ || !fingerPosition) return;
  const auto* fingerText = fingerPosition->nodePositionAs<TextNodePosition>();
  if (!fingerText) {
    // A block is taken as it is, without word or character tracking; the initial selection's own
    // node is left out.
    if (fingerPosition->nodeId() != initial_->base().nodeId()) select_(DocumentSelection(initial_->base(), *fingerPosition));
    return;
  }
  DocumentPosition focal = *fingerPosition;
  if (byCharacter_) {
    if (std::optional<DocumentPosition> shifted = nearest(finger + QPointF(characterXOffset_, 0))) focal = *shifted;
  }
  // Tested with the shifted position, so in character mode the selection's edge, not the finger,
  // has to re-enter the initial selection.
  if (InspectDocumentSelection::doesSelectionContainPosition(document_, *initial_, focal)) {
    fingerInInitialWord(finger);
    return;
  }
  // A change of line (against the boundary) or of node starts word mode over.
  const auto* component = dynamic_cast<const TextComposable*>(layout_.getComponentByNodeId(fingerPosition->nodeId()));
  if (component) {
    const bool initialIsBlock = !initial_->base().nodePositionAs<TextNodePosition>();
    // With no direction yet, the downstream boundary is the one compared.
    const int boundary = direction_ == Direction::upstream ? upstreamBoundary_.value_or(initialBaseOffset())
                                                           : downstreamBoundary_.value_or(initialExtentOffset());
    // Two offsets share a line when their line starts are equal: with lines starting at 0 and 40,
    // a boundary at 52 and a finger at 30 give 40 and 0, so word mode starts over. An initial
    // block has no text line to compare and always counts as another line.
    const bool otherLine =
        initialIsBlock ||
        component->getPositionAtStartOfLine(TextNodePosition(fingerText->offset())).offset() !=
            component->getPositionAtStartOfLine(TextNodePosition(boundary)).offset();
    if (otherLine || fingerPosition->nodeId() != boundaryNodeId_) resetWordVsCharacterTracking();
  }
  // The side is chosen by the finger itself, not by the shifted focal position.
  if (atOrBefore(*fingerPosition, initial_->extent())) {
    dragUpstream(finger, *fingerPosition, focal);
  } else {
    dragDownstream(finger, *fingerPosition, focal);
  }
}

// Puts tracking back to where the press left it, so the next move out begins by word in either
// direction.
void AndroidDocumentLongPressSelectionStrategy::fingerInInitialWord(const QPointF& finger) {
  upstreamBoundary_ = initialBaseOffset();
  downstreamBoundary_ = initialExtentOffset();
  direction_.reset();
  byCharacter_ = false;
  characterXOffset_ = 0;
  const std::optional<QRectF> rect = layout_.getRectForSelection(initial_->base(), initial_->extent());
  // The extent goes to the edge nearer the finger: for a word from x 100 to 160, a finger at 110
  // is 10 from the left and 50 from the right, so the selection is turned round. A tie or a
  // missing rectangle keeps the initial order.
  const bool nearerLeft = rect && std::abs(finger.x() - rect->left()) < std::abs(finger.x() - rect->right());
  select_(nearerLeft ? DocumentSelection(initial_->extent(), initial_->base()) : *initial_);
}

// Beyond the boundary the answer is by word, even if characters were being selected. Within it,
// character mode persists once begun. Reads direction_, which the caller must set first, and may
// move focal, which the caller then selects to.
bool AndroidDocumentLongPressSelectionStrategy::keepsSelectingByWord(bool withinBoundary, const QPointF& finger,
                                                                     const DocumentPosition& fingerPosition,
                                                                     const DocumentPosition& boundaryPosition,
                                                                     DocumentPosition& focal) {
  const bool downstream = direction_ == Direction::downstream;
  bool byWord = true;
  if (withinBoundary) {
    // Backward means against the drag direction since the last stored finger position; a first
    // update or an unchanged position does not count.
    const bool movingBackward = mostRecentDragPosition_ && !(*mostRecentDragPosition_ == fingerPosition) &&
                                (downstream ? atOrBefore(fingerPosition, *mostRecentDragPosition_)
                                            : atOrBefore(*mostRecentDragPosition_, fingerPosition));
    const std::optional<QRectF> rect = layout_.getRectForSelection(boundaryPosition, initial_->base());
    // Measures how far the finger has come back inside the boundary's edge: dragging downstream
    // with the right edge at 300, a finger at 280 gives 20 and stays by word, at 270 it gives 30
    // and passes the 24.
    const double reverse = !rect ? 0 : downstream ? rect->right() - finger.x() : finger.x() - rect->left();
    const bool justStarted = !byCharacter_ && movingBackward && reverse > kReverseDistance;
    byWord = !(justStarted || byCharacter_);
  }
  if (!byWord && !byCharacter_) {
    // The shift is measured once, on entering character mode: an edge at 300 and a finger at 270
    // give 30, so a finger at 250 later reads the text at 280. Without it the selection's edge
    // would jump back to the finger.
    const std::optional<QRectF> boundaryRect = layout_.getRectForPosition(boundaryPosition);
    characterXOffset_ = (boundaryRect ? boundaryRect->center().x() : finger.x()) - finger.x();
    if (std::optional<DocumentPosition> shifted = nearest(finger + QPointF(characterXOffset_, 0))) focal = *shifted;
  }
  byCharacter_ = !byWord;
  return byWord;
}

std::optional<DocumentSelection> AndroidDocumentLongPressSelectionStrategy::wordAtFinger(
    const DocumentPosition& fingerPosition) const {
  std::optional<DocumentSelection> word = getWordSelection(layout_, fingerPosition);
  if (!word) {
    longPressSelectionLog().warning(QStringLiteral("Long-press selecting. Couldn't find word at position: ") +
                                    fingerPosition.toString());
  }
  return word;
}

void AndroidDocumentLongPressSelectionStrategy::dragDownstream(const QPointF& finger, const DocumentPosition& fingerPosition,
                                                               DocumentPosition focal) {
  // Set before keepsSelectingByWord, which picks its comparisons by direction_.
  direction_ = Direction::downstream;
  if (focal.nodeId() != boundaryNodeId_) {
    boundaryNodeId_ = focal.nodeId();
    // A downstream drag enters a node from its start, so no word of it has been reached yet.
    downstreamBoundary_ = 0;
  }
  const int boundary = downstreamBoundary_.value_or(initialExtentOffset());
  const DocumentPosition boundaryPosition = DocumentPosition::text(*boundaryNodeId_, boundary);
  const bool byWord =
      keepsSelectingByWord(longPressOffsetOf(focal) <= boundary, finger, fingerPosition, boundaryPosition, focal);
  DocumentSelection next = *initial_;
  if (byWord) {
    const std::optional<DocumentSelection> word = wordAtFinger(fingerPosition);
    // Without a word the last selection stands, and the finger position is not recorded.
    if (!word) return;
    next = DocumentSelection(initial_->base(), word->extent());
    const int end = std::max(longPressOffsetOf(word->base()), longPressOffsetOf(word->extent()));
    // By word the boundary only moves outward, marking the furthest word end reached.
    if (end > boundary) downstreamBoundary_ = end;
  } else {
    next = DocumentSelection(initial_->base(), focal);
    if (const std::optional<DocumentSelection> word = getWordSelection(layout_, focal)) {
      const int end = std::max(longPressOffsetOf(word->base()), longPressOffsetOf(word->extent()));
      // By character it only moves inward, to the end of the word at the focal position. With
      // words ending at 5, 11 and 17 and a boundary of 17, going back to 8 lowers it to 11, and
      // passing 11 again resumes selecting by word.
      if (downstreamBoundary_ && end < *downstreamBoundary_) downstreamBoundary_ = end;
    }
  }
  mostRecentDragPosition_ = fingerPosition;
  select_(next);
}

// Mirror of dragDownstream: boundaries are word starts, and moving outward lowers them.
void AndroidDocumentLongPressSelectionStrategy::dragUpstream(const QPointF& finger, const DocumentPosition& fingerPosition,
                                                             DocumentPosition focal) {
  direction_ = Direction::upstream;
  if (focal.nodeId() != boundaryNodeId_) {
    boundaryNodeId_ = focal.nodeId();
    const NodePtr node = document_.getNodeById(focal.nodeId());
    const auto* text = dynamic_cast<const TextNode*>(node.get());
    // An upstream drag enters a node from its end, so the boundary starts at the text's length.
    upstreamBoundary_ = text ? static_cast<int>(text->text().plainText().size()) : 0;
  }
  const int boundary = upstreamBoundary_.value_or(initialBaseOffset());
  const DocumentPosition boundaryPosition = DocumentPosition::text(*boundaryNodeId_, boundary);
  const bool byWord =
      keepsSelectingByWord(longPressOffsetOf(focal) >= boundary, finger, fingerPosition, boundaryPosition, focal);
  DocumentSelection next = *initial_;
  if (byWord) {
    const std::optional<DocumentSelection> word = wordAtFinger(fingerPosition);
    if (!word) return;
    // Anchored at the initial extent, so the initial word stays selected while the selection grows
    // upstream.
    next = DocumentSelection(initial_->extent(), word->base());
    const int start = std::min(longPressOffsetOf(word->base()), longPressOffsetOf(word->extent()));
    if (start < boundary) upstreamBoundary_ = start;
  } else {
    // The shift can carry the focal position past the initial selection while the finger is still
    // on its upstream side; the anchor then changes to the base to keep the initial word covered.
    const DocumentPosition base = atOrBefore(focal, initial_->extent()) ? initial_->extent() : initial_->base();
    next = DocumentSelection(base, focal);
    if (const std::optional<DocumentSelection> word = getWordSelection(layout_, focal)) {
      const int start = std::min(longPressOffsetOf(word->base()), longPressOffsetOf(word->extent()));
      // The inward move of the boundary, here upwards to the start of the word at the focal
      // position.
      if (upstreamBoundary_ && start > *upstreamBoundary_) upstreamBoundary_ = start;
    }
  }
  mostRecentDragPosition_ = fingerPosition;
  select_(next);
}

}  // namespace tellwick::editor
