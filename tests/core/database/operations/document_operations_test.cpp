/*
 * Runs document storage against a live SQLite database and checks the rows it leaves behind:
 * filling of absent columns, partial updates, trash and restore, cascades over a folder tree,
 * listing order, repair of incomplete rows and the live project watch. Tests write through
 * DocumentOperations, or with raw SQL where they need a special state, then read back through the
 * same class or a raw query. State passes from step to step in the database alone, since a new
 * operations object is built for each call. The tree tests add a prepared folder tree to the plain
 * fixture, while the loose ones create a table of their own that lets values be missing.
 */
#include <gmock/gmock.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_document_list.h"
#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using testing::DatabaseTest;

// The synced layout: no defaults, no constraints, so rows can lack values.
constexpr const char* kLooseDocuments =
    "CREATE TABLE documents (id TEXT PRIMARY KEY, project_id TEXT, parent_id TEXT, title TEXT, content TEXT, "
    "content_version INTEGER, synopsis TEXT, document_type TEXT, icon TEXT, label TEXT, sort_order INTEGER, "
    "depth INTEGER, is_expanded INTEGER, is_folder INTEGER, include_in_compile INTEGER, status TEXT, "
    "word_count INTEGER, character_count INTEGER, target_word_count INTEGER, metadata_json TEXT, "
    "content_markdown TEXT, local_version INTEGER, folder_type TEXT, is_deleted INTEGER, deleted_at TEXT, "
    "created_at TEXT, updated_at TEXT)";

// Creates the bookmarks table beside the documents because deleting a document for good also
// removes the bookmarks that start from it or point to it.
class DocumentOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().documentsTable());
    createTable(db().bookmarksTable());
  }

  // Returns a fresh object by value, so nothing a test observes can depend on state held in an
  // earlier operations object.
  DocumentOperations ops() { return DocumentOperations(db()); }

  // The id doubles as the title and the project is fixed to "p". The parent is not looked up
  // first, so a test may name one that does not exist yet, as the cycle test does. A failed ASSERT
  // leaves only this helper; the calling test carries on.
  void add(const std::string& id, std::optional<std::string> parent, bool folder = false) {
    auto c = DocumentsTableCompanion::insert(id, "p", id);
    if (parent) c.parentId = *parent;
    c.isFolder = folder;
    ASSERT_TRUE(ops().insertDocument(c).ok()) << id;
  }

  // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value. A
  // missing row is reported under its id and yields a default entry, so the caller's field checks
  // still have an object to read.
  DocumentEntry entry(const std::string& id) {
    auto found = ops().getDocumentById(id);
    EXPECT_TRUE(found.ok() && found.value()) << id;
    return found.ok() && found.value() ? *found.value() : DocumentEntry{};
  }

  // The default condition "1" is true for each row, so a bare count() includes trashed rows and
  // rows of other projects. The condition is pasted into the SQL text, so pass literals only.
  std::int64_t count(const std::string& where = "1") {
    return rawRow("SELECT COUNT(*) AS n FROM documents WHERE " + where)["n"].asInt();
  }
};

