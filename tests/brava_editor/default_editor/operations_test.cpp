/*
 * Runs the editing operations and the default reactions on small in-memory documents and compares
 * the nodes, text, caret, clipboard and undo history that result. OpsFixture wires a document,
 * composer, fake layout and clipboard into one editor; its place, select and type helpers send
 * requests or operations through that editor, so handlers and, when enabled, reactions take part
 * as they would for a user. The tests then read the shared document and composer back through
 * caret, textOf, ids and node. Time comes from the fixture's own counter, which moves when a test
 * or type advances it. The last test leaves reactions out and feeds recorded change events to
 * EditInspector.
 */
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/style_attributions.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/common_editor_operations.h"
#include "brava_editor/default_editor/default_reactions.h"
#include "brava_editor/default_editor/editor_clipboard.h"
#include "editor_fixture.h"
#include "fake_layout.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using testing::para;

// Never answers: the image test stays out of these editors.
class SilentProbe final : public ImageUrlProbe {
 public:
  // The callback is dropped uncalled, so nothing waiting for the answer can go on to change a
  // document in the middle of a test.
  void probe(const QString&, std::function<void(bool)>) override {}
};

// An editor as the app builds it: the default table and reactions, a fake
// layout under "layout", the operations and a fake clipboard.
struct OpsFixture {
  // Passing false for reactions gives an empty reaction list, so that the document, selection and
  // history show the effect of the requests alone. The initialisers run in the order the members
  // are declared: document has to stay above layout, which is built from it.
  explicit OpsFixture(std::vector<NodePtr> nodes, bool reactions = true)
      : document(std::make_shared<MutableDocument>(std::move(nodes))),
        composer(std::make_shared<MutableDocumentComposer>()),
        layout(std::make_shared<testing::FakeLayout>(*document)),
        clipboard(std::make_shared<MemoryClipboard>()) {
    // The clock lambda captures this, so a fixture must stay where it was built; one moved
    // elsewhere would still read the old object's now. The layout lambda holds its own shared
    // pointer, and a test that changes f.layout changes what both the editor and ops see.
    editor = std::make_unique<Editor>(
        std::vector<EditContext::Entry>{{"document", document},
                                        {"composer", composer},
                                        {"layout", std::make_shared<DocumentLayoutEditable>([l = layout] { return l.get(); })}},
        defaultRequestHandlers(),
        reactions ? defaultEditorReactions(std::make_shared<SilentProbe>()) : std::vector<std::shared_ptr<EditReaction>>{},
        [this] { return now; });
    // Built last, since it takes references to the document, editor and composer. As the last
    // member it is also destroyed first, while those still exist.
    ops = std::make_unique<CommonEditorOperations>(*document, *editor, *composer, [l = layout] { return l.get(); }, clipboard);
  }
  // The caret goes in by a request and not by setting the composer directly, so it passes through
  // the handlers, reactions and history like a user's click.
  void place(const DocumentPosition& position) {
    editor->execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(position),
                                                             SelectionChangeType::placeCaret, "userInteraction"));
  }
  void place(const QString& id, int offset) { place(DocumentPosition::text(id, offset)); }
  // The order of the ends matters: base may lie after extent, and several tests pass them
  // backwards on purpose.
  void select(DocumentPosition base, DocumentPosition extent) {
    editor->execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection(std::move(base), std::move(extent)),
                                                             SelectionChangeType::expandSelection, "userInteraction"));
  }
  // Sends one insert per QChar with 200000 added to the clock before each, so prefix reactions see
  // the text grow as it would under a typist's hands. A character outside the basic plane would be
  // split into two inserts, so pass text without surrogate pairs.
  void type(const QString& text) {
    for (const QChar c : text) {
      now += 200000;
      ops->insertCharacter(QString(c));
    }
  }
  // Gives the extent even when the selection is expanded, so a match here does not prove the
  // selection collapsed; compare composer->selection() for that.
  std::optional<DocumentPosition> caret() const {
    return composer->selection() ? std::optional(composer->selection()->extent()) : std::nullopt;
  }
  QString textOf(const QString& id) const {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document->getNodeById(id));
    return node ? node->text().textWithPlaceholders() : QStringLiteral("<none>");
  }
  // Ids come in document order, so one comparison checks which nodes survived and how they are
  // arranged.
  QStringList ids() const {
    QStringList out;
    for (const auto& n : *document) out << n->id();
    return out;
  }
  // Null when the id is missing or the node is of another type, which lets EXPECT_TRUE on the
  // result serve as a type check after a conversion that keeps the id.
  template <class T>
  std::shared_ptr<const T> node(const QString& id) const {
    return std::dynamic_pointer_cast<const T>(document->getNodeById(id));
  }

  // Read by the editor at call time through the clock lambda, so a change here counts from the
  // next request on.
  qint64 now = 1000000;
  std::shared_ptr<MutableDocument> document;
  std::shared_ptr<MutableDocumentComposer> composer;
  std::shared_ptr<testing::FakeLayout> layout;
  std::shared_ptr<MemoryClipboard> clipboard;
  std::unique_ptr<Editor> editor;
  std::unique_ptr<CommonEditorOperations> ops;
};

