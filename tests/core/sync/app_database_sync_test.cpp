/*
 * Runs the typed database layer over a sync handle and checks what crosses between the two:
 * watches, the upload queue, the schema version, the text left in the file's bytes and the pages a
 * listing reads. The typed layer borrows the handle's connection, so raw SQL and typed calls meet
 * on one connection. It opens late, in ensureOpen or at its first statement, and a test may put
 * rows in place before that. Checks on the file's bytes come after the typed layer is dropped and
 * the handle closed.
 */
#include <gmock/gmock.h>

#include <sqlcipher/sqlite3.h>

#include <cctype>
#include <cstdio>
#include <set>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_document_list.h"
#include "core/database/operations/project_operations.h"
#include "core/database/migrations/row_default_repair.h"
#include "core/database/tables/all_tables.h"
#include "core/sync/sync_schema.h"
#include "core/sync/upload_queue.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

// A failed read gives -1 besides the recorded failure, so a comparison with 0 or 1 cannot pass by
// accident.
std::int64_t queued(sql::Database& db) {
  auto n = uploadQueueLength(db);
  EXPECT_TRUE(n);
  return n ? n.value() : -1;
}

// The library is plaintext, which lets tests search the file's bytes for text. SetUp does not open
// the typed layer, so a test decides what the tables hold before the repairs run.
class AppDatabaseOverSyncTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    handle_ = plaintextDatabaseFactory(powerSyncSchema(), path("db"));
    ASSERT_TRUE(handle_->initialize());
    db_ = database::AppDatabase::powersync(handle_->connection(), handle_.get());
  }
  // The typed layer goes first because it holds the handle's connection and a bare pointer to the
  // handle.
  void TearDown() override {
    db_.reset();
    handle_.reset();
  }
  sql::Database& connection() { return handle_->connection(); }

  std::unique_ptr<SyncDatabase> handle_;
  std::unique_ptr<database::AppDatabase> db_;
};

TEST_F(AppDatabaseOverSyncTest, ARawInsertMakesARunningWatchEmitAgain) {
  ASSERT_TRUE(db_->ensureOpen());
  std::vector<std::size_t> emissions;
  Subscription watching =
      db_->documentsTable().watchRows({}).listen([&](const sql::Rows& rows) { emissions.push_back(rows.size()); });
  // The result before the insert must have been emitted first. Were the insert to run earlier, one
  // emission could cover both states and the wait for a second would time out.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return emissions.size() == 1; }));
  // As a sync download writes it: plain SQL on the same connection.
  ASSERT_TRUE(connection().execute("INSERT INTO documents (id, project_id, title) VALUES ('d1', 'p1', 'From sync')"));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return emissions.size() == 2; }));
  EXPECT_EQ(emissions.back(), 1u);
}

TEST_F(AppDatabaseOverSyncTest, RepairsQueueNothingWhileOrdinaryWritesQueueOneEntry) {
  ASSERT_TRUE(connection().execute("INSERT INTO documents (id, project_id) VALUES ('broken', 'p1')"));
  ASSERT_TRUE(connection().execute("INSERT INTO documents (id, project_id) VALUES ('orphan', '')"));
  ASSERT_TRUE(connection().execute("INSERT INTO projects (id) VALUES ('p1')"));
  ASSERT_TRUE(connection().execute(
      "INSERT INTO scratchpad_entries (id, project_id, updated_at) VALUES ('s1', 'p1', '2024-01-01'), "
      "('s2', 'p1', '2024-02-01')"));
  // Clears whatever the raw inserts queued, so that the counts below speak of the repairs alone.
  ASSERT_TRUE(connection().execute("DELETE FROM ps_crud"));

  ASSERT_TRUE(db_->ensureOpen());  // the before-open repairs run here
  auto title = connection().selectOne("SELECT title FROM documents WHERE id = 'broken'");
  ASSERT_TRUE(title && title.value());
  EXPECT_EQ((*title.value())["title"].asText(), "Untitled");
  EXPECT_EQ(queued(connection()), 0);

  ASSERT_TRUE(database::repairDocumentsTableDefaults(*db_));
  EXPECT_EQ(queued(connection()), 0);

  // The counter-check: had a repair left queueing switched off, the zeros above would still hold,
  // but this update would count 0 and not 1.
  ASSERT_TRUE(connection().execute("UPDATE documents SET title = 'Mine' WHERE id = 'broken'"));
  EXPECT_EQ(queued(connection()), 1);
}

