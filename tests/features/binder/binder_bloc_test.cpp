/*
 * Drives the binder, the tree of a project's documents, against a real database. A test adds rows,
 * calls load() and sends events. The binder runs commands that write through the queries object,
 * records them in a history for undo and redo, and publishes new states. Results are read from two
 * sides, the published state and the table rows. Writes made past the binder reach it through a
 * watch that needs the event loop, so settle() or waitUntil() has to come before the state is
 * checked. Queries, history and editor memory belong to the fixture and are shared by successive
 * binders.
 */
#include "features/binder/bloc/binder_bloc.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/table_test_support.h"
#include "core/database/operations/document_operations.h"
#include "core/sync/worldbuilding_sync_service.h"
#include "features/binder/bloc/binder_editor_memory.h"
#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/commands/rename_document_command.h"
#include "features/binder/data/commands/update_section_type_command.h"
#include "features/binder/data/binder_history.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"

namespace tellwick::binder {
namespace {

using database::DocumentsTableCompanion;
using testing::waitUntil;

// Fails the reads it is told to fail, as a busy or broken database would.
class FailingQueries : public BinderDocumentQueries {
 public:
  using BinderDocumentQueries::BinderDocumentQueries;
  // Counts down with each failed read: 1 fails the first read and lets the retry through, 2 fails
  // both.
  int failProjectReads = 0;
  // Unlike the read counter, the two write switches stay on until a test turns them off.
  bool failUpdates = false;
  bool failMetadataWrites = false;
  DbResult<std::vector<database::DocumentEntry>> getDocumentsByProject(const std::string& projectId) override {
    if (failProjectReads > 0) {
      --failProjectReads;
      return fail(database::FormatError{"disk I/O error"});
    }
    return BinderDocumentQueries::getDocumentsByProject(projectId);
  }
  // Only writes that go through this object fail. The fixture's own helpers use DocumentOperations
  // directly and still succeed.
  DbResult<int> updateDocument(const std::string& id, const DocumentsTableCompanion& c) override {
    if (failUpdates) return fail(database::FormatError{"database is locked"});
    return BinderDocumentQueries::updateDocument(id, c);
  }
  // Metadata has its own switch, so a test can break this write while ordinary column updates keep
  // working.
  DbResult<int> updateDocumentMetadata(const std::string& id, const Json& metadata) override {
    if (failMetadataWrites) return fail(database::FormatError{"database is locked"});
    return BinderDocumentQueries::updateDocumentMetadata(id, metadata);
  }
};

// Holds one remembered document per project in a map, so a test can plant an entry and see whether
// the binder forgets it.
class MapEditorMemory : public BinderEditorMemory {
 public:
  std::map<std::string, std::string> remembered;
  std::optional<std::string> rememberedDocument(const std::string& projectId) const override {
    auto found = remembered.find(projectId);
    if (found == remembered.end()) return std::nullopt;
    return found->second;
  }
  void forget(const std::string& projectId) override { remembered.erase(projectId); }
};

// Tests fill this by position, as in {"m7", "ms", 7, false, std::nullopt, 1}, so the order of the
// fields matters. The depth is stored as given and not derived from the parent, so a nested row
// has to state it.
struct Doc {
  std::string id;
  std::optional<std::string> parent = std::nullopt;
  std::int64_t sortOrder = 0;
  bool folder = false;
  std::optional<std::string> folderType = std::nullopt;
  std::int64_t depth = 0;
  std::optional<std::string> metadata = std::nullopt;
  std::string type = "chapter";
  bool include = true;
};

// The tables for characters, locations and organizations are created beside the documents because
// the worldbuilding service works on the same database.
class BinderBlocTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
    queries = std::make_shared<FailingQueries>(db());
    history = std::make_shared<BinderHistory>();
    worldbuilding = std::make_shared<WorldbuildingSyncService>(db());
    memory = std::make_shared<MapEditorMemory>();
  }
  void TearDown() override {
    // The listener writes into states and the binder uses the database, so the subscription ends
    // first, then the binder, then the database.
    subscription.cancel();
    bloc.reset();
    DatabaseTest::TearDown();
  }

  void add(const Doc& d) {
    // The id doubles as the title, which is why later checks compare titles with ids.
    auto c = DocumentsTableCompanion::insert(d.id, "p1", d.id);
    c.parentId = d.parent;
    c.sortOrder = d.sortOrder;
    c.isFolder = d.folder;
    c.folderType = d.folderType;
    c.depth = d.depth;
    c.metadata = d.metadata;
    // A folder is stored with type "folder" whatever type the Doc names.
    c.documentType = d.folder ? std::string("folder") : d.type;
    c.includeInCompile = d.include;
    auto done = database::DocumentOperations(db()).insertDocument(c);
    ASSERT_TRUE(done.ok()) << done.error().message();
  }

