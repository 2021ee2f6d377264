/*
 * Exercises the editor's default vocabulary: requests go in, handlers turn them into commands, and
 * assertions read the resulting nodes, caret and change log. Tests typically build a fixture from
 * a node list, place a caret, run a request, then look nodes up by id and compare text, type,
 * indent or spans. Undo and redo are used to show that an edit is one history step and can be
 * replayed with the same ids. Order matters within a test, because later requests act on the
 * document, selection and history left by earlier ones. Address detection and the reaction that
 * turns typed addresses into links are checked last, partly on plain strings and partly by typing
 * character by character.
 */
#include "brava_editor/core/editor_exception.h"
#include "brava_editor/core/horizontal_rule_node.h"
#include "brava_editor/core/image_node.h"
#include "brava_editor/core/link_attribution.h"
#include "brava_editor/core/list_item_node.h"
#include "brava_editor/core/task_node.h"
#include "brava_editor/default_editor/attribution_commands.h"
#include "brava_editor/default_editor/link_reactions.h"
#include "brava_editor/default_editor/list_item_commands.h"
#include "brava_editor/default_editor/newline_commands.h"
#include "brava_editor/default_editor/paragraph_commands.h"
#include "brava_editor/default_editor/paste_command.h"
#include "brava_editor/default_editor/task_commands.h"
#include "brava_editor/default_editor/url_recognition.h"
#include "editor_fixture.h"
#include "fake_layout.h"
#include "platform/log/debug_log.h"
#include "platform/log/logger.h"

#include <gtest/gtest.h>

