/*
 * Exercises the comment operations on rows that may lack values, then the look-ups that find a
 * character, location or organization by its document. Comments go in through the operations or,
 * when they must be incomplete, through raw SQL, and are read back through the operations to see
 * what was filled in or left out. The look-up test creates its own three tables and captures the
 * log, because reporting duplicates is part of what it checks.
 */
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include <gmock/gmock.h>

#include "core/database/operations/comment_operations.h"
#include "core/database/table_test_support.h"
#include "platform/log/debug_log.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using testing::DatabaseTest;

// Synced rows can lack any value, so the comments table here is the loose
// shape a synced view has: every column may be null.
class CommentOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // There is no key or NOT NULL here, so SQLite itself refuses neither a repeated id nor a
    // missing value.
    ASSERT_TRUE(connection()
                    .execute("CREATE TABLE comments (id TEXT, document_id TEXT, project_id TEXT, anchor_node_id TEXT, "
                             "anchor_start_offset INTEGER, anchor_end_offset INTEGER, body TEXT, author_id TEXT, "
                             "author_name TEXT, created_at TEXT, resolved_at TEXT, is_external INTEGER, "
                             "parent_comment_id TEXT)")
                    .ok());
  }
  CommentOperations ops() { return CommentOperations(db()); }

  // The anchor spans four characters from start, so add("b", 5) covers 5 to 9. An empty parent
  // means a top-level comment, and its parent column is left unset.
  void add(const std::string& id, std::int64_t start, const std::string& parent = {}) {
    CommentsCompanion c;
    c.id = id;
    c.documentId = "doc";
    c.projectId = "project";
    c.anchorNodeId = "n1";
    c.anchorStartOffset = start;
    c.anchorEndOffset = start + 4;
    c.body = "Body " + id;
    c.authorName = "Ann";
    c.createdAt = DateTime::utc(2024, 5, 1);
    c.isExternal = false;
    if (!parent.empty()) c.parentCommentId = parent;
    auto inserted = ops().insertComment(c);
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
  }
  std::vector<std::string> ids() {
    std::vector<std::string> out;
    for (const auto& row : ops().getCommentsForDocument("doc").value()) out.push_back(row.id);
    return out;
  }
};

TEST_F(CommentOperationsTest, IncompleteRowsReadWithFilledValuesInAnchorOrder) {
  add("later", 10);
  // Together with the one above, five rows are stored. The blank id and the NULL id cannot be used
  // and are dropped, and 'other' belongs to another document, which leaves two.
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO comments (id, document_id) VALUES ('bare', 'doc'), ('  ', 'doc'), "
                           "(NULL, 'doc'), ('other', 'elsewhere')")
                  .ok());
  auto rows = ops().getCommentsForDocument("doc");
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  ASSERT_EQ(rows.value().size(), 2u);
  // A missing start offset counts as 0, so this row sorts before the one at 10 although it was
  // inserted later.
  const CommentRow& bare = rows.value()[0];
  EXPECT_EQ(bare.id, "bare");
  EXPECT_EQ(bare.body, "");
  EXPECT_EQ(bare.anchorNodeId, "");
  EXPECT_EQ(bare.authorName, "Unknown");
  EXPECT_EQ(bare.anchorStartOffset, 0);
  EXPECT_EQ(bare.anchorEndOffset, 0);
  EXPECT_FALSE(bare.isExternal);
  EXPECT_FALSE(bare.resolvedAt);
  // The database's own time stands in for a missing creation time.
  EXPECT_LT(std::chrono::abs(bare.createdAt - DateTime::nowUtc()), std::chrono::minutes(2));
  // The project id is not read, even where the row has one.
  EXPECT_EQ(rows.value()[1].id, "later");
  EXPECT_FALSE(rows.value()[1].projectId);
}

TEST_F(CommentOperationsTest, ResolveReopenAndDeleteTouchOnlyTheirRow) {
  add("parent", 0);
  add("reply", 0, "parent");
  // The full row is kept so that reopening can be shown to restore it exactly, with the resolved
  // time back to NULL and no other column changed.
  const sql::Row before = rawRow("SELECT * FROM comments WHERE id = 'parent'");
  ASSERT_EQ(ops().resolveComment("parent").value(), 1);
  EXPECT_TRUE(ops().getCommentsForDocument("doc").value()[0].resolvedAt);
  ASSERT_EQ(ops().unresolveComment("parent").value(), 1);
  EXPECT_TRUE(rawRow("SELECT * FROM comments WHERE id = 'parent'") == before);
  EXPECT_EQ(ops().resolveComment("missing").value(), 0);

  // An id already present fails.
  CommentsCompanion again;
  again.id = "parent";
  again.documentId = "doc";
  // The table has no unique key, so the refusal cannot come from a constraint in SQLite; the
  // insert operation has to find the existing id itself.
  EXPECT_FALSE(ops().insertComment(again).ok());

  // The reply stays behind, still naming its parent.
  ASSERT_EQ(ops().deleteCommentById("parent").value(), 1);
  auto rows = ops().getCommentsForDocument("doc").value();
  ASSERT_EQ(rows.size(), 1u);
  // Deleting does not cascade, so readers must expect a parent id that no longer leads to a row.
  EXPECT_EQ(rows[0].parentCommentId, std::optional<std::string>("parent"));
}