  // A new binder loading the project; the watch's first list arrives
  // through the event loop unless `wait` is false.
  BinderBloc& load(bool wait = true) {
    // The old subscription and binder go before the new binder is built, so two binders never
    // share the history at the same time.
    subscription.cancel();
    bloc.reset();
    bloc = std::make_unique<BinderBloc>(queries, history, worldbuilding, memory);
    states.clear();
    // Listening starts before the load event is sent, so states published during the load are
    // collected too.
    subscription = bloc->stream().listen([this](const BinderState& s) { states.push_back(s); });
    bloc->add(LoadBinderEvent("p1"));
    if (wait) settle();
    return *bloc;
  }

  // Lets the watch deliver every commit made so far.
  void settle() {
    // Handling one event may queue another, so several passes are made where one could stop
    // halfway.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // A wrong state fails the test and gives an empty binder, so the caller gets a valid reference
  // instead of dereferencing null.
  const BinderLoaded& loaded() {
    static const BinderLoaded none;
    const auto* l = std::get_if<BinderLoaded>(&bloc->state());
    EXPECT_NE(l, nullptr);
    return l ? *l : none;
  }

  // Reads the table and not the binder's list, to prove that a change was really stored. A missing
  // row fails the test and gives an empty entry.
  database::DocumentEntry row(const std::string& id) {
    auto r = database::DocumentOperations(db()).getDocumentById(id);
    EXPECT_TRUE(r.ok() && r.value().has_value()) << id;
    return r.ok() && r.value() ? *r.value() : database::DocumentEntry{};
  }

  // Changes the title past the binder, so nothing enters the history and the binder learns of it
  // only from its watch.
  void rename(const std::string& id, const std::string& title) {
    DocumentsTableCompanion c;
    c.title = title;
    ASSERT_TRUE(database::DocumentOperations(db()).updateDocument(id, c).ok());
  }

  // Meant for queries that give one number: it reads the first column of the first row.
  int count(const std::string& sql) { return static_cast<int>(rawRow(sql).at(0).asInt()); }

  std::shared_ptr<FailingQueries> queries;
  std::shared_ptr<BinderHistory> history;
  std::shared_ptr<WorldbuildingSyncService> worldbuilding;
  std::shared_ptr<MapEditorMemory> memory;
  std::unique_ptr<BinderBloc> bloc;
  std::vector<BinderState> states;
  Subscription subscription;
};

TEST_F(BinderBlocTest, FollowsTheTableLiveAndIgnoresContentOnlyChanges) {
  add({"a"});
  add({"b", std::nullopt, 1});
  add({"c", std::nullopt, 2});
  // Rows whose metadata carries this key stay out of the tree, whatever its value and even if the
  // JSON was encoded twice. Their children are not lost with them: "child" moves up to the top
  // level.
  add({"entry", std::nullopt, 3, false, std::nullopt, 0, R"({"ymraEntityType":"item"})"});
  add({"twice", std::nullopt, 4, false, std::nullopt, 0, R"("{\"ymraEntityType\":\"spell\"}")"});
  add({"legacy", std::nullopt, 5, false, std::nullopt, 0, R"({"ymraEntityType":"faction"})"});
  add({"child", "entry", 0});
  add({"odd", std::nullopt, 6, false, std::nullopt, 0, "not json"});
  load();
  ASSERT_TRUE(std::holds_alternative<BinderLoaded>(bloc->state()));
  std::vector<std::string> roots;
  for (const auto& n : loaded().tree) roots.push_back(n->document().id);
  // "a" and "child" both have order 0, and "a" was added first. "odd" stays visible because
  // metadata that does not parse counts as none.
  EXPECT_EQ(roots, (std::vector<std::string>{"a", "child", "b", "c", "odd"}));  // equal orders by creation
  EXPECT_EQ(loaded().findDocument("odd")->metadata, std::nullopt);

  // Focus and selection are set so the updates below have something to lose. A refresh from the
  // watch must keep both.
  bloc->add(FocusDocumentEvent("c"));
  bloc->add(ToggleDocumentSelectionEvent("a"));
  bloc->add(ToggleDocumentSelectionEvent("b"));
  bloc->add(ToggleDocumentSelectionEvent("c"));
  settle();
  states.clear();

  // No word count is passed, so nothing that the binder shows has changed.
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentContent("a", "new text").ok());
  settle();
  EXPECT_TRUE(states.empty()) << "content alone shows nowhere in the binder";

  // A new word count shows at once, in the tree the binder has.
  const DocumentTree before = loaded().tree;
  ASSERT_TRUE(database::DocumentOperations(db()).updateDocumentContent("a", "newer text", std::nullopt, 2).ok());
  ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
  // waitUntil() returns at the first state. Settling once more lets a surplus state arrive before
  // the count is checked.
  settle();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(loaded().findDocument("a")->wordCount, 2);
  EXPECT_EQ(loaded().tree.front()->document().wordCount, 2) << "the rows read the new counts";
  EXPECT_EQ(loaded().totalWordCount, 2);
  EXPECT_EQ(loaded().focusedDocumentId, std::optional<std::string>("c"));
  EXPECT_EQ(loaded().selectedDocumentIds.size(), 3u);
  // A count must not rebuild the tree differently: the same roots in the same order, each with as
  // many children as before.
  ASSERT_EQ(loaded().tree.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(loaded().tree[i]->document().id, before[i]->document().id);
    EXPECT_EQ(loaded().tree[i]->children.size(), before[i]->children.size());
  }
  EXPECT_TRUE(loaded().findDocument("a")->content.empty()) << "the binder's list carries no content";
  // The text is fetched on request, so it is current although the list does not hold it.
  EXPECT_EQ(bloc->documentContent("a"), "newer text");

  states.clear();
  rename("a", "A renamed");
  ASSERT_TRUE(waitUntil([&] { return !states.empty(); }));
  settle();
  EXPECT_EQ(states.size(), 1u);
  EXPECT_EQ(loaded().findDocument("a")->title, "A renamed");

  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("c").ok());
  ASSERT_TRUE(waitUntil([&] { return loaded().findDocument("c") == nullptr; }));
  // The deleted document had the focus and was selected. The focus is cleared, and the selection
  // loses only that entry.
  EXPECT_EQ(loaded().focusedDocumentId, std::nullopt);
  EXPECT_EQ(loaded().selectedDocumentIds, (std::vector<std::string>{"a", "b"}));
}

TEST_F(BinderBlocTest, ALoadReadsTheProjectOnceAndWithoutContent) {
  for (const char* id : {"a", "b", "c"}) add({id});
  std::vector<std::string> statements;
  // SQLite calls this as each statement starts, with the SQL text as the last argument and the
  // vector as the context. For a plain statement the text keeps its ? marks, which the filter
  // below relies on.
  sqlite3_trace_v2(
      connection().handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* out, void*, void* text) {
        static_cast<std::vector<std::string>*>(out)->emplace_back(static_cast<const char*>(text));
        return 0;
      },
      &statements);
  // Counts reads of the document list by their text: the table name and the project filter must
  // both occur, so statements on other tables or by id are left out.
  const auto projectReads = [&] {
    return std::count_if(statements.begin(), statements.end(), [](const std::string& s) {
      return s.find("FROM \"documents\"") != std::string::npos && s.find("project_id = ?") != std::string::npos;
    });
  };
  // One read of the list is its two statements, one over each listing
  // index, neither of which names the text.
  constexpr int kOneRead = 2;
  load();
  EXPECT_EQ(projectReads(), kOneRead) << ::testing::PrintToString(statements);
  // Applies the same filter and makes sure that neither text column is named, so a load costs the
  // same however long the documents are.
  for (const std::string& s : statements) {
    if (s.find("FROM \"documents\"") == std::string::npos || s.find("project_id = ?") == std::string::npos) continue;
    EXPECT_EQ(s.find("\"content\""), std::string::npos) << s;
    EXPECT_EQ(s.find("\"content_markdown\""), std::string::npos) << s;
  }
  ASSERT_EQ(loaded().documents().size(), 3u);

