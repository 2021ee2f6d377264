/*
 * Runs edit requests through a complete editor fixture and checks what they leave behind: the
 * nodes and their text, the caret, the undo history and the exact order of change events. Each
 * request goes in through the fixture, and the newest history entry then shows which events it
 * caused. Failures are part of the contract too: some requests throw, others log or do nothing,
 * and in each case the document must stay as it was. The last test turns to the text helpers that
 * find character and word boundaries.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/text_tools.h"
#include "editor_fixture.h"
#include "platform/log/debug_log.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using testing::EditorFixture;
using testing::para;

// The change events of the newest history entry, as text.
QStringList eventsOf(const EditorFixture& f) {
  QStringList out;
  // back() needs at least one entry, so call this only after a request has left something in the
  // history.
  for (const auto& e : f.editor->history().back()->changes) out << e->toString();
  return out;
}

TEST(DeletionCommands, ContentAcrossNodes) {
  const NodePtr kept = ParagraphNode::make("k", SpannedText("keep"), 0, {{"isDeletable", false}});
  struct Case {
    const char* name;
    std::vector<NodePtr> nodes;
    DocumentRange range;
    QStringList ids;
    QString firstText;
    QStringList events;
  };
  // In the first row A keeps "abc" and C keeps "wxyz", which is then inserted into A at 3 before C
  // is removed. In the second row both ends are fully selected, so all three nodes are removed and
  // A comes back empty, under its own id. The third row gives its range backwards and expects the
  // same handling: "a" and "hi" join in A although the undeletable node stands between them.
  const std::vector<Case> cases = {
      {"offset 3 of A over B to offset 2 of C",
       {para("A", "abcdef"), para("B", "middle"), para("C", "uvwxyz")},
       DocumentRange(DocumentPosition::text("A", 3), DocumentPosition::text("C", 2)),
       {"A"},
       "abcwxyz",
       {"DocumentEdit -> NodeRemovedEvent (B)", "DocumentEdit -> TextDeletedEvent ('A' - 3 -> 'def')",
        "DocumentEdit -> TextDeletedEvent ('C' - 0 -> 'uv')", "DocumentEdit -> TextInsertionEvent ('A' - 3 -> 'wxyz')",
        "DocumentEdit -> NodeRemovedEvent (C)"}},
      {"offset 0 of A to the end of C",
       {para("A", "abc"), para("B", "def"), para("C", "ghi")},
       DocumentRange(DocumentPosition::text("A", 0), DocumentPosition::text("C", 3)),
       {"A"},
       "",
       {"DocumentEdit -> NodeRemovedEvent (B)", "DocumentEdit -> NodeRemovedEvent (A)",
        "DocumentEdit -> NodeRemovedEvent (C)", "DocumentEdit -> NodeChangeEvent (A)"}},
      {"a node that is not deletable survives",
       {para("A", "abc"), kept, para("C", "ghi")},
       DocumentRange(DocumentPosition::text("C", 1), DocumentPosition::text("A", 1)),
       {"A", "k"},
       "ahi",
       {"DocumentEdit -> TextDeletedEvent ('A' - 1 -> 'bc')", "DocumentEdit -> TextDeletedEvent ('C' - 0 -> 'g')",
        "DocumentEdit -> TextInsertionEvent ('A' - 1 -> 'hi')", "DocumentEdit -> NodeRemovedEvent (C)"}},
      {"an image selected edge to edge becomes an empty paragraph",
       {para("A", "abc"), std::make_shared<ImageNode>("I", "x.png")},
       DocumentRange(DocumentPosition("I", UpstreamDownstreamNodePosition::upstream()),
                     DocumentPosition("I", UpstreamDownstreamNodePosition::downstream())),
       {"A", "I"},
       "abc",
       {"DocumentEdit -> NodeChangeEvent (I)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f(c.nodes);
    f.run(std::make_shared<DeleteContentRequest>(c.range));
    EXPECT_EQ(f.ids(), c.ids);
    EXPECT_EQ(f.textOf(c.ids.front()), c.firstText);
    EXPECT_EQ(eventsOf(f), c.events);
    f.editor->undo();
    // Compared by value with the starting nodes, so undo has to restore ids, texts and metadata,
    // not just the number of nodes.
    EXPECT_TRUE(*f.document == MutableDocument(c.nodes));
  }
}

TEST(DeletionCommands, Backspace) {
  const QString emoji = QStringLiteral("\U0001F469\u200D\U0001F4BB");  // several code points, one character
  EditorFixture f({para("a", "x" + emoji)});
  // The emoji takes five UTF-16 units, two for each symbol and one for the joiner, so the caret
  // starts at 6. One backspace must remove all five and leave the caret at 1.
  f.caret("a", 1 + static_cast<int>(emoji.size()));
  f.run(std::make_shared<DeleteUpstreamCharacterRequest>());
  EXPECT_EQ(f.textOf("a"), "x");
  EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 1)));

  f.caret("a", 0);
  // Taken before the failing request, to show that a command that throws leaves no history entry
  // behind.
  const std::size_t entries = f.editor->history().size();
  try {
    f.run(std::make_shared<DeleteUpstreamCharacterRequest>());
    ADD_FAILURE();
  } catch (const EditorException& e) {
    EXPECT_EQ(e.message(), "Tried to delete upstream character but the caret is at the beginning of the text.");
  }
  EXPECT_EQ(f.textOf("a"), "x");
  EXPECT_EQ(f.editor->history().size(), entries);

  // At the upstream edge of a rule: an empty paragraph above goes; text above gets the caret.
  EditorFixture g({para("t", "text"), para("e", ""), std::make_shared<HorizontalRuleNode>("h")});
  const NodePtr rule = g.document->getNodeById("h");
  g.run(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition("h", UpstreamDownstreamNodePosition::upstream())),
      SelectionChangeType::placeCaret, "userInteraction"));
  // The first call finds the empty paragraph e above the rule and removes it. The second finds
  // "text", removes nothing and puts the caret at its end, offset 4.
  g.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(rule));
  EXPECT_EQ(g.ids(), QStringList({"t", "h"}));
  g.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(rule));
  EXPECT_EQ(g.ids(), QStringList({"t", "h"}));
  EXPECT_EQ(g.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("t", 4)));
}

TEST(TextCommands, TypingAndItsFailures) {
  EditorFixture f({para("a", "abcdef"), std::make_shared<HorizontalRuleNode>("h")});
  f.type("a", 3, "x");
  EXPECT_EQ(f.textOf("a"), "abcxdef");
  EXPECT_EQ(eventsOf(f).front(), "DocumentEdit -> TextInsertionEvent ('a' - 3 -> 'x')");
  EXPECT_EQ(f.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text("a", 4)));

  const std::size_t entries = f.editor->history().size();
  // Must exist before the request runs in order to catch its message. Inserting text into a rule
  // does not throw: it logs an error and leaves the document alone.
  LogCapture capture;
  f.run(std::make_shared<InsertTextRequest>(DocumentPosition("h", UpstreamDownstreamNodePosition::upstream()), "x"));
  EXPECT_TRUE(capture.contains("[editor.document] SHOUT: ERROR: can't insert text in a node that isn't a TextNode: "
                               "[HorizontalRuleNode] - id: h"));
  EXPECT_EQ(f.editor->history().size(), entries + 0);  // a command with no changes merges as selection-only
  EXPECT_EQ(f.ids(), QStringList({"a", "h"}));

  // A block position in a text node is refused before anything changes.
  EXPECT_THROW(f.run(std::make_shared<InsertTextRequest>(DocumentPosition("a", UpstreamDownstreamNodePosition::upstream()), "x")),
               EditorException);
  EXPECT_EQ(f.textOf("a"), "abcxdef");

  // Typing over a selection across two paragraphs joins them first.
  EditorFixture g({para("a", "abc"), para("b", "def")});
  // Selected are "bc" in a and "de" in b. Removing them joins what is left into "af", and Z goes
  // in at offset 1, which gives "aZf".
  g.select(DocumentPosition::text("a", 1), DocumentPosition::text("b", 2));
  g.run(std::make_shared<InsertPlainTextAtCaretRequest>("Z"));
  EXPECT_EQ(g.ids(), QStringList({"a"}));
  EXPECT_EQ(g.textOf("a"), "aZf");
}

TEST(NodeCommands, ReplacingAnImageWithAnEmptyParagraph) {
  EditorFixture f({para("a", "abc"), std::make_shared<ImageNode>("i", "x.png")});
  f.run(std::make_shared<ReplaceNodeWithEmptyParagraphWithCaretRequest>("i"));
  EXPECT_EQ(f.textOf("i"), "");
  // The paragraph takes over the image's id, so the history shows a removal and an insertion with
  // the same id, followed by the caret at offset 0.
  EXPECT_EQ(eventsOf(f), QStringList({"DocumentEdit -> NodeRemovedEvent (i)", "DocumentEdit -> NodeInsertedEvent (i)",
                                      "[SelectionChangeEvent] - New selection: [Selection] - i: 0, change type: "
                                      "SelectionChangeType.placeCaret"}));
  const std::size_t entries = f.editor->history().size();
  // An unknown id does not throw and leaves the nodes as they are.
  f.run(std::make_shared<ReplaceNodeWithEmptyParagraphWithCaretRequest>("gone"));
  EXPECT_EQ(f.ids(), QStringList({"a", "i"}));
  EXPECT_LE(f.editor->history().size(), entries + 1);

  f.run(std::make_shared<InsertNodeAtIndexRequest>(0, para("first", "")));
  // The document has three nodes by now, so index 3 is the end of the list and the node is
  // appended.
  f.run(std::make_shared<InsertNodeAtIndexRequest>(3, para("last", "")));
  EXPECT_EQ(f.ids(), QStringList({"first", "a", "i", "last"}));
}

TEST(TextTools, CharacterAndWordBoundaries) {
  // A flag is two regional indicator symbols, four UTF-16 units in all, that make up one
  // character.
  const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
  const QString accented = QStringLiteral("e\u0301\u0323");
  struct Case {
    QString text;
    int offset;
    int start;
    int end;
  };
  // Start looks back from the offset and end looks forward, both by whole characters and stopping
  // at the ends of the text. Offset 3 in the fourth row falls inside the flag, so the bounds are
  // the flag's own, 1 and 5. In the fifth row the letter with its two marks takes up 0 to 3, so
  // from offset 3 start goes back to 0 and end goes past the x to 4.
  for (const auto& c : std::vector<Case>{{"ab", 2, 1, 2},
                                         {"ab", 0, 0, 1},
                                         {"a" + flag, 5, 1, 5},
                                         {"a" + flag + "b", 3, 1, 5},
                                         {accented + "x", 3, 0, 4},
                                         {QString(QChar(0xFFFC)) + "x", 1, 0, 2}}) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(getCharacterStartBounds(c.text, c.offset), c.start);
    EXPECT_EQ(getCharacterEndBounds(c.text, c.offset), c.end);
  }
  EXPECT_EQ(getCharacterEndBounds("ab", 2), 2);
  const QString words = "hello world";
  EXPECT_EQ(expandPositionToWord(words, 3), (TextToolsSelection{0, 5}));
  // Offset 5 is the gap right after "hello" and still belongs to that word. An offset past the
  // end, such as 40, is treated as the end of the text and gives the last word, and an empty text
  // gives -1 for both ends.
  EXPECT_EQ(expandPositionToWord(words, 5), (TextToolsSelection{0, 5}));
  EXPECT_EQ(expandPositionToWord(words, 6), (TextToolsSelection{6, 11}));
  EXPECT_EQ(expandPositionToWord(words, 40), (TextToolsSelection{6, 11}));
  EXPECT_EQ(expandPositionToWord("", 0), (TextToolsSelection{-1, -1}));
}

}  // namespace
}  // namespace tellwick::editor