// A position on a node that holds no text: upstream is the side before it, downstream the side
// after it.
DocumentPosition edge(const QString& id, TextAffinity affinity) {
  return DocumentPosition(id, UpstreamDownstreamNodePosition::of(affinity));
}

// Runs a table of moves, each on a fresh document of "abc", an image, "four" and "last", and
// checks both the returned flag and the caret. A declined move must return false and also leave
// selection and history as they were. Separate fixtures below cover document ends, collapsing,
// expanding and select all.
TEST(EditorOperations, CaretMovesAgainstTheLayout) {
  struct Case {
    const char* name;
    // Runs before the history is measured, so it may place the caret and hide nodes in the fake
    // layout without counting as part of the move.
    std::function<void(OpsFixture&)> setup;
    std::function<bool(OpsFixture&)> run;
    bool result;
    std::optional<DocumentPosition> caret;  // none: unchanged
  };
  const auto up = TextAffinity::upstream;
  const auto down = TextAffinity::downstream;
  const std::vector<Case> cases = {
      {"end of the last node", [](OpsFixture& f) { f.place("c", 4); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream(); }, false, std::nullopt},
      {"start of the first node", [](OpsFixture& f) { f.place("a", 0); }, [](OpsFixture& f) { return f.ops->moveCaretUpstream(); }, false, std::nullopt},
      {"onto an image", [](OpsFixture& f) { f.place("a", 3); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream(); }, true, edge("i", up)},
      {"across an image",
       [](OpsFixture& f) { f.place(edge("i", up)); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream(); }, true, edge("i", down)},
      {"line modifier at a line end",
       [](OpsFixture& f) { f.place("a", 3); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream(false, MovementModifier::line()); }, false,
       std::nullopt},
      {"word modifier crosses",
       [](OpsFixture& f) { f.place("b", 4); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream(false, MovementModifier::word()); }, true,
       DocumentPosition::text("c", 0)},
      {"skips a hidden node rightwards",
       [](OpsFixture& f) { f.layout->hidden.insert("i"); f.place("a", 3); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream(); }, true,
       DocumentPosition::text("b", 0)},
      {"skips a node without visual selection leftwards",
       [](OpsFixture& f) { f.layout->withoutVisualSelection.insert("i"); f.place("b", 0); }, [](OpsFixture& f) { return f.ops->moveCaretUpstream(); },
       true, DocumentPosition::text("a", 3)},
      {"skips it downwards",
       [](OpsFixture& f) { f.layout->withoutVisualSelection.insert("i"); f.place("a", 2); }, [](OpsFixture& f) { return f.ops->moveCaretDown(); }, true,
       DocumentPosition::text("b", 2)},
      {"skips it upwards",
       [](OpsFixture& f) { f.layout->withoutVisualSelection.insert("i"); f.place("b", 1); }, [](OpsFixture& f) { return f.ops->moveCaretUp(); }, true,
       DocumentPosition::text("a", 1)},
      {"down on the last line of the last node", [](OpsFixture& f) { f.place("c", 1); }, [](OpsFixture& f) { return f.ops->moveCaretDown(); }, true,
       DocumentPosition::text("c", 4)},
      {"up on the first line of the first node", [](OpsFixture& f) { f.place("a", 2); }, [](OpsFixture& f) { return f.ops->moveCaretUp(); }, true,
       DocumentPosition::text("a", 0)},
      {"an expanded selection collapses downstream",
       [](OpsFixture& f) {
         // The selection runs backwards, from 3 to 1. The expected caret at 3 is the later end in
         // document order, not the extent.
         f.select(DocumentPosition::text("b", 3), DocumentPosition::text("b", 1)); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream(); },
       true, DocumentPosition::text("b", 3)},
      {"a selection whose extent node is gone",
       [](OpsFixture& f) {
         // The four operations are joined with ||, which stops at the first true. A false result
         // therefore proves that all four ran and that each one declined.
         f.editor->execute(std::make_shared<ChangeSelectionRequest>(
             DocumentSelection::collapsed(DocumentPosition::text("gone", 0)), SelectionChangeType::placeCaret, "userInteraction")); }, [](OpsFixture& f) { return f.ops->moveCaretDownstream() || f.ops->moveCaretDown() || f.ops->deleteUpstream() || f.ops->insertCharacter("x"); },
       false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reactions are off, so a change in history or selection can come only from the operation
    // under test.
    OpsFixture f({para("a", "abc"), std::make_shared<ImageNode>("i", "x.png"), para("b", "four"), para("c", "last")}, false);
    c.setup(f);
    // Taken after setup, because placing the caret can itself add an entry to an empty history.
    const std::size_t entries = f.editor->history().size();
    const auto before = f.composer->selection();
    const qint64 changedAt = f.editor->history().empty() ? 0 : f.editor->history().back()->lastChangeTime;
    // The clock moves on before the run. A request folded into the last entry would leave the
    // number of entries alone, but a newer lastChangeTime can give it away.
    f.now += 500000;
    EXPECT_EQ(c.run(f), c.result);
    if (c.caret) {
      EXPECT_EQ(f.caret(), c.caret);
    } else {
      // Declined: nothing was sent.
      EXPECT_EQ(f.composer->selection(), before);
      EXPECT_EQ(f.editor->history().size(), entries);
      EXPECT_EQ(f.editor->history().empty() ? 0 : f.editor->history().back()->lastChangeTime, changedAt);
    }
  }

  // Document ends and collapsing.
  OpsFixture ends({para("a", "abc"), std::make_shared<ImageNode>("i", "x.png")}, false);
  // On an edge of the last node, which holds no text, expanding to the end is declined. From
  // offset 1 in "a" the same call succeeds: the base stays at 1 and the extent goes to the image's
  // downstream edge.
  ends.place(edge("i", TextAffinity::upstream));
  EXPECT_FALSE(ends.ops->moveSelectionToEndOfDocument(true));
  ends.place("a", 1);
  EXPECT_TRUE(ends.ops->moveSelectionToEndOfDocument(true));
  EXPECT_EQ(ends.composer->selection(), DocumentSelection(DocumentPosition::text("a", 1), edge("i", TextAffinity::downstream)));
  // With false the selection is not expanded, so both ends go to offset 0 of the first node.
  EXPECT_TRUE(ends.ops->moveSelectionToBeginningOfDocument(false));
  EXPECT_EQ(ends.caret(), DocumentPosition::text("a", 0));
  // Another backward selection, 3 to 1. collapseSelection keeps the extent, 1, whereas
  // moveCaretDownstream in the table above goes to the later end.
  ends.select(DocumentPosition::text("a", 3), DocumentPosition::text("a", 1));
  EXPECT_TRUE(ends.ops->collapseSelection());
  EXPECT_EQ(ends.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 1)));
  // Expanding by a character.
  ends.ops->moveCaretDownstream(true);
  EXPECT_EQ(ends.composer->selection(), DocumentSelection(DocumentPosition::text("a", 1), DocumentPosition::text("a", 2)));

  // An empty paragraph still counts as something to select: the call returns true although both
  // ends are at 0. With no nodes at all there is no position to select, so the calls on the next
  // fixture return false.
  OpsFixture one({para("e", "")}, false);
  EXPECT_TRUE(one.ops->selectAll());
  EXPECT_EQ(one.composer->selection(), DocumentSelection(DocumentPosition::text("e", 0), DocumentPosition::text("e", 0)));
  OpsFixture none({}, false);
  EXPECT_FALSE(none.ops->selectAll());
  EXPECT_FALSE(none.ops->moveSelectionToEndOfDocument(false));
}