TEST_F(DocumentOperationsTest, InsertFillsEveryAbsentColumn) {
  struct Case {
    const char* name;
    DocumentsTableCompanion given;
    const char* title;
    const char* type;
    bool folder;
    bool compiled;
  };
  // A title of three spaces is not absent, but trimming leaves nothing of it, so it must end up as
  // "Untitled" just like an empty one.
  auto folder = DocumentsTableCompanion::insert("f", "p", "   ");
  folder.isFolder = true;
  // The two cases differ in the folder flag because two defaults depend on it: a plain document
  // becomes a "chapter" that is compiled, a folder gets type "folder" and is left out of the
  // compile.
  const Case cases[] = {
      {"trimmed title", DocumentsTableCompanion::insert("a", "p", "  My Title  "), "My Title", "chapter", false, true},
      {"blank title of a folder", folder, "Untitled", "folder", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ops().insertDocument(c.given).ok());
    const auto e = entry(c.given.id.value());
    EXPECT_EQ(e.title, c.title);
    EXPECT_EQ(e.documentType, c.type);
    EXPECT_EQ(e.isFolder, c.folder);
    EXPECT_EQ(e.includeInCompile, c.compiled);
    EXPECT_EQ(e.content, "");
    EXPECT_EQ(e.contentVersion, 0);
    EXPECT_EQ(e.sortOrder, 0);
    EXPECT_EQ(e.depth, 0);
    EXPECT_TRUE(e.isExpanded);
    EXPECT_EQ(e.status, "draft");
    EXPECT_EQ(e.wordCount, 0);
    EXPECT_EQ(e.characterCount, 0);
    EXPECT_EQ(e.metadata, "{}");
    EXPECT_EQ(e.contentMarkdown, "");
    EXPECT_EQ(e.localVersion, 1);
    EXPECT_FALSE(e.isDeleted);
    EXPECT_EQ(e.deletedAt, std::nullopt);
    // Both stamps have to come from one clock reading; two separate readings could differ by a
    // tick and fail here.
    EXPECT_EQ(e.createdAt, e.updatedAt);
  }
}

TEST_F(DocumentOperationsTest, InsertRefusesDuplicateIdsAndLongTitles) {
  add("a", std::nullopt);
  EXPECT_FALSE(ops().insertDocument(DocumentsTableCompanion::insert("a", "p", "again")).ok());
  // This id is free, so the refusal can only come from the title of 256 characters.
  EXPECT_FALSE(ops().insertDocument(DocumentsTableCompanion::insert("b", "p", std::string(256, 'x'))).ok());
  // Neither refused insert may leave a row or replace the first one.
  EXPECT_EQ(count(), 1);
}

TEST_F(DocumentOperationsTest, UpsertOfATrashedRowKeepsADeletionTime) {
  const DateTime earlier = DateTime::utc(2024, 1, 2, 3, 4, 5);
  struct Case {
    const char* name;
    std::optional<DateTime> given;
    std::optional<DateTime> expected;  // none: any time, as long as one is set
  };
  // The order matters: both cases write the same id "d". The first stores the 2024 time, and the
  // second gives none and must find that stored time again instead of a new one.
  const Case cases[] = {{"given time kept", earlier, earlier}, {"stored time kept", std::nullopt, earlier}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = DocumentsTableCompanion::insert("d", "p", "Doc");
    row.isDeleted = true;
    if (c.given) row.deletedAt = *c.given;
    ASSERT_TRUE(ops().upsertDocument(row).ok());
    const auto e = entry("d");
    EXPECT_TRUE(e.isDeleted);
    EXPECT_EQ(e.deletedAt, c.expected);
  }
  // A new trashed row without a time gets one.
  auto fresh = DocumentsTableCompanion::insert("n", "p", "New");
  fresh.isDeleted = true;
  ASSERT_TRUE(ops().upsertDocument(fresh).ok());
  EXPECT_TRUE(entry("n").deletedAt.has_value());
  // A live upsert clears it.
  ASSERT_TRUE(ops().upsertDocument(DocumentsTableCompanion::insert("d", "p", "Doc")).ok());
  EXPECT_EQ(entry("d").deletedAt, std::nullopt);
}

