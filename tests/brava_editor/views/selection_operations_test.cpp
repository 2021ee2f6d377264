/*
 * Checks SelectionOperations from both ends: the text a selection yields, and how a selection is
 * built, moved or found around blocks that hold no text. The copying cases need only a document,
 * since the text is read straight from its nodes. The moving cases go through EditorMouseFixture,
 * because a move asks the layout where to go and the editor to change the selection. Each of those
 * sets a selection first, calls one operation, then reads the result back from the fixture, so a
 * step inside a test may start from what the one before it left.
 */
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/default_editor/editor_clipboard.h"
#include "brava_editor/views/selection_operations.h"
#include "editor_mouse_fixture.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

// A rule or an image has no text offsets, so a position in it is one of its two edges: downstream
// when the flag is true, upstream otherwise.
DocumentPosition edgeOf(const QString& id, bool downstream) {
  return DocumentPosition(id, downstream ? UpstreamDownstreamNodePosition::downstream() : UpstreamDownstreamNodePosition::upstream());
}

TEST(SelectionOperationsTest, CopiedText) {
  // The order matters to the cases below: a rule between two paragraphs, an image between two
  // more, and an empty paragraph before the last.
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{
      mousePara("a", "Alpha text"), std::make_shared<HorizontalRuleNode>("hr"), mousePara("b", "Beta text"),
      std::make_shared<ImageNode>("img", "https://example.com/i.png"), mousePara("c", "Gamma"), mousePara("empty", ""),
      mousePara("d", "Delta")});
  struct Case {
    const char* name;
    DocumentSelection selection;
    QString expected;
  };
  // Nodes are joined by one newline. A rule reads as "---" and an image as nothing, so ending on
  // the image's upstream edge gives "text" and a bare newline, while starting on its downstream
  // edge gives no leading newline. The empty paragraph leaves two newlines in a row: "mma", "",
  // "De". A backwards selection reads in document order: from b 1 to a 6 it skips "Alpha " and
  // takes "text", the rule and "B".
  const std::vector<Case> cases{
      {"left to right", textSelection("a", 1, "a", 5), "lpha"},
      {"right to left", textSelection("a", 5, "a", 1), "lpha"},
      {"paragraph, rule, paragraph", textSelection("a", 0, "b", 1), "Alpha text\n---\nB"},
      {"from an image's downstream edge", DocumentSelection(edgeOf("img", true), DocumentPosition::text("c", 3)), "Gam"},
      {"to an image's upstream edge", DocumentSelection(DocumentPosition::text("b", 5), edgeOf("img", false)), "text\n"},
      {"an empty paragraph between", textSelection("c", 2, "d", 2), "mma\n\nDe"},
      {"backwards across nodes", textSelection("b", 1, "a", 6), "text\n---\nB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SelectionOperations::textInSelection(*document, c.selection), c.expected);
  }
  // The copy goes to the clipboard passed in, so the result can be read here without touching the
  // system's.
  MemoryClipboard clipboard;
  SelectionOperations::copy(*document, textSelection("d", 0, "d", 5), clipboard);
  EXPECT_EQ(clipboard.text, "Delta");
}

TEST(SelectionOperationsTest, SelectAll) {
  // With one empty paragraph the first and last positions are both offset 0, so selecting all
  // gives a caret there and still counts as done.
  EditorMouseFixture f({mousePara("only", "")});
  EXPECT_TRUE(SelectionOperations::selectAll(*f.editor));
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("only", 0)));

  // A document without nodes has no position to select: the call reports false and the composer
  // stays without a selection.
  auto empty = std::make_shared<MutableDocument>(std::vector<NodePtr>{});
  auto composer = std::make_shared<MutableDocumentComposer>();
  Editor editor({{"document", empty}, {"composer", composer}}, defaultRequestHandlers(), defaultEditorReactions());
  EXPECT_FALSE(SelectionOperations::selectAll(editor));
  EXPECT_FALSE(composer->selection());
}