  // A commit between the load and the watch's first run is not lost.
  statements.clear();
  // The rename is committed before the event loop has run, so the watch has not delivered its
  // first list yet.
  load(false);
  rename("b", "B later");
  settle();
  EXPECT_EQ(loaded().findDocument("b")->title, "B later");

  // A reload of the same project listens to the same watch again: it reads
  // once and still follows the table.
  statements.clear();
  load();
  settle();
  EXPECT_EQ(projectReads(), kOneRead) << ::testing::PrintToString(statements);
  rename("c", "C later");
  settle();
  EXPECT_EQ(loaded().findDocument("c")->title, "C later");
  // The trace holds a pointer to a local vector, while the connection lives on into the teardown.
  // It has to be removed before the vector goes out of scope.
  sqlite3_trace_v2(connection().handle(), 0, nullptr, nullptr);
}

TEST_F(BinderBlocTest, ALoadThatFailsTwiceIsAnErrorAndARepairedLoadStillFollows) {
  add({"a"});
  {
    LogCapture log;
    // Fails the first read and the retry, so no list is left to show.
    queries->failProjectReads = 2;
    // Nothing is waited for: the error must be the state as soon as the load event has been
    // handled. Both failures are logged, each under its own text.
    load(false);
    const auto* error = std::get_if<BinderError>(&bloc->state());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, "Failed to load binder");
    const QStringList lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("Binder initial load failed ("); }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith("Binder retry also failed: "); }));
  }
  // Now the retry succeeds. The rename below shows that a load rescued this way still has a
  // working watch.
  queries->failProjectReads = 1;
  load();
  ASSERT_TRUE(std::holds_alternative<BinderLoaded>(bloc->state()));
  rename("a", "Later");
  ASSERT_TRUE(waitUntil([&] { return loaded().findDocument("a")->title == "Later"; }));
}

