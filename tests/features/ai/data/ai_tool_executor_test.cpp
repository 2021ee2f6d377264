/*
 * Sends tool calls through the executor and checks both the answer and what is left in the
 * database. The rewrite tool gets most of the attention: it must save an open editor, refuse
 * content that Markdown cannot carry, take a snapshot, store the new text and reload the editor,
 * in an order that loses none of the writer's words. Refusals are checked together with the stored
 * row and the snapshot list, since a refused call must leave both alone. Other tests cover the
 * project a call may reach, errors thrown by handlers, and the comment and binder lists.
 */
#include <gmock/gmock.h>

#include <QPromise>
#include <stdexcept>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"
#include "features/ai/data/services/tool_handlers/document_tool_handler.h"
#include "features/documents/domain/usecases/document_serialization.h"

namespace tellwick::ai {
namespace {

using editing::storedParagraphDocument;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Puts an ordinary paragraph in front of the given node, so a check that looked only at the first
// node would miss the block.
std::string withNode(const Json& node) {
  Json nodes = Json::array();
  nodes.push_back(parseJson(storedParagraphDocument("Before the block"))->at("nodes").at(0));
  nodes.push_back(node);
  return dumpJson(Json{{"version", 1}, {"nodes", nodes}});
}

Json updateArguments(const std::string& documentId, const std::string& content) {
  return Json{{"documentId", documentId}, {"content", content}};
}

class AiToolExecutionTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    // This one lands in project pA, the one most calls here run against. b1 is the stranger in pB.
    addDocument("a1", storedParagraphDocument("stored text"));
    addDocument("b1", storedParagraphDocument("another project's text"), "pB");
  }
};

TEST_F(AiToolExecutionTest, ARewriteSavesTheOpenEditorFirstKeepsASnapshotAndReloadsIt) {
  auto editor = openEditor("a1");
  // The edit is still unsaved when the call runs. If the tool read the stored row without saving
  // the editor first, the snapshot would hold "stored text" and the edit would be lost.
  editor->add(editing::UpdateContentEvent(storedParagraphDocument("the writer's edit")));
  const AiToolResult result = run(call("update_document_content", updateArguments("a1", "# New\n\nAI text")));
  EXPECT_EQ(result, (AiToolResult{"c1", "update_document_content", true, "Document content updated."}));
  // The writer's edit was stored first, and kept in the snapshot the rewrite made.
  const auto kept = snapshots->getSnapshots("a1").value();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].name, kBeforeAiEditSnapshotName);
  EXPECT_EQ(kept[0].content, storedParagraphDocument("the writer's edit"));
  const database::DocumentEntry now = row("a1");
  // Node ids are left out on both sides, so only the structure and the text are compared.
  EXPECT_EQ(withoutNodeIds(now.content), markdownJson("# New\n\nAI text"));
  EXPECT_EQ(now.contentVersion, 1);
  // "New", "AI" and "text"; the heading mark is not counted as a word.
  EXPECT_EQ(now.wordCount, 3);
  ASSERT_TRUE(editor->loaded());
  EXPECT_EQ(editor->loaded()->currentContent, now.content);
  // The reload must leave the editor clean, or it would count the tool's text as an edit of the
  // writer.
  EXPECT_FALSE(editor->loaded()->hasUnsavedChanges);
}

TEST_F(AiToolExecutionTest, ASessionRecordsTheFirstContentAndTheSummary) {
  executor->startSession("plan");
  ASSERT_TRUE(run(call("update_document_content", updateArguments("a1", "one"))).success);
  ASSERT_TRUE(run(call("update_document_content", updateArguments("a1", "two"))).success);
  const AiSessionChanges changes = executor->endSession();
  // The second rewrite replaced "one", but the session keeps the text from before its first
  // change. That is what an undo has to return to.
  EXPECT_EQ(changes.documentSnapshots.at("a1"), storedParagraphDocument("stored text"));
  // Summaries are not merged: two calls on the same document give two equal lines.
  EXPECT_THAT(changes.actionSummaries, ElementsAre("Updated content of \"Chapter\"", "Updated content of \"Chapter\""));
}

TEST_F(AiToolExecutionTest, CustomBlocksAreRefusedUnlessTheSafeguardIsOff) {
  const std::string dialogue =
      withNode(Json{{"type", "dual_dialogue"}, {"id", "dd"}, {"left", Json::object()}, {"right", Json::object()}});
  addDocument("a2", dialogue);
  const AiToolResult refused = run(call("update_document_content", updateArguments("a2", "plain")));
  // The refusal comes before the snapshot is made, so the checks below find the content unchanged
  // and no snapshot.
  EXPECT_EQ(refused, (AiToolResult{"c1", "update_document_content", false, kCustomBlocksRefusedText}));
  EXPECT_EQ(stored("a2"), dialogue);
  EXPECT_THAT(snapshotNames("a2"), IsEmpty());

  // The second argument of run switches the safeguard off for this call, and the same block is
  // then overwritten.
  EXPECT_TRUE(run(call("update_document_content", updateArguments("a2", "plain")), true).success);
  EXPECT_EQ(withoutNodeIds(stored("a2")), markdownJson("plain"));
}

