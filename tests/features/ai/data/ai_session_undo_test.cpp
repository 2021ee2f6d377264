/*
 * Runs a whole AI plan through the real tools, turns the session into a record, and checks what
 * undoing that record does to the documents. Each test starts with runPlan, may then add work done
 * by the writer, and calls undo with the record. expectAsBefore states the common end: the four
 * existing documents are back as they were, whatever the writer did in between. The fifth document
 * is checked apart, since its fate depends on whether it was changed later.
 */
#include <gmock/gmock.h>

#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/domain/models/ai_session_record.h"

namespace tellwick::ai {
namespace {

using editing::storedParagraphDocument;

// One plan renames a1, moves a2, deletes a3, rewrites a4 and creates a fifth document.
class AiSessionUndoTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    addFolder("f1", "Part One");
    for (const char* id : {"a1", "a2", "a3", "a4"}) {
      addDocument(id, storedParagraphDocument(std::string("text of ") + id), "pA", std::string("Title ") + id);
    }
    // Taken before the plan runs; before[1] is a2, whose sort order the undo has to bring back
    // along with its parent.
    before = {row("a1"), row("a2"), row("a3"), row("a4")};
  }

  // The calls must lie between startSession and endSessionAsRecord, because the record is built
  // from what the session gathered. Each call touches a different document, so each kind of change
  // can be checked alone.
  AiSessionRecord runPlan() {
    executor->startSession("plan");
    EXPECT_TRUE(run(call("rename_document", {{"documentId", "a1"}, {"newTitle", "Renamed"}})).success);
    EXPECT_TRUE(run(call("move_document", {{"documentId", "a2"}, {"newParentId", "f1"}})).success);
    EXPECT_TRUE(run(call("delete_document", {{"documentId", "a3"}})).success);
    EXPECT_TRUE(run(call("update_document_content", {{"documentId", "a4"}, {"content", "AI text"}})).success);
    const AiToolResult made = run(call("create_document", {{"projectId", "pA"}, {"title", "Fifth"}}));
    EXPECT_TRUE(made.success);
    // The new id is known only from the tool's answer: the + 3 steps over "ID ", and the next 36
    // characters are the id without the full stop after it.
    created = made.content.substr(made.content.find("ID ") + 3, 36);
    return endSessionAsRecord();
  }
  // Marks the record as changed after the session's record was saved.
  void touchLater(const std::string& id, const AiSessionRecord& record) {
    database::DocumentsTableCompanion change;
    // One minute past the record's own time makes the row newer than the plan, without waiting for
    // the clock.
    change.updatedAt = record.timestamp.toUtc() + std::chrono::minutes(1);
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(id, change).ok());
  }
  void expectAsBefore() {
    EXPECT_EQ(row("a1").title, "Title a1");
    EXPECT_EQ(row("a2").parentId, std::nullopt);
    EXPECT_EQ(row("a2").sortOrder, before[1].sortOrder);
    EXPECT_EQ(row("a2").depth, 0);
    EXPECT_FALSE(row("a3").isDeleted);
    EXPECT_EQ(stored("a4"), storedParagraphDocument("text of a4"));
    EXPECT_EQ(row("a4").contentVersion, 1);
    // "text of a4" has three words and the plan's "AI text" two, so the count shows that it was
    // restored with the content.
    EXPECT_EQ(row("a4").wordCount, 3);
  }

  std::vector<database::DocumentEntry> before;
  std::string created;
};

TEST_F(AiSessionUndoTest, OneUndoReversesTheWholePlan) {
  const AiSessionRecord record = runPlan();
  EXPECT_EQ(row("a1").title, "Renamed");
  EXPECT_TRUE(row("a3").isDeleted);
  const AiUndoOutcome outcome = undo(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  expectAsBefore();
  EXPECT_TRUE(row(created).isDeleted);  // in the trash, restorable
  EXPECT_EQ(outcome.kept, 0);
  // The one document is a4, the only one whose content was rewritten.
  EXPECT_EQ(outcome.documents, 1);
  EXPECT_EQ(outcome.entityChanges, 4);  // three documents' fields, one created document
}

TEST_F(AiSessionUndoTest, TheWritersLaterWorkIsKept) {
  const AiSessionRecord record = runPlan();
  // Writes to a4 after the plan. Undo still puts the old text back, but first keeps the writer's
  // version in a snapshot.
  ASSERT_TRUE(database::DocumentOperations(db())
                  .updateDocumentContent("a4", storedParagraphDocument("the writer's later text"))
                  .ok());
  // The created document now looks changed since the plan, so undo leaves it out of the trash and
  // counts it in kept.
  touchLater(created, record);
  const AiUndoOutcome outcome = undo(record);
  EXPECT_EQ(outcome.error, std::nullopt);
  expectAsBefore();
  const auto kept = snapshots->getSnapshots("a4").value();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(kept.front().name, kBeforeAiUndoSnapshotName);
  EXPECT_EQ(kept.front().content, storedParagraphDocument("the writer's later text"));
  EXPECT_FALSE(row(created).isDeleted);
  EXPECT_EQ(outcome.kept, 1);
}

TEST_F(AiSessionUndoTest, AnEditorThatCannotSaveStopsTheUndoUntilItHas) {
  const AiSessionRecord record = runPlan();
  auto editor = openEditor("a4");
  // The trigger refuses only updates of the content column. Undoing the rename would still be
  // possible, so a title that stays "Renamed" proves that the undo itself stopped early.
  ASSERT_TRUE(connection().execute(
      "CREATE TRIGGER refuse_saves BEFORE UPDATE OF content ON documents BEGIN SELECT RAISE(ABORT, 'busy'); END"));
  editor->add(editing::UpdateContentEvent(storedParagraphDocument("unsaved words")));
  const AiUndoOutcome stopped = undo(record);
  EXPECT_EQ(stopped.error, "Could not save editor state for document a4");
  EXPECT_EQ(row("a1").title, "Renamed");  // nothing after the stop ran

  ASSERT_TRUE(connection().execute("DROP TRIGGER refuse_saves"));
  timers->advance(30000);  // the editor's own retry stores the words
  ASSERT_FALSE(editor->loaded()->hasUnsavedChanges);
  // The same record can be used again, because the stopped run changed nothing.
  const AiUndoOutcome done = undo(record);
  EXPECT_EQ(done.error, std::nullopt);
  expectAsBefore();
  EXPECT_EQ(snapshots->getSnapshots("a4").value().front().content, storedParagraphDocument("unsaved words"));
  // The open editor has to show the restored text too, or its old words could be saved over it.
  EXPECT_EQ(editor->loaded()->currentContent, storedParagraphDocument("text of a4"));
}

}  // namespace
}  // namespace tellwick::ai
