#include <chrono>

#include <gmock/gmock.h>

#include "core/database/operations/comment_operations.h"
#include "core/database/table_test_support.h"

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
    ASSERT_TRUE(connection()
                    .execute("CREATE TABLE comments (id TEXT, document_id TEXT, project_id TEXT, anchor_node_id TEXT, "
                             "anchor_start_offset INTEGER, anchor_end_offset INTEGER, body TEXT, author_id TEXT, "
                             "author_name TEXT, created_at TEXT, resolved_at TEXT, is_external INTEGER, "
                             "parent_comment_id TEXT)")
                    .ok());
  }
  CommentOperations ops() { return CommentOperations(db()); }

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
  ASSERT_TRUE(connection()
                  .execute("INSERT INTO comments (id, document_id) VALUES ('bare', 'doc'), ('  ', 'doc'), "
                           "(NULL, 'doc'), ('other', 'elsewhere')")
                  .ok());
  auto rows = ops().getCommentsForDocument("doc");
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  ASSERT_EQ(rows.value().size(), 2u);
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
  EXPECT_FALSE(ops().insertComment(again).ok());

  // The reply stays behind, still naming its parent.
  ASSERT_EQ(ops().deleteCommentById("parent").value(), 1);
  auto rows = ops().getCommentsForDocument("doc").value();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].parentCommentId, std::optional<std::string>("parent"));
}

TEST_F(CommentOperationsTest, WatchEmitsAtOnceAndAfterEachChange) {
  std::vector<std::vector<std::string>> seen;
  auto sub = ops().watchCommentsForDocument("doc").listen([&](const std::vector<CommentRow>& rows) {
    std::vector<std::string> list;
    for (const auto& row : rows) list.push_back(row.id);
    seen.push_back(list);
  });
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return !seen.empty(); }));
  EXPECT_TRUE(seen.back().empty());
  add("b", 5);
  add("a", 1);
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return seen.back().size() == 2; }));
  EXPECT_THAT(seen.back(), ElementsAre("a", "b"));
}

TEST_F(CommentOperationsTest, MirrorLookUpsFindOneRowAndFailOnTwo) {
  createTable(db().characters());
  createTable(db().locations());
  createTable(db().organizations());
  auto character = [&](const std::string& id, const std::string& doc) {
    CharactersCompanion c;
    c.id = id;
    c.projectId = "project";
    c.documentId = doc;
    c.name = "Name " + id;
    c.createdAt = DateTime::utc(2024, 5, 1);
    c.updatedAt = DateTime::utc(2024, 5, 1);
    auto inserted = db().characters().insert(c);
    ASSERT_TRUE(inserted.ok()) << inserted.error().message();
  };
  character("c1", "mirror");
  character("c2", "twice");
  character("c3", "twice");
  auto found = ops().getCharacterByDocumentId("mirror");
  ASSERT_TRUE(found.ok() && found.value());
  EXPECT_EQ(found.value()->id, "c1");
  EXPECT_FALSE(ops().getCharacterByDocumentId("twice").ok());
  EXPECT_FALSE(ops().getCharacterByDocumentId("none").value());
  EXPECT_FALSE(ops().getLocationByDocumentId("mirror").value());
  EXPECT_FALSE(ops().getOrganizationByDocumentId("mirror").value());
}

}  // namespace
}  // namespace tellwick::database