// Follows Backspace and Delete through the cases where they do something other than remove one
// character: list indents, blocks without text, blocks marked as not deletable, and characters
// made of several code units. Reactions are on throughout.
TEST(EditorOperations, TheDeletionKeys) {
  // Backspace at the start of a list item unindents it; inside it deletes one character.
  OpsFixture l({std::make_shared<ListItemNode>("l", ListItemType::unordered, SpannedText("item"), 1)});
  // The item starts at indent 1, so one Backspace at offset 0 brings it to 0 and leaves it a list
  // item.
  l.place("l", 0);
  EXPECT_TRUE(l.ops->deleteUpstream());
  EXPECT_EQ(l.node<ListItemNode>("l")->indent(), 0);
  // Offset 2 in "item" lies after the "t", so Backspace turns it into "iem".
  l.place("l", 2);
  EXPECT_TRUE(l.ops->deleteUpstream());
  EXPECT_EQ(l.textOf("l"), "iem");

  // A kept block between two paragraphs: the paragraphs join, the block stays.
  OpsFixture k({para("a", "abc"), std::make_shared<HorizontalRuleNode>("h"), para("b", "de")});
  // The replacement keeps the id "h", so the ids() check below shows whether the kept block
  // survived and where it stands.
  k.editor->execute(std::make_shared<ReplaceNodeRequest>(
      "h", std::make_shared<ImageNode>("h", "kept.png", MetadataMap{{"isDeletable", false}})));
  k.place("b", 0);
  EXPECT_TRUE(k.ops->deleteUpstream());
  EXPECT_EQ(k.ids(), QStringList({"a", "h"}));
  EXPECT_EQ(k.textOf("a"), "abcde");
  // Offset 3 is the length of "abc", the point where "de" was joined on, so typing goes on at the
  // seam.
  EXPECT_EQ(k.caret(), DocumentPosition::text("a", 3));

  // After an image: onto the image, then the image becomes an empty paragraph.
  OpsFixture i({std::make_shared<ImageNode>("i", "x.png"), para("p", "text")});
  // It takes two presses: the first only moves the caret from the paragraph to the image's near
  // edge, and the second acts on the image. The new paragraph takes over the id "i".
  i.place("p", 0);
  EXPECT_TRUE(i.ops->deleteUpstream());
  EXPECT_EQ(i.caret(), edge("i", TextAffinity::downstream));
  EXPECT_TRUE(i.ops->deleteUpstream());
  EXPECT_TRUE(i.node<ParagraphNode>("i"));
  EXPECT_EQ(i.textOf("i"), "");
  EXPECT_EQ(i.caret(), DocumentPosition::text("i", 0));

  // Delete before an emoji with a modifier removes all of it; at the very end it declines.
  OpsFixture d({para("p", "a\U0001F44D\U0001F3FDb")});
  d.place("p", 1);
  EXPECT_TRUE(d.ops->deleteDownstream());
  EXPECT_EQ(d.textOf("p"), "ab");
  // "ab" has length 2 and no node follows, so there is nothing left to delete or to move onto.
  d.place("p", 2);
  EXPECT_FALSE(d.ops->deleteDownstream());
  // Backspace after a combining sequence removes it whole.
  OpsFixture c({para("p", "ae\u0301")});
  c.place("p", 3);
  EXPECT_TRUE(c.ops->deleteUpstream());
  EXPECT_EQ(c.textOf("p"), "a");

  // Delete at the end of a paragraph before an image moves onto it, then replaces it.
  OpsFixture n({para("p", "ab"), std::make_shared<ImageNode>("i", "x.png")});
  // The mirror of the Backspace case above: Delete arrives from the left, so it stops on the
  // image's upstream edge before the second press replaces the image.
  n.place("p", 2);
  EXPECT_TRUE(n.ops->deleteDownstream());
  EXPECT_EQ(n.caret(), edge("i", TextAffinity::upstream));
  EXPECT_TRUE(n.ops->deleteDownstream());
  EXPECT_TRUE(n.node<ParagraphNode>("i"));
}

