/*
 * Works out selections and caret moves from the document and its layout, and hands each change to
 * the editor as a request instead of writing the composer's selection itself. The caret moves
 * share one path: selectionOpsMove reads the composer's selection, asks CommonEditorOperations for
 * a new extent and passes it to selectionOpsApply. The searches for a selectable node share
 * selectionOpsWalk, which judges a node by its component in the current layout. Nothing is
 * remembered between calls, and the word, paragraph and block lookups only return a selection
 * without executing anything.
 */
#include "brava_editor/views/selection_operations.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/default_editor/editor_clipboard.h"


namespace tellwick::editor {

namespace {

const QString kSelectionOpsUserInteraction = QStringLiteral("userInteraction");

// Asks the node's text component for the range and rebuilds its two offsets as positions in the
// same node. If the component finds 4 to 9, the result runs from text offset 4 to 9 there, both
// ends carrying the affinity found.
std::optional<DocumentSelection> selectionOpsTextSelection(const DocumentLayout& layout,
                                                           const DocumentPosition& position, bool word) {
  const auto* text = position.nodePositionAs<TextNodePosition>();
  DocumentComponent* component = layout.getComponentByNodeId(position.nodeId());
  // A dynamic_cast of a null pointer gives null, so an id without a component and a component that
  // is not text end in the same empty result.
  const auto* composable = dynamic_cast<const TextComposable*>(component);
  if (!text || !composable) return std::nullopt;
  // The word lookup gets a position made from the offset alone, so the caller's affinity does not
  // reach it; the paragraph lookup gets the position as it came.
  const TextNodeSelection found = word ? composable->getWordSelectionAt(TextNodePosition(text->offset()))
                                       : composable->getContiguousTextSelectionAt(*text);
  return DocumentSelection(DocumentPosition::text(position.nodeId(), found.baseOffset(), found.affinity()),
                           DocumentPosition::text(position.nodeId(), found.extentOffset(), found.affinity()));
}

// A missing resolver, a resolver that answers null and a node without a component all count as not
// selectable. The layout is resolved again for each node asked about.
bool selectionOpsIsSelectable(const SelectionOperations::LayoutResolver& layout, const DocumentNode& node) {
  DocumentLayout* current = layout ? layout() : nullptr;
  DocumentComponent* component = current ? current->getComponentByNodeId(node.id()) : nullptr;
  return component && component->isVisualSelectionSupported();
}

// With the base at offset 5 and the extent moved from 6 back to 5 the result is collapsed:
// keepCollapsed leaves a caret at 5, otherwise the request carries no selection.
void selectionOpsApply(Editor& editor, const DocumentSelection& current, const DocumentPosition& extent,
                       bool keepCollapsed) {
  std::optional<DocumentSelection> next = DocumentSelection(current.base(), extent);
  if (next->isCollapsed() && !keepCollapsed) next.reset();
  editor.execute(std::make_shared<ChangeSelectionRequest>(next, SelectionChangeType::pushCaret,
                                                          kSelectionOpsUserInteraction));
}

// True means that a request was executed, which includes a move that collapsed the selection and
// removed it.
bool selectionOpsMove(DocumentLayout& layout, Editor& editor, const std::optional<MovementModifier>& modifier,
                      bool keepCollapsed, CommonEditorOperations::CaretMove move) {
  // Held as a copy, so the base stays intact while the request changes the composer.
  const std::optional<DocumentSelection> selection = editor.composer().selection();
  if (!selection) return false;
  const std::optional<DocumentPosition> moved =
      CommonEditorOperations::movedExtent(editor.document(), layout, *selection, move, modifier, false);
  if (!moved) return false;
  selectionOpsApply(editor, *selection, *moved, keepCollapsed);
  return true;
}

// Steps by id from the neighbour until a node is selectable or the document ends. In A, B, C with
// B not selectable, walking downstream from A passes B and returns C, while walking upstream from
// A returns null.
NodePtr selectionOpsWalk(const MutableDocument& document, const SelectionOperations::LayoutResolver& layout, const DocumentNode& node,
                         bool downstream) {
  NodePtr current = downstream ? document.getNodeAfterById(node.id()) : document.getNodeBeforeById(node.id());
  while (current) {
    if (selectionOpsIsSelectable(layout, *current)) return current;
    current = downstream ? document.getNodeAfterById(current->id()) : document.getNodeBeforeById(current->id());
  }
  return nullptr;
}

}  // namespace

std::optional<DocumentSelection> getWordSelection(const DocumentLayout& layout, const DocumentPosition& position) {
  return selectionOpsTextSelection(layout, position, true);
}

std::optional<DocumentSelection> getParagraphSelection(const DocumentLayout& layout, const DocumentPosition& position) {
  return selectionOpsTextSelection(layout, position, false);
}

namespace SelectionOperations {

QString textInSelection(const MutableDocument& document, const DocumentSelection& selection) {
  // The editor's copy follows the same rule.
  return CommonEditorOperations::textInSelection(document, selection);
}

void copy(const MutableDocument& document, const DocumentSelection& selection, EditorClipboard& clipboard) {
  CommonEditorOperations::copySelection(document, selection, clipboard);
}

bool selectAll(Editor& editor) {
  const MutableDocument& document = editor.document();
  // The first and last node are dereferenced below, so an empty document has to leave here.
  if (document.isEmpty()) return false;
  const NodePtr first = document.firstNode();
  const NodePtr last = document.lastNode();
  editor.execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(DocumentPosition(first->id(), first->beginningPosition()),
                        DocumentPosition(last->id(), last->endPosition())),
      SelectionChangeType::expandSelection, kSelectionOpsUserInteraction));
  return true;
}