TEST_F(CommentOperationsTest, WatchEmitsAtOnceAndAfterEachChange) {
  std::vector<std::vector<std::string>> seen;
  auto sub = ops().watchCommentsForDocument("doc").listen([&](const std::vector<CommentRow>& rows) {
    std::vector<std::string> list;
    for (const auto& row : rows) list.push_back(row.id);
    seen.push_back(list);
  });
  // The list is delivered some time after listening, so the test waits for it. For a document
  // without comments the first emission is an empty list, not silence.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !seen.empty(); }));
  EXPECT_TRUE(seen.back().empty());
  add("b", 5);
  add("a", 1);
  // Waits for the content rather than for a number of emissions, so it does not matter whether the
  // two inserts are reported together or one by one.
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return seen.back().size() == 2; }));
  // Comment a was added last but is anchored at 1, before b at 5.
  EXPECT_THAT(seen.back(), ElementsAre("a", "b"));
}

// Sync can leave two mirror rows for one document; each look-up takes the
// first by (createdAt, id) and logs the ids once. The later-made row has the
// lower id, so an order by id alone would pick the wrong one.
TEST_F(CommentOperationsTest, MirrorLookUpsTakeTheFirstOfTwoByCreationThenId) {
  createTable(db().characters());
  createTable(db().locations());
  createTable(db().organizations());
  // The three tables share the columns used here, so one statement serves them all. Document
  // 'mirror' has one row. For 'twice', z-first was created in May and a-later in June, so z-first
  // wins. For 'tie' the times are equal and the lower id, t-a, decides.
  for (const char* table : {"characters", "locations", "organizations"}) {
    ASSERT_TRUE(connection()
                    .execute(std::string("INSERT INTO ") + table +
                             " (id, project_id, document_id, name, created_at, updated_at) VALUES "
                             "('m1', 'p', 'mirror', 'One', '2024-05-01T00:00:00.000Z', '2024-05-01T00:00:00.000Z'), "
                             "('a-later', 'p', 'twice', 'Later', '2024-06-01T00:00:00.000Z', "
                             "'2024-06-01T00:00:00.000Z'), "
                             "('z-first', 'p', 'twice', 'First', '2024-05-01T00:00:00.000Z', "
                             "'2024-05-01T00:00:00.000Z'), "
                             "('t-b', 'p', 'tie', 'B', '2024-05-01T00:00:00.000Z', '2024-05-01T00:00:00.000Z'), "
                             "('t-a', 'p', 'tie', 'A', '2024-05-01T00:00:00.000Z', '2024-05-01T00:00:00.000Z')")
                    .ok());
  }
  using Lookup = std::function<Result<std::optional<std::string>, DatabaseError>(const std::string&)>;
  // Reduces the three row types to an id, so that one loop can drive all the look-ups. An error is
  // passed on and a missing row becomes an empty optional, which keeps "not found" apart from
  // "failed".
  auto idOf = [](const auto& found) -> Result<std::optional<std::string>, DatabaseError> {
    if (!found) return fail(found.error());
    if (!found.value()) return std::optional<std::string>();
    return std::optional<std::string>(found.value()->id);
  };
  const std::vector<std::pair<const char*, Lookup>> lookups = {
      {"characters", [&](const std::string& doc) { return idOf(ops().getCharacterByDocumentId(doc)); }},
      {"locations", [&](const std::string& doc) { return idOf(ops().getLocationByDocumentId(doc)); }},
      {"organizations", [&](const std::string& doc) { return idOf(ops().getOrganizationByDocumentId(doc)); }},
  };
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"mirror", "m1"}, {"twice", "z-first"}, {"tie", "t-a"}, {"none", std::nullopt}};
  for (const auto& [table, lookup] : lookups) {
    for (const auto& [doc, expected] : cases) {
      // Made anew for each look-up, so the lines counted below come from that call alone.
      LogCapture log;
      auto found = lookup(doc);
      ASSERT_TRUE(found.ok()) << table << " " << doc << ": " << found.error().message();
      EXPECT_EQ(found.value(), expected) << table << " " << doc;
      const bool duplicated = doc == "twice" || doc == "tie";
      // Two matching rows give exactly one line, while a single match or none gives no line at
      // all.
      ASSERT_EQ(log.lines().size(), duplicated ? 1 : 0) << table << " " << doc;
      if (duplicated) {
        const QString line = log.lines().front();
        // The line must identify the table, the document and the chosen row. Dereferencing
        // expected is sound here, since both duplicated documents have an expected id.
        EXPECT_TRUE(line.contains(QString::fromUtf8(table)) && line.contains(QString::fromStdString(doc)) &&
                    line.contains(QString::fromStdString(*expected)))
            << line.toStdString();
        // Ids only: the mirrors' names stay out of the log.
        EXPECT_FALSE(line.contains(QStringLiteral("First")) || line.contains(QStringLiteral("Later")) ||
                     line.contains(QStringLiteral("One")))
            << line.toStdString();
      }
    }
  }
}

}  // namespace
}  // namespace tellwick::database
