/*
 * Checks the migration that sets include_in_compile on folders belonging to the book. The main
 * test fills a documents table with a small tree, runs the migration and compares the flag of each
 * row, then runs it again after a folder has been left out on purpose. The other test covers a
 * missing table and one without the columns the decision needs. Tables are created by the tests
 * themselves, since the typed database is only constructed and not opened.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/database/app_database.h"
#include "core/database/migrations/manuscript_folder_flags.h"
#include "platform/sql/database.h"

namespace tellwick::database {
namespace {

// The synced shape: no defaults, no constraints.
constexpr const char* kFolderDocuments =
    "CREATE TABLE documents (id TEXT PRIMARY KEY, project_id TEXT, parent_id TEXT, title TEXT, is_folder INTEGER, "
    "include_in_compile INTEGER, folder_type TEXT, metadata_json TEXT)";

class ManuscriptFolderFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = sql::Database::open(QStringLiteral(":memory:"), std::nullopt);
    ASSERT_TRUE(opened);
    connection_ = std::move(opened).value();
    db_ = std::make_unique<AppDatabase>(*connection_);
  }
  void exec(const std::string& statement) { ASSERT_TRUE(connection_->execute(statement)) << statement; }
  // Keyed by id, so comparing whole maps also catches rows that were lost or added.
  std::map<std::string, std::int64_t> flags() {
    std::map<std::string, std::int64_t> out;
    auto rows = connection_->select("SELECT id, include_in_compile FROM documents");
    EXPECT_TRUE(rows);
    if (rows) {
      for (const auto& row : rows.value()) out[row["id"].asText()] = row["include_in_compile"].asInt();
    }
    return out;
  }

  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<AppDatabase> db_;
};

TEST_F(ManuscriptFolderFlagsTest, IncludesTheBooksFoldersTheWriterNeverLeftOut) {
  exec(kFolderDocuments);
  struct Row {
    const char* id;
    const char* parent;
    int folder;
    int included;
    const char* folderType;
    const char* metadata;
    // The flag after the migration; included is the flag before it.
    int expected;
  };
  // The outcome depends on ancestors too: deepNote leads through noteFolder to notes, so it stays
  // 0, while inner leads through chapter to ms and becomes 1. loopA and loopB name each other as
  // parent, so the walk up must stop by itself; it meets no notes folder and both become 1.
  const Row rows[] = {
      {"ms", nullptr, 1, 0, "manuscript", "{}", 0},                                // the binder's own root
      {"chapter", "ms", 1, 0, nullptr, "{}", 1},                                  // a chapter folder of the book
      {"typed", "ms", 1, 0, nullptr, R"({"sectionType":"chapter"})", 1},          // typed, flag never set
      {"inner", "chapter", 1, 0, nullptr, nullptr, 1},                            // a folder in a chapter
      {"top", nullptr, 1, 0, "", "{}", 1},                                        // a plain top-level folder
      {"out", "ms", 1, 0, nullptr, R"({"formatInclusion":"none"})", 0},           // the writer's choice
      {"notes", nullptr, 1, 0, "notes", "{}", 0},
      {"noteFolder", "notes", 1, 0, nullptr, "{}", 0},
      {"deepNote", "noteFolder", 1, 0, nullptr, "{}", 0},
      {"loopA", "loopB", 1, 0, nullptr, "{}", 1},                                 // a parent loop ends
      {"loopB", "loopA", 1, 0, nullptr, "{}", 1},
      {"scene", "chapter", 0, 0, nullptr, "{}", 0},                               // documents keep theirs
      {"in", "ms", 1, 1, nullptr, R"({"formatInclusion":"all"})", 1},
  };
  for (const Row& r : rows) {
    // A null pointer is bound as SQL NULL, while the empty folder_type of top goes in as empty
    // text; both must count as a plain folder.
    ASSERT_TRUE(connection_->execute(
        "INSERT INTO documents (id, project_id, parent_id, is_folder, include_in_compile, folder_type, metadata_json) "
        "VALUES (?, 'p', ?, ?, ?, ?, ?)",
        {sql::Value(r.id), r.parent ? sql::Value(r.parent) : sql::Value(), sql::Value(std::int64_t{r.folder}),
         sql::Value(std::int64_t{r.included}), r.folderType ? sql::Value(r.folderType) : sql::Value(),
         r.metadata ? sql::Value(r.metadata) : sql::Value()}));
  }
  ASSERT_TRUE(includeManuscriptFolders(*db_));
  std::map<std::string, std::int64_t> expected;
  for (const Row& r : rows) expected[r.id] = r.expected;
  EXPECT_EQ(flags(), expected);

  // A folder the writer leaves out later stays out at the next open.
  exec(R"(UPDATE documents SET include_in_compile = 0, metadata_json = '{"formatInclusion":"none"}' WHERE id = 'chapter')");
  // The migration can run at each open, so it must tell a flag that was never set from a choice.
  // Only the formatInclusion of "none" marks the choice here; inner, inside chapter, keeps the 1
  // it already had.
  ASSERT_TRUE(includeManuscriptFolders(*db_));
  expected["chapter"] = 0;
  EXPECT_EQ(flags(), expected);
}

// Without parent_id, folder_type and metadata_json nothing tells a notes folder or a deliberate
// choice apart, so f keeps its 0 and the call still succeeds.
TEST_F(ManuscriptFolderFlagsTest, AnOlderTableOrNoneIsLeftAlone) {
  ASSERT_TRUE(includeManuscriptFolders(*db_));  // no table
  exec("CREATE TABLE documents (id TEXT PRIMARY KEY, is_folder INTEGER, include_in_compile INTEGER)");
  exec("INSERT INTO documents VALUES ('f', 1, 0)");
  ASSERT_TRUE(includeManuscriptFolders(*db_));
  EXPECT_EQ(flags(), (std::map<std::string, std::int64_t>{{"f", 0}}));
}

}  // namespace
}  // namespace tellwick::database