bool moveCaretUpstream(DocumentLayout& layout, Editor& editor, const std::optional<MovementModifier>& modifier,
                       bool keepCollapsed) {
  return selectionOpsMove(layout, editor, modifier, keepCollapsed, CommonEditorOperations::CaretMove::upstream);
}

bool moveCaretDownstream(DocumentLayout& layout, Editor& editor, const std::optional<MovementModifier>& modifier,
                         bool keepCollapsed) {
  return selectionOpsMove(layout, editor, modifier, keepCollapsed, CommonEditorOperations::CaretMove::downstream);
}

bool moveCaretUp(DocumentLayout& layout, Editor& editor, bool keepCollapsed) {
  return selectionOpsMove(layout, editor, std::nullopt, keepCollapsed, CommonEditorOperations::CaretMove::up);
}

bool moveCaretDown(DocumentLayout& layout, Editor& editor, bool keepCollapsed) {
  return selectionOpsMove(layout, editor, std::nullopt, keepCollapsed, CommonEditorOperations::CaretMove::down);
}

// Only the position's type and node id matter: from either edge of a block the result is the same
// whole-block selection.
std::optional<DocumentSelection> getBlockSelection(const DocumentPosition& position) {
  if (!position.nodePositionAs<UpstreamDownstreamNodePosition>()) return std::nullopt;
  return DocumentSelection(DocumentPosition(position.nodeId(), UpstreamDownstreamNodePosition::upstream()),
                           DocumentPosition(position.nodeId(), UpstreamDownstreamNodePosition::downstream()));
}

NodePtr getUpstreamSelectableNodeBefore(const MutableDocument& document, const LayoutResolver& layout,
                                        const DocumentNode& node) {
  return selectionOpsWalk(document, layout, node, false);
}

NodePtr getDownstreamSelectableNodeAfter(const MutableDocument& document, const LayoutResolver& layout,
                                         const DocumentNode& node) {
  return selectionOpsWalk(document, layout, node, true);
}

// Both searches run before the loop starts, and the order of the list sets the preference. In A,
// B, C, starting from B, the target is C's beginning; if C is not selectable it is A's beginning,
// not A's end.
bool moveSelectionToNearestSelectableNode(const std::optional<DocumentSelection>& selection,
                                          const MutableDocument& document, const LayoutResolver& layout,
                                          Editor& editor, const DocumentNode& node, bool expand) {
  std::optional<DocumentPosition> target;
  DocumentLayout* current = layout ? layout() : nullptr;
  for (const NodePtr& candidate : {getDownstreamSelectableNodeAfter(document, layout, node),
                                   getUpstreamSelectableNodeBefore(document, layout, node)}) {
    DocumentComponent* component = candidate && current ? current->getComponentByNodeId(candidate->id()) : nullptr;
    if (!component) continue;
    target = DocumentPosition(candidate->id(), component->getBeginningPosition());
    break;
  }
  if (!target) return false;
  // Without a selection there is no base to keep, so a request to expand falls back to placing a
  // caret.
  const bool extend = expand && selection;
  const DocumentSelection next = extend ? DocumentSelection(selection->base(), *target) : DocumentSelection::collapsed(*target);
  editor.execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
                      next, extend ? SelectionChangeType::expandSelection : SelectionChangeType::placeCaret,
                      kSelectionOpsUserInteraction),
                  std::make_shared<ClearComposingRegionRequest>()});
  return true;
}

}  // namespace SelectionOperations
// Compares offsets but not node ids, so the order only has meaning when both ends lie in one node.
// Base 7 and extent 3 come back as 3, 7; equal offsets, or an end that is not a text position,
// keep the base first.
std::pair<DocumentPosition, DocumentPosition> textSelectionEnds(const DocumentSelection& selection) {
  const auto* base = selection.base().nodePositionAs<TextNodePosition>();
  const auto* extent = selection.extent().nodePositionAs<TextNodePosition>();
  if (base && extent && extent->offset() < base->offset()) return {selection.extent(), selection.base()};
  return {selection.base(), selection.extent()};
}

}  // namespace tellwick::editor
