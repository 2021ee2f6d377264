/*
 * Checks what opening the app database does to a SQLite file, depending on the state the file is
 * in. The tests prepare tables and a stored version through a raw connection, build an AppDatabase
 * over that same connection, call ensureOpen, and then inspect the result through the raw
 * connection again. The stored user version steers which migration steps run, and it is written
 * after them, so a failed open leaves it untouched. The connection belongs to the fixture and
 * outlives the databases built over it.
 */
#include <gmock/gmock.h>

#include <set>

#include "core/database/app_database.h"
#include "core/database/migrations/migration_handler.h"
#include "core/database/tables/tags_table.h"
#include "platform/sql/database.h"
#include "support/test_support.h"

namespace tellwick::database {
namespace {

// Compared as the exact set of tables after opening a new file, so a table added to or dropped
// from the local ones must be changed here too.
const std::set<std::string> kLocalOnlyTables{"project_assets", "layout_pages", "layout_elements", "layout_templates",
                                             "ai_sessions", "ai_usage_log"};

// Leaves out SQLite's own objects, such as the automatic indexes it makes for text primary keys,
// so that only declared names are compared. A failed query gives an empty set.
std::set<std::string> names(sql::Database& db, const char* type) {
  std::set<std::string> out;
  auto rows = db.select("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%'", {type});
  if (rows) {
    for (const auto& row : rows.value()) out.insert(row["name"].asText());
  }
  return out;
}

// Ordered by name, so that two calls on an unchanged schema give the same text and can be compared
// directly.
std::string schemaText(sql::Database& db) {
  std::string out;
  auto rows = db.select("SELECT sql FROM sqlite_master ORDER BY name");
  if (rows) {
    for (const auto& row : rows.value()) out += row["sql"].asText() + ";\n";
  }
  return out;
}

class OpenMigrationTest : public tellwick::testing::TempDirTest {
 protected:
  void SetUp() override {
    auto opened = sql::Database::open(path("app.db"), std::nullopt);
    ASSERT_TRUE(opened);
    connection_ = std::move(opened).value();
  }
  std::unique_ptr<AppDatabase> openApp() { return AppDatabase::powersync(*connection_, nullptr); }
  // The -1 stands for a version that could not be read, and it matches none of the versions
  // expected here.
  int userVersion() { return connection_->userVersion().valueOr(-1); }

