/*
 * Runs the comment repository against a test database, with local comments in its own table and
 * outside ones in an optional external_comments table. A read merges both sources into one sorted
 * list, and a watch polls and delivers a list again only when certain fields have changed. Tests
 * write outside rows with plain SQL, past the repository, so only polling or a new read can find
 * them. The outside table is created before the repository is first used, and the repository is
 * dropped when that table is replaced by one of another shape.
 */
#include <QTest>

#include <gmock/gmock.h>

#include "core/database/table_test_support.h"
#include "features/comments/data/comment_repository.h"

namespace tellwick::comments {
namespace {

using ::testing::ElementsAre;
using tellwick::testing::DatabaseTest;
using tellwick::testing::waitUntil;

class CommentRepositoryTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().comments());
  }
  // A short poll so that tests never wait for the real one.
  CommentRepositoryImpl& repo() {
    // Built on first use, so a test can prepare external_comments beforehand. After repo_.reset()
    // the next call makes a new object that remembers nothing about the earlier table.
    if (!repo_) {
      repo_ = std::make_unique<CommentRepositoryImpl>(db(), 20, [] { return DateTime::utc(2024, 6, 1).toLocal(); });
    }
    return *repo_;
  }
  void exec(const std::string& sql) {
    auto done = connection().execute(sql);
    // A failed ASSERT leaves only this helper, not the calling test, so the test goes on after a
    // statement that did not run.
    ASSERT_TRUE(done.ok()) << sql << ": " << done.error().message;
  }
  CommentEntity local(const std::string& id, std::int64_t start) {
    CommentEntity c;
    c.id = id;
    c.documentId = "doc";
    c.anchorNodeId = "n1";
    c.anchorStartOffset = start;
    c.anchorEndOffset = start + 3;
    c.body = "Local " + id;
    c.authorName = "Ann";
    c.createdAt = DateTime::utc(2024, 5, 1).toLocal();
    return c;
  }
  void addLocal(const std::string& id, std::int64_t start) {
    auto added = repo().addComment(local(id, start));
    ASSERT_TRUE(added.ok()) << added.error().message();
  }
  std::vector<CommentEntity> read() {
    auto got = repo().getCommentsForDocument("doc");
    EXPECT_TRUE(got.ok());
    // A failed read is recorded above and then gives an empty list, so callers that index the
    // result should check its size first.
    return got.ok() ? got.value() : std::vector<CommentEntity>{};
  }
  static std::vector<std::string> ids(const std::vector<CommentEntity>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
  }

  std::unique_ptr<CommentRepositoryImpl> repo_;
};