TEST_F(DocumentOperationsTest, ContentSaveWritesOnlyWhatIsGiven) {
  add("a", std::nullopt);
  // Snapshot taken before any save, so that the later time stamp has something to be compared
  // with.
  const auto before = entry("a");
  // With two arguments the version and the counts are not given, so they must keep their inserted
  // value of 0 while the text changes.
  ASSERT_EQ(ops().updateDocumentContent("a", "text").value(), 1);
  auto e = entry("a");
  EXPECT_EQ(e.content, "text");
  EXPECT_EQ(e.contentVersion, 0);
  EXPECT_EQ(e.wordCount, 0);
  // Equality is allowed because the insert and the save can fall on the same clock tick; the stamp
  // must just not go backwards.
  EXPECT_TRUE(e.updatedAt.isAfter(before.updatedAt) || e.updatedAt.isSameInstant(before.updatedAt));
  ASSERT_EQ(ops().updateDocumentContent("a", "more", 1, 5, 20).value(), 1);
  e = entry("a");
  EXPECT_EQ(std::tie(e.contentVersion, e.wordCount, e.characterCount), std::make_tuple(1, 5, 20));
  // An id without a row is a success that changed 0 rows, not an error, so callers have to look at
  // the number.
  EXPECT_EQ(ops().updateDocumentContent("missing", "x").value(), 0);

  ASSERT_EQ(ops().updateDocumentMetadata("a", Json{{"pov", "Ann"}, {"n", 2}}).value(), 1);
  // Keys come out in the order given. An object that sorts its keys would write "n" before "pov"
  // and break this comparison.
  EXPECT_EQ(entry("a").metadata, R"({"pov":"Ann","n":2})");
}

TEST_F(DocumentOperationsTest, ReorderSetsPositionsAndKeepsUpdatedAt) {
  for (const char* id : {"a", "b", "c"}) add(id, std::nullopt);
  const auto stampBefore = entry("a").updatedAt;
  // Each position is the index in the list, so b, a, c become 0, 1, 2. The unknown id at the end
  // must not make the call fail or undo the others.
  ASSERT_TRUE(ops().reorderDocuments({"b", "a", "c", "missing"}).ok());
  EXPECT_EQ(entry("b").sortOrder, 0);
  EXPECT_EQ(entry("a").sortOrder, 1);
  EXPECT_EQ(entry("c").sortOrder, 2);
  // A reorder is not an edit of the document, so its time of last change has to stay exactly as it
  // was.
  EXPECT_EQ(entry("a").updatedAt, stampBefore);
}

// folder F > child C > grandchild G; T a child of F trashed on its own before.
class DocumentTreeTest : public DocumentOperationsTest {
 protected:
  // Builds on the base SetUp, which creates the tables. T is trashed through a partial update that
  // sets just the flag and the time, so its parent F stays recorded.
  void SetUp() override {
    DocumentOperationsTest::SetUp();
    add("F", std::nullopt, true);
    add("C", "F", true);
    add("G", "C");
    add("T", "F");
    auto earlier = DocumentsTableCompanion();
    earlier.isDeleted = true;
    earlier.deletedAt = kEarlier;
    ASSERT_EQ(ops().updateDocument("T", earlier).value(), 1);
  }
  // A fixed moment in November 2023, so it cannot coincide with the time a soft delete stamps
  // during the run. That difference is what separates T from the rows trashed along with F.
  static constexpr DateTime kEarlier = DateTime::fromMillisecondsSinceEpoch(1'700'000'000'000);
};

