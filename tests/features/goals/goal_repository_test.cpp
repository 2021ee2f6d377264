/*
 * Runs the goal repository against the fixture's database and checks what it reads, computes and
 * writes. The fixture's helpers insert rows through the table objects, past the repository, so a
 * test can store texts that the repository's enums do not have. The tests then call the repository
 * and compare its answers, or the rows it leaves behind. Orders and deadlines rest on fixed UTC
 * times rather than on the machine's clock.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>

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
  // The minute goes into both createdAt and updatedAt and is all that tells newer goals from older
  // ones, so goals whose order matters need different minutes. Type and status are stored as
  // given, with no check against the enums. A failing ASSERT ends only this helper; the test
  // itself runs on.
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
  // Keeps the order of the result, so a match with ElementsAre checks the sorting too.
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
  // Minutes 5, 3, 2 and 1, whatever the status; "theirs" at minute 4 belongs to q and is left out.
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
  // The helper sets no metric, so this is what a row without one reads as.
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
  // 120 + 7 = 127: a folder's stored count is included, while the trashed 30 and the 1000 of
  // project q are not.
  EXPECT_EQ(repo().getProjectWordCount("p").value(), 127);
}

TEST_F(GoalRepositoryTest, StoringProgressDecidesTheStatusOfActiveGoalsOnly) {
  const DateTime now = DateTime::utc(2024, 3, 5, 12, 0);
  GoalRepositoryImpl repository(db(), [now] { return now; });
  struct Case {
    const char* name;
    const char* status;
    std::optional<DateTime> end;
    std::int64_t count;
    const char* stored;
  };
  // Each goal has the helper's target of 1000. Reaching it outranks the deadline: 1200 words still
  // complete a goal whose deadline passed a second ago, while 999 miss it. The last two rows hold
  // a status other than active, which the new count leaves alone.
  const Case cases[] = {
      {"active reaching its target", "active", std::nullopt, 1000, "completed"},
      {"active past its deadline and short", "active", now.addSeconds(-1), 999, "missed"},
      {"active past its deadline but reached", "active", now.addSeconds(-1), 1200, "completed"},
      {"active short before its deadline", "active", now.addSeconds(60), 10, "active"},
      {"completed falling short again", "completed", now.addSeconds(-1), 3, "completed"},
      {"paused from sync", "paused", std::nullopt, 5000, "paused"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "g" + std::to_string(n);
    goal(id, "p", c.status, n++);
    // The helper takes no end date, so a second write adds it, naming only the key and this
    // column.
    if (c.end) {
      database::GoalsCompanion end;
      end.id = id;
      end.endDate = *c.end;
      ASSERT_TRUE(db().goals().updateByKey(end).ok());
    }
    const GoalEntity before = *repository.getGoal(id).value();
    ASSERT_TRUE(repository.updateGoalProgress(id, c.count).ok());
    const GoalEntity after = *repository.getGoal(id).value();
    EXPECT_EQ(goalStatusName(after.status), c.stored);
    EXPECT_EQ(after.currentWords, c.count);
    EXPECT_TRUE(after.updatedAt.isSameInstant(now));
    // Nothing else of the row moves.
    GoalEntity expected = before;
    // Starting from the old row and replacing three fields makes the comparison cover the
    // remaining fields as well.
    expected.currentWords = c.count;
    expected.status = after.status;
    expected.updatedAt = after.updatedAt;
    EXPECT_EQ(after, expected);
  }
  // A goal that is gone writes nothing, and is no error.
  const auto rows = db().goals().select().value();
  ASSERT_TRUE(repository.updateGoalProgress("gone", 5).ok());
  EXPECT_EQ(db().goals().select().value(), rows);
}

TEST_F(GoalRepositoryTest, GoalsAreCreatedEditedWatchedAndDeleted) {
  GoalRepositoryImpl repository(db());
  std::vector<std::vector<std::string>> seen;
  Subscription watching = repository.watchGoals("p").listen([&](const GoalList& goals) {
    std::vector<std::string> now;
    for (const GoalEntity& g : goals) now.push_back(g.id + ":" + std::to_string(g.targetWords));
    seen.push_back(now);
  });
  // Runs the Qt event loop a few times so that the watch can deliver before the next write, and
  // each state gets its own entry in seen.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  settle();
  GoalEntity g;
  g.id = "new";
  g.projectId = "p";
  g.type = GoalType::daily;
  g.targetWords = 500;
  g.startDate = DateTime::utc(2024, 3, 5);
  g.createdAt = g.updatedAt = DateTime::utc(2024, 3, 5, 9);
  ASSERT_TRUE(repository.createGoal(g).ok());
  settle();
  g.targetWords = 750;
  g.projectId.reset();  // an edit may make it global: the column is written as NULL
  ASSERT_TRUE(repository.updateGoal(g).ok());
  settle();
  EXPECT_FALSE(repository.getGoal("new").value()->projectId.has_value());
  ASSERT_TRUE(repository.deleteGoal("new").ok());
  settle();
  EXPECT_FALSE(repository.getGoal("new").value().has_value());
  // One entry for the first listen and one for each of the three writes, with no repeats. The edit
  // to 750 also made the goal global, and the watch on p still reports it, since a project's list
  // includes the global goals.
  EXPECT_THAT(seen, ElementsAre(std::vector<std::string>{}, std::vector<std::string>{"new:500"},
                                std::vector<std::string>{"new:750"}, std::vector<std::string>{}));
}

TEST_F(GoalRepositoryTest, TheFinalCountLeavesOutFoldersTheTrashAndOtherStatuses) {
  document("a", "p", 1);
  document("b", "p", 1);
  document("c", "p", 1, /*deleted=*/true);
  document("f", "p", 0, false, /*folder=*/true);
  document("o", "q", 1);
  // The document helper has no status parameter, so SQL sets it. Of the four rows made final only
  // "a" counts: c is in the trash, f is a folder and o belongs to q. Document b stays out because
  // it is not final.
  ASSERT_TRUE(connection().execute("UPDATE documents SET status = 'final' WHERE id IN ('a','c','f','o')").ok());
  EXPECT_EQ(repo().getProjectFinalDocCount("p").value(), 1);
  EXPECT_EQ(repo().getProjectFinalDocCount("none").value(), 0);
}

}  // namespace
}  // namespace tellwick::goals
