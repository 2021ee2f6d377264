/*
 * Exercises the collection operations against a real database: listing by project, partial update,
 * delete, a repeated id and the watch. The fixture makes the table in its synced shape before each
 * test, and a helper fills in complete rows so that the tests name just the id, project and sort
 * order. Update and delete answer with the number of rows they touched, which is how a missing id
 * is told apart from a failure.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "core/database/operations/collection_operations.h"
#include "core/database/table_test_support.h"

namespace tellwick::database {
namespace {

using ::testing::ElementsAre;
using testing::DatabaseTest;

class CollectionOperationsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the next line already uses the database.
    DatabaseTest::SetUp();
    createSyncedShape(db().collections());
  }
  CollectionOperations ops() { return CollectionOperations(db()); }

  void collection(const std::string& id, const std::string& project, std::int64_t order) {
    CollectionsCompanion c;
    c.id = id;
    c.projectId = project;
    c.name = "Name " + id;
    // A present NULL, as opposed to leaving the member unset.
    c.icon = Value<std::string>::null();
    c.filterCriteria = std::string("{}");
    c.sortOrder = order;
    c.createdAt = DateTime::utc(2026, 1, 1);
    c.updatedAt = DateTime::utc(2026, 1, 1);
    ASSERT_TRUE(ops().insertCollection(c).ok());
  }
  std::vector<std::string> ids(const std::vector<CollectionRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
  }
};

TEST_F(CollectionOperationsTest, AProjectsCollectionsComeInSortOrderAndOnlyItsOwn) {
  collection("b", "p", 2);
  collection("a", "p", 1);
  collection("x", "q", 0);
  collection("c", "p", 1);
  auto rows = ops().getCollectionsForProject("p");
  ASSERT_TRUE(rows.ok());
  // Rows a and c share sort order 1 and come before b with 2. Row x has the lowest order of all,
  // 0, but belongs to project q.
  EXPECT_THAT(ids(rows.value()), ElementsAre("a", "c", "b"));
}

TEST_F(CollectionOperationsTest, UpdateWritesOnlyTheGivenColumnsAndDeleteTakesOneRow) {
  collection("a", "p", 5);
  collection("b", "p", 6);
  CollectionsCompanion change;
  change.name = std::string("Draft Chapters");
  change.filterCriteria = std::string(R"({"statuses":["draft"]})");
  auto updated = ops().updateCollection("a", change);
  ASSERT_TRUE(updated.ok());
  EXPECT_EQ(updated.value(), 1);
  // An unknown id is not an error: the call succeeds and reports 0 rows.
  EXPECT_EQ(ops().updateCollection("missing", change).value(), 0);
  const auto rows = ops().getCollectionsForProject("p").value();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Draft Chapters");
  EXPECT_EQ(rows[0].filterCriteria, R"({"statuses":["draft"]})");
  // The change named neither the sort order nor the creation time, so both keep the values from
  // the insert.
  EXPECT_EQ(rows[0].sortOrder, 5);
  EXPECT_EQ(rows[0].createdAt, DateTime::utc(2026, 1, 1));

  EXPECT_EQ(ops().deleteCollection("a").value(), 1);
  EXPECT_EQ(ops().deleteCollection("a").value(), 0);
  EXPECT_THAT(ids(ops().getCollectionsForProject("p").value()), ElementsAre("b"));
}

TEST_F(CollectionOperationsTest, ARepeatedIdFailsAndTheWatchFollowsTheTable) {
  collection("a", "p", 0);
  CollectionsCompanion again;
  again.id = std::string("a");
  again.projectId = std::string("p");
  again.name = std::string("again");
  EXPECT_FALSE(ops().insertCollection(again).ok());

  std::vector<std::vector<std::string>> seen;
  Subscription s = ops().watchCollectionsForProject("p").listen(
      [&](const std::vector<CollectionRow>& rows) { seen.push_back(ids(rows)); });
  // The first list must have arrived before b is inserted. Otherwise the watch might start with
  // both rows, and a second emission would not be certain.
  ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 1; }));
  collection("b", "p", 1);
  ASSERT_TRUE(testing::waitUntil([&] { return seen.size() == 2; }));
  EXPECT_THAT(seen.back(), ElementsAre("a", "b"));
}

}  // namespace
}  // namespace tellwick::database