// A folder of the book is one of its chapters, so the compile takes it; a
// folder among the notes or research, or one of the binder's own kinds, not.
TEST_F(BinderBlocTest, NewFoldersOfTheBookAreIncludedInTheCompile) {
  // The manuscript folder itself is left out of the compile, yet a folder made in it is taken. The
  // choice follows the place in the tree and not the parent's own flag.
  add({"ms", std::nullopt, 0, true, "manuscript", 0, std::nullopt, "folder", false});
  add({"notes", std::nullopt, 1, true, "notes", 0, std::nullopt, "folder", false});
  // This folder has no kind of its own, so a folder made in it has to be traced one step further
  // up, to "notes", before it is left out.
  add({"inNotes", "notes", 0, true, std::nullopt, 1, std::nullopt, "folder", false});
  struct Case {
    const char* id;
    std::optional<std::string> parent;
    std::optional<std::string> folderType;
    bool included;
  };
  load();
  // The order of the cases matters: "inChapter" goes into the "chapter" folder that the first case
  // creates. "kind" sits at the top like "top" but has a folder type, which is enough to leave it
  // out.
  for (const Case& c : {Case{"chapter", "ms", std::nullopt, true}, Case{"top", std::nullopt, std::nullopt, true},
                        Case{"inChapter", "chapter", std::nullopt, true}, Case{"note", "notes", std::nullopt, false},
                        Case{"deep", "inNotes", std::nullopt, false}, Case{"kind", std::nullopt, "research", false}}) {
    SCOPED_TRACE(c.id);
    CreateDocumentEvent folder;
    folder.projectId = "p1";
    folder.id = c.id;
    folder.parentId = c.parent;
    folder.title = c.id;
    folder.isFolder = true;
    folder.documentType = DocumentType::folder;
    folder.folderType = c.folderType;
    bloc->add(folder);
    // The row can be read right after add(), since the binder handles the event before returning.
    EXPECT_EQ(row(c.id).includeInCompile, c.included);
  }
}

