// The search index inside the library file across the plaintext-to-encrypted
// conversion: its tables and triggers travel with the rows and keep working.

#include <gtest/gtest.h>

#include "core/database/app_database.h"
#include "core/database/search/search_index.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync::testing {
namespace {

// The stored content itself stands for its searchable text here.
QString contentAsText(std::string_view content) { return QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size())); }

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
    auto db = database::AppDatabase::powersync(plain->connection(), plain.get());
    EXPECT_EQ(searchable(*db), std::vector<std::string>{"old text"});
    db.reset();
    plain->close();
  }
  ASSERT_TRUE(await(bootstrapper_->prepareForDatabaseOpen()));
  auto opened = open();
  ASSERT_TRUE(opened && opened->ok()) << (opened ? opened->error().describe() : "timeout");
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
  EXPECT_EQ(searchable(*db), std::vector<std::string>{"new text"});
}

}  // namespace
}  // namespace tellwick::sync::testing