TEST_F(AiToolExecutionTest, CustomBlocksAreFoundOnlyInDocumentJson) {
  struct Case {
    const char* name;
    std::string content;
    bool expected;
  };
  // The content has to parse as JSON with a list of nodes before a type counts. A block's name in
  // plain text does not match, and broken JSON gives false, not an error.
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"plain text naming a block", "stat_block and dual_dialogue", false},
      {"broken JSON", R"({"nodes":[{"type":"stat_block")", false},
      {"nodes not a list", R"({"version":1,"nodes":{"type":"stat_block"}})", false},
      {"paragraphs only", storedParagraphDocument("x"), false},
      {"a pin", withNode(Json{{"type", "pin"}, {"id", "p"}}), true},
      {"an idea card", withNode(Json{{"type", "idea_card"}, {"id", "i"}}), true},
      {"a random table", withNode(Json{{"type", "random_table"}, {"id", "r"}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(containsCustomBlocks(c.content), c.expected);
  }
}

TEST_F(AiToolExecutionTest, ARewriteThatWouldLoseBlocksOrLinksNamesThem) {
  // Both nodes are items but only the first has a compendium link, hence 2 blocks and 1 link in
  // the message.
  const std::string items = dumpJson(Json{
      {"version", 1},
      {"nodes", Json::array({Json{{"type", "item"}, {"id", "i1"}, {"linkedCompendiumId", "entry-1"}},
                             Json{{"type", "item"}, {"id", "i2"}}})}});
  addDocument("a3", items);
  EXPECT_EQ(markdownRoundTripLoss(items),
            "Cannot rewrite this document through Markdown: it would lose 2 item block(s) and 1 compendium link(s).");
  const AiToolResult refused = run(call("update_document_content", updateArguments("a3", "plain")));
  EXPECT_FALSE(refused.success);
  // The refusal names what would be lost, so the model learns why the document cannot be rewritten
  // this way.
  EXPECT_THAT(refused.content, HasSubstr("2 item block(s)"));
  EXPECT_EQ(stored("a3"), items);
  // Text and plain text travel through Markdown whole.
  EXPECT_EQ(markdownRoundTripLoss(storedParagraphDocument("text")), std::nullopt);
  // Content that is not document JSON has no blocks to lose, so old plain text passes.
  EXPECT_EQ(markdownRoundTripLoss("old plain text"), std::nullopt);
}

TEST_F(AiToolExecutionTest, EmptyContentEmptiesTheDocumentAfterItsSnapshot) {
  // An empty text is a valid value for content and is not treated as a missing parameter. The old
  // text remains in the snapshot.
  EXPECT_TRUE(run(call("update_document_content", updateArguments("a1", ""))).success);
  EXPECT_THAT(snapshotNames("a1"), ElementsAre(kBeforeAiEditSnapshotName));
  EXPECT_EQ(withoutNodeIds(stored("a1")), markdownJson(""));
  EXPECT_EQ(row("a1").wordCount, 0);
}

TEST_F(AiToolExecutionTest, ACallReachesOnlyTheChatsProject) {
  struct Case {
    const char* name;
    AiToolCall call;
    std::optional<std::string> project;
    std::string expected;
  };
  // A document of another project gets the same words as one that does not exist, so the answer
  // does not give away that it is there. A project named in the arguments cannot widen the reach
  // either: pB is refused in a chat that belongs to pA, even though a1 itself is in pA.
  const std::vector<Case> cases = {
      {"another project's document", call("update_document_content", updateArguments("b1", "x")), "pA",
       "Document not found: b1"},
      {"a missing document", call("update_document_content", updateArguments("zz", "x")), "pA",
       "Document not found: zz"},
      {"another project named",
       call("update_document_content", Json{{"documentId", "a1"}, {"content", "x"}, {"projectId", "pB"}}), "pA",
       "Project not found: pB"},
      {"a chat without a project", call("update_document_content", updateArguments("a1", "x")), std::nullopt,
       kNoProjectForChatText},
      {"comments of another project's document", call("list_comments", Json{{"documentId", "b1"}}), "pA",
       "Document not found: b1"},
      {"no document id", call("update_document_content", Json{{"content", "x"}}), "pA",
       "Missing required parameter: documentId"},
      {"a number for the content", call("update_document_content", Json{{"documentId", "a1"}, {"content", 3}}), "pA",
       "Error executing update_document_content: content must be a text, not a number 3"},
      {"an unknown tool", call("foo", Json::object()), "pA", "Unknown tool: foo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AiToolResult result = run(c.call, false, c.project);
    // Failed results carry the id and name of the call too, so an answer can be matched to its
    // call.
    EXPECT_EQ(result, (AiToolResult{c.call.id, c.call.name, false, c.expected}));
  }
  // Checked once after the loop, because no case may change either document, whatever its reason
  // for failing.
  EXPECT_EQ(stored("a1"), storedParagraphDocument("stored text"));
  EXPECT_EQ(stored("b1"), storedParagraphDocument("another project's text"));
  EXPECT_THAT(snapshotNames("a1"), IsEmpty());
  EXPECT_THAT(snapshotNames("b1"), IsEmpty());
}

TEST_F(AiToolExecutionTest, CommentsAreListedTwoLinesEachResolvedOnesOnRequest) {
  comments::CommentEntity open{.id = "k1", .documentId = "a1", .anchorNodeId = "p0", .anchorStartOffset = 2,
                               .anchorEndOffset = 7, .body = "Tighten this", .authorName = "Ann"};
  open.createdAt = DateTime::local(2024, 1, 1, 9, 0);
  // A copy keeps the anchor and the author, so the two lines differ only in id, text and the
  // resolved mark. The later creation time puts it second.
  comments::CommentEntity done = open;
  done.id = "k2";
  done.body = "Fixed";
  done.createdAt = DateTime::local(2024, 1, 1, 10, 0);
  done.resolvedAt = DateTime::local(2024, 1, 2, 9, 0);
  ASSERT_TRUE(comments->addComment(open).ok());
  ASSERT_TRUE(comments->addComment(done).ok());

  // k2 is left out unless includeResolved is given.
  EXPECT_EQ(run(call("list_comments", Json{{"documentId", "a1"}})).content,
            "- k1 | Ann | anchor: node=p0 offset=2-7\n  \"Tighten this\"\n");
  EXPECT_EQ(run(call("list_comments", Json{{"documentId", "a1"}, {"includeResolved", true}})).content,
            "- k1 | Ann | anchor: node=p0 offset=2-7\n  \"Tighten this\"\n"
            "- k2 | Ann [RESOLVED] | anchor: node=p0 offset=2-7\n  \"Fixed\"\n");
  addDocument("a4", storedParagraphDocument("quiet"));
  // Having no comments is a success with a sentence of its own, not an empty text or an error.
  EXPECT_EQ(run(call("list_comments", Json{{"documentId", "a4"}})),
            (AiToolResult{"c1", "list_comments", true, "No comments found on this document."}));
}

TEST_F(AiToolExecutionTest, AHandlersErrorBecomesAFailedResultWithTheCallsIdAndName) {
  // Throws before a future exists, so the executor has to catch around the call of the handler
  // itself.
  executor->setHandler("throws", [](const AiToolCall&, const AiToolCallContext&) -> QFuture<AiToolResult> {
    throw std::runtime_error("boom");
  });
  // Here the handler returns normally and the error sits in the future, appearing only when the
  // result is taken. start() comes before the exception is set and finish() after it, as QPromise
  // expects.
  executor->setHandler("fails_later", [](const AiToolCall&, const AiToolCallContext&) {
    QPromise<AiToolResult> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error("late boom")));
    promise.finish();
    return promise.future();
  });
  // Returns a result without id and name; the executor fills in those of the call.
  executor->setHandler("unstamped", [](const AiToolCall&, const AiToolCallContext&) {
    return readyToolResult(AiToolResult{.success = true, .content = "ok"});
  });
  EXPECT_EQ(run(call("throws", Json::object(), "x1")),
            (AiToolResult{"x1", "throws", false, "Error executing throws: boom"}));
  EXPECT_EQ(run(call("fails_later", Json::object(), "x2")),
            (AiToolResult{"x2", "fails_later", false, "Error executing fails_later: late boom"}));
  EXPECT_EQ(run(call("unstamped", Json::object(), "x3")), (AiToolResult{"x3", "unstamped", true, "ok"}));
}

TEST_F(AiToolExecutionTest, TheBinderListHoldsEveryRowOfTheProjectBySortOrder) {
  database::DocumentsTableCompanion folder;
  folder.id = "f1";
  folder.projectId = "pA";
  folder.title = "Part One";
  folder.isFolder = true;
  // A negative order puts the folder before a1, although it is inserted later.
  folder.sortOrder = -1;
  ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(folder).ok());
  // A document in the trash still appears in the list.
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("a1").ok());
  const auto listed = executor->fetchBinderDocuments("pA");
  ASSERT_TRUE(listed.ok());
  // A folder is listed with the type "folder", any other row with its stored document type.
  EXPECT_THAT(listed.value(), ElementsAre(AiBinderDocument{"f1", "Part One", "folder"},
                                          AiBinderDocument{"a1", "Chapter", row("a1").documentType}));
}

}  // namespace
}  // namespace tellwick::ai