TEST_F(DocumentTreeTest, SoftDeleteStampsLiveRowsAndRestoreBringsBackOnlyThose) {
  // One call trashes F, C and G with a single shared time, which also becomes their updatedAt. T
  // was in the trash already and must keep its own time, or restoring F would no longer leave it
  // behind.
  ASSERT_TRUE(ops().softDeleteDocument("F").ok());
  const auto f = entry("F");
  ASSERT_TRUE(f.deletedAt.has_value());
  for (const char* id : {"C", "G"}) {
    SCOPED_TRACE(id);
    const auto e = entry(id);
    EXPECT_TRUE(e.isDeleted);
    EXPECT_EQ(e.deletedAt, f.deletedAt);
    EXPECT_EQ(e.updatedAt, *f.deletedAt);
  }
  EXPECT_EQ(entry("T").deletedAt, kEarlier);

  ASSERT_TRUE(ops().restoreDocument("F").ok());
  for (const char* id : {"F", "C", "G"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(entry(id).isDeleted);
    EXPECT_EQ(entry(id).deletedAt, std::nullopt);
  }
  EXPECT_TRUE(entry("T").isDeleted);
  // T stays attached to the restored folder although it is still in the trash itself.
  EXPECT_EQ(entry("T").parentId, "F");
}

TEST_F(DocumentTreeTest, RestoringUnderATrashedOrMissingParentGoesToTheRoot) {
  ASSERT_TRUE(ops().softDeleteDocument("F").ok());
  // G's parent C is still trashed, so G would be unreachable in place. It moves to the root, and
  // the restore does not pull C out with it.
  ASSERT_TRUE(ops().restoreDocument("G").ok());
  EXPECT_FALSE(entry("G").isDeleted);
  EXPECT_EQ(entry("G").parentId, std::nullopt);
  EXPECT_TRUE(entry("C").isDeleted);

  // Raw SQL removes just F's row and no descendants, which leaves T with a parent id that matches
  // nothing.
  ASSERT_TRUE(connection().execute("DELETE FROM documents WHERE id = 'F'"));
  ASSERT_TRUE(ops().restoreDocument("T").ok());
  EXPECT_EQ(entry("T").parentId, std::nullopt);
}

TEST_F(DocumentTreeTest, PermanentDeletionRemovesEveryDescendantAndBookmarks) {
  // b1 starts at G and b2 points to T, both inside the tree, so they must go. b3 joins X and Y,
  // which are outside it, and must survive; this covers the source and the target column
  // separately.
  ASSERT_TRUE(connection().execute(
      "INSERT INTO bookmarks (id, source_doc_id, target_doc_id, project_id, created_at) VALUES "
      "('b1', 'G', 'X', 'p', '2024-01-01'), ('b2', 'X', 'T', 'p', '2024-01-01'), ('b3', 'X', 'Y', 'p', '2024-01-01')"));
  ASSERT_TRUE(ops().softDeleteDocument("F").ok());
  ASSERT_TRUE(ops().permanentlyDeleteDocument("F").ok());
  // Zero rows means T went as well, although it had been trashed before F and with another time.
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(rawRow("SELECT group_concat(id) AS ids FROM bookmarks")["ids"].asText(), "b3");
}

TEST_F(DocumentTreeTest, EmptyTrashRemovesTrashedRowsOnly) {
  add("L", std::nullopt);
  // Trashing C takes G along, and T is in the trash from SetUp. Emptying therefore removes C, G
  // and T, and leaves the live F and L.
  ASSERT_TRUE(ops().softDeleteDocument("C").ok());
  ASSERT_TRUE(ops().emptyTrash("p").ok());
  EXPECT_EQ(rawRow("SELECT group_concat(id) AS ids FROM (SELECT id FROM documents ORDER BY id)")["ids"].asText(),
            "F,L");
}

// A names B as its parent and B names A, so a walk down the children that did not notice rows it
// had visited would never end. Soft delete, restore and deletion are each tried on the pair and
// have to reach both rows.
TEST_F(DocumentOperationsTest, CascadesEndOnAParentCycle) {
  add("A", std::string("B"), true);
  add("B", std::string("A"), true);
  ASSERT_TRUE(ops().softDeleteDocument("A").ok());
  EXPECT_EQ(count("is_deleted = 1"), 2);
  ASSERT_TRUE(ops().restoreDocument("A").ok());
  EXPECT_EQ(count("is_deleted = 0"), 2);
  ASSERT_TRUE(ops().deleteDocument("A").ok());
  EXPECT_EQ(count(), 0);
}

TEST_F(DocumentOperationsTest, ListsFilterAndOrder) {
  add("r2", std::nullopt);
  add("r1", std::nullopt);
  add("k", std::string("r1"));
  // r2 was inserted first, so giving r1 position 0 and r2 position 1 shows that the list follows
  // the sort order and not the insertion order.
  ASSERT_TRUE(ops().reorderDocuments({"r1", "r2"}).ok());
  add("old", std::nullopt);
  add("new", std::nullopt);
  ASSERT_TRUE(ops().softDeleteDocument("old").ok());
  ASSERT_TRUE(ops().softDeleteDocument("new").ok());

  auto ids = [](const Result<std::vector<DocumentEntry>, DatabaseError>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows.value()) out.push_back(r.id);
    return out;
  };
  EXPECT_THAT(ids(ops().getRootDocuments("p")), ElementsAre("r1", "r2"));
  EXPECT_THAT(ids(ops().getChildDocuments("r1")), ElementsAre("k"));
  // The trash lists the latest deletion first: "new" was trashed after "old".
  EXPECT_THAT(ids(ops().getDeletedDocuments("p")), ElementsAre("new", "old"));
  // Three rows: r1, r2 and the child k. The full read includes nested documents but no trashed
  // ones.
  EXPECT_EQ(ops().getDocumentsByProject("p").value().size(), 3u);
  EXPECT_EQ(ops().getDocumentById("none").value(), std::nullopt);
}