namespace tellwick::editor {
namespace {

using testing::EditorFixture;
using testing::para;

AttributionPtr named(const char* name) { return NamedTextAttribution::make(QString::fromLatin1(name)); }
// The block type is stored as an attribution under the "blockType" key, the same kind of object
// that marks styled text, so tests can hand named("header2") straight to a request that changes
// it.
MetadataMap blockType(const char* name) { return {{"blockType", named(name)}}; }
NodePtr styled(const QString& id, const QString& text, const char* type) {
  return ParagraphNode::make(id, SpannedText(text), 0, blockType(type));
}
// Defaults give an unordered item at indent 0 with no extra entries; the metadata argument exists
// so a test can check what survives a conversion.
NodePtr item(const QString& id, const QString& text, int indent = 0, ListItemType type = ListItemType::unordered,
             const MetadataMap& metadata = {}) {
  return std::make_shared<const ListItemNode>(id, type, SpannedText(text), indent, metadata);
}
NodePtr task(const QString& id, const QString& text, int indent = 0, bool complete = false) {
  return std::make_shared<const TaskNode>(id, complete, SpannedText(text), indent);
}
// Yields null both when the id is gone and when the node has another class, so asserting on the
// result checks existence and node type together.
template <class T>
std::shared_ptr<const T> nodeAs(const EditorFixture& f, const QString& id) {
  return std::dynamic_pointer_cast<const T>(f.document->getNodeById(id));
}
// Lists the changes of the newest history entry only. The history must not be empty, and a request
// that recorded nothing would leave the previous entry's events here.
QStringList vocabEvents(const EditorFixture& f) {
  QStringList out;
  for (const auto& e : f.editor->history().back()->changes) out << e->toString();
  return out;
}
// The command the editor's handlers pick, without running it.
EditCommandPtr commandFor(EditorFixture& f, const EditRequest& request) {
  // Handlers are asked in table order and the first non-null command wins, so the result depends
  // on the order as well as on the request and the current selection.
  for (const auto& handler : defaultRequestHandlers()) {
    if (EditCommandPtr command = handler(*f.editor, request)) return command;
  }
  return nullptr;
}
// Gives the extent of the selection, so for an expanded selection it reports the moving end; with
// no selection it gives nullopt, which compares unequal to any position.
std::optional<DocumentPosition> caretOf(const EditorFixture& f) {
  if (!f.composer->selection()) return std::nullopt;
  return f.composer->selection()->extent();
}

// Scoped logger setting: construction turns on hierarchical logging and then sets one logger's
// level, destruction clears the level and turns the mode off in reverse order. The mode ends up
// off whatever it was before, so nesting two of these would switch it off for the outer one too.
struct LoggerLevel {
  LoggerLevel(const char* name, Level level) : logger(Logger::get(QString::fromLatin1(name))) {
    enableHierarchicalLogging(true);
    logger.setLevel(level);
  }
  ~LoggerLevel() {
    logger.setLevel(std::nullopt);
    enableHierarchicalLogging(false);
  }
  Logger& logger;
};

TEST(DefaultHandlers, TheTableChoosesByRequestAndNode) {
  // Pins the table size, so adding or removing a default handler has to be matched here.
  EXPECT_EQ(defaultRequestHandlers().size(), 42u);
  EditorFixture f({styled("code", "a+b", "code"), para("p", "plain"), task("t", "todo"),
                   item("l", "item", 1, ListItemType::ordered, {{"extra", 7}}), std::make_shared<ImageNode>("i", "x.png"),
                   std::make_shared<HorizontalRuleNode>("h")});
  // No caret has been placed yet, so this covers the choice made without a selection: the general
  // newline command is picked.
  EXPECT_EQ(commandFor(f, InsertNewlineAtCaretRequest())->typeName(), "DefaultInsertNewlineAtCaretCommand");
  // From here the same request is resolved four times while only the caret moves, showing that the
  // node under the caret decides between the code, paragraph, task and list item commands.
  f.caret("code", 1);
  EXPECT_EQ(commandFor(f, InsertNewlineAtCaretRequest())->typeName(), "InsertNewlineInCodeBlockAtCaretCommand");
  f.caret("p", 1);
  EXPECT_EQ(commandFor(f, InsertNewlineAtCaretRequest())->typeName(), "DefaultInsertNewlineAtCaretCommand");
  f.caret("t", 1);
  EXPECT_EQ(commandFor(f, InsertNewlineAtCaretRequest())->typeName(), "InsertNewlineInTaskAtCaretCommand");
  f.caret("l", 1);
  EXPECT_EQ(commandFor(f, InsertNewlineAtCaretRequest())->typeName(), "InsertNewlineInListItemAtCaretCommand");

  // Backspace at the start of a task resolves to a conversion that carries the task's own metadata
  // along, which is what lets other entries survive the change of node type.
  const auto taskCommand = std::dynamic_pointer_cast<ConvertTaskToParagraphCommand>(
      commandFor(f, DeleteUpstreamAtBeginningOfNodeRequest(f.document->getNodeById("t"))));
  ASSERT_TRUE(taskCommand);
  EXPECT_EQ(*taskCommand->paragraphMetadata(), f.document->getNodeById("t")->metadata());
  const auto listCommand = std::dynamic_pointer_cast<ConvertListItemToParagraphCommand>(
      commandFor(f, DeleteUpstreamAtBeginningOfNodeRequest(f.document->getNodeById("l"))));
  ASSERT_TRUE(listCommand);
  EXPECT_EQ(*listCommand->paragraphMetadata(), f.document->getNodeById("l")->metadata());
  // The explicit conversion request names only an id, and its command carries no metadata, unlike
  // the backspace route to the same command class.
  const auto plainConversion = std::dynamic_pointer_cast<ConvertListItemToParagraphCommand>(
      commandFor(f, ConvertListItemToParagraphRequest("l")));
  EXPECT_FALSE(plainConversion->paragraphMetadata());
  // Image and rule have no text to join, so both resolve to the block node command.
  for (const char* id : {"i", "h"}) {
    EXPECT_EQ(commandFor(f, DeleteUpstreamAtBeginningOfNodeRequest(f.document->getNodeById(id)))->typeName(),
              "DeleteUpstreamAtBeginningOfBlockNodeCommand");
  }
  EXPECT_EQ(commandFor(f, DeleteUpstreamAtBeginningOfNodeRequest(f.document->getNodeById("p")))->typeName(),
            "DeleteUpstreamAtBeginningOfParagraphCommand");

  // Backspace at the start of a list item: a paragraph keeping the item's other entries.
  f.caret("l", 0);
  f.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(f.document->getNodeById("l")));
  const auto converted = nodeAs<ParagraphNode>(f, "l");
  ASSERT_TRUE(converted);
  EXPECT_TRUE(hasBlockType(*converted, "paragraph"));
  // The item was built with the entry "extra" set to 7; it must still be there after the block
  // type became "paragraph".
  EXPECT_EQ(converted->getMetadataValue("extra"), MetadataValue(7));
}

TEST(DefaultHandlers, AnAppHandlerPlacedFirstShadowsTheDefault) {
  auto document = std::make_shared<MutableDocument>(std::vector<NodePtr>{para("a", "abc")});
  auto composer = std::make_shared<MutableDocumentComposer>();
  // Ignores the position and text of the request that selected it and inserts "APP" at offset 0 of
  // "a", so its effect cannot be mistaken for the default insertion.
  struct Shout final : EditCommand {
    void execute(EditContext& context, CommandExecutor& executor) override {
      executor.executeCommand(std::make_shared<InsertTextCommand>(DocumentPosition::text("a", 0), "APP", AttributionSet()));
      (void)context;
    }
    QString typeName() const override { return "Shout"; }
  };
  // Returning null for other requests passes them on to the handlers behind it; without that, the
  // newline and selection requests below would never reach the defaults.
  std::vector<Editor::RequestHandler> handlers{[](Editor&, const EditRequest& r) -> EditCommandPtr {
    return requestAs<InsertTextRequest>(r) ? std::make_shared<Shout>() : nullptr;
  }};
  // The defaults are appended after the custom handler. In the opposite order the default
  // insertion would match first and Shout would not run.
  for (const auto& h : defaultRequestHandlers()) handlers.push_back(h);
  Editor editor({{"document", document}, {"composer", composer}}, handlers);
  // Asks for "!" at offset 3, which the default handler would turn into "abc!". The expected
  // "APPabc" shows that the custom command replaced the default and did not run in addition to it.
  editor.execute(std::make_shared<InsertTextRequest>(DocumentPosition::text("a", 3), "!"));
  // Offset 6 is the end of "APPabc", so the Enter that follows moves no text and only adds the
  // node "b".
  editor.execute(std::make_shared<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text("a", 6)),
                                                          SelectionChangeType::placeCaret, "userInteraction"));
  editor.execute(std::make_shared<InsertNewlineAtCaretRequest>("b"));
  ASSERT_EQ(document->nodeCount(), 2);
  EXPECT_EQ(static_cast<const TextNode&>(*document->getNodeAt(0)).text().textWithPlaceholders(), "APPabc");
  EXPECT_EQ(document->getNodeAt(1)->id(), "b");
  // No handler at all: the editor says so.
  struct Unknown final : EditRequest {
    QString typeName() const override { return "Unknown"; }
  };
  // Every handler in the list declines this request type, and the editor throws instead of
  // ignoring it.
  EXPECT_THROW(editor.execute(std::make_shared<Unknown>()), EditorException);
}

TEST(ParagraphCommands, EnterSplitsAndBracketsItsEvents) {
  EditorFixture f({styled("h", "Hello", "header1")});
  // Offset 5 is the end of "Hello", which makes this a submit: the new node is an empty plain
  // paragraph and does not inherit header1, while the old node keeps it.
  f.caret("h", 5);
  f.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  const auto created = nodeAs<ParagraphNode>(f, "n");
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->text().isEmpty());
  EXPECT_TRUE(hasBlockType(*created, "paragraph"));
  EXPECT_TRUE(hasBlockType(*f.document->getNodeById("h"), "header1"));
  const QStringList events = vocabEvents(f);
  // The first and last events bracket the whole edit, and their name tells an Enter at the end of
  // the text from a split at an earlier offset, checked below.
  EXPECT_EQ(events.front(), "[SubmitParagraphIntention] - start");
  EXPECT_EQ(events.back(), "[SubmitParagraphIntention] - end");
  EXPECT_EQ(caretOf(f), DocumentPosition::text("n", 0));

  // At offset 0: the split node keeps its id, the new one holds the text and the caret.
  EditorFixture g({styled("h", "Hello", "header1")});
  g.caret("h", 0);
  g.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  EXPECT_EQ(g.ids(), QStringList({"h", "n"}));
  EXPECT_EQ(g.textOf("h"), "");
  EXPECT_EQ(g.textOf("n"), "Hello");
  EXPECT_TRUE(hasBlockType(*g.document->getNodeById("n"), "header1"));  // inherited in the middle
  EXPECT_EQ(caretOf(g), DocumentPosition::text("n", 0));
  EXPECT_EQ(vocabEvents(g).front(), "[SplitParagraphIntention] - start");
  EXPECT_EQ(vocabEvents(g).back(), "[SplitParagraphIntention] - end");
  // Undo and redo put back both halves.
  g.editor->undo();
  EXPECT_EQ(g.ids(), QStringList({"h"}));
  EXPECT_EQ(g.textOf("h"), "Hello");
  g.editor->redo();
  EXPECT_EQ(g.textOf("n"), "Hello");
}