// Covers text going in and out: typing on a block's edge, typing and pasting over selections,
// copying in both directions, cutting, and the conditions under which list and paragraph
// conversions decline.
TEST(EditorOperations, TypingCopyAndPaste) {
  // On an image's edge a new paragraph comes first.
  OpsFixture i({std::make_shared<ImageNode>("i", "x.png")});
  // The downstream edge lies after the image, so the new paragraph takes index 1. Its id is made
  // during the edit and is therefore read back from the document.
  i.place(edge("i", TextAffinity::downstream));
  EXPECT_TRUE(i.ops->insertCharacter("x"));
  ASSERT_EQ(i.document->nodeCount(), 2);
  EXPECT_EQ(i.textOf(i.document->getNodeAt(1)->id()), "x");

  // Over a selection across two paragraphs the selection goes first.
  OpsFixture s({para("a", "abc"), para("b", "def")});
  // The selection covers "bc" and "de". Deleting it joins "a" and "f" into node "a", and the
  // letter lands at the seam: "aZf".
  s.select(DocumentPosition::text("a", 1), DocumentPosition::text("b", 2));
  EXPECT_TRUE(s.ops->insertCharacter("Z"));
  EXPECT_EQ(s.ids(), QStringList({"a"}));
  EXPECT_EQ(s.textOf("a"), "aZf");

  // Over everything (select all, then a letter or a paste): the empty
  // paragraph left in place of the deleted nodes takes the text.
  for (const bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "pasted");
    OpsFixture all({para("a", "abc"), para("b", "def")});
    all.select(DocumentPosition::text("a", 0), DocumentPosition::text("b", 3, TextAffinity::upstream));
    all.clipboard->text = "Z";
    if (typed) {
      EXPECT_TRUE(all.ops->insertCharacter("Z"));
    } else {
      all.ops->paste();
    }
    ASSERT_EQ(all.document->nodeCount(), 1);
    // The id is looked up rather than assumed, so the checks hold whichever id the remaining
    // paragraph has.
    const QString id = all.document->getNodeAt(0)->id();
    EXPECT_EQ(all.textOf(id), "Z");
    ASSERT_TRUE(all.composer->selection());
    EXPECT_EQ(all.composer->selection()->extent(), DocumentPosition::text(id, 1));
  }

  OpsFixture c({para("a", "abc"), std::make_shared<HorizontalRuleNode>("h"), para("b", "def")});
  // The copy takes "bc" from the first paragraph and "de" from the last. The rule between them
  // becomes a line of "---", and nodes are separated by a newline.
  c.select(DocumentPosition::text("a", 1), DocumentPosition::text("b", 2));
  c.ops->copy();
  EXPECT_EQ(c.clipboard->text, "bc\n---\nde");
  c.select(DocumentPosition::text("b", 2), DocumentPosition::text("a", 1));
  c.ops->copy();
  EXPECT_EQ(c.clipboard->text, "bc\n---\nde");
  // A new fixture brings its own clipboard, so the text found there can come only from copying
  // this backward selection.
  OpsFixture two({para("a", "abc"), para("b", "def")});
  two.select(DocumentPosition::text("b", 2), DocumentPosition::text("a", 1));
  two.ops->copy();
  EXPECT_EQ(two.clipboard->text, "bc\nde");

  // Paste over a selection: at most two steps, and the text lands where the deletion left the caret.
  OpsFixture p({para("a", "abc"), para("b", "def")});
  // Deleting from offset 1 in "a" to 2 in "b" leaves "af" with the caret at 1. Pasting "X\nY"
  // there splits the paragraph, giving "aX", "Y" and "f".
  p.select(DocumentPosition::text("a", 1), DocumentPosition::text("b", 2));
  p.clipboard->text = "X\nY";
  const std::size_t entries = p.editor->history().size();
  p.now += 500000;
  p.ops->paste();
  // An upper bound, not an exact count: the deletion and the insertion may be separate undo steps
  // or share one.
  EXPECT_LE(p.editor->history().size(), entries + 2);
  EXPECT_EQ(p.textOf("a"), "aX");
  ASSERT_EQ(p.document->nodeCount(), 3);
  EXPECT_EQ(p.textOf(p.document->getNodeAt(1)->id()), "Y");
  EXPECT_EQ(p.textOf(p.document->getNodeAt(2)->id()), "f");
  // Cut copies, then deletes.
  p.select(DocumentPosition::text("a", 0), DocumentPosition::text("a", 1));
  p.ops->cut();
  EXPECT_EQ(p.clipboard->text, "a");
  EXPECT_EQ(p.textOf("a"), "X");
  // A selection naming a node that is gone: paste and copy decline.
  p.editor->execute(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection(DocumentPosition::text("gone", 0), DocumentPosition::text("a", 1)), SelectionChangeType::placeCaret,
      "userInteraction"));
  // Counted after the selection request, so that paste and copy alone are measured.
  const std::size_t before = p.editor->history().size();
  p.ops->paste();
  p.ops->copy();
  EXPECT_EQ(p.editor->history().size(), before);

  // Indentation and conversion guards.
  OpsFixture g({para("p", "x"), std::make_shared<ListItemNode>("l", ListItemType::ordered, SpannedText("y")),
                std::make_shared<ListItemNode>("m", ListItemType::ordered, SpannedText("z")),
                ParagraphNode::make("h", SpannedText("head"), 0, {{"blockType", NamedTextAttribution::make("header1")}})});
  // A selection from a plain paragraph into a list item is not a list selection, so indenting
  // declines.
  g.select(DocumentPosition::text("p", 0), DocumentPosition::text("l", 1));
  EXPECT_FALSE(g.ops->indentListItem());
  // With both ends in list items the call succeeds, but it indents just "m", which holds the
  // extent; "l" stays at 0.
  g.select(DocumentPosition::text("l", 0), DocumentPosition::text("m", 1));
  EXPECT_TRUE(g.ops->indentListItem());
  EXPECT_EQ(g.node<ListItemNode>("m")->indent(), 1);
  EXPECT_EQ(g.node<ListItemNode>("l")->indent(), 0);
  // The header becomes a paragraph on the first call. The second finds a plain paragraph and
  // returns false.
  g.place("h", 1);
  EXPECT_TRUE(g.ops->convertToParagraph());
  EXPECT_FALSE(g.ops->convertToParagraph());
}