// The outline read goes its own way (an index, five columns): it must list
// what the full read lists, in the same order, ties in sort order included.
TEST_F(DocumentOperationsTest, OutlineListsTheFullReadsRowsInItsOrder) {
  // Each row tests one rule: "a" is a folder, "c" is nested, "gone" is trashed and "elsewhere"
  // belongs to project q. The outline must show the first three and neither of the others.
  add("b", std::nullopt);
  add("a", std::nullopt, true);
  add("c", std::string("a"));
  add("gone", std::nullopt);
  ASSERT_TRUE(ops().softDeleteDocument("gone").ok());
  ASSERT_TRUE(ops().insertDocument(DocumentsTableCompanion::insert("elsewhere", "q", "Elsewhere")).ok());
  // Equal sort orders fall back to the insertion order.
  ASSERT_TRUE(connection().execute("UPDATE documents SET sort_order = 3 WHERE id IN ('a', 'c')"));
  // A type and title unlike the inserted ones prove that the outline carries stored values; b
  // keeps sort order 0 and so stays first.
  ASSERT_TRUE(connection().execute("UPDATE documents SET document_type = 'note', title = 'Zeta' WHERE id = 'b'"));

  auto full = ops().getDocumentsByProject("p");
  auto outline = ops().getDocumentOutline("p");
  ASSERT_TRUE(full.ok() && outline.ok());
  std::vector<DocumentOutlineEntry> expected;
  // The values are listed in the field order of DocumentOutlineEntry, so a change to that order
  // must be repeated here.
  for (const DocumentEntry& d : full.value()) expected.push_back({d.id, d.title, d.documentType, d.sortOrder, d.isFolder});
  EXPECT_EQ(outline.value(), expected);
  ASSERT_EQ(outline.value().size(), 3u);
  // a and c share sort order 3 and a was inserted first, so c comes last.
  EXPECT_EQ(outline.value().back().id, "c");
  EXPECT_TRUE(ops().getDocumentOutline("none").value().empty());
}

// The list reads its rows in sort order from an index that orders ties by id;
// ties must still come in rowid order, as every other read of the project has them.
TEST_F(DocumentOperationsTest, TiesInSortOrderComeByRowIdWhateverTheIndexGives) {
  // Read straight from this index, the four rows with sort order 0 would come as a, b, m, z. Their
  // insertion order is m, b, z, a, so a read that skips the reordering of ties fails below.
  ASSERT_TRUE(connection().execute(
      "CREATE INDEX by_sort_then_id ON documents(project_id, is_deleted, sort_order, id)"));
  struct Row {
    const char* id;
    std::int64_t sortOrder;
  };
  // Inserted (so rowid) in this order; "last" sorts after every tie.
  const Row rows[] = {{"last", 9}, {"m", 0}, {"b", 0}, {"z", 0}, {"a", 0}, {"y", 4}, {"c", 4}, {"solo", 2}};
  for (const Row& row : rows) {
    auto c = DocumentsTableCompanion::insert(row.id, "p", row.id);
    c.sortOrder = row.sortOrder;
    ASSERT_TRUE(ops().insertDocument(c).ok()) << row.id;
  }
  // Sort order 0 gives m, b, z, a, then 2 gives solo, 4 gives y before c, and 9 gives last.
  const std::vector<std::string> expected{"m", "b", "z", "a", "solo", "y", "c", "last"};
  const auto ids = [](const std::vector<DocumentEntry>& read) {
    std::vector<std::string> out;
    for (const DocumentEntry& d : read) out.push_back(d.id);
    return out;
  };
  auto full = ops().getDocumentsByProject("p");
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(ids(full.value()), expected);
  // Both column sets are read directly through the list class, because the order must not depend
  // on whether the content is fetched.
  for (const auto columns : {ProjectDocumentList::Columns::all, ProjectDocumentList::Columns::withoutContent}) {
    ProjectDocumentList list(db(), "p", columns);
    auto read = list.read();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(ids(read.value()), expected);
    EXPECT_EQ(read.value()[0].title, "m");  // each row's fields moved with it
    EXPECT_EQ(read.value()[3].sortOrder, 0);
  }
}