// After Enter, bold stays among the composer's active styles but the link does not, so text typed
// on the new line continues the formatting without extending the address.
TEST(ParagraphCommands, ASplitAfterABoldLinkedWordKeepsBoldAndDropsTheLink) {
  const auto bold = named("bold");
  const auto link = std::make_shared<LinkAttribution>("https://example.com");
  // Span ends are inclusive: in "see site" the word "site" takes offsets 4 to 7, so both spans
  // cover it exactly.
  EditorFixture f({ParagraphNode::make("p", SpannedText("see site", SpanSet({{bold, 4, 7}, {link, 4, 7}})))});
  f.caret("p", 8);
  // The active styles are set by hand after the caret is placed, so the test starts from a known
  // set holding both bold and the link.
  f.composer->preferences().addStyles({bold, link});
  f.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  EXPECT_TRUE(f.composer->preferences().currentStyles().contains(*bold));
  EXPECT_FALSE(f.composer->preferences().currentStyles().contains(*link));
  // Typing one character shows that the remaining style is really applied: the "x" at offset 0 of
  // the new node is bold and unlinked.
  f.run(std::make_shared<InsertPlainTextAtCaretRequest>("x"));
  const auto created = nodeAs<ParagraphNode>(f, "n");
  EXPECT_TRUE(created->text().hasAttributionAt(0, *bold));
  EXPECT_FALSE(created->text().hasAttributionAt(0, *link));
  // The split paragraph keeps its spans.
  EXPECT_TRUE(nodeAs<ParagraphNode>(f, "p")->text().hasAttributionAt(7, *link));
}

TEST(ParagraphCommands, BackspaceAtAParagraphStart) {
  // Under a paragraph: the two join and the caret sits at the seam.
  EditorFixture f({para("a", "abc"), para("b", "de")});
  f.caret("b", 0);
  f.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(f.document->getNodeById("b")));
  EXPECT_EQ(f.ids(), QStringList({"a"}));
  EXPECT_EQ(f.textOf("a"), "abcde");
  // The seam is the old length of the upper paragraph: "abc" has 3 characters, so the caret lands
  // at offset 3 of "abcde".
  EXPECT_EQ(caretOf(f), DocumentPosition::text("a", 3));

  // A blockquote only becomes a plain paragraph.
  EditorFixture g({para("a", "abc"), styled("q", "quote", "blockquote")});
  g.caret("q", 0);
  g.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(g.document->getNodeById("q")));
  // Both nodes remain, because the first backspace on a blockquote spends itself on the block type
  // and joins nothing.
  EXPECT_EQ(g.ids(), QStringList({"a", "q"}));
  EXPECT_TRUE(hasBlockType(*g.document->getNodeById("q"), "paragraph"));

  // Under an image shown with visual selection: an empty paragraph goes, the caret moves onto the image.
  auto document = std::make_shared<MutableDocument>(
      std::vector<NodePtr>{std::make_shared<ImageNode>("i", "x.png"), para("e", ""), para("z", "more")});
  // The fixture starts empty and gets its document and editor replaced, because this case needs a
  // layout among the editor's entries. The composer is reused, so caret helpers and the new editor
  // share one selection.
  EditorFixture h({});
  h.document = document;
  // The fake layout is held by a shared pointer that the lambda also captures, so changing it
  // later in the test changes what the running editor sees.
  auto layout = std::make_shared<testing::FakeLayout>(*document);
  h.editor = std::make_unique<Editor>(
      std::vector<EditContext::Entry>{{"document", document},
                                      {"composer", h.composer},
                                      {"layout", std::make_shared<DocumentLayoutEditable>([layout] { return layout.get(); })}},
      defaultRequestHandlers());
  h.caret("e", 0);
  h.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(document->getNodeById("e")));
  EXPECT_EQ(h.ids(), QStringList({"i", "z"}));
  EXPECT_EQ(caretOf(h), DocumentPosition("i", UpstreamDownstreamNodePosition::downstream()));
  // Without visual selection the image itself goes.
  layout->withoutVisualSelection.insert("i");
  h.caret("z", 0);
  h.run(std::make_shared<DeleteUpstreamAtBeginningOfNodeRequest>(document->getNodeById("z")));
  EXPECT_EQ(h.ids(), QStringList({"z"}));

  // The first node of the document: nothing, with the log line.
  LoggerLevel level("editor.document", Level::INFO);
  LogCapture capture;
  EditorFixture k({para("a", "abc"), para("b", "de")});
  // The ids are passed against document order: "a", named second, is the top node and has nothing
  // above it to merge with, so the request logs and leaves both nodes alone.
  k.run(std::make_shared<CombineParagraphsRequest>("b", "a"));
  EXPECT_TRUE(capture.contains("At top of document. Cannot merge with node above."));
  EXPECT_EQ(k.ids(), QStringList({"a", "b"}));
}

