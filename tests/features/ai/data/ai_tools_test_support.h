/*
 * Builds a test database, the real stores over it and an AiToolExecutor that works on them, so
 * that a test can send a tool call and look at what it left behind. Rows are seeded with
 * addDocument and addFolder, calls go through run, and results are read back with stored, row or
 * snapshotNames. The changes of a session become an AiSessionRecord, which undo or undoPlan hands
 * to the same executor. Open panes and the coordinator share one set of fake timers, which move
 * only when a test advances them.
 */
#pragma once

// What the tool tests share: an encrypted database with two projects' rows,
// editor panes over it on hand-driven timers, and the executor wired to the
// real snapshot and comment stores.

#include <QCoreApplication>
#include <memory>
#include <string>

#include "core/database/migrations/migration_handler.h"
#include "core/database/operations/document_operations.h"
#include "core/database/table_test_support.h"
#include "features/ai/data/services/ai_anchor_resolver.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/data/history_binder_edits.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/plotting/data/repositories/plot_point_repository_impl.h"
#include "features/plotting/data/repositories/plotline_repository_impl.h"
#include "features/bookmarks/data/repositories/bookmark_repository.h"
#include "features/comments/data/comment_repository.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/tags/data/tag_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/editor/editor_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "platform/json/json.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/outside_programs.h"

namespace tellwick::ai::tooltest {

// Several stores are kept as members as well as given to the executor, so a test looks at the very
// objects the executor works with. The others, such as goals, anchors and plotlines, are held
// through the executor's services alone.
class AiToolsTest : public tellwick::testing::DatabaseTest {
 protected:
  // The tables come first, then the timers and preferences, then the stores built from them. A new
  // store belongs after everything its constructor takes: the binder edits, for one, need both the
  // history and the worldbuilding service.
  void SetUp() override {
    DatabaseTest::SetUp();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    // The scratchpad as sync makes it, with the id column it does not declare.
    ASSERT_TRUE(connection().execute("DROP TABLE scratchpad_entries"));
    createSyncedShape(db().scratchpadTable());
    ASSERT_TRUE(database::ensureLocalOnlyTables(db()).ok());
    timers = std::make_shared<editing::FakeEditorTimers>();
    prefs = std::make_shared<InMemoryPreferenceStore>();
    coordinator = std::make_shared<AiEditCoordinator>(timers);
    snapshots = std::make_shared<binder::SnapshotRepository>(db());
    comments = std::make_shared<comments::CommentRepositoryImpl>(db());
    history = std::make_shared<binder::BinderHistory>();
    worldbuilding = std::make_shared<WorldbuildingSyncService>(db());
    bookmarks = std::make_shared<bookmarks::BookmarkRepository>(db());
    tags = std::make_shared<tags::TagRepository>(db());
    scratchpad = std::make_shared<scratchpad::ScratchpadRepository>(db(), *prefs);
    // The worldbuilding service goes to the executor, the binder edits and the character
    // repository as one shared object, so all three work through the same instance.
    AiToolExecutorServices services;
    services.database = &db();
    services.coordinator = coordinator;
    services.snapshots = snapshots;
    services.comments = comments;
    services.worldbuilding = worldbuilding;
    services.binderEdits = std::make_shared<binder::HistoryBinderEdits>(db(), history, worldbuilding);
    services.bookmarks = bookmarks;
    services.anchors = std::make_shared<AiAnchorResolver>(db());
    services.search = std::make_shared<find_replace::DocumentSearchRepositoryImpl>(db());
    services.goals = std::make_shared<goals::GoalRepositoryImpl>(db());
    services.tags = tags;
    services.scratchpad = scratchpad;
    services.characters = std::make_shared<characters::CharacterRepositoryImpl>(db(), worldbuilding);
    services.ideaBoards = std::make_shared<idea_boards::IdeaBoardRepository>(db());
    services.plotlines = std::make_shared<plotting::PlotlineRepositoryImpl>(db());
    services.plotPoints = std::make_shared<plotting::PlotPointRepositoryImpl>(db());
    // The move leaves the local services struct spent. The fixture's own members stay valid
    // because their shared pointers were copied into it.
    executor = std::make_unique<AiToolExecutor>(std::move(services));
  }
  // The executor and the panes work over db(), so they are let go first, while the base class
  // still has the database up.
  void TearDown() override {
    executor.reset();
    editors.clear();
    DatabaseTest::TearDown();
  }