// Puts one undone edit on the redo list, runs an edit with no effect, and expects the document,
// history and redo list to be unchanged. A step recorded for nothing would cost the user the redo,
// so the final redo must still bring "One!" back.
TEST(EditorOperations, AnEditThatChangesNothingAddsNoStepAndKeepsTheRedoList) {
  struct Case {
    const char* name;
    std::function<void(OpsFixture&)> setUp;
    std::function<void(OpsFixture&)> edit;
  };
  // In the first case the selected range 1 to 2 of "One" is the "n" that is then typed, so the
  // letter is replaced by itself.
  const std::vector<Case> cases = {
      {"the same letter typed over itself", [](OpsFixture& f) { f.select(DocumentPosition::text("a", 1), DocumentPosition::text("a", 2)); },
       [](OpsFixture& f) { f.type("n"); }},
      {"Backspace at the document's start", [](OpsFixture& f) { f.place("a", 0); }, [](OpsFixture& f) { f.ops->deleteUpstream(); }},
      {"Delete at the document's end", [](OpsFixture& f) { f.place("b", 4); }, [](OpsFixture& f) { f.ops->deleteDownstream(); }},
      {"a paste of an empty clipboard", [](OpsFixture& f) { f.place("a", 2); },
       [](OpsFixture& f) {
         f.clipboard->text.clear();
         f.ops->paste();
       }},
      {"a paragraph made a paragraph", [](OpsFixture& f) { f.place("a", 2); }, [](OpsFixture& f) { f.ops->convertToParagraph(); }},
  };
  for (const Case& c : cases) {
    OpsFixture f({ParagraphNode::make("a", SpannedText("One")), ParagraphNode::make("b", SpannedText("Last"))});
    // Typing "!" at the end and undoing it leaves exactly one entry to redo, which the ASSERT
    // below confirms.
    f.place("a", 3);
    f.type("!");
    f.editor->undo();
    // The caret moves after the undo. That must keep the redo list too, or the size check that
    // follows would stop the test.
    c.setUp(f);
    const QString before = f.document->toString();
    const std::size_t history = f.editor->history().size();
    // A copy, so later changes in the editor do not alter it. Its elements are shared pointers, so
    // the comparison after the edit asks for the very same entries, not just as many.
    const auto future = f.editor->future();
    ASSERT_EQ(future.size(), 1u) << c.name;
    c.edit(f);
    EXPECT_EQ(f.document->toString(), before) << c.name;
    EXPECT_EQ(f.editor->history().size(), history) << c.name;
    EXPECT_EQ(f.editor->future(), future) << c.name;
    f.editor->redo();
    EXPECT_EQ(f.textOf("a"), "One!") << c.name;
  }
}