TEST_F(BinderBlocTest, CreatesInTheDefaultFolderWithCountsAndLinks) {
  add({"ms", std::nullopt, 0, true, "manuscript"});
  add({"m0", "ms", 0, false, std::nullopt, 1});
  add({"m1", "ms", 1, false, std::nullopt, 1});
  // The gap after 1 tells two rules apart: a new chapter gets the highest order plus one, 7 + 1 =
  // 8, not the number of siblings, which would give 3.
  add({"m7", "ms", 7, false, std::nullopt, 1});
  add({"notes", std::nullopt, 1, true, "notes"});
  // With two notes folders the first in order must be chosen, as the query for the new note
  // checks.
  add({"notes2", std::nullopt, 2, true, "notes"});
  load();

  // Neither an id nor a parent is given, so the binder makes the id and picks the manuscript
  // folder. The id is read back from the suggestion.
  CreateDocumentEvent chapter;
  chapter.projectId = "p1";
  chapter.title = "Epilogue";
  chapter.content = "one  two\nthree";
  bloc->add(chapter);
  ASSERT_TRUE(std::holds_alternative<BinderLoaded>(bloc->state()));
  ASSERT_TRUE(loaded().pendingSuggestion.has_value());
  const std::string newId = loaded().pendingSuggestion->documentId;
  // The suggestion comes from the title. The note below has the same title and gets none, so the
  // document type counts as well.
  EXPECT_EQ(loaded().pendingSuggestion->sectionType, SectionType::epilogue);
  const auto created = row(newId);
  EXPECT_EQ(created.parentId, std::optional<std::string>("ms"));
  EXPECT_EQ(created.sortOrder, 8);
  EXPECT_EQ(created.depth, 1);
  EXPECT_TRUE(created.includeInCompile);
  EXPECT_EQ(created.status, "draft");
  EXPECT_EQ(created.wordCount, 3);
  // Spaces and the line break are counted: 3 + 2 + 3 + 1 + 5 = 14. The double space still
  // separates only two words.
  EXPECT_EQ(created.characterCount, 14);

  CreateDocumentEvent note;
  note.projectId = "p1";
  note.title = "Epilogue";
  note.documentType = DocumentType::note;
  // This content is a JSON document, and words are counted in its text nodes: "a b" gives 2, with
  // keys and ids left out.
  note.content = R"({"version":1,"nodes":[{"id":"n","type":"paragraph","text":{"text":"a b","spans":[]}}]})";
  settle();
  bloc->add(note);
  EXPECT_EQ(loaded().pendingSuggestion, std::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE parent_id = 'notes' AND include_in_compile = 0 "
                  "AND word_count = 2"),
            1);

  CreateDocumentEvent character;
  character.projectId = "p1";
  // The spaces around the name are kept in the character's row, not trimmed.
  character.title = "  Mara ";
  character.documentType = DocumentType::character;
  bloc->add(character);
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters WHERE name = '  Mara ' AND role = 'supporting'"), 1);
  const std::string characterDoc = rawRow("SELECT document_id FROM characters").at(0).asText();
  // The copy of a character's document does not get a second character, so the count stays at one.
  bloc->add(DuplicateDocumentEvent(characterDoc));
  EXPECT_EQ(count("SELECT COUNT(*) FROM characters"), 1);

  add({"draft", std::nullopt, 4});
  rename("draft", "Draft");
  bloc->add(DuplicateDocumentEvent("draft"));
  // The copy of the document at order 4 is placed at 5.
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE title = 'Draft (Copy)' AND sort_order = 5"), 1);
}

TEST_F(BinderBlocTest, BatchAndSingleMovesMakeRoomAndUndoOneEntryAtATime) {
  add({"f", std::nullopt, 0, true});
  // Five children with orders 0 to 4 leave no gap at index 2, so the batch has to make room.
  for (int i = 0; i < 5; ++i) add({"c" + std::to_string(i), "f", i, false, std::nullopt, 1});
  add({"x", std::nullopt, 1});
  add({"y", std::nullopt, 2});
  add({"z", std::nullopt, 3});
  load();
  bloc->add(ToggleDocumentSelectionEvent("z"));
  // The ids are passed in reverse, but the documents keep the order they had: x, y, z land on 2,
  // 3, 4. The children from index 2 on shift by three, so c2 goes from 2 to 5 and c4 from 4 to 7.
  bloc->add(BatchMoveDocumentsEvent({"z", "y", "x"}, "f", 2));
  EXPECT_TRUE(loaded().selectedDocumentIds.empty());
  const std::map<std::string, std::int64_t> expected = {{"c0", 0}, {"c1", 1}, {"x", 2}, {"y", 3},
                                                        {"z", 4},  {"c2", 5}, {"c3", 6}, {"c4", 7}};
  for (const auto& [id, order] : expected) {
    SCOPED_TRACE(id);
    EXPECT_EQ(row(id).sortOrder, order);
  }
  EXPECT_EQ(row("x").depth, 1);
  // A batch leaves one history entry for each document. One undo therefore takes back z, the last
  // to move, while y stays in the folder.
  bloc->add(UndoBinderEvent{});
  EXPECT_EQ(row("z").parentId, std::nullopt);
  EXPECT_EQ(row("y").parentId, std::optional<std::string>("f"));

  add({"s", "f", 9, false, std::nullopt, 1});
  // A move within the same folder makes room as well: s takes 6, and c3, which the batch had put
  // at 6, goes to 7.
  bloc->add(MoveDocumentEvent("s", "f", 6));
  EXPECT_EQ(row("s").sortOrder, 6);
  EXPECT_EQ(row("c3").sortOrder, 7);
}