// The project watch keeps its list between changes and re-reads only the rows
// a commit names; every list it hands out must equal a full read.
TEST_F(DocumentOperationsTest, ProjectWatchRereadsOnlyTheChangedRows) {
  add("a", std::nullopt, true);
  add("b", std::string("a"));
  add("c", std::string("a"));
  auto other = DocumentsTableCompanion::insert("x", "q", "elsewhere");
  ASSERT_TRUE(ops().insertDocument(other).ok());

  std::vector<std::string> statements;  // what the watch asked the database
  // SQLite calls the hook as each statement starts and passes its SQL text. The lambda captures
  // nothing, since it has to convert to a C function pointer, so the vector travels through the
  // context argument.
  sqlite3_trace_v2(
      connection().handle(), SQLITE_TRACE_STMT,
      [](unsigned, void* out, void*, void* text) {
        static_cast<std::vector<std::string>*>(out)->emplace_back(static_cast<const char*>(text));
        return 0;
      },
      &statements);
  std::vector<std::vector<DocumentEntry>> seen;
  auto sub = ops().watchDocumentsByProject("p").listen([&](const std::vector<DocumentEntry>& rows) { seen.push_back(rows); });
  // Wait for the first list before changing anything; otherwise it could be mistaken for the
  // answer to the first write.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !seen.empty(); }));

  // Performs one change, waits for a further list, then checks two things: how the watch read the
  // rows and whether its list equals a full read. With partial set, a statement containing "rowid
  // IN (" is expected; without it, none may appear.
  const auto write = [&](const char* name, const std::function<void()>& change, bool partial) {
    SCOPED_TRACE(name);
    const std::size_t before = seen.size();
    // Clearing just before the change limits the trace to statements caused by this step.
    statements.clear();
    change();
    ASSERT_TRUE(tellwick::testing::waitUntil([&] { return seen.size() > before; }));
    // Evaluated before the comparison read below, so that the check looks at the watch's own work.
    const bool readByRow = std::any_of(statements.begin(), statements.end(),
                                       [](const std::string& s) { return s.find("rowid IN (") != std::string::npos; });
    EXPECT_EQ(readByRow, partial) << ::testing::PrintToString(statements);
    auto full = ops().getDocumentsByProject("p");
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(seen.back(), full.value());
  };
  write("content of one row", [&] { ASSERT_TRUE(ops().updateDocumentContent("b", "{}", 2, 7).ok()); }, true);
  write("a new sort order moves the row", [&] { ASSERT_TRUE(ops().reorderDocuments({"c", "b", "a"}).ok()); }, true);
  write("insert", [&] { add("d", std::string("a")); }, true);
  write("into the trash", [&] { ASSERT_TRUE(ops().softDeleteDocument("b").ok()); }, true);
  write("out of the trash", [&] { ASSERT_TRUE(ops().restoreDocument("b").ok()); }, true);
  // x lived in project q and was not in the watch's list, so an update, not an insert, has to
  // bring in a new entry.
  write("a row of another project moves in", [&] {
    DocumentsTableCompanion moved;
    moved.projectId = std::string("p");
    ASSERT_TRUE(ops().updateDocument("x", moved).ok());
  }, true);
  write("delete for good", [&] { ASSERT_TRUE(ops().deleteDocument("c").ok()); }, true);
  // Four rows are left and all get sort order 0, so only the row ids can order them: a, b, x, d.
  // The commit still names its rows, hence the partial read.
  write("equal sort orders keep the full read's order", [&] {
    ASSERT_TRUE(connection().execute("UPDATE documents SET sort_order = 0"));
  }, true);
  // This notice names a table but no rows, so the watch has nothing to pick by and must read the
  // full list again.
  write("a change without rows reads everything", [&] { connection().notifyTablesChanged({"documents"}); }, false);
  // SQLite can empty a table in one step for a DELETE without WHERE, without reporting single
  // rows, so the full read is expected here too.
  write("a change of every row reads everything", [&] { ASSERT_TRUE(connection().execute("DELETE FROM documents")); },
        false);
  // Switches tracing off while the vector its context pointer refers to still exists.
  sqlite3_trace_v2(connection().handle(), 0, nullptr, nullptr);
  EXPECT_TRUE(seen.back().empty());
}

