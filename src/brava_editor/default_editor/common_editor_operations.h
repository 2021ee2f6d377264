#pragma once

// The editing operations behind the keyboard: one method per user intent.
// Each reads the composer's selection afresh at every step, asks the layout
// where needed and acts only by sending requests to the editor. Each answers
// whether it handled the intent (false: it declined and sent nothing).

#include "brava_editor/core/document_selection.h"
#include "platform/text/text_attribution.h"

#include <functional>
#include <memory>
#include <optional>

namespace tellwick::editor {

class DocumentComponent;
class DocumentLayout;
class DocumentNode;
class DocumentScroller;
class Editor;
class EditorClipboard;
class MutableDocument;
class MutableDocumentComposer;
using NodePtr = std::shared_ptr<const DocumentNode>;

class CommonEditorOperations {
 public:
  // Called at every use: the view may rebuild its layout between two calls.
  using LayoutResolver = std::function<DocumentLayout*()>;

  CommonEditorOperations(MutableDocument& document, Editor& editor, MutableDocumentComposer& composer,
                         LayoutResolver documentLayoutResolver, std::shared_ptr<EditorClipboard> clipboard = nullptr);

  // Caret and selection.
  bool moveCaretUpstream(bool expand = false, const std::optional<MovementModifier>& movementModifier = std::nullopt);
  bool moveCaretDownstream(bool expand = false, const std::optional<MovementModifier>& movementModifier = std::nullopt);
  bool moveCaretUp(bool expand = false);
  bool moveCaretDown(bool expand = false);
  bool moveSelectionToBeginningOfDocument(bool expand);
  bool moveSelectionToEndOfDocument(bool expand);
  bool selectAll();
  bool collapseSelection();

  // Typing and deletion.
  bool insertCharacter(const QString& character);
  bool deleteSelection(TextAffinity affinity);
  bool deleteUpstream();
  bool deleteDownstream();
  void deleteNonSelectedNode(const DocumentNode& node);
  void replaceBlockNodeWithEmptyParagraphAndCollapsedSelection(const QString& nodeId);
  bool moveSelectionToEndOfPrecedingNode();
  bool mergeTextNodeWithUpstreamTextNode();

  // Blocks and styles.
  bool indentListItem();
  bool unindentListItem();
  bool convertToParagraph();
  void toggleAttributionsOnSelection(const AttributionSet& attributions);
  bool toggleComposerAttributions(const AttributionSet& attributions);

  // Clipboard: nodes, HTML and plain text. Callers call these with a selection.
  void cut();
  void copy();
  void paste();

  // The one caret-move logic of the editor and the reader: where a move
  // takes the selection's extent. The extent's component moves it (by the
  // modifier left and right); at the node's edge it goes into the nearest
  // selectable node beside it, and up and down with none there go to the
  // node's own beginning or end. None when nothing moves, when an end of the
  // selection names a node that is gone, or when a component is missing; a
  // line move stays in its node when `lineStaysInNode`.
  enum class CaretMove { upstream, downstream, up, down };
  static std::optional<DocumentPosition> movedExtent(const MutableDocument& document, const DocumentLayout& layout,
                                                     const DocumentSelection& selection, CaretMove move,
                                                     const std::optional<MovementModifier>& modifier,
                                                     bool lineStaysInNode);

  // Where the caret goes after an expanded selection is deleted; none for a
  // collapsed selection. Fails when an end names a node that is gone.
  static std::optional<DocumentPosition> getDocumentPositionAfterExpandedDeletion(const MutableDocument& document,
                                                                                 const DocumentSelection& selection);
  // The predicted caret when its node survived the deletion; otherwise (the
  // whole run went, an empty paragraph in its place) the beginning of the
  // node now at the run's first index. None for an empty document.
  static std::optional<DocumentPosition> caretAfterDeletion(const MutableDocument& document,
                                                            const std::optional<DocumentPosition>& predicted,
                                                            int firstIndex);
  // The plain text a selection covers, nodes joined by "\n".
  static QString textInSelection(const MutableDocument& document, const DocumentSelection& selection);
  // The selected part of each node: text nodes cut to the selection (marks,
  // kind and metadata kept; words inside one node as a bare paragraph),
  // blocks whole; ids as they stand.
  static std::vector<NodePtr> nodesInSelection(const MutableDocument& document, const DocumentSelection& selection);
  // Plain text, HTML and the nodes of the selection onto `clipboard`.
  static void copySelection(const MutableDocument& document, const DocumentSelection& selection, EditorClipboard& clipboard);

 private:
  DocumentLayout* layout() const;
  DocumentComponent* componentOf(const QString& nodeId) const;
  bool moveCaretHorizontally(bool downstream, bool expand, const std::optional<MovementModifier>& modifier);
  bool moveCaretVertically(bool down, bool expand);
  bool moveSelectionToDocumentEdge(bool end, bool expand);
  void updateSelectionExtent(bool expand, const DocumentPosition& position);
  void changeSelection(const DocumentSelection& selection, int changeType, bool clearComposingRegion);
  bool deleteExpandedSelection(TextAffinity affinity);
  bool moveSelectionToBeginningOfNextNode();
  bool moveSelectionToEndOfFirstSelectableUpstreamNode();
  bool deleteDownstreamCharacter();
  bool mergeTextNodeWithDownstreamTextNode();
  // The composer's selection, none when an end names a node that is gone.
  std::optional<DocumentSelection> currentSelection() const;
  // The node under the selection's extent, none without one.
  NodePtr extentNode() const;

  MutableDocument& document_;
  Editor& editor_;
  MutableDocumentComposer& composer_;
  LayoutResolver layoutResolver_;
  std::shared_ptr<EditorClipboard> clipboard_;
};

// What every keyboard action of a view receives.
struct BravaEditorContext {
  Editor& editor;
  MutableDocument& document;
  CommonEditorOperations::LayoutResolver layoutResolver;
  MutableDocumentComposer& composer;
  DocumentScroller* scroller = nullptr;  // none in tests
  CommonEditorOperations& commonOps;

  DocumentLayout* documentLayout() const { return layoutResolver ? layoutResolver() : nullptr; }
};

}  // namespace tellwick::editor