// Types block prefixes character by character and checks which ones turn the paragraph into
// another kind of block. It also covers numbering, horizontal rules and dashes, and text that
// looks like a prefix but must stay as it is.
TEST(DefaultReactions, TypedPrefixes) {
  struct Case {
    const char* typed;
    const char* kind;  // "header2", "unordered", "ordered", "blockquote", "text"
    // What is left in the node afterwards: empty where a prefix was converted and removed, the
    // literal characters where it stayed text.
    const char* text;
    const char* before = "";  // already in the paragraph
  };
  // The text rows mark the limits: seven hashes are too many for a header, "-a " has a letter
  // between hyphen and space, and a second space after an existing "> " does not convert it. The
  // eleven-digit number is beyond the range of a 32-bit int and stays text as well.
  const std::vector<Case> cases = {{"## ", "header2", ""},   {"####### ", "text", "####### "},
                                   {"- ", "unordered", ""},  {"* ", "unordered", ""},
                                   {"  - ", "unordered", ""}, {"-a ", "text", "-a "},
                                   {"> ", "blockquote", ""}, {" ", "text", ">  ", "> "},
                                   {"1. ", "ordered", ""},   {"0) ", "ordered", ""},
                                   {"99999999999. ", "text", "99999999999. "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    OpsFixture f({para("p", QString::fromUtf8(c.before))});
    // The caret goes behind the text already there, so for "> " typing starts at offset 2.
    f.place("p", static_cast<int>(QString::fromUtf8(c.before).size()));
    f.type(QString::fromUtf8(c.typed));
    EXPECT_EQ(f.textOf("p"), QString::fromUtf8(c.text));
    const NodePtr node = f.document->getNodeById("p");
    const QString kind = c.kind;
    if (kind == "unordered" || kind == "ordered") {
      const auto item = f.node<ListItemNode>("p");
      ASSERT_TRUE(item);
      EXPECT_EQ(item->type(), kind == "ordered" ? ListItemType::ordered : ListItemType::unordered);
      EXPECT_EQ(item->indent(), 0);
    } else if (kind != "text") {
      EXPECT_TRUE(hasBlockType(*node, kind));
    } else {
      // Text that was not converted must also leave the block type at "paragraph".
      EXPECT_TRUE(hasBlockType(*node, "paragraph"));
    }
    // Conversion removes the prefix, so the caret has to come back to 0; a leftover offset would
    // point past the end of the empty text.
    if (kind != "text") {
      EXPECT_EQ(f.caret(), DocumentPosition::text("p", 0));
    }
  }

  // Numbers continue a list only.
  for (const auto& [typed, converts] : std::vector<std::pair<const char*, bool>>{{"4. ", true}, {"5. ", false}}) {
    OpsFixture f({std::make_shared<ListItemNode>("1", ListItemType::ordered, SpannedText("one")),
                  std::make_shared<ListItemNode>("2", ListItemType::ordered, SpannedText("two")),
                  std::make_shared<ListItemNode>("x", ListItemType::ordered, SpannedText("deeper"), 1),
                  std::make_shared<ListItemNode>("3", ListItemType::ordered, SpannedText("three")), para("p", "")});
    // The deeper item "x" is not counted at the outer level, so "three" has ordinal 3. The next
    // number is 4: "4. " joins the list, while "5. " stays text.
    EXPECT_EQ(computeListItemOrdinalValue(*f.node<ListItemNode>("3"), *f.document), 3);
    f.place("p", 0);
    f.type(typed);
    EXPECT_EQ(f.node<ListItemNode>("p") != nullptr, converts) << typed;
  }

  // A prefix typed into a list item or a task stays text.
  OpsFixture t({std::make_shared<TaskNode>("t", false, SpannedText()), std::make_shared<ListItemNode>("l", ListItemType::ordered, SpannedText())});
  t.place("t", 0);
  t.type("## ");
  t.place("l", 0);
  t.type("- ");
  EXPECT_EQ(t.textOf("t"), "## ");
  EXPECT_EQ(t.textOf("l"), "- ");

  // Three hyphens and a space: a rule before the emptied paragraph.
  OpsFixture r({para("p", "")});
  r.place("p", 0);
  // The dash reaction tested further down is active here too, so the rule has to come out with
  // both in place.
  r.type("--- ");
  ASSERT_EQ(r.document->nodeCount(), 2);
  // The rule is inserted at index 0 and the paragraph keeps its id "p", now at index 1 with the
  // caret still in it.
  EXPECT_TRUE(std::dynamic_pointer_cast<const HorizontalRuleNode>(r.document->getNodeAt(0)));
  EXPECT_EQ(r.textOf("p"), "");
  EXPECT_EQ(r.caret(), DocumentPosition::text("p", 0));
  // A space later in a paragraph that starts with "---" changes nothing.
  OpsFixture m({para("p", "--- imported text")});
  // Offset 8 is four units for "--- " and four for "impo", so the space falls inside the word.
  m.place("p", 8);
  m.type(" ");
  EXPECT_EQ(m.document->nodeCount(), 1);
  EXPECT_EQ(m.textOf("p"), "--- impo rted text");

  // Two hyphens make a dash, except in code.
  OpsFixture d({para("p", "a")});
  d.place("p", 1);
  d.type("--");
  EXPECT_EQ(d.textOf("p"), "a\u2014");
  // The two hyphens became one unit, so the caret is at 2, right after the dash, not at 3.
  EXPECT_EQ(d.caret(), DocumentPosition::text("p", 2));
  OpsFixture code({ParagraphNode::make("p", SpannedText("a"), 0, {{"blockType", NamedTextAttribution::make("code")}})});
  code.place("p", 1);
  code.type("--");
  EXPECT_EQ(code.textOf("p"), "a--");
  // Here the block is an ordinary paragraph, but the code attribution covers units 0 and 1, "a-".
  // The hyphen typed right after it must not be merged into a dash.
  OpsFixture mark({ParagraphNode::make("p", SpannedText("a-", SpanSet({{NamedTextAttribution::make("code"), 0, 1}})))});
  mark.place("p", 2);
  mark.type("-");
  EXPECT_EQ(mark.textOf("p"), "a--");
}

// Checks how the composer's current styles are taken from the text around a collapsed caret, when
// they are left alone, and that editors do not share this state.
TEST(DefaultReactions, StylesFollowTheCaret) {
  const auto bold = NamedTextAttribution::make("bold");
  const auto link = std::make_shared<LinkAttribution>("https://a.org");
  const auto colour = std::make_shared<ColorAttribution>(0xff336699u);
  // Span ends are inclusive: bold covers "bb" at 0 and 1, the link "linked" at 3 to 8, and the
  // colour the single "c" at 10. The text is 11 units long.
  OpsFixture f({ParagraphNode::make("p", SpannedText("bb linked c", SpanSet({{bold, 0, 1}, {link, 3, 8}, {colour, 10, 10}})))});
  auto styles = [&] { return f.composer->preferences().currentStyles(); };
  f.place("p", 1);
  EXPECT_EQ(styles(), AttributionSet{bold});
  // The unit before the caret, at 8, belongs to the link, yet the link is not carried on.
  // Otherwise text typed after a link would become part of it.
  f.place("p", 9);  // right after the link
  EXPECT_FALSE(styles().contains(*link));
  f.place("p", 5);  // inside it
  EXPECT_TRUE(styles().contains(*link));
  // The end of the text: the colour of the unit before the caret, at 10, is carried on, unlike the
  // link.
  f.place("p", 11);
  EXPECT_EQ(styles(), AttributionSet{colour});
  // Styles toggled on at a caret stay while the caret stays.
  f.ops->toggleComposerAttributions({bold});
  // Sends the same position again. The styles must not be read anew from the text, which would
  // drop the bold just toggled on.
  f.place("p", 11);
  EXPECT_TRUE(styles().contains(*bold));
  // An expanded selection clears them.
  f.select(DocumentPosition::text("p", 0), DocumentPosition::text("p", 2));
  EXPECT_TRUE(styles().isEmpty());

  // Two editors built from the list keep their own remembered caret.
  auto document = std::make_shared<MutableDocument>(
      std::vector<NodePtr>{ParagraphNode::make("p", SpannedText("bb", SpanSet({{bold, 0, 1}})))});
  auto one = std::make_shared<MutableDocumentComposer>();
  auto two = std::make_shared<MutableDocumentComposer>();
  // Both editors work on one document, but each has its own composer and its own call to
  // defaultEditorReactions.
  Editor first({{"document", document}, {"composer", one}}, defaultRequestHandlers(),
               defaultEditorReactions(std::make_shared<SilentProbe>()));
  Editor second({{"document", document}, {"composer", two}}, defaultRequestHandlers(),
                defaultEditorReactions(std::make_shared<SilentProbe>()));
  const auto placeIn = [](Editor& editor, int offset) {
    editor.execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text("p", offset)),
                                                            SelectionChangeType::placeCaret, "userInteraction"));
  };
  placeIn(first, 1);
  one->preferences().clearStyles();  // the writer turned bold off at this caret
  // Same offset as in the first editor. Were the remembered caret shared, this would look like a
  // caret that had not moved and the second composer would get no bold.
  placeIn(second, 1);
  EXPECT_EQ(two->preferences().currentStyles(), AttributionSet{bold});
  // The first editor's caret has not moved since its styles were cleared, so they stay empty even
  // though the other editor was used in between.
  placeIn(first, 1);
  EXPECT_TRUE(one->preferences().currentStyles().isEmpty());
}