TEST_F(BinderBlocTest, MovesShiftDescendantDepthsAndRefuseCycles) {
  add({"top", std::nullopt, 0, true});
  add({"mid", "top", 0, true, std::nullopt, 1});
  add({"folder", std::nullopt, 1, true});
  add({"kid", "folder", 0, true, std::nullopt, 1});
  add({"grandkid", "kid", 0, false, std::nullopt, 2});
  // These two name each other as parent. No move could produce this, but a walk up the parents
  // that waits for a root would never end on it.
  add({"loopA", "loopB", 5, true});
  add({"loopB", "loopA", 6, true});
  load();

  // The folder goes from depth 0 to 2, one below "mid" at 1. Everything under it shifts by the
  // same 2: kid from 1 to 3, grandkid from 2 to 4. The undo takes the 2 off again.
  bloc->add(MoveDocumentEvent("folder", "mid", 0));
  EXPECT_EQ(row("folder").depth, 2);
  EXPECT_EQ(row("kid").depth, 3);
  EXPECT_EQ(row("grandkid").depth, 4);
  bloc->add(UndoBinderEvent{});
  EXPECT_EQ(row("kid").depth, 1);
  EXPECT_EQ(row("grandkid").depth, 2);

  const auto before = history->undoCount();
  // The target lies inside the moved folder, so the move would cut the branch off from the root.
  // It is dropped quietly: no error state and no history entry.
  bloc->add(MoveDocumentEvent("folder", "grandkid", 0));
  EXPECT_EQ(row("folder").parentId, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<BinderLoaded>(bloc->state()));
  // The walks up from a stored cycle end, refusing the move.
  bloc->add(MoveDocumentEvent("top", "loopA", 0));
  // The batch makes the same check as the single move, so neither document is moved and the
  // history stays as it was.
  bloc->add(BatchMoveDocumentsEvent({"top", "mid"}, "loopB", 0));
  EXPECT_EQ(history->undoCount(), before);
  EXPECT_EQ(row("top").parentId, std::nullopt);
}