TEST(ParagraphCommands, RetypeIndentConvertAndSoftNewline) {
  EditorFixture f({para("p", "text"), item("l", "item", 2), task("t", "todo", 1)});
  f.run(std::make_shared<ChangeParagraphBlockTypeRequest>("p", named("header2")));
  EXPECT_TRUE(hasBlockType(*f.document->getNodeById("p"), "header2"));
  // A null block type does not remove the entry; it resets the node to "paragraph".
  f.run(std::make_shared<ChangeParagraphBlockTypeRequest>("p", nullptr));
  EXPECT_TRUE(hasBlockType(*f.document->getNodeById("p"), "paragraph"));
  // Unindenting at 0 is accepted and stays at 0, where the refused requests further down throw.
  f.run(std::make_shared<UnIndentParagraphRequest>("p"));
  EXPECT_EQ(nodeAs<ParagraphNode>(f, "p")->indent(), 0);
  f.run(std::make_shared<IndentParagraphRequest>("p"));
  EXPECT_EQ(nodeAs<ParagraphNode>(f, "p")->indent(), 1);
  // The task had indent 1; conversion to a paragraph starts again at 0.
  f.run(std::make_shared<ConvertTextNodeToParagraphRequest>("t"));
  EXPECT_EQ(nodeAs<ParagraphNode>(f, "t")->indent(), 0);
  // Preconditions the Parts leave open raise and change nothing.
  const int entries = static_cast<int>(f.editor->history().size());
  EXPECT_THROW(f.run(std::make_shared<ChangeParagraphBlockTypeRequest>("l", named("header1"))), EditorException);
  EXPECT_THROW(f.run(std::make_shared<ConvertTextNodeToParagraphRequest>("gone")), EditorException);
  EXPECT_THROW(f.run(std::make_shared<IndentListItemRequest>("p")), EditorException);
  EXPECT_EQ(static_cast<int>(f.editor->history().size()), entries);
  EXPECT_TRUE(nodeAs<ListItemNode>(f, "l"));

  // The expanded selection covers "ex" in "text". The newline replaces it, giving "t", newline,
  // "t", with the caret after the newline at offset 2 and no new node.
  f.select(DocumentPosition::text("p", 1), DocumentPosition::text("p", 3));
  f.run(std::make_shared<InsertSoftNewlineAtCaretRequest>());
  EXPECT_EQ(f.textOf("p"), "t\nt");
  EXPECT_EQ(caretOf(f), DocumentPosition::text("p", 2));
}

TEST(ListAndTaskCommands, IndentsConversionsAndSplits) {
  EditorFixture f({item("l", "five", 5), item("z", "zero", 0, ListItemType::ordered)});
  // Indent 6 is the limit for list items: 5 goes to 6, and the second request changes nothing and
  // adds no history entry.
  f.run(std::make_shared<IndentListItemRequest>("l"));
  EXPECT_EQ(nodeAs<ListItemNode>(f, "l")->indent(), 6);
  const std::size_t entries = f.editor->history().size();
  f.run(std::make_shared<IndentListItemRequest>("l"));
  EXPECT_EQ(nodeAs<ListItemNode>(f, "l")->indent(), 6);
  EXPECT_EQ(f.editor->history().size(), entries);  // no event, no step
  // At indent 0 there is no level left to give up, so unindenting takes the item out of the list
  // and turns it into a paragraph with the same id and text.
  f.run(std::make_shared<UnIndentListItemRequest>("z"));
  ASSERT_TRUE(nodeAs<ParagraphNode>(f, "z"));
  EXPECT_EQ(f.textOf("z"), "zero");
  f.run(std::make_shared<ConvertParagraphToListItemRequest>("z", ListItemType::ordered));
  EXPECT_EQ(nodeAs<ListItemNode>(f, "z")->type(), ListItemType::ordered);
  // Changing the list type also resets the indent, here from 6 to 0.
  f.run(std::make_shared<ChangeListItemTypeRequest>("l", ListItemType::ordered));
  EXPECT_EQ(nodeAs<ListItemNode>(f, "l")->indent(), 0);

  // Unindenting a task carries its sub-tasks.
  EditorFixture t({task("a", "a", 1), task("b", "b", 2), task("c", "c", 2), task("d", "d", 1), para("p", "p")});
  t.run(std::make_shared<UnIndentTaskRequest>("a"));
  std::vector<int> indents;
  for (const char* id : {"a", "b", "c", "d"}) indents.push_back(nodeAs<TaskNode>(t, id)->indent());
  EXPECT_EQ(indents, std::vector<int>({0, 1, 1, 1}));
  EXPECT_EQ(vocabEvents(t), QStringList({"DocumentEdit -> NodeChangeEvent (a)", "DocumentEdit -> NodeChangeEvent (b)",
                                      "DocumentEdit -> NodeChangeEvent (c)"}));
  t.run(std::make_shared<IndentTaskRequest>("a"));  // the first node: nothing
  EXPECT_EQ(nodeAs<TaskNode>(t, "a")->indent(), 0);
  // "a" is at 0, so the deepest "b" may go this way is 1. It is there already, and both requests
  // leave it unchanged.
  t.run(std::make_shared<IndentTaskRequest>("b"));
  t.run(std::make_shared<IndentTaskRequest>("b"));
  EXPECT_EQ(nodeAs<TaskNode>(t, "b")->indent(), 1);  // at most one deeper than above
  // Setting an indent directly does not apply the limit relative to the task above: "b" goes to 4
  // although "a" is at 0.
  t.run(std::make_shared<SetTaskIndentRequest>("b", 4));
  EXPECT_EQ(nodeAs<TaskNode>(t, "b")->indent(), 4);

  // Enter in the middle of a completed task at indent 1.
  EditorFixture e({task("t", "buy milk", 1, true)});
  e.caret("t", 4);
  e.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  const auto first = nodeAs<TaskNode>(e, "t");
  const auto second = nodeAs<TaskNode>(e, "n");
  EXPECT_EQ(first->text().textWithPlaceholders(), "buy ");
  EXPECT_TRUE(first->isComplete());
  EXPECT_EQ(first->indent(), 1);
  EXPECT_EQ(second->text().textWithPlaceholders(), "milk");
  EXPECT_FALSE(second->isComplete());
  EXPECT_EQ(second->indent(), 0);
  EXPECT_EQ(caretOf(e), DocumentPosition::text("n", 0));

  // Enter in an empty item at indent 2 leaves the list; in an empty task too.
  EditorFixture l({item("l", "", 2), task("t", "")});
  l.caret("l", 0);
  // An empty item is converted in place under its own id, straight to a paragraph at indent 0 and
  // not one level at a time; no second node appears.
  l.run(std::make_shared<InsertNewlineAtCaretRequest>());
  ASSERT_TRUE(nodeAs<ParagraphNode>(l, "l"));
  EXPECT_EQ(nodeAs<ParagraphNode>(l, "l")->indent(), 0);
  l.caret("t", 0);
  l.run(std::make_shared<InsertNewlineAtCaretRequest>());
  EXPECT_TRUE(nodeAs<ParagraphNode>(l, "t"));

  // Splitting an ordered item at indent 1.
  EditorFixture s({item("a", "apple", 1, ListItemType::ordered)});
  s.caret("a", 2);
  s.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  EXPECT_EQ(s.textOf("a"), "ap");
  EXPECT_EQ(nodeAs<ListItemNode>(s, "n")->type(), ListItemType::ordered);
  EXPECT_EQ(nodeAs<ListItemNode>(s, "n")->indent(), 1);
  EXPECT_EQ(s.textOf("n"), "ple");
  EXPECT_EQ(caretOf(s), DocumentPosition::text("n", 0));
}