TEST_F(CommentRepositoryTest, WithoutAnOutsideTableAWatchDeliversOnlySignatureChanges) {
  std::vector<std::vector<CommentEntity>> seen;
  auto sub = repo().watchCommentsForDocument("doc").listen([&](const std::vector<CommentEntity>& l) { seen.push_back(l); });
  ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
  EXPECT_TRUE(seen[0].empty());  // an empty document still gets its list
  EXPECT_FALSE(repo().externalCommentsSupported());

  addLocal("a", 4);
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
  // A body edit alone is not delivered again; a resolution is.
  exec("UPDATE comments SET body = 'edited' WHERE id = 'a'");
  // The list that follows the resolution also carries the edited body: the body does not trigger a
  // delivery, but whatever is delivered holds the current rows.
  ASSERT_TRUE(repo().resolveComment("a").ok());
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 3; }));
  EXPECT_TRUE(seen[2][0].resolvedAt);
  EXPECT_EQ(seen[2][0].body, "edited");
  // Leaves time for further polls, so that a late, separate delivery for the body edit would push
  // the count past three.
  QTest::qWait(80);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CommentRepositoryTest, OutsideRowsAreReadWhateverTheTableShape) {
  struct Case {
    const char* name;
    const char* create;
    const char* insert;
    std::string id, body, author;
    std::int64_t start, end;
  };
  // The end is the start plus the length, with the length cut to a whole number and never below
  // zero: 2 + 5 is 7, 3 with -4 stays 3, and 6 with 2.9 is 8. The text column wins over body,
  // blanks around it are trimmed, and a missing author becomes "External Reviewer".
  const std::vector<Case> cases = {
      {"the synced shape, is_external 0 still external",
       "CREATE TABLE external_comments (id TEXT, document_id TEXT, author_name TEXT, text TEXT, anchor_offset INTEGER, "
       "anchor_length INTEGER, anchor_node_id TEXT, is_external INTEGER, created_at TEXT)",
       "INSERT INTO external_comments VALUES ('x1', 'doc', 'Rita', '  Nice  ', 2, 5, 'n1', 0, '2024-05-02 10:00:00')",
       "x1", "Nice", "Rita", 2, 7},
      {"no id column, text beside body, a negative length",
       "CREATE TABLE external_comments (document_id TEXT, text TEXT, body TEXT, anchor_offset INTEGER, "
       "anchor_length INTEGER)",
       "INSERT INTO external_comments VALUES ('doc', 'from text', 'from body', 3, -4)", "external_doc_1", "from text",
       "External Reviewer", 3, 3},
      {"upper-case names, offsets as texts, only a body",
       "CREATE TABLE external_comments (DOCUMENT_ID TEXT, Body TEXT, ANCHOR_OFFSET TEXT, anchor_length REAL)",
       "INSERT INTO external_comments VALUES ('doc', 'b', '6', 2.9)", "external_doc_1", "b", "External Reviewer", 6, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old repository goes before its table does, so each shape is examined by a new one.
    repo_.reset();
    exec("DROP TABLE IF EXISTS external_comments");
    exec(c.create);
    exec(c.insert);
    // A row of another document must be filtered out, which the size check below proves for each
    // shape.
    exec("INSERT INTO external_comments (document_id) VALUES ('elsewhere')");
    auto list = read();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, c.id);
    EXPECT_EQ(list[0].body, c.body);
    EXPECT_EQ(list[0].authorName, c.author);
    EXPECT_EQ(list[0].anchorStartOffset, c.start);
    EXPECT_EQ(list[0].anchorEndOffset, c.end);
    EXPECT_TRUE(list[0].isExternal);
    EXPECT_FALSE(list[0].resolvedAt);
  }
  // A creation time without a zone is UTC.
  repo_.reset();
  exec("DROP TABLE external_comments");
  exec(cases[0].create);
  exec(cases[0].insert);
  EXPECT_TRUE(read()[0].createdAt.isSameInstant(DateTime::utc(2024, 5, 2, 10)));
}

TEST_F(CommentRepositoryTest, OutsideRowsWithoutIdsGetDistinctIds) {
  exec("CREATE TABLE external_comments (id TEXT, document_id TEXT)");
  // Here the id column exists but holds null or blanks. Such rows get generated ids starting with
  // "external-", unlike the external_doc_1 form used when the column is absent.
  exec("INSERT INTO external_comments VALUES (NULL, 'doc'), ('  ', 'doc')");
  auto list = read();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].id, list[1].id);
  EXPECT_THAT(list[0].id, ::testing::StartsWith("external-"));
}

TEST_F(CommentRepositoryTest, ATableWithoutDocumentIdCountsAsAbsent) {
  exec("CREATE TABLE external_comments (id TEXT, text TEXT)");
  exec("INSERT INTO external_comments VALUES ('x', 'hello')");
  addLocal("a", 0);
  // Without document_id a row cannot be matched to a document, so the table is passed over and the
  // read still succeeds with the local comment.
  EXPECT_FALSE(repo().externalCommentsSupported());
  EXPECT_THAT(ids(read()), ElementsAre("a"));
}

