#pragma once

#include <utility>

// Reading and moving the selection without touching content: the copied
// text, select all, extent moves by character, word, line or visual line,
// whole-block selections and the nearest node that shows a selection. The
// reader is built on these; the mouse interactors use the block and
// nearest-node helpers. Every change is one ChangeSelectionRequest with the
// reason "userInteraction"; a node is selectable when its component exists
// and supports visual selection.

#include "brava_editor/core/document_selection.h"

#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class DocumentLayout;
class DocumentNode;
class Editor;
class EditorClipboard;
class MutableDocument;
using NodePtr = std::shared_ptr<const DocumentNode>;

// The selection of the word, or of the line-feed-delimited run of text, at
// a text position; none for other components and positions.
std::optional<DocumentSelection> getWordSelection(const DocumentLayout& layout, const DocumentPosition& position);
std::optional<DocumentSelection> getParagraphSelection(const DocumentLayout& layout, const DocumentPosition& position);
// The upstream and downstream ends of a selection inside one text node.
std::pair<DocumentPosition, DocumentPosition> textSelectionEnds(const DocumentSelection& selection);

namespace SelectionOperations {

using LayoutResolver = std::function<DocumentLayout*()>;

// Nodes joined by one "\n"; a node without content in the range adds
// nothing, so a selection ending on a block's upstream edge ends with the
// line feed of the node before.
QString textInSelection(const MutableDocument& document, const DocumentSelection& selection);
void copy(const MutableDocument& document, const DocumentSelection& selection, EditorClipboard& clipboard);
// False for a document without nodes.
bool selectAll(Editor& editor);

// Each moves the extent (base kept) by CommonEditorOperations::movedExtent;
// a result that collapses onto the base removes the selection unless
// `keepCollapsed`. False when nothing moved, and for a selection naming a
// node that is gone or an inconsistent layout (logged).
bool moveCaretUpstream(DocumentLayout& layout, Editor& editor, const std::optional<MovementModifier>& modifier,
                       bool keepCollapsed);
bool moveCaretDownstream(DocumentLayout& layout, Editor& editor, const std::optional<MovementModifier>& modifier,
                         bool keepCollapsed);
bool moveCaretUp(DocumentLayout& layout, Editor& editor, bool keepCollapsed);
bool moveCaretDown(DocumentLayout& layout, Editor& editor, bool keepCollapsed);

// Upstream to downstream edge of a block position's node; none for text.
std::optional<DocumentSelection> getBlockSelection(const DocumentPosition& position);
// The nearest selectable node before / after `node`, never `node` itself.
NodePtr getUpstreamSelectableNodeBefore(const MutableDocument& document, const LayoutResolver& layout,
                                        const DocumentNode& node);
NodePtr getDownstreamSelectableNodeAfter(const MutableDocument& document, const LayoutResolver& layout,
                                         const DocumentNode& node);
// To the beginning of the nearest selectable node after `node`, else
// before it: extending `selection` with `expand`, else placing the caret.
bool moveSelectionToNearestSelectableNode(const std::optional<DocumentSelection>& selection,
                                          const MutableDocument& document, const LayoutResolver& layout,
                                          Editor& editor, const DocumentNode& node, bool expand = false);

}  // namespace SelectionOperations
}  // namespace tellwick::editor