TEST(NewlineCommands, CodeBlocksBlocksAndReplay) {
  EditorFixture f({styled("c", "a+b", "code")});
  f.caret("c", 1);
  // The caret is at offset 1, yet the newline is expected at the end of the block and the caret
  // behind it, at offset 4 of the four-character text.
  f.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  EXPECT_EQ(f.textOf("c"), "a+b\n");
  EXPECT_EQ(caretOf(f), DocumentPosition::text("c", 4));
  // The second Enter finds the block ending in a newline. It takes that newline back out and
  // continues in a plain paragraph below, which is how a user leaves a code block.
  f.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  EXPECT_EQ(f.ids(), QStringList({"c", "n"}));
  EXPECT_EQ(f.textOf("c"), "a+b");
  EXPECT_TRUE(hasBlockType(*f.document->getNodeById("n"), "paragraph"));
  EXPECT_EQ(caretOf(f), DocumentPosition::text("n", 0));

  // On a rule's downstream edge a paragraph follows the rule under the request's id.
  EditorFixture r({std::make_shared<HorizontalRuleNode>("h")});
  r.run(std::make_shared<ChangeSelectionRequest>(
      DocumentSelection::collapsed(DocumentPosition("h", UpstreamDownstreamNodePosition::downstream())),
      SelectionChangeType::placeCaret, "userInteraction"));
  // The request picks a node id when it is constructed, and two requests get different ids.
  // Keeping the id in the request rather than generating it during execution makes redo recreate
  // the same node.
  const auto request = std::make_shared<InsertNewlineAtCaretRequest>();
  r.run(request);
  EXPECT_EQ(r.ids(), QStringList({"h", request->newNodeId}));
  EXPECT_NE(InsertNewlineAtCaretRequest().newNodeId, InsertNewlineAtCaretRequest().newNodeId);
  // Its command, run again on the same state, recreates the node under that id.
  r.editor->undo();
  // The command is resolved between undo and redo, while the caret is back on the rule, so it sees
  // the same state as the first run and must carry the same id.
  const auto command = commandFor(r, *request);
  r.editor->redo();
  EXPECT_EQ(r.ids(), QStringList({"h", request->newNodeId}));
  EXPECT_EQ(std::static_pointer_cast<BaseInsertNewlineAtCaretCommand>(command)->newNodeId(), request->newNodeId);

  // A protected node in the selection: Enter does nothing.
  EditorFixture p({ParagraphNode::make("k", SpannedText("keep"), 0, {{"isDeletable", false}})});
  p.caret("k", 2);
  p.run(std::make_shared<InsertNewlineAtCaretRequest>());
  EXPECT_EQ(p.ids(), QStringList({"k"}));
}

TEST(AttributionCommands, AcrossNodesToggleAndCollapsedRemoval) {
  const auto bold = named("bold");
  // Only offsets 0 to 2 of 6 are bold. Toggling a partly styled range fills it completely, and
  // toggling a fully styled range clears it, so two toggles do not restore this starting state.
  EditorFixture f({ParagraphNode::make("p", SpannedText("abcdef", SpanSet({{bold, 0, 2}})))});
  const DocumentSelection all(DocumentPosition::text("p", 0), DocumentPosition::text("p", 6));
  f.run(std::make_shared<ToggleTextAttributionsRequest>(all, AttributionSet{bold}));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(nodeAs<ParagraphNode>(f, "p")->text().hasAttributionAt(i, *bold)) << i;
  f.run(std::make_shared<ToggleTextAttributionsRequest>(all, AttributionSet{bold}));
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(nodeAs<ParagraphNode>(f, "p")->text().hasAttributionAt(i, *bold)) << i;

  EditorFixture g({para("A", "abcdefg"), std::make_shared<ImageNode>("i", "x.png"), para("B", "middle"), para("C", "uvwxyz")});
  // The range runs from offset 4 of "A" to offset 3 of "C" and its end is exclusive: "A" gets 4 to
  // 6, "B" gets everything, "C" gets 0 to 2. The image in between holds no text and is passed
  // over.
  g.run(std::make_shared<AddTextAttributionsRequest>(
      DocumentRange(DocumentPosition::text("A", 4), DocumentPosition::text("C", 3)), AttributionSet{bold}));
  // Draws one mark per character, "b" for bold and "." otherwise, so a wrong span shows up as a
  // readable pattern in the failure message.
  auto boldOffsets = [&](const char* id) {
    QString marks;
    const auto node = nodeAs<TextNode>(g, id);
    for (int i = 0; i < node->text().length(); ++i) marks += node->text().hasAttributionAt(i, *bold) ? 'b' : '.';
    return marks;
  };
  EXPECT_EQ(boldOffsets("A"), "....bbb");
  EXPECT_EQ(boldOffsets("B"), "bbbbbb");
  EXPECT_EQ(boldOffsets("C"), "bbb...");
  // Start and end are equal, which still addresses one character: the one at offset 5, the last of
  // "middle", loses its bold.
  g.run(std::make_shared<RemoveTextAttributionsRequest>(
      DocumentRange(DocumentPosition::text("B", 5), DocumentPosition::text("B", 5)), AttributionSet{bold}));
  EXPECT_EQ(boldOffsets("B"), "bbbbb.");
  // Undo puts the character's bold back.
  g.editor->undo();
  EXPECT_EQ(boldOffsets("B"), "bbbbbb");
}