// Both rows leave most columns NULL, such as type, content and times; row "a" lacks its title as
// well. A strict read cannot turn them into entries until a repair has filled the gaps.
class LooseDocumentsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    ASSERT_TRUE(connection().execute(kLooseDocuments));
    ASSERT_TRUE(connection().execute(
        "INSERT INTO documents (id, project_id, title, sort_order, is_deleted) VALUES ('a', 'p', NULL, 0, 0), "
        "('a2', 'p', 'Dup', 1, 0)"));
  }
};

// The caller must see a plain success with both rows, not the error of the first attempt. The
// title gets the same default an insert would give.
TEST_F(LooseDocumentsTest, ReadRepairsOnceAndReadsAgain) {
  auto rows = DocumentOperations(db()).getDocumentsByProject("p");
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0].title, "Untitled");
}

// The outline selects its own columns, so it has to trigger the repair by itself; NULL type and
// folder flag become "chapter" and false.
TEST_F(LooseDocumentsTest, OutlineRepairsOnceAndReadsAgain) {
  auto rows = DocumentOperations(db()).getDocumentOutline("p");
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  ASSERT_EQ(rows.value().size(), 2u);
  EXPECT_EQ(rows.value()[0].title, "Untitled");
  EXPECT_EQ(rows.value()[0].documentType, "chapter");
  EXPECT_FALSE(rows.value()[0].isFolder);
}

// The operations object is a temporary that is gone after this statement, while the subscription
// keeps working. The failed first read must not reach the error callback.
TEST_F(LooseDocumentsTest, WatchRepairsWithoutReportingAnError) {
  std::vector<std::vector<DocumentEntry>> seen;
  std::vector<std::string> errors;
  auto sub = DocumentOperations(db()).watchDocumentsByProject("p").listen(
      [&](const std::vector<DocumentEntry>& rows) { seen.push_back(rows); },
      [&](const std::string& e) { errors.push_back(e); });
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !seen.empty(); }));
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(seen.back().size(), 2u);
  EXPECT_EQ(seen.back()[0].title, "Untitled");
}

// CREATE TABLE AS SELECT copies columns and rows but not the primary key, which is why the UPDATE
// can give both rows the id 'a'. The read has to return one of them instead of failing on the
// second.
TEST_F(LooseDocumentsTest, ByIdTakesTheFirstOfDuplicates) {
  // Sync can leave two rows with one id in a table without its key.
  ASSERT_TRUE(connection().execute("CREATE TABLE d2 AS SELECT * FROM documents"));
  ASSERT_TRUE(connection().execute("DROP TABLE documents"));
  ASSERT_TRUE(connection().execute("ALTER TABLE d2 RENAME TO documents"));
  ASSERT_TRUE(connection().execute("UPDATE documents SET id = 'a', title = 'T'"));
  auto row = DocumentOperations(db()).getDocumentById("a");
  ASSERT_TRUE(row.ok()) << row.error().message();
  EXPECT_TRUE(row.value().has_value());
}

}  // namespace
}  // namespace tellwick::database