TEST_F(BinderBlocTest, PropertyEditsWriteTheirColumnsAndMetadata) {
  add({"in", std::nullopt, 0});
  // This metadata is a JSON string that holds JSON. The toggle has to unwrap it, keep the section
  // type and write a plain object back.
  add({"twice", std::nullopt, 1, false, std::nullopt, 0, R"("{\"sectionType\":\"scene\"}")"});
  add({"out", std::nullopt, 2, false, std::nullopt, 0, std::nullopt, "chapter", false});
  add({"folder", std::nullopt, 3, true});
  load();
  // Parses once only, so looking up a key fails if the metadata is still encoded twice. The row is
  // a temporary, and the view into it is used up within the same expression.
  const auto metadataOf = [&](const std::string& id) { return parseJson(std::string_view(*row(id).metadata)).value(); };

  // The toggle keeps two stores in step, the column and the metadata key: off goes with "none", on
  // with "all".
  bloc->add(ToggleIncludeInCompileEvent("in"));
  EXPECT_FALSE(row("in").includeInCompile);
  EXPECT_EQ(metadataOf("in")["formatInclusion"], "none");
  bloc->add(ToggleIncludeInCompileEvent("in"));
  EXPECT_TRUE(row("in").includeInCompile);
  EXPECT_EQ(metadataOf("in")["formatInclusion"], "all");
  bloc->add(ToggleIncludeInCompileEvent("twice"));
  EXPECT_EQ(metadataOf("twice")["formatInclusion"], "none");
  EXPECT_EQ(metadataOf("twice")["sectionType"], "scene");

  // Choosing a single format also sets the column, since a document printed anywhere is part of
  // the compile.
  bloc->add(UpdateFormatInclusionEvent("out", FormatInclusion::printOnly));
  EXPECT_TRUE(row("out").includeInCompile);
  EXPECT_EQ(metadataOf("out")["formatInclusion"], "printOnly");

  UpdateFolderSettingsEvent settings;
  settings.documentId = "folder";
  settings.icon = "57791";
  // An icon and the wish to clear it are sent together, and clearing wins. The color is still
  // applied.
  settings.clearIcon = true;
  settings.colorLabel = "teal";
  bloc->add(settings);
  EXPECT_EQ(row("folder").icon, std::nullopt);
  EXPECT_EQ(row("folder").colorLabel, std::optional<std::string>("teal"));

  bloc->add(ToggleDocumentSelectionEvent("in"));
  bloc->add(BatchSetStatusEvent({"in", "twice", "out"}, "revised"));
  // A single distinct time over three rows shows that the batch takes its timestamp once and not
  // per document.
  EXPECT_EQ(count("SELECT COUNT(DISTINCT updated_at) FROM documents WHERE status = 'revised'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM documents WHERE status = 'revised'"), 3);
  EXPECT_TRUE(loaded().selectedDocumentIds.empty());
  // The batch empties the selection but leaves the anchor on the last toggled document.
  EXPECT_EQ(loaded().selectionAnchorId, std::optional<std::string>("in"));

  // A title of spaces only is ignored, so the old one stays. An unknown id is passed over as well,
  // without an error state.
  bloc->add(RenameDocumentEvent("in", "   "));
  EXPECT_EQ(row("in").title, "in");
  bloc->add(RenameDocumentEvent("ghost", "Nobody"));
  EXPECT_TRUE(std::holds_alternative<BinderLoaded>(bloc->state()));

  // The remembered document is forgotten only when it is itself deleted. Deleting "in" must leave
  // the entry for "out" alone.
  memory->remembered["p1"] = "out";
  bloc->add(DeleteDocumentEvent("in"));
  EXPECT_EQ(memory->rememberedDocument("p1"), std::optional<std::string>("out"));
  bloc->add(DeleteDocumentEvent("out"));
  EXPECT_EQ(memory->rememberedDocument("p1"), std::nullopt);
}

TEST_F(BinderBlocTest, HistoryUndoesRedoesAndKeepsAFailedUndo) {
  for (int i = 0; i < 3; ++i) add({"d" + std::to_string(i), std::nullopt, i});
  add({"hero", std::nullopt, 3, false, std::nullopt, 0, std::nullopt, "character"});
  // The character row tied to this document lets the renames below be followed into a second
  // table.
  ASSERT_TRUE(worldbuilding->ensureCharacterForDoc("hero", "p1", "hero", {}).ok());
  load();

  // The history holds 50 entries, so the 51st rename pushes out the oldest, the one from "d0" to
  // "T0". Fifty undos then end at "T0" and not at the original title.
  for (int i = 0; i < 51; ++i) bloc->add(RenameDocumentEvent("d0", "T" + std::to_string(i)));
  EXPECT_EQ(history->undoCount(), 50u);
  for (int i = 0; i < 50; ++i) bloc->add(UndoBinderEvent{});
  EXPECT_FALSE(history->canUndo());
  EXPECT_EQ(row("d0").title, "T0");
  EXPECT_EQ(history->redoDescription(), std::optional<std::string>("Rename 'T0' to 'T1'"));
  // A new command starts a new branch, so the entries waiting to be redone are dropped.
  bloc->add(RenameDocumentEvent("d1", "New"));
  EXPECT_FALSE(history->canRedo());

  bloc->add(RenameDocumentEvent("hero", "Hero"));
  EXPECT_EQ(rawRow("SELECT name FROM characters").at(0).asText(), "Hero");
  // Undo restores the character's name together with the document's title. The redo that follows
  // leaves "Hero" in place for the failing undo below.
  bloc->add(UndoBinderEvent{});
  EXPECT_EQ(rawRow("SELECT name FROM characters").at(0).asText(), "hero");
  bloc->add(RedoBinderEvent{});

  queries->failUpdates = true;
  const auto before = history->undoCount();
  bloc->add(UndoBinderEvent{});
  const auto* error = std::get_if<BinderError>(&bloc->state());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, "Failed to undo");
  // A failed undo must keep its entry, otherwise the change could no longer be taken back. The
  // second try, with writes working again, proves that the entry is still usable.
  EXPECT_EQ(history->undoCount(), before);
  queries->failUpdates = false;
  bloc->add(UndoBinderEvent{});
  EXPECT_EQ(row("hero").title, "hero");

  bloc->add(UpdateSectionTypeEvent("d2", std::string("prologue")));
  // Setting the type it already has adds no entry. The count taken below makes sure of that with a
  // third try.
  bloc->add(UpdateSectionTypeEvent("d2", std::string("prologue")));
  // The document has no section type stored, and the description names that as "Chapter". The
  // command built by hand below does the same for an empty old type.
  EXPECT_EQ(history->undoDescription(), std::optional<std::string>("Change 'd2' type from Chapter to Prologue"));
  const auto withSection = history->undoCount();
  bloc->add(UpdateSectionTypeEvent("d2", std::string("prologue")));
  EXPECT_EQ(history->undoCount(), withSection);
  EXPECT_EQ(UpdateSectionTypeCommand("x", std::nullopt, std::string("epilogue"), "Finale").description(),
            "Change 'Finale' type from Chapter to Epilogue");
}

TEST_F(BinderBlocTest, AMetadataValueIsWrittenAloneAndNoneRemovesIt) {
  // The two other keys are there to show that an edit touches its own key alone. The comparisons
  // are on the exact text, so the order of the keys must hold as well.
  add({"d", std::nullopt, 0, false, std::nullopt, 0, R"({"sectionType":"part","storyBeatNumber":3})"});
  add({"bare", std::nullopt, 1});
  add({"list", std::nullopt, 2, false, std::nullopt, 0, "[1,2]"});
  load();
  // Kept so the edit can be shown to move the update time forward and not just the metadata.
  const DateTime before = row("d").updatedAt;

  bloc->add(UpdateDocumentMetadataValueEvent("d", "pov", std::string("Mara")));
  EXPECT_EQ(row("d").metadata, std::optional<std::string>(R"({"sectionType":"part","storyBeatNumber":3,"pov":"Mara"})"));
  EXPECT_TRUE(before.isBefore(row("d").updatedAt));
  // An empty value removes the key altogether, where writing null would leave it behind.
  bloc->add(UpdateDocumentMetadataValueEvent("d", "pov", std::nullopt));
  EXPECT_EQ(row("d").metadata, std::optional<std::string>(R"({"sectionType":"part","storyBeatNumber":3})"));
  // A document without metadata gets a new object that holds just this key.
  bloc->add(UpdateDocumentMetadataValueEvent("bare", "pov", std::string("Ann")));
  EXPECT_EQ(row("bare").metadata, std::optional<std::string>(R"({"pov":"Ann"})"));
  bloc->add(UpdateDocumentMetadataValueEvent("gone", "pov", std::string("Ann")));
  EXPECT_TRUE(std::holds_alternative<BinderLoaded>(bloc->state()));

  // Metadata that is not an object is kept rather than replaced.
  bloc->add(UpdateDocumentMetadataValueEvent("list", "pov", std::string("Ann")));
  const auto* error = std::get_if<BinderError>(&bloc->state());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, "Failed to update document");
  EXPECT_EQ(row("list").metadata, std::optional<std::string>("[1,2]"));

  // The last event left an error state, so a new binder is loaded to give the failing write a
  // clean start.
  load();
  queries->failMetadataWrites = true;
  bloc->add(UpdateDocumentMetadataValueEvent("d", "pov", std::string("Mara")));
  // The earlier pointer led into the state of the binder that load() replaced, so it has to be
  // fetched again.
  error = std::get_if<BinderError>(&bloc->state());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->message, "Failed to update document");
  // The row still holds its old text, so the failed write changed nothing.
  EXPECT_EQ(row("d").metadata, std::optional<std::string>(R"({"sectionType":"part","storyBeatNumber":3})"));
}