TEST(PasteCommand, LinesSplitsCaretAndLinks) {
  // One paste into a single node "p" at the given offset, with the text of each resulting node in
  // document order and the caret expected afterwards.
  struct Case {
    const char* name;
    NodePtr node;
    int offset;
    QString content;
    QStringList texts;
    int caretNode;  // index in the document
    int caretOffset;
  };
  // The first line joins the text before the caret, later lines become nodes, and the text after
  // the caret moves to a tail node: "abcd" at 2 with two lines gives "abx", "y", "cd". With one
  // line nothing splits, and at the end of the text no empty tail is made. CR LF counts as one
  // break and so does a lone CR; a NUL is dropped while U+FFFC stays. Caret offsets count UTF-16
  // units, so an "e" with a combining accent ends at 2.
  const std::vector<Case> cases = {
      {"two lines", para("p", "abcd"), 2, "x\ny", {"abx", "y", "cd"}, 1, 1},
      {"one line", para("p", "abcd"), 2, "hello", {"abhellocd"}, 0, 7},
      {"CR LF", para("p", "abcd"), 2, "x\r\ny\r\nz", {"abx", "y", "z", "cd"}, 2, 1},
      {"lone CR", para("p", "ab"), 2, "x\ry", {"abx", "y"}, 1, 1},
      {"at the end", para("p", "ab"), 2, "x\ny", {"abx", "y"}, 1, 1},
      {"list item", item("p", "ab", 1), 1, "x\ny", {"ax", "y", "b"}, 1, 1},
      {"task", task("p", "ab", 0, true), 1, "x\ny", {"ax", "y", "b"}, 1, 1},
      {"NUL and U+FFFC", para("p", ""), 0, QString("a") + QChar(0) + QChar(0xFFFC), {QString("a") + QChar(0xFFFC)}, 0, 2},
      {"emoji at a line end", para("p", ""), 0, "\U0001F600\ne\u0301", {"\U0001F600", "e\u0301"}, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorFixture f({c.node});
    f.caret("p", c.offset);
    f.run(std::make_shared<PasteEditorRequest>(c.content, DocumentPosition::text("p", c.offset)));
    QStringList texts;
    // The unchecked cast holds because the table's cases start from and produce text nodes only; a
    // case with an image or rule would need another way to read it.
    for (const auto& n : *f.document) texts << static_cast<const TextNode&>(*n).text().textWithPlaceholders();
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(caretOf(f), DocumentPosition::text(f.document->getNodeAt(c.caretNode)->id(), c.caretOffset));
    // The name is a C string, so one side is wrapped in std::string to compare contents and not
    // pointers.
    if (c.name == std::string("list item")) {
      // The tail of a split list item remains a list item at the old indent, while the pasted
      // middle line is a plain paragraph.
      const auto tail = std::dynamic_pointer_cast<const ListItemNode>(f.document->getNodeAt(2));
      ASSERT_TRUE(tail);
      EXPECT_EQ(tail->indent(), 1);
      EXPECT_TRUE(std::dynamic_pointer_cast<const ParagraphNode>(f.document->getNodeAt(1)));
    }
    if (c.name == std::string("two lines")) {
      EXPECT_TRUE(hasBlockType(*f.document->getNodeAt(2), "paragraph"));
    }
    // One step, undone as one.
    f.editor->undo();
    EXPECT_EQ(f.ids(), QStringList({"p"}));
  }

  // The block type of the paragraph pasted into stays with its tail.
  EditorFixture h({styled("p", "abcd", "header2")});
  // No caret is placed first: the position inside the request alone decides where the text goes.
  h.run(std::make_shared<PasteEditorRequest>("x\ny", DocumentPosition::text("p", 2)));
  EXPECT_TRUE(hasBlockType(*h.document->getNodeAt(2), "header2"));

  // Empty content: nothing pasted, the caret stays.
  EditorFixture e({para("p", "abcd")});
  e.caret("p", 1);
  const std::size_t entries = e.editor->history().size();
  e.run(std::make_shared<PasteEditorRequest>("", DocumentPosition::text("p", 1)));
  EXPECT_EQ(e.textOf("p"), "abcd");
  EXPECT_EQ(caretOf(e), DocumentPosition::text("p", 1));
  // An empty paste must not add a history entry either, or the next undo would appear to do
  // nothing.
  EXPECT_EQ(e.editor->history().size(), entries);

  // Only the address in the middle is linked.
  EditorFixture l({para("p", "")});
  l.run(std::make_shared<PasteEditorRequest>("see https://example.com now", DocumentPosition::text("p", 0)));
  const SpannedText& text = nodeAs<ParagraphNode>(l, "p")->text();
  const auto spans = text.getAttributionSpansInRange([](const TextAttribution& a) { return a.id() == "link"; },
                                                     CharRange{0, text.length() - 1});
  ASSERT_EQ(spans.size(), 1u);
  // "see " takes offsets 0 to 3 and the address is 19 characters long, so the inclusive span is 4
  // to 22.
  EXPECT_EQ(spans[0].start, 4);
  EXPECT_EQ(spans[0].end, 22);
  EXPECT_EQ(static_cast<const LinkAttribution&>(*spans[0].attribution).url(), "https://example.com");

  // Brackets and closing punctuation around an address stay plain text.
  EditorFixture b({para("p", "")});
  b.run(std::make_shared<PasteEditorRequest>("see (https://a.org/x). Or example.com.", DocumentPosition::text("p", 0)));
  const SpannedText& bracketed = nodeAs<ParagraphNode>(b, "p")->text();
  const auto bracketLinks = bracketed.getAttributionSpansInRange([](const TextAttribution& a) { return a.id() == "link"; },
                                                                 CharRange{0, bracketed.length() - 1});
  ASSERT_EQ(bracketLinks.size(), 2u);
  // Span ends are inclusive and substring ends are exclusive, hence the added 1.
  EXPECT_EQ(bracketed.substring(bracketLinks[0].start, bracketLinks[0].end + 1), "https://a.org/x");
  EXPECT_EQ(bracketed.substring(bracketLinks[1].start, bracketLinks[1].end + 1), "example.com");

  // On a block's edge (the caret on a rule or an image): the lines become
  // paragraphs beside the block, which stays; the caret ends the last line.
  for (const TextAffinity edge : {TextAffinity::upstream, TextAffinity::downstream}) {
    SCOPED_TRACE(edge == TextAffinity::upstream ? "upstream edge" : "downstream edge");
    EditorFixture i({para("a", "A"), std::make_shared<ImageNode>("i", "x.png"), para("b", "B")});
    i.run(std::make_shared<PasteEditorRequest>("x\ny", DocumentPosition("i", UpstreamDownstreamNodePosition::of(edge))));
    ASSERT_EQ(i.document->nodeCount(), 5);
    const int first = edge == TextAffinity::upstream ? 1 : 2;
    EXPECT_TRUE(std::dynamic_pointer_cast<const ImageNode>(i.document->getNodeAt(edge == TextAffinity::upstream ? 3 : 1)));
    const auto x = std::dynamic_pointer_cast<const ParagraphNode>(i.document->getNodeAt(first));
    const auto y = std::dynamic_pointer_cast<const ParagraphNode>(i.document->getNodeAt(first + 1));
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->text().plainText(), "x");
    EXPECT_EQ(y->text().plainText(), "y");
    EXPECT_EQ(i.composer->selection(), DocumentSelection::collapsed(DocumentPosition::text(y->id(), 1)));
    i.editor->undo();
    EXPECT_EQ(i.document->nodeCount(), 3);
  }
  // An empty clipboard on a block pastes nothing.
  EditorFixture lone({std::make_shared<ImageNode>("i", "x.png")});
  lone.run(std::make_shared<PasteEditorRequest>("", DocumentPosition("i", UpstreamDownstreamNodePosition::downstream())));
  EXPECT_EQ(lone.document->nodeCount(), 1);

  // A megabyte on one line and a megabyte of lines.
  EditorFixture big({para("p", "ab")});
  big.run(std::make_shared<PasteEditorRequest>(QString(1 << 20, 'w'), DocumentPosition::text("p", 1)));
  EXPECT_EQ(nodeAs<ParagraphNode>(big, "p")->text().length(), (1 << 20) + 2);
  // The content ends with a newline, so it splits into 50000 lines plus an empty last one. The
  // first joins the text before offset 1 and the text after it becomes a tail node: 50001 + 1 =
  // 50002 nodes.
  big.run(std::make_shared<PasteEditorRequest>(QString("line www.example.com\n").repeated(50000), DocumentPosition::text("p", 1)));
  EXPECT_EQ(big.document->nodeCount(), 50002);
}