TEST_F(CommentRepositoryTest, MergeKeepsLocalCommentsAndSortsStably) {
  exec("CREATE TABLE external_comments (id TEXT, document_id TEXT, text TEXT, anchor_offset INTEGER, created_at TEXT)");
  exec("INSERT INTO external_comments VALUES ('same', 'doc', 'outside', 0, '2024-05-01T00:00:00Z'), "
       "('b', 'doc', 'x', 1, '2024-05-01T00:00:00Z'), ('c', 'doc', 'x', 1, '2024-05-01T00:00:00Z')");
  addLocal("same", 9);
  addLocal("a", 1);
  auto list = read();
  // The local "same" at offset 9 replaces the outside one at offset 0, which would otherwise lead
  // the list. The other three tie on offset 1 and on creation time, and the local one stays ahead
  // of b and c.
  EXPECT_THAT(ids(list), ElementsAre("a", "b", "c", "same"));
  EXPECT_EQ(list[3].body, "Local same");
  EXPECT_FALSE(list[3].isExternal);
  // Writes by an outside id change nothing.
  ASSERT_TRUE(repo().resolveComment("b").ok());
  ASSERT_TRUE(repo().deleteComment("c").ok());
  EXPECT_THAT(ids(read()), ElementsAre("a", "b", "c", "same"));
  EXPECT_FALSE(read()[1].resolvedAt);
}

TEST_F(CommentRepositoryTest, PollingFindsOutsideChangesAndIgnoresBodyEdits) {
  exec("CREATE TABLE external_comments (id TEXT, document_id TEXT, text TEXT)");
  std::vector<std::vector<std::string>> seen;
  auto sub = repo().watchCommentsForDocument("doc").listen(
      [&](const std::vector<CommentEntity>& l) { seen.push_back(ids(l)); });
  // The empty first list has to arrive before the insert. Otherwise the new row could already be
  // in that first list, and a second one would never come.
  ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
  exec("INSERT INTO external_comments VALUES ('x', 'doc', 'first')");
  ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
  EXPECT_THAT(seen[1], ElementsAre("x"));
  exec("UPDATE external_comments SET text = 'second'");
  QTest::qWait(100);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CommentRepositoryTest, AFailingOutsideReadLetsTheLocalCommentsThrough) {
  exec("CREATE TABLE external_comments (id TEXT, document_id TEXT)");
  addLocal("a", 0);
  // Makes sure the table has been found before it is dropped, so the next read meets a failure
  // rather than a table that was never there. That read falls back to local comments and turns
  // support off.
  ASSERT_TRUE(repo().externalCommentsSupported());
  exec("DROP TABLE external_comments");
  auto got = repo().getCommentsForDocument("doc");
  ASSERT_TRUE(got.ok());
  EXPECT_THAT(ids(got.value()), ElementsAre("a"));
  EXPECT_FALSE(repo().externalCommentsSupported());
}

TEST_F(CommentRepositoryTest, AddWritesOptionalColumnsOnlyWhenPresent) {
  CommentEntity reply = local("r", 2);
  reply.parentCommentId = "a";
  reply.authorId = "user";
  // The reply is stored before its parent "a" exists, so a write does not require the parent row.
  ASSERT_TRUE(repo().addComment(reply).ok());
  addLocal("a", 2);
  const sql::Row row = rawRow("SELECT project_id, author_id, resolved_at, parent_comment_id FROM comments WHERE id = 'a'");
  EXPECT_TRUE(row["project_id"].isNull());
  EXPECT_TRUE(row["author_id"].isNull());
  EXPECT_TRUE(row["parent_comment_id"].isNull());
  auto list = read();
  ASSERT_EQ(list.size(), 2u);
  // Both comments share offset and creation time, yet the reply, though written first, is listed
  // second. Comparing whole entities proves that the parent and author ids survive storage.
  EXPECT_EQ(list[1], reply);
  EXPECT_FALSE(repo().addComment(reply).ok());  // the id is taken
}

}  // namespace
}  // namespace tellwick::comments