TEST_F(BinderBlocTest, AFirstLoadClearsTheSharedHistoryAndARepeatedOneDoesNot) {
  add({"a"});
  load();
  bloc->add(RenameDocumentEvent("a", "B"));
  ASSERT_TRUE(history->canUndo());
  // The event goes to the same binder a second time, so the user's undo steps survive a refresh. A
  // new binder is given the same history object and empties it, since its entries belong to an
  // earlier session.
  bloc->add(LoadBinderEvent("p1"));
  EXPECT_TRUE(history->canUndo());
  load();  // a new binder
  EXPECT_FALSE(history->canUndo());
}

TEST_F(BinderBlocTest, UndoingADeleteBringsBackTheTrashedSubtreeAtTheTopWhenItsParentIsGone) {
  add({"parent", std::nullopt, 0, true});
  add({"folder", "parent", 0, true, std::nullopt, 1});
  add({"leaf", "folder", 0, false, std::nullopt, 2});
  load();
  // Deleting the folder trashes the leaf with it, under one history entry.
  bloc->add(DeleteDocumentEvent("folder"));
  // The parent is deleted past the binder, so the folder's deletion remains the entry that the
  // undo takes back.
  ASSERT_TRUE(database::DocumentOperations(db()).softDeleteDocument("parent").ok());
  bloc->add(UndoBinderEvent{});
  // With its parent in the trash, the folder would be out of reach there, so it returns at the
  // top. Its depth falls from 1 to 0, and the leaf follows from 2 to 1.
  EXPECT_EQ(row("folder").parentId, std::nullopt);
  EXPECT_EQ(row("folder").depth, 0);
  EXPECT_EQ(row("leaf").depth, 1);
  EXPECT_FALSE(row("leaf").isDeleted);
}

}  // namespace
}  // namespace tellwick::binder
