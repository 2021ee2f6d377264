#include <gtest/gtest.h>

#include "core/database/operations/comment_operations.h"
#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

class CommentOperationsTest : public testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().characters());
    createTable(db().locations());
    createTable(db().organizations());
  }
  void add(const std::string& table, const std::string& id, const std::string& documentId) {
    auto done = connection().execute("INSERT INTO " + table +
                                         " (id, project_id, document_id, name, created_at, updated_at) "
                                         "VALUES (?, 'p', ?, ?, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z')",
                                     {id, documentId, "Name " + id});
    ASSERT_TRUE(done.ok()) << done.error().describe();
  }
  // The id found for the document, "" for none, "error" for a failed read.
  std::string found(const std::string& table, const std::string& documentId) {
    CommentOperations ops(db());
    auto idOf = [](const auto& result) -> std::string {
      if (!result) return "error";
      return result.value() ? result.value()->id : "";
    };
    if (table == "characters") return idOf(ops.getCharacterByDocumentId(documentId));
    if (table == "locations") return idOf(ops.getLocationByDocumentId(documentId));
    return idOf(ops.getOrganizationByDocumentId(documentId));
  }
};

TEST_F(CommentOperationsTest, EachLookUpFindsTheOneMirrorOfADocumentAndFailsOnTwo) {
  for (const std::string table : {"characters", "locations", "organizations"}) {
    SCOPED_TRACE(table);
    add(table, table + "-a", "doc-a");
    add(table, table + "-b1", "doc-b");
    add(table, table + "-b2", "doc-b");
    EXPECT_EQ(found(table, "doc-a"), table + "-a");
    EXPECT_EQ(found(table, "doc-none"), "");
    EXPECT_EQ(found(table, "doc-b"), "error");
  }
  // Each kind reads its own table only.
  add("characters", "only-character", "doc-c");
  EXPECT_EQ(found("locations", "doc-c"), "");
}

}  // namespace
}  // namespace tellwick::database
