#include "brava_editor/views/selection_operations.h"

#include "brava_editor/core/composer_commands.h"
#include "brava_editor/core/document.h"
#include "brava_editor/core/document_composer.h"
#include "brava_editor/core/document_layout.h"
#include "brava_editor/core/editor.h"
#include "brava_editor/core/editor_loggers.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/default_editor/editor_clipboard.h"

#include <stdexcept>

namespace tellwick::editor {

namespace {

const QString kSelectionOpsUserInteraction = QStringLiteral("userInteraction");

std::optional<DocumentSelection> selectionOpsTextSelection(const DocumentLayout& layout,
                                                           const DocumentPosition& position, bool word) {
  const auto* text = position.nodePositionAs<TextNodePosition>();
  DocumentComponent* component = layout.getComponentByNodeId(position.nodeId());
  const auto* composable = dynamic_cast<const TextComposable*>(component);
  if (!text || !composable) return std::nullopt;
  const TextNodeSelection found = word ? composable->getWordSelectionAt(TextNodePosition(text->offset()))
                                       : composable->getContiguousTextSelectionAt(*text);
  return DocumentSelection(DocumentPosition::text(position.nodeId(), found.baseOffset(), found.affinity()),
                           DocumentPosition::text(position.nodeId(), found.extentOffset(), found.affinity()));
}

bool selectionOpsIsSelectable(const SelectionOperations::LayoutResolver& layout, const DocumentNode& node) {
  DocumentLayout* current = layout ? layout() : nullptr;
  DocumentComponent* component = current ? current->getComponentByNodeId(node.id()) : nullptr;
  return component && component->isVisualSelectionSupported();
}

void selectionOpsApply(Editor& editor, const DocumentSelection& current, const DocumentPosition& extent,
                       bool keepCollapsed) {
  std::optional<DocumentSelection> next = DocumentSelection(current.base(), extent);
  if (next->isCollapsed() && !keepCollapsed) next.reset();
  editor.execute(std::make_shared<ChangeSelectionRequest>(next, SelectionChangeType::pushCaret,
                                                          kSelectionOpsUserInteraction));
}

// The selection with its extent's node and component; none when one is missing.
struct SelectionOpsExtent {
  DocumentSelection selection;
  NodePtr node;
  DocumentComponent* component;
};

std::optional<SelectionOpsExtent> selectionOpsExtentOf(DocumentLayout& layout, Editor& editor) {
  const std::optional<DocumentSelection> selection = editor.composer().selection();
  if (!selection) return std::nullopt;
  NodePtr node = editor.document().getNode(selection->extent());
  DocumentComponent* component = node ? layout.getComponentByNodeId(node->id()) : nullptr;
  if (!component) return std::nullopt;
  return SelectionOpsExtent{*selection, std::move(node), component};
}

bool selectionOpsMoveHorizontally(DocumentLayout& layout, Editor& editor, const std::optional<MovementModifier>& modifier,
                                  bool keepCollapsed, bool downstream) {
  const std::optional<SelectionOpsExtent> found = selectionOpsExtentOf(layout, editor);
  if (!found) return false;
  const DocumentSelection* selection = &found->selection;
  const NodePtr& node = found->node;
  DocumentComponent* component = found->component;
  const MutableDocument& document = editor.document();
  const NodePositionPtr& at = selection->extent().nodePosition();
  NodePositionPtr moved = downstream ? component->movePositionRight(at, modifier) : component->movePositionLeft(at, modifier);
  QString nodeId = node->id();
  if (!moved) {
    SelectionOperations::LayoutResolver resolver = [&layout] { return &layout; };
    const NodePtr next = downstream ? SelectionOperations::getDownstreamSelectableNodeAfter(document, resolver, *node)
                                    : SelectionOperations::getUpstreamSelectableNodeBefore(document, resolver, *node);
    if (!next) return false;
    DocumentComponent* nextComponent = layout.getComponentByNodeId(next->id());
    if (!nextComponent) {
      throw std::logic_error(QStringLiteral("Could not find component in document layout for the %1 node with ID: %2")
                                 .arg(downstream ? QStringLiteral("downstream") : QStringLiteral("upstream"), next->id())
                                 .toStdString());
    }
    moved = downstream ? nextComponent->getBeginningPosition() : nextComponent->getEndPosition();
    nodeId = next->id();
  }
  selectionOpsApply(editor, *selection, DocumentPosition(nodeId, moved), keepCollapsed);
  return true;
}

bool selectionOpsMoveVertically(DocumentLayout& layout, Editor& editor, bool keepCollapsed, bool down) {
  const std::optional<SelectionOpsExtent> found = selectionOpsExtentOf(layout, editor);
  if (!found) return false;
  const DocumentSelection* selection = &found->selection;
  const NodePtr& node = found->node;
  DocumentComponent* component = found->component;
  const MutableDocument& document = editor.document();
  const NodePositionPtr& at = selection->extent().nodePosition();
  NodePositionPtr moved = down ? component->movePositionDown(at) : component->movePositionUp(at);
  QString nodeId = node->id();
  if (!moved) {
    SelectionOperations::LayoutResolver resolver = [&layout] { return &layout; };
    const NodePtr next = down ? SelectionOperations::getDownstreamSelectableNodeAfter(document, resolver, *node)
                              : SelectionOperations::getUpstreamSelectableNodeBefore(document, resolver, *node);
    if (!next) {
      moved = down ? component->getEndPosition() : component->getBeginningPosition();
    } else {
      DocumentComponent* nextComponent = layout.getComponentByNodeId(next->id());
      if (!nextComponent) {
        editorOpsLog().shout(QStringLiteral("Tried to obtain non-existent component by node id: ") + next->id());
        return false;
      }
      const double x = component->getOffsetForPosition(at).x();
      moved = down ? nextComponent->getBeginningPositionNearX(x) : nextComponent->getEndPositionNearX(x);
      nodeId = next->id();
    }
  }
  selectionOpsApply(editor, *selection, DocumentPosition(nodeId, moved), keepCollapsed);
  return true;
}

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
  clipboard.writePlainText(textInSelection(document, selection));
}

bool selectAll(Editor& editor) {
  const MutableDocument& document = editor.document();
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
  return selectionOpsMoveHorizontally(layout, editor, modifier, keepCollapsed, false);
}

bool moveCaretDownstream(DocumentLayout& layout, Editor& editor, const std::optional<MovementModifier>& modifier,
                         bool keepCollapsed) {
  return selectionOpsMoveHorizontally(layout, editor, modifier, keepCollapsed, true);
}

bool moveCaretUp(DocumentLayout& layout, Editor& editor, bool keepCollapsed) {
  return selectionOpsMoveVertically(layout, editor, keepCollapsed, false);
}

bool moveCaretDown(DocumentLayout& layout, Editor& editor, bool keepCollapsed) {
  return selectionOpsMoveVertically(layout, editor, keepCollapsed, true);
}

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
  const bool extend = expand && selection;
  const DocumentSelection next = extend ? DocumentSelection(selection->base(), *target) : DocumentSelection::collapsed(*target);
  editor.execute(EditRequests{std::make_shared<ChangeSelectionRequest>(
                      next, extend ? SelectionChangeType::expandSelection : SelectionChangeType::placeCaret,
                      kSelectionOpsUserInteraction),
                  std::make_shared<ClearComposingRegionRequest>()});
  return true;
}

}  // namespace SelectionOperations
std::pair<DocumentPosition, DocumentPosition> textSelectionEnds(const DocumentSelection& selection) {
  const auto* base = selection.base().nodePositionAs<TextNodePosition>();
  const auto* extent = selection.extent().nodePositionAs<TextNodePosition>();
  if (base && extent && extent->offset() < base->offset()) return {selection.extent(), selection.base()};
  return {selection.base(), selection.extent()};
}

}  // namespace tellwick::editor