TEST(SelectionOperationsTest, ExtentMoves) {
  EditorMouseFixture f({mousePara("a", "one two"), std::make_shared<HorizontalRuleNode>("hr"), mousePara("b", "last line")});
  SingleColumnDocumentLayout& layout = f.layout();
  // At the end of the last node: Right has nowhere to go, Down goes to the end.
  f.select(textSelection("b", 2, "b", 9));
  EXPECT_FALSE(SelectionOperations::moveCaretDownstream(layout, *f.editor, std::nullopt, false));
  f.select(textSelection("b", 2, "b", 4));
  // No line lies below the last one, so Down takes the extent from 4 to 9, the end of "last line",
  // and the base stays at 2.
  EXPECT_TRUE(SelectionOperations::moveCaretDown(layout, *f.editor, false));
  EXPECT_EQ(*f.selection(), textSelection("b", 2, "b", 9));

  // Back onto the base: gone, unless kept collapsed.
  f.select(textSelection("a", 2, "a", 3));
  // The extent steps from 3 to 2 and meets the base. The last argument decides what is left: false
  // clears the selection, true keeps a caret at 2. Both count as a move.
  EXPECT_TRUE(SelectionOperations::moveCaretUpstream(layout, *f.editor, std::nullopt, false));
  EXPECT_FALSE(f.selection());
  f.select(textSelection("a", 2, "a", 3));
  EXPECT_TRUE(SelectionOperations::moveCaretUpstream(layout, *f.editor, std::nullopt, true));
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 2)));

  // By word, and across a block into the next node.
  f.select(textSelection("a", 0, "a", 0));
  // One word on from 0 is 3, the end of "one", before the space.
  EXPECT_TRUE(SelectionOperations::moveCaretDownstream(layout, *f.editor, MovementModifier::word(), true));
  EXPECT_EQ(*f.selection(), textSelection("a", 0, "a", 3));
  f.select(textSelection("a", 0, "a", 7));
  // Offset 7 is the end of "one two", so the next step leaves the paragraph and lands on the near
  // edge of the rule, not past it.
  EXPECT_TRUE(SelectionOperations::moveCaretDownstream(layout, *f.editor, std::nullopt, false));
  EXPECT_EQ(*f.selection(), DocumentSelection(DocumentPosition::text("a", 0), edgeOf("hr", false)));
  EXPECT_TRUE(SelectionOperations::moveCaretUp(layout, *f.editor, false));
  // Only the node is checked, since the offset Up lands on depends on how the text is laid out.
  EXPECT_EQ(f.selection()->extent().nodeId(), "a");

  // No selection: nothing moves.
  f.editor->execute(std::make_shared<ClearSelectionRequest>());
  EXPECT_FALSE(SelectionOperations::moveCaretUp(layout, *f.editor, false));
  EXPECT_FALSE(SelectionOperations::moveCaretDownstream(layout, *f.editor, std::nullopt, false));
}

TEST(SelectionOperationsTest, BlockAndNearestSelectableNode) {
  // Either edge of a block widens to the whole block, upstream edge to downstream edge; a text
  // position gives no block selection.
  EXPECT_EQ(SelectionOperations::getBlockSelection(edgeOf("hr", true)),
            DocumentSelection(edgeOf("hr", false), edgeOf("hr", true)));
  EXPECT_FALSE(SelectionOperations::getBlockSelection(DocumentPosition::text("a", 1)));

  EditorMouseFixture f({mousePara("a", "one"), std::make_shared<HorizontalRuleNode>("hr"), mousePara("b", "two")});
  SelectionOperations::LayoutResolver resolver = [&f]() -> DocumentLayout* { return &f.layout(); };
  const NodePtr hr = f.document->getNodeById("hr");
  // The search starts beyond the node given, so the rule finds its neighbours and not itself, and
  // nothing follows "b".
  EXPECT_EQ(SelectionOperations::getDownstreamSelectableNodeAfter(*f.document, resolver, *hr)->id(), "b");
  EXPECT_EQ(SelectionOperations::getUpstreamSelectableNodeBefore(*f.document, resolver, *hr)->id(), "a");
  EXPECT_FALSE(SelectionOperations::getDownstreamSelectableNodeAfter(*f.document, resolver, *f.document->getNodeById("b")));

  f.select(textSelection("a", 1, "a", 2));
  // Both neighbours of the rule could be selected and the downstream one wins. With the last
  // argument true the base stays at a 1 and only the extent moves, to the start of "b".
  EXPECT_TRUE(SelectionOperations::moveSelectionToNearestSelectableNode(f.selection(), *f.document, resolver, *f.editor, *hr, true));
  EXPECT_EQ(*f.selection(), textSelection("a", 1, "b", 0));
  // Nothing lies downstream of "b", so the search falls back upstream and finds the rule. Without
  // the expand argument the selection collapses, here on the rule's upstream edge.
  EXPECT_TRUE(SelectionOperations::moveSelectionToNearestSelectableNode(f.selection(), *f.document, resolver, *f.editor,
                                                                        *f.document->getNodeById("b")));
  EXPECT_EQ(*f.selection(), DocumentSelection::collapsed(DocumentPosition(hr->id(), UpstreamDownstreamNodePosition::upstream())));
}

}  // namespace
}  // namespace tellwick::editor
