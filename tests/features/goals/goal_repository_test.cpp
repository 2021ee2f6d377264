#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/table_test_support.h"
#include "features/goals/data/repositories/goal_repository.h"

namespace tellwick::goals {
namespace {

using ::testing::ElementsAre;

class GoalRepositoryTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().goals());
    createTable(db().documentsTable());
  }
  void goal(const std::string& id, std::optional<std::string> project, const std::string& status, int minute,
            const std::string& type = "daily") {
    database::GoalsCompanion c;
    c.id = id;
    c.projectId = std::move(project);
    c.type = type;
    c.status = status;
    c.targetWords = 1000;
    c.startDate = DateTime::utc(2024, 1, 1);
    c.createdAt = DateTime::utc(2024, 1, 1, 9, minute);
    c.updatedAt = DateTime::utc(2024, 1, 1, 9, minute);
    ASSERT_TRUE(db().goals().insert(c).ok());
  }
  void document(const std::string& id, const std::string& project, std::int64_t words, bool deleted = false,
                bool folder = false) {
    auto c = database::DocumentsTableCompanion::insert(id, project, id);
    c.wordCount = words;
    c.isDeleted = deleted;
    c.isFolder = folder;
    ASSERT_TRUE(db().documentsTable().insert(c).ok());
  }
  static std::vector<std::string> ids(const Result<std::vector<GoalEntity>, database::DatabaseError>& goals) {
    std::vector<std::string> found;
    for (const GoalEntity& g : goals.value()) found.push_back(g.id);
    return found;
  }
  GoalRepositoryImpl repo() { return GoalRepositoryImpl(db()); }
};

TEST_F(GoalRepositoryTest, AProjectSeesItsOwnAndTheGlobalGoalsNewestFirst) {
  goal("old", "p", "active", 1);
  goal("global", std::nullopt, "active", 2);
  goal("done", "p", "completed", 3);
  goal("theirs", "q", "active", 4);
  goal("globalMissed", std::nullopt, "missed", 5);
  EXPECT_THAT(ids(repo().getGoals("p")), ElementsAre("globalMissed", "done", "global", "old"));
  EXPECT_THAT(ids(repo().getActiveGoals(std::string("p"))), ElementsAre("global", "old"));
  // Without a project only the active global goals.
  EXPECT_THAT(ids(repo().getActiveGoals(std::nullopt)), ElementsAre("global"));
}

TEST_F(GoalRepositoryTest, StoredTextsOutsideTheEnumsReadAsTheirFallbacks) {
  goal("g", "p", "snoozed", 1, "yearly");
  const GoalEntity read = repo().getGoals("p").value().at(0);
  EXPECT_EQ(read.type, GoalType::custom);
  EXPECT_EQ(read.status, GoalStatus::active);
  EXPECT_EQ(read.metric, GoalMetric::words);
  EXPECT_EQ(goalStatusName(GoalStatus::paused), "paused");
  EXPECT_EQ(goalTypeFromName("monthly"), GoalType::monthly);
}

TEST_F(GoalRepositoryTest, TheWordCountSumsStoredCountsOutsideTheTrash) {
  EXPECT_EQ(repo().getProjectWordCount("p").value(), 0);
  document("a", "p", 120);
  document("b", "p", 30, /*deleted=*/true);
  document("f", "p", 7, false, /*folder=*/true);
  document("c", "q", 1000);
  EXPECT_EQ(repo().getProjectWordCount("p").value(), 127);
}

}  // namespace
}  // namespace tellwick::goals