  // A failed insert is reported here, but the assertion returns only from this helper, so the test
  // body goes on. The same holds for addFolder.
  void addDocument(const std::string& id, const std::string& content, const std::string& projectId = "pA",
                   const std::string& title = "Chapter") {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = projectId;
    c.title = title;
    c.content = content;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  void addFolder(const std::string& id, const std::string& title, std::optional<std::string> parent = std::nullopt,
                 const std::string& projectId = "pA") {
    database::DocumentsTableCompanion c;
    c.id = id;
    c.projectId = projectId;
    c.title = title;
    c.isFolder = true;
    c.parentId = parent;
    // The parent must already be inserted, because its stored depth is read here. A folder without
    // a parent gets depth 0, its child 1 and a grandchild 2.
    c.depth = parent ? row(*parent).depth + 1 : 0;
    ASSERT_TRUE(database::DocumentOperations(db()).insertDocument(c).ok());
  }
  std::string stored(const std::string& id) { return editing::storedDocumentContent(db(), id); }
  // Document JSON without its node ids, which every conversion draws afresh.
  static std::string withoutNodeIds(const std::string& content) {
    auto parsed = parseJson(content);
    if (!parsed || !parsed.value().is_object() || !parsed.value().contains("nodes")) return content;
    Json json = std::move(parsed).value();
    for (Json& node : json["nodes"]) node.erase("id");
    return dumpJson(json);
  }
  // Gives the expected side of a comparison; the stored side needs withoutNodeIds around it.
  static std::string markdownJson(std::string_view markdown) {
    return withoutNodeIds(editor::DocumentSerializer::fromMarkdown(markdown));
  }
  // The first value() unwraps the query's result and the second the row that may be absent, so the
  // id must exist.
  database::DocumentEntry row(const std::string& id) {
    return database::DocumentOperations(db()).getDocumentById(id).value().value();
  }
  std::vector<std::string> snapshotNames(const std::string& documentId) {
    std::vector<std::string> names;
    const auto stored = snapshots->getSnapshots(documentId);
    for (const auto& s : stored.value()) names.push_back(s.name);
    return names;
  }

  // A pane on the document, registered as the editor screen does.
  std::shared_ptr<editing::EditorBloc> openEditor(const std::string& documentId) {
    // The pane gets the same timers as the coordinator, so a single advance drives both.
    auto editor = std::make_shared<editing::EditorBloc>(editing::testEditorBlocServices(db(), prefs, timers));
    editor->add(editing::LoadDocumentEvent(documentId));
    coordinator->registerEditor(editor, documentId);
    // Keeps the pane alive until TearDown even when the test ignores the returned pointer.
    editors.push_back(editor);
    return editor;
  }

  static AiToolCall call(const std::string& name, Json arguments, const std::string& id = "c1") {
    return AiToolCall{.id = id, .name = name, .arguments = std::move(arguments)};
  }
  // Runs the call for a chat of `projectId` and gives its result once the future has one.
  AiToolResult run(const AiToolCall& c, bool allowCustomBlocks = false,
                   std::optional<std::string> projectId = std::string("pA")) {
    QFuture<AiToolResult> future = executor->execute(c, allowCustomBlocks, projectId);
    // The listing reads in slices and counts in a worker; everything else answers at once.
    if (!future.isFinished()) tellwick::testing::waitUntil([&future] { return future.isFinished(); });
    EXPECT_TRUE(future.isFinished());
    // QFuture::result() blocks until there is a result, so an unfinished future gives an empty
    // answer after the recorded failure instead of hanging the test.
    return future.isFinished() ? future.result() : AiToolResult{};
  }

  // Waits for the future on the fake clock, on which open editors save.
  template <class T>
  bool finishOnFakeClock(const QFuture<T>& future) {
    // At most 50 steps of 1000 each, with the event loop run after every step so that what the
    // timers queued is delivered before the next check. A future that is already finished advances
    // nothing.
    for (int i = 0; i < 50 && !future.isFinished(); ++i) {
      timers->advance(1000);
      QCoreApplication::processEvents();
    }
    EXPECT_TRUE(future.isFinished());
    return future.isFinished();
  }
  AiUndoOutcome undo(const AiSessionRecord& record) {
    // For plans whose documents may be open in a pane. A future still unfinished after the last
    // step is told apart by the error "unfinished".
    QFuture<AiUndoOutcome> done = executor->undoSession(record);
    return finishOnFakeClock(done) ? done.result() : AiUndoOutcome{.error = "unfinished"};
  }
  // Ends the session and keeps it as the chat stores a finished plan "plan".
  AiSessionRecord endSessionAsRecord(const std::string& projectId = "pA") {
    // The timestamp comes from DateTime::now(), not from the fake timers, so advancing them does
    // not age the record. projectId is only written into the record and does not alter which
    // project the calls ran for.
    const AiSessionChanges changes = executor->endSession();
    return AiSessionRecord{.planId = "plan",
                           .projectId = projectId,
                           .timestamp = DateTime::now(),
                           .documentSnapshots = changes.documentSnapshots,
                           .createdBookmarkIds = changes.createdBookmarkIds,
                           .createdCommentIds = changes.createdCommentIds,
                           .entitySnapshots = changes.entitySnapshots,
                           .actionSummaries = changes.actionSummaries,
                           .createdEntityIds = changes.createdEntityIds};
  }
  // The id after "ID " in a creation's answer.
  static std::string createdId(const AiToolResult& result) {
    // Skips the three characters of "ID " and takes the next 36, the length of a UUID with its
    // hyphens. The first "ID " in the answer counts, and an answer without one gives an empty
    // string.
    const auto at = result.content.find("ID ");
    return at == std::string::npos ? std::string() : result.content.substr(at + 3, 36);
  }
  // A finished plan of project pA as the session file keeps it, saved now.
  static AiSessionRecord recordOf(const AiSessionChanges& changes, const std::string& planId = "plan") {
    // Takes changes the test already holds, so they can be examined or altered before they become
    // a record; endSessionAsRecord ends the session itself.
    return AiSessionRecord{.planId = planId,
                           .projectId = "pA",
                           .timestamp = DateTime::now(),
                           .documentSnapshots = changes.documentSnapshots,
                           .createdBookmarkIds = changes.createdBookmarkIds,
                           .createdCommentIds = changes.createdCommentIds,
                           .entitySnapshots = changes.entitySnapshots,
                           .actionSummaries = changes.actionSummaries,
                           .createdEntityIds = changes.createdEntityIds};
  }
  // What the sqlcipher shell prints for the statements over the test's file;
  // the key goes in on standard input, never on a command line.
  std::string readWithSqlcipher(const std::string& statements) {
    auto read = tellwick::testing::runOutsideProgram(
        QStringLiteral("sqlcipher"), {path("tables.db")}, QStringLiteral("sqlcipher"), 30000,
        QByteArray::fromStdString(keyPragma()) + "\n" + QByteArray::fromStdString(statements));
    EXPECT_TRUE(read);
    return read ? read->output.toStdString() : std::string();
  }
  // The undo of a plan that touched no open editor.
  AiUndoOutcome undoPlan(const AiSessionRecord& record) {
    // Waits without moving the fake timers, which is why it suits only plans without open panes;
    // undo advances them.
    QFuture<AiUndoOutcome> done = executor->undoSession(record);
    if (!done.isFinished()) tellwick::testing::waitUntil([&done] { return done.isFinished(); });
    return done.isFinished() ? done.result() : AiUndoOutcome{.error = "unfinished"};
  }

  std::shared_ptr<editing::FakeEditorTimers> timers;
  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<AiEditCoordinator> coordinator;
  std::shared_ptr<binder::SnapshotRepository> snapshots;
  std::shared_ptr<comments::CommentRepositoryImpl> comments;
  // Shared with the binder edits given to the executor, so a test can see the steps they record.
  std::shared_ptr<binder::BinderHistory> history;
  std::shared_ptr<WorldbuildingSyncService> worldbuilding;
  std::shared_ptr<bookmarks::BookmarkRepository> bookmarks;
  std::shared_ptr<tags::TagRepository> tags;
  std::shared_ptr<scratchpad::ScratchpadRepository> scratchpad;
  std::unique_ptr<AiToolExecutor> executor;
  std::vector<std::shared_ptr<editing::EditorBloc>> editors;
};

}  // namespace tellwick::ai::tooltest