TEST(Addresses, TheDetectorsCorpus) {
  struct Case {
    const char* text;
    bool loose;
    QStringList found;  // as reported
  };
  const std::vector<Case> cases = {
      {"see https://example.com now", false, {"https://example.com"}},
      {"HTTP://EXAMPLE.COM/Path", false, {"HTTP://EXAMPLE.COM/Path"}},
      {"visit www.example.com.", false, {"http://www.example.com"}},
      {"example.com", false, {}},
      {"example.com", true, {"http://example.com"}},
      {"notes.txt and e.g. this", true, {}},
      {"(see https://example.com/a_(b))", false, {"https://example.com/a_(b)"}},
      {"(https://example.com)", false, {"https://example.com"}},
      {"https://example.com:8080/x?q=1&r=2#frag, then", false, {"https://example.com:8080/x?q=1&r=2#frag"}},
      {"example.org:8080/path", true, {"http://example.org:8080/path"}},
      {"münchen.de/straße", true, {"http://münchen.de/straße"}},
      {"https://例え.jp/パス", false, {"https://例え.jp/パス"}},
      {"write to me@example.com!", false, {"me@example.com"}},
      {"two: https://a.com and https://b.org.", false, {"https://a.com", "https://b.org"}},
  };
  for (const Case& c : cases) {
    QStringList found;
    // The literals contain non-ASCII host names and paths, so they are decoded as UTF-8 before
    // detection.
    for (const auto& d : detectAddresses(QString::fromUtf8(c.text), {.urls = true, .emails = true, .loose = c.loose})) {
      found << d.text;
    }
    EXPECT_EQ(found, c.found) << c.text;
  }

  // Parsing normalises differently from detection: a missing scheme becomes "https", and an email
  // address gets "mailto:".
  EXPECT_EQ(tryToParseUrl("me@example.com")->toString(), "mailto:me@example.com");
  EXPECT_EQ(tryToParseUrl("example.com")->toString(), "https://example.com");
  // The part before the colon must be read as a host with a port, not as a scheme called
  // "example.com".
  EXPECT_EQ(tryToParseUrl("example.com:8080")->toString(), "https://example.com:8080");
  EXPECT_EQ(tryToParseUrl("https://example.com/a")->toString(), "https://example.com/a");
  EXPECT_EQ(tryToParseUrl("ftp://files.example/x")->scheme(), "ftp");
  EXPECT_FALSE(tryToParseUrl("notes.txt"));
  EXPECT_FALSE(tryToParseUrl("word"));

  // Word ranges are half-open and the two spaces between the words produce no range of their own:
  // "ab" is 0 to 2 and "cd" is 4 to 6.
  EXPECT_EQ(calculateAllWordBoundaries("ab  cd"), (std::vector<WordRange>{{0, 2}, {4, 6}}));
  EXPECT_TRUE(calculateAllWordBoundaries("").empty());
  // From the end of "ab cd" the search goes back to 3, where "cd" begins; at offset 0 there is
  // nothing before and the answer is 0. An offset beyond the text, 3 in a text of length 2,
  // throws.
  EXPECT_EQ(wordStartBefore("ab cd", 5), 3);
  EXPECT_EQ(wordStartBefore("ab cd", 0), 0);
  EXPECT_THROW(wordStartBefore("ab", 3), EditorException);
}

