// The search index inside the library file across the plaintext-to-encrypted
// conversion (its tables and triggers travel with the rows and keep working)
// and across the rescue of a damaged file (the copy leaves the index out and
// it is made again where it is first used).

#include <QFile>
#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/search/search_index.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync::testing {
namespace {

// The stored content itself stands for its searchable text here.
QString contentAsText(std::string_view content) { return QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size())); }

// Every call builds a new SearchIndex over the given database, so what carries over from one call
// to the next lies in the file's index tables. Reading searchableDocuments() also brings the
// entries up to date. The project is fixed to p1, the one that the rows of both tests belong to.
std::vector<std::string> searchable(database::AppDatabase& db) {
  database::SearchIndex index(db, &contentAsText);
  auto rows = index.searchableDocuments("p1");
  EXPECT_TRUE(rows.ok());
  std::vector<std::string> texts;
  if (rows.ok()) {
    for (const auto& row : rows.value()) texts.push_back(row.searchableText.toStdString());
  }
  return texts;
}

class SearchIndexOpenTest : public SyncServiceTest {};

TEST_F(SearchIndexOpenTest, TheIndexWorksAfterThePlaintextFileIsConverted) {
  {
    auto plain = plaintextDatabaseFactory(powerSyncSchema(), dbPath());
    ASSERT_TRUE(plain->initialize());
    ASSERT_TRUE(plain->connection().execute(
        "INSERT INTO documents (id, project_id, title, content, sort_order, is_folder, is_deleted) "
        "VALUES ('d1', 'p1', 'One', 'old text', 0, 0, 0)"));
    // AppDatabase works on a connection it does not own, so it is reset before the handle is
    // closed below.
    auto db = database::AppDatabase::powersync(plain->connection(), plain.get());
    // This first search writes the entry that the conversion then has to carry over.
    EXPECT_EQ(searchable(*db), std::vector<std::string>{"old text"});
    db.reset();
    plain->close();
  }
  ASSERT_TRUE(await(bootstrapper_->prepareForDatabaseOpen()));
  auto opened = open();
  ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : "timeout");
  // The status tells a converted file from one newly made or already encrypted; without it the
  // counts below could not speak for the conversion.
  ASSERT_EQ(service().localDatabaseOpenResult()->status, LocalDatabaseOpenStatus::encryptedOpenedAfterMigration);

  sql::Database& connection = service().database().value()->connection();
  auto db = database::AppDatabase::powersync(connection, service().database().value());
  auto entries = connection.selectOne("SELECT COUNT(*) FROM search_index_entries");
  ASSERT_TRUE(entries && entries.value());
  EXPECT_EQ((*entries.value()).at(0).asInt(), 1) << "the entries came along";
  // The triggers came along too: a raw write marks the entry stale.
  ASSERT_TRUE(connection.execute("UPDATE documents SET content = 'new text' WHERE id = 'd1'"));
  auto stale = connection.selectOne("SELECT COUNT(*) FROM search_index_stale");
  ASSERT_TRUE(stale && stale.value());
  EXPECT_EQ((*stale.value()).at(0).asInt(), 1);
  // A stale entry is not answered from: the search reads the changed row again.
  EXPECT_EQ(searchable(*db), std::vector<std::string>{"new text"});
}