TEST_F(AppDatabaseOverSyncTest, TheFirstStatementOpensAtTheSchemaVersionWithEveryTable) {
  // The sync handle is already initialized here, yet the version is still 0: setting it is left to
  // the typed layer.
  EXPECT_EQ(connection().userVersion().value(), 0);
  auto rows = db_->projectsTable().selectRows({});  // the first statement of the typed layer
  ASSERT_TRUE(rows);
  EXPECT_EQ(connection().userVersion().value(), 41);
  std::set<std::string> tables;
  auto listed = connection().select("SELECT name FROM sqlite_master WHERE type = 'table'");
  ASSERT_TRUE(listed);
  for (const auto& row : listed.value()) tables.insert(row["name"].asText());
  for (const database::TableInfo* info : database::allTableInfos()) {
    EXPECT_TRUE(tables.contains(std::string(info->sqlName))) << info->sqlName;
  }
  EXPECT_TRUE(tables.contains("ai_usage_log"));
}

// Text the writer deleted is zeroed in the file, also after a project's
// purge has run on the same connection.
TEST_F(AppDatabaseOverSyncTest, AChapterEmptiedFromTheTrashAfterAPurgeLeavesNoTextInTheFile) {
  ASSERT_TRUE(db_->ensureOpen());
  for (const char* project : {"gone", "kept"}) {
    database::ProjectsTableCompanion p;
    p.id = std::string(project);
    p.title = std::string(project);
    ASSERT_TRUE(database::ProjectOperations(*db_).insertProject(p).ok());
  }
  database::DocumentOperations documents(*db_);
  ASSERT_TRUE(documents.insertDocument(database::DocumentsTableCompanion::insert("g1", "gone", "Old")).ok());
  std::string text;
  // 31 characters 400 times make 12,400 bytes, more than a page of 4 KiB can hold, so the deletion
  // has to clear a chain of pages and not just one cell.
  for (int i = 0; i < 400; ++i) text += "Qzxv the emptied chapter line. ";  // overflow pages
  auto chapter = database::DocumentsTableCompanion::insert("k1", "kept", "Chapter");
  chapter.content = text;
  ASSERT_TRUE(documents.insertDocument(chapter).ok());

  ASSERT_TRUE(database::ProjectOperations(*db_).deleteProject("gone").ok());
  ASSERT_TRUE(documents.softDeleteDocument("k1").ok());
  ASSERT_TRUE(documents.permanentlyDeleteDocument("k1").ok());
  // The typed layer, then the handle, then the bytes: the connection must be closed before the
  // file is read. The -wal file is added because text could still lie there if it was not folded
  // into the main file.
  db_.reset();
  handle_->close();
  handle_.reset();
  const QByteArray bytes = testing::readAll(path("db")) + testing::readAll(path("db") + "-wal");
  // Without this an unreadable or wrong path would give no bytes, and the search below would pass
  // on nothing.
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_FALSE(bytes.contains("Qzxv the emptied")) << "free pages keep the deleted chapter";
}