// Deleting a parent task moves its sub-tasks up one level, from 1 and 2 to 0 and 1, so their depth
// relative to each other is kept.
TEST(DefaultReactions, SubTaskIndentsAfterATaskIsDeleted) {
  OpsFixture f({para("p", "above"), std::make_shared<TaskNode>("t", false, SpannedText("parent")),
                std::make_shared<TaskNode>("s1", false, SpannedText("one"), 1),
                std::make_shared<TaskNode>("s2", false, SpannedText("two"), 2)});
  f.editor->execute(std::make_shared<DeleteNodeRequest>("t"));
  EXPECT_EQ(f.node<TaskNode>("s1")->indent(), 0);
  EXPECT_EQ(f.node<TaskNode>("s2")->indent(), 1);
  // A single undo brings back the task and both indents, so the changes made by the reaction
  // belong to the same history entry as the deletion.
  f.editor->undo();
  EXPECT_TRUE(f.node<TaskNode>("t"));
  EXPECT_EQ(f.node<TaskNode>("s1")->indent(), 1);
  EXPECT_EQ(f.node<TaskNode>("s2")->indent(), 2);
  // Deleting a paragraph changes no indent.
  f.editor->execute(std::make_shared<DeleteNodeRequest>("p"));
  EXPECT_EQ(f.node<TaskNode>("s2")->indent(), 2);
}

// Reactions are off, so the recorded changes are those of the insertions themselves.
TEST(EditInspectorTest, TypedTextAndSpaces) {
  OpsFixture f({para("p", "ab")}, false);
  f.place("p", 2);
  f.ops->insertCharacter(" ");
  // A reference into the last history entry, so it is used before the next insertion; the later
  // checks fetch the last entry again.
  const EditEvents& changes = f.editor->history().back()->changes;
  const auto typed = EditInspector::findLastTextUserTyped(changes);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->nodeId, "p");
  EXPECT_TRUE(EditInspector::didTypeSpace(*f.document, changes));
  f.now += 500000;
  f.ops->insertCharacter("x");
  EXPECT_FALSE(EditInspector::findLastTextUserTyped(f.editor->history().back()->changes));
  EXPECT_FALSE(EditInspector::didTypeSpace(*f.document, f.editor->history().back()->changes));
}

}  // namespace
}  // namespace tellwick::editor