TEST_F(SearchIndexOpenTest, TheIndexIsMadeAgainAfterARescueCopy) {
  constexpr int kDocuments = 2000;
  ASSERT_TRUE(await(bootstrapper_->prepareForDatabaseOpen()));
  auto first = open();
  ASSERT_TRUE(first && first->ok()) << (first ? first->error().describe() : "timeout");
  {
    sql::Database& connection = service().database().value()->connection();
    auto db = database::AppDatabase::powersync(connection, service().database().value());
    // The index first, so its schema rows sit on the file's first pages and
    // the cut below takes documents only.
    database::SearchIndex index(*db, &contentAsText);
    ASSERT_TRUE(index.ensureReady());
    ASSERT_TRUE(connection.execute("INSERT INTO projects (id, title) VALUES ('p1', 'Kept')"));
    // A synced table without a typed class is ours too.
    ASSERT_TRUE(connection.execute("INSERT INTO external_comments (id, text) VALUES ('c1', 'From a reader')"));
    // The recursive query starts at 1 and adds rows while x is below kDocuments, giving exactly
    // 2000. randomblob(300) in hex makes 600 characters a row, over 1.2 million in all, so the
    // rows spread over far more pages than the schema.
    ASSERT_TRUE(connection.execute(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) "
        "INSERT INTO documents (id, project_id, title, content, sort_order, is_folder, is_deleted) "
        "SELECT 'd' || x, 'p1', 'Chapter ' || x, 'lantern ' || x || ' ' || hex(randomblob(300)), x, 0, 0 FROM n",
        {kDocuments}));
    ASSERT_EQ(searchable(*db).size(), static_cast<std::size_t>(kDocuments)) << "every entry written";
  }
  // The service is shut before the file is cut, so that no open connection works on the shortened
  // file.
  SyncService::resetForTesting();
  QFile file(dbPath());
  ASSERT_TRUE(file.resize(file.size() / 2));

  resetService();
  ASSERT_TRUE(await(bootstrapper_->prepareForDatabaseOpen()));
  auto rescued = open();
  ASSERT_TRUE(rescued && rescued->ok()) << (rescued ? rescued->error().describe() : "timeout");
  ASSERT_TRUE(service().databaseSetAside());
  const int recovered = service().databaseSetAside()->documentsRecovered;
  // Both bounds are strict: none recovered would mean a fresh library, and all 2000 that the cut
  // missed the documents.
  ASSERT_GT(recovered, 0);
  ASSERT_LT(recovered, kDocuments);

  sql::Database& connection = service().database().value()->connection();
  auto comment = connection.selectOne("SELECT text FROM external_comments WHERE id = 'c1'");
  ASSERT_TRUE(comment && comment.value());
  EXPECT_EQ((*comment.value())["text"].asText(), "From a reader");
  // This count has to come before the next searchable() call, which makes the index tables again.
  auto tables = connection.selectOne("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'search_index%'");
  ASSERT_TRUE(tables && tables.value());
  EXPECT_EQ((*tables.value()).at(0).asInt(), 0) << "the copy leaves the index out";

  auto db = database::AppDatabase::powersync(connection, service().database().value());
  std::vector<std::string> scanned;
  // sort_order was set to x, so this is the chapter order, and searchable() is expected to list
  // the same texts in it.
  auto rows = connection.select("SELECT id, content FROM documents WHERE project_id = 'p1' ORDER BY sort_order");
  ASSERT_TRUE(rows);
  for (const sql::Row& row : rows.value()) scanned.push_back(row["content"].asText());
  ASSERT_FALSE(rows->empty());
  // Which rows survive the cut is not fixed, so the id is taken from the first one found instead
  // of assuming d1.
  const std::string firstId = rows->front()["id"].asText();
  ASSERT_EQ(static_cast<int>(scanned.size()), recovered);
  EXPECT_EQ(searchable(*db), scanned) << "read from the rows while the index is new";
  auto entries = connection.selectOne("SELECT COUNT(*) FROM search_index_entries");
  ASSERT_TRUE(entries && entries.value());
  EXPECT_EQ((*entries.value()).at(0).asInt(), recovered) << "the search wrote the entries it read";

  // Its triggers work on the rescued rows.
  ASSERT_TRUE(connection.execute("UPDATE documents SET content = 'rewritten' WHERE id = ?", {firstId}));
  auto stale = connection.selectOne("SELECT COUNT(*) FROM search_index_stale");
  ASSERT_TRUE(stale && stale.value());
  EXPECT_EQ((*stale.value()).at(0).asInt(), 1);
  // The changed row has the lowest sort_order left, so its new text comes first in the list.
  EXPECT_EQ(searchable(*db).front(), "rewritten");
}

}  // namespace
}  // namespace tellwick::sync::testing