// Fixture whose editor runs the linkify reaction with its default policy after the edits, so links
// appear without the test requesting them.
struct LinkFixture : EditorFixture {
  explicit LinkFixture(std::vector<NodePtr> nodes) : EditorFixture(std::move(nodes), {std::make_shared<LinkifyReaction>()}) {}
  // Sends one insert request per character and moves the fixture's clock on by 200000 before each.
  // The undo checks below rely on each character being a separate history step.
  void typeAtCaret(const QString& text) {
    for (const QChar c : text) {
      now += 200000;
      run(std::make_shared<InsertPlainTextAtCaretRequest>(QString(c)));
    }
  }
  // Looks through the attributions at one offset and returns the address of the first link, or a
  // null string if there is none. The id must name a text node, since the cast result is used
  // unchecked.
  QString linkAt(const QString& id, int offset) const {
    const auto node = std::dynamic_pointer_cast<const TextNode>(document->getNodeById(id));
    for (const auto& a : node->text().getAllAttributionsAt(offset)) {
      if (const auto* link = dynamic_cast<const LinkAttribution*>(a.get())) return link->url();
    }
    return {};
  }
};

TEST(LinkifyReaction, TypedAddressesBecomeLinks) {
  struct Case {
    const char* typed;
    QString link;  // at offset 0, "" for none
  };
  // The trailing space completes the word and triggers linking. The stored address comes out in
  // parsed form, with "https" or "mailto:" added. The bracketed case expects nothing at offset 0
  // because the bracket itself is there; its address is checked separately below.
  const std::vector<Case> cases = {{"https://example.com ", "https://example.com"},
                                   {"me@example.com ", "mailto:me@example.com"},
                                   {"example.com ", "https://example.com"},
                                   {"(example.com). ", ""},
                                   {"notes.txt ", ""},
                                   {"word ", ""}};
  for (const Case& c : cases) {
    LinkFixture f({para("p", "")});
    f.caret("p", 0);
    f.typeAtCaret(QString::fromUtf8(c.typed));
    EXPECT_EQ(f.linkAt("p", 0), c.link) << c.typed;
    const int space = static_cast<int>(QString::fromUtf8(c.typed).size()) - 1;
    EXPECT_EQ(f.linkAt("p", space), "") << "the space is not linked: " << c.typed;
  }
  // Around brackets and a full stop only the address is linked.
  LinkFixture b({para("p", "")});
  b.caret("p", 0);
  // The opening bracket is at 0, the address takes offsets 1 to 11 and the closing bracket is at
  // 12, so the four checks sit on both sides of both link ends.
  b.typeAtCaret("(example.com). ");
  EXPECT_EQ(b.linkAt("p", 0), "");
  EXPECT_EQ(b.linkAt("p", 1), "https://example.com");
  EXPECT_EQ(b.linkAt("p", 11), "https://example.com");
  EXPECT_EQ(b.linkAt("p", 12), "");

  // Enter after an address links it before the split.
  LinkFixture e({para("p", "")});
  e.caret("p", 0);
  // No space is typed after the address, so Enter is the event that has to complete the word. The
  // link starts at 3, behind "go" and its space.
  e.typeAtCaret("go www.example.com");
  e.run(std::make_shared<InsertNewlineAtCaretRequest>("n"));
  EXPECT_EQ(e.linkAt("p", 3), "https://www.example.com");
  EXPECT_EQ(e.linkAt("p", 2), "");

  // The link is its own step: undoing a word typed after it keeps it.
  LinkFixture u({para("p", "")});
  u.caret("p", 0);
  u.typeAtCaret("https://a.org ");
  u.typeAtCaret("word");
  // "word" was typed as four steps. One undo leaves "wor", three more remove the rest, and the
  // link survives because its step lies below them in the history.
  u.editor->undo();
  EXPECT_EQ(u.textOf("p"), "https://a.org wor");
  for (int i = 0; i < 3; ++i) u.editor->undo();
  EXPECT_EQ(u.textOf("p"), "https://a.org ");
  EXPECT_EQ(u.linkAt("p", 0), "https://a.org");
  // A space after a linked word adds no second link.
  u.caret("p", 14);
  const std::size_t entries = u.editor->history().size();
  u.typeAtCaret(" ");
  // Exactly one new entry: the typed space itself. Linking the word again would have recorded a
  // second one.
  EXPECT_EQ(u.editor->history().size(), entries + 1);
}

TEST(LinkifyReaction, TheRemovePolicyDropsALinkEditedInside) {
  const auto link = std::make_shared<LinkAttribution>("https://a.org");
  // Builds a document with a link over offsets 2 to 14 and deletes the "s" of "https" at offset 6,
  // an edit strictly inside the link, so that only the policy differs between the two runs.
  auto make = [&](LinkUpdatePolicy policy) {
    auto f = std::make_unique<EditorFixture>(
        std::vector<NodePtr>{ParagraphNode::make("p", SpannedText("x https://a.org y", SpanSet({{link, 2, 14}})))},
        std::vector<std::shared_ptr<EditReaction>>{std::make_shared<LinkifyReaction>(policy)});
    // The link is also made an active typing style, because removing it from the text alone would
    // let the next typed character bring it back.
    f->composer->preferences().addStyle(link);
    f->run(std::make_shared<DeleteContentRequest>(
        DocumentRange(DocumentPosition::text("p", 6), DocumentPosition::text("p", 7))));
    return f;
  };
  // Counts attributions of any kind, which equals the number of links here because the text was
  // created with no other span.
  auto linked = [](const EditorFixture& f, int offset) {
    return std::dynamic_pointer_cast<const TextNode>(f.document->getNodeById("p"))->text().getAllAttributionsAt(offset).size();
  };
  const auto kept = make(LinkUpdatePolicy::preserve);
  EXPECT_EQ(linked(*kept, 5), 1);
  const auto removed = make(LinkUpdatePolicy::remove);
  // After the deletion the address is 12 characters long and takes offsets 2 to 13; the link must
  // be gone from all of it, not just around the edit.
  for (int i = 2; i < 14; ++i) EXPECT_EQ(linked(*removed, i), 0) << i;
  EXPECT_FALSE(removed->composer->preferences().currentStyles().contains(*link));
}

}  // namespace
}  // namespace tellwick::editor