// Every table that hangs on a project (by project, by one of its documents or
// boards) gets a row of the purged project whose texts carry a marker; after
// the purge no page of the file holds it. A series' continuity fact stays
// (it belongs to the series) without its pointer into the purged book.
TEST_F(AppDatabaseOverSyncTest, APurgeLeavesNoTextOfTheProjectInAnyTable) {
  ASSERT_TRUE(db_->ensureOpen());
  const std::set<std::string> projectColumns = {"project_id", "source_project_id"};
  const std::set<std::string> documentColumns = {"document_id", "source_document_id", "source_doc_id",
                                                 "target_doc_id"};
  // The tables come from the schema itself, so a table added later joins the check without an edit
  // here.
  auto tables = connection().select(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' AND name NOT LIKE 'ps_%'");
  ASSERT_TRUE(tables);
  std::vector<std::string> filled;
  for (const sql::Row& row : tables.value()) {
    const std::string table = row["name"].asText();
    auto info = connection().select("PRAGMA table_info(" + sql::quoteIdentifier(table) + ")");
    ASSERT_TRUE(info);
    bool hangs = table == "projects" || table == "documents";
    for (const sql::Row& column : info.value()) {
      const std::string name = column["name"].asText();
      hangs = hangs || projectColumns.contains(name) || documentColumns.contains(name) || name == "board_id";
    }
    if (!hangs) continue;
    const bool seriesOwned = table == "continuity_facts";
    std::string names;
    std::string marks;
    std::vector<sql::Value> values;
    for (const sql::Row& column : info.value()) {
      const std::string name = column["name"].asText();
      std::string type = column["type"].asText();
      for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      sql::Value value;
      if (name == "id") {
        // A null id lets SQLite number an INTEGER PRIMARY KEY itself. Text ids are built from the
        // table's name, such as 'continuity_facts-gone', which the check after the purge looks up.
        // The overrides below must equal the values the pointer columns get, or the rows would not
        // hang together.
        value = type == "INTEGER" ? sql::Value() : sql::Value(table == "projects" ? "gone" : table + "-gone");
        if (table == "documents") value = sql::Value("gone-doc");
        if (table == "idea_boards") value = sql::Value("gone-board");
      } else if (projectColumns.contains(name)) {
        value = sql::Value("gone");
      } else if (documentColumns.contains(name)) {
        value = sql::Value("gone-doc");
      } else if (name == "board_id") {
        value = sql::Value("gone-board");
      } else if (type.find("INT") != std::string::npos || type.find("REAL") != std::string::npos ||
                 type.find("BOOL") != std::string::npos) {
        // Tested after the pointer columns, so an id keeps its pointer whatever its type. 'INT' as
        // a substring covers INTEGER and BIGINT alike.
        value = sql::Value(0);
      } else if (name.ends_with("_at") || name == "timestamp") {
        value = sql::Value("2026-01-01T00:00:00.000Z");
      } else {
        // The marker names its own place: a leak from a document's title reads 'Qzxv marker of
        // documents.title'. A fact owned by a series survives the purge, so its text must not
        // contain the marker.
        value = sql::Value(seriesOwned ? std::string("A series fact") : "Qzxv marker of " + table + "." + name);
      }
      names += (names.empty() ? "" : ", ") + sql::quoteIdentifier(name);
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(value);
    }
    auto inserted = connection().execute(
        "INSERT INTO " + sql::quoteIdentifier(table) + " (" + names + ") VALUES (" + marks + ")", values);
    ASSERT_TRUE(inserted) << table << ": " << inserted.error().describe();
    filled.push_back(table);
  }
  // Guards the filter above: if it caught too few tables, the byte search would pass without
  // having tested them. Subset only, since the schema may hold more.
  ASSERT_THAT(filled, ::testing::IsSupersetOf({"projects", "documents", "comments", "continuity_facts",
                                               "idea_board_pins", "series_books"}));

  ASSERT_TRUE(database::ProjectOperations(*db_).deleteProject("gone").ok());
  auto fact = connection().selectOne(
      "SELECT statement, source_project_id, source_document_id FROM continuity_facts WHERE id = 'continuity_facts-gone'");
  ASSERT_TRUE(fact && fact.value());
  EXPECT_EQ((*fact.value())["statement"].asText(), "A series fact");
  EXPECT_TRUE((*fact.value())["source_project_id"].isNull());
  EXPECT_TRUE((*fact.value())["source_document_id"].isNull());

  db_.reset();
  handle_->close();
  handle_.reset();
  const QByteArray bytes = testing::readAll(path("db")) + testing::readAll(path("db") + "-wal");
  ASSERT_FALSE(bytes.isEmpty());
  // The message is built only on failure, when at is a real position, and its 60 bytes then tell
  // the table and column.
  const qsizetype at = bytes.indexOf("Qzxv marker of ");
  EXPECT_EQ(at, -1) << "left in the file: " << bytes.mid(at, 60).toStdString();
}

// The binder's list read of a project (its live rows and its trash) takes
// every column but the text from the two listing indexes: on a new
// connection to an encrypted library (1 KiB pages) it reads neither the
// chapters' pages nor an overflow page per index entry, as one index of every
// column did once the rows' ids are UUID texts.
TEST_F(AppDatabaseOverSyncTest, TheBindersListReadsReadNeitherTheTextNorAPagePerDocument) {
  db_.reset();
  handle_.reset();
  const QString file = path("encrypted.db");
  const std::string key = "x'" + std::string(64, 'a') + "'";
  const std::string project = "0b4f2a9e-6c1d-4e7b-9a35-8d2c6f1e0a73";
  constexpr int kDocuments = 300;
  // Makes 36 characters in the 8-4-4-4-12 shape, which fit the buffer of 40 with the closing zero.
  // For n = 1 it gives 5eed0001-1c2d-4e5f-8a9b-000000001001. The first group grows with n, so the
  // ids sort in the order of the chapters.
  const auto idOf = [](int n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-1c2d-4e5f-8a9b-%012x", 0x5eed0000 + n, 0x1000 + n);
    return std::string(text);
  };
  {
    auto library = sqlCipherDatabaseFactory(powerSyncSchema(), file, key);
    ASSERT_TRUE(library->initialize());
    auto db = database::AppDatabase::powersync(library->connection(), library.get());
    ASSERT_TRUE(db->ensureOpen());
    database::DocumentOperations ops(*db);
    const std::string text(3000, 'w');  // about three pages of each chapter
    ASSERT_TRUE(library->connection().transaction([&]() -> Result<void, sql::SqlError> {
      for (int i = 0; i < kDocuments; ++i) {
        auto row = database::DocumentsTableCompanion::insert(idOf(i), project, "Chapter " + std::to_string(i));
        row.parentId = idOf(100000);
        row.sortOrder = i;
        row.content = "{\"text\":\"" + text + "\"}";
        row.metadata = std::string(R"({"sectionType":"scene"})");
        // Rows 9, 19 up to 299 go to the trash: 30 of 300, leaving 270 live ones with 298 as the
        // last. The deletion times grow with i, so row 299 is the newest deletion.
        row.isDeleted = i % 10 == 9;
        if (i % 10 == 9) row.deletedAt = DateTime::fromMicrosecondsSinceEpoch(1700000000000000 + i);
        EXPECT_TRUE(ops.insertDocument(row, database::WordCountRefresh::byCaller));
      }
      return {};
    }));
    db.reset();
    library->close();
  }
  auto library = sqlCipherDatabaseFactory(powerSyncSchema(), file, key);
  ASSERT_TRUE(library->initialize());
  auto db = database::AppDatabase::powersync(library->connection(), library.get());
  sqlite3* handle = library->connection().handle();
  int pages = 0, highest = 0;
  // The last argument resets the counter, so the second call gives the misses since this one. A
  // miss is a page not found in the cache, which is why the library was closed and opened again.
  sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);

  auto live = database::ProjectDocumentList(*db, project, database::ProjectDocumentList::Columns::withoutContent).read();
  ASSERT_TRUE(live);
  auto trash = database::ProjectDocumentList::readTrash(*db, project);
  ASSERT_TRUE(trash);
  sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_MISS, &pages, &highest, 1);

  ASSERT_EQ(live.value().size(), 270u);
  ASSERT_EQ(trash.value().size(), 30u);
  // Every column but the text, as the table holds it.
  const database::DocumentEntry& first = live.value().front();
  EXPECT_EQ(first.id, idOf(0));
  EXPECT_EQ(first.title, "Chapter 0");
  EXPECT_EQ(first.metadata, std::optional<std::string>(R"({"sectionType":"scene"})"));
  EXPECT_EQ(first.content, "");
  EXPECT_EQ(live.value().back().sortOrder, 298);
  EXPECT_EQ(trash.value().front().id, idOf(299)) << "newest deletion first";
  // The text alone is some 900 pages, an overflow page per entry 300.
  EXPECT_LT(pages, kDocuments / 2) << "pages read by the two list reads";
  // A count of zero would mean the counter measured nothing, and the limit of 150 would then prove
  // nothing either.
  EXPECT_GT(pages, 0);

  // Both statements of the read are served from an index alone.
  for (const std::string& statement : database::listingIndexSelects(db->documentsTable())) {
    // The plan is read, not the rows. The index is matched by the start of its name, and a
    // temporary B-tree would mean the order had to be sorted after the read and not taken from the
    // index.
    auto plan = library->connection().select("EXPLAIN QUERY PLAN " + statement, {project, std::int64_t{0}});
    ASSERT_TRUE(plan);
    std::string steps;
    for (const sql::Row& row : plan.value()) steps += row["detail"].asText() + "\n";
    EXPECT_NE(steps.find("COVERING INDEX documents_listing"), std::string::npos) << steps;
    EXPECT_EQ(steps.find("USE TEMP B-TREE"), std::string::npos) << steps;
  }
  db.reset();
  library->close();
}

}  // namespace
}  // namespace tellwick::sync