  std::unique_ptr<sql::Database> connection_;
};

TEST_F(OpenMigrationTest, ANewFileGetsTheLocalTablesAndTheSchemaVersion) {
  auto db = openApp();
  ASSERT_TRUE(db->ensureOpen());
  EXPECT_EQ(names(*connection_, "table"), kLocalOnlyTables);
  // The two of the usage log, and those that find a project's (or a page's) local rows.
  EXPECT_EQ(names(*connection_, "index"),
            (std::set<std::string>{"idx_ai_usage_log_timestamp", "idx_ai_usage_log_feature",
                                   "idx_project_assets_project_id", "idx_layout_pages_project_id",
                                   "idx_layout_pages_document_id", "idx_layout_elements_project_id",
                                   "idx_layout_elements_page_id", "idx_layout_templates_project_id"}));
  // 41 is the current schema version; the steps below count from and to it.
  EXPECT_EQ(userVersion(), 41);

  // A second open of the same file changes nothing.
  const std::string before = schemaText(*connection_);
  auto again = openApp();
  ASSERT_TRUE(again->ensureOpen());
  EXPECT_EQ(schemaText(*connection_), before);
  EXPECT_EQ(userVersion(), 41);
}

TEST_F(OpenMigrationTest, AnOlderLayoutPagesTableGainsContentAnchor) {
  ASSERT_TRUE(connection_->execute(
      "CREATE TABLE layout_pages (id TEXT NOT NULL PRIMARY KEY, document_id TEXT NOT NULL, project_id TEXT NOT NULL, "
      "page_number INTEGER NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL)"));
  ASSERT_TRUE(connection_->execute("INSERT INTO layout_pages VALUES ('l1', 'd1', 'p1', 3, 'c', 'u')"));
  // The file is already marked as current, so no upgrade is due. The missing column has to be
  // noticed from the table itself, not from the version.
  ASSERT_TRUE(connection_->setUserVersion(41));
  auto db = openApp();
  ASSERT_TRUE(db->ensureOpen());
  auto row = connection_->selectOne("SELECT page_number, content_anchor FROM layout_pages WHERE id = 'l1'");
  ASSERT_TRUE(row && row.value());
  EXPECT_EQ((*row.value())["page_number"].asInt(), 3);
  // The row from before keeps its values and gets NULL in the new column.
  EXPECT_TRUE((*row.value())["content_anchor"].isNull());
}

TEST_F(OpenMigrationTest, StepsRunByStoredVersion) {
  struct Case {
    const char* name;
    int stored;
    std::vector<std::string> steps;
  };
  // Zero means a new file. Any other version that differs from 41 takes the upgrade path, even a
  // higher one, and beforeOpen runs in each case.
  const Case cases[] = {
      {"new file", 0, {"create", "beforeOpen"}},
      {"current file", 41, {"beforeOpen"}},
      {"older file", 38, {"upgrade 38->41", "beforeOpen"}},
      {"newer file is set back", 42, {"upgrade 42->41", "beforeOpen"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one connection, and the previous one left the version at 41, so it must be
    // set anew.
    ASSERT_TRUE(connection_->setUserVersion(c.stored));
    std::vector<std::string> steps;
    MigrationStrategy strategy{
        .onCreate = [&](AppDatabase&) -> Result<void, DatabaseError> {
          steps.push_back("create");
          return {};
        },
        .onUpgrade = [&](AppDatabase&, int from, int to) -> Result<void, DatabaseError> {
          steps.push_back("upgrade " + std::to_string(from) + "->" + std::to_string(to));
          return {};
        },
        .beforeOpen = [&](AppDatabase&) -> Result<void, DatabaseError> {
          steps.push_back("beforeOpen");
          EXPECT_EQ(userVersion(), c.stored);  // the version is written after the repairs
          return {};
        },
    };
    // Built directly rather than through openApp, so that the recording strategy is the one that
    // runs.
    AppDatabase db(*connection_);
    ASSERT_TRUE(runMigrationStrategy(db, strategy));
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(userVersion(), 41);
  }
}

TEST_F(OpenMigrationTest, AFailedOpenKeepsFailingWithTheSameError) {
  // A view where a local-only table belongs: adding its missing column fails.
  ASSERT_TRUE(connection_->execute("CREATE VIEW layout_pages AS SELECT 1 AS id"));
  auto db = openApp();
  auto first = db->ensureOpen();
  ASSERT_FALSE(first);
  EXPECT_EQ(userVersion(), 0);  // not marked as migrated

  ASSERT_TRUE(connection_->execute("DROP VIEW layout_pages"));  // even once the cause is gone
  auto second = db->ensureOpen();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), first.error().message());
  // With the view gone, running the steps again would have created this table. Its absence shows
  // that the second call returned the kept error without trying.
  EXPECT_EQ(names(*connection_, "table").count("layout_elements"), 0u);

  // Typed statements report the kept failure instead of running.
  auto rows = db->tags().select({});
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().message(), first.error().message());
}

TEST_F(OpenMigrationTest, APlainDatabaseRunsNoStrategy) {
  AppDatabase db(*connection_);
  (void)db.connection();
  // Opening succeeds without a strategy, but creates no tables and leaves the version at 0.
  ASSERT_TRUE(db.ensureOpen());
  EXPECT_EQ(userVersion(), 0);
  EXPECT_TRUE(names(*connection_, "table").empty());
}

}  // namespace
}  // namespace tellwick::database
