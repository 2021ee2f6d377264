/*
 * Drives DailyGoalCubit against a real goals table, with time under the test's control. Word
 * counts go in through report(), time passes through wait(), and the outcome is read from the
 * cubit's state and from the stored row. A goal has to be loaded before reports count, and the
 * first report after a load gives the baseline that later ones are measured from. Both helpers run
 * the event loop afterwards, so that goals delivered back from the database reach the cubit before
 * anything is checked. The repository wrapper counts writes, which shows when a save was held
 * back, merged or dropped.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>

#include <memory>
#include <string>

#include "core/database/table_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/data/repositories/goal_repository.h"

namespace tellwick::goals {
namespace {

// The real repository, with its progress writes counted and failing on demand.
class CountingRepository final : public GoalRepository {
 public:
  explicit CountingRepository(database::AppDatabase& db) : inner_(db) {}
  Stream<GoalList> watchGoals(const std::string& p) override { return inner_.watchGoals(p); }
  Result<GoalList, database::DatabaseError> getGoals(const std::string& p) override { return inner_.getGoals(p); }
  Result<GoalList, database::DatabaseError> getActiveGoals(const std::optional<std::string>& p) override {
    return inner_.getActiveGoals(p);
  }
  Result<std::optional<GoalEntity>, database::DatabaseError> getGoal(const std::string& id) override {
    return inner_.getGoal(id);
  }
  Result<void, database::DatabaseError> createGoal(const GoalEntity& g) override { return inner_.createGoal(g); }
  Result<void, database::DatabaseError> updateGoal(const GoalEntity& g) override { return inner_.updateGoal(g); }
  Result<void, database::DatabaseError> deleteGoal(const std::string& id) override { return inner_.deleteGoal(id); }
  Result<void, database::DatabaseError> updateGoalProgress(const std::string& id, std::int64_t count) override {
    // Counted before the failure check, so a refused write is an attempt too. The failed-save test
    // relies on this when it expects one write.
    ++writes;
    if (failWrites) return fail(database::DatabaseError(database::ArgumentError{"disk full"}));
    return inner_.updateGoalProgress(id, count);
  }
  Result<std::int64_t, database::DatabaseError> getProjectWordCount(const std::string& p) override {
    return inner_.getProjectWordCount(p);
  }
  Result<std::int64_t, database::DatabaseError> getProjectFinalDocCount(const std::string& p) override {
    // Lets a test tell a recount that found no change from no recount at all.
    ++finalCounts;
    return inner_.getProjectFinalDocCount(p);
  }
  int writes = 0;
  int finalCounts = 0;
  bool failWrites = false;

 private:
  GoalRepositoryImpl inner_;
};

// The time of day moves with the fake timers, from a chosen start.
class TimersWallClock final : public WallClock {
 public:
  // Subtracting the timers' present reading makes nowUs() equal start at construction, even if the
  // timers have already run. With the timers at 5,000 ms, startUs_ is start less 5,000,000 µs, and
  // nowUs() adds the same amount back.
  TimersWallClock(std::shared_ptr<editing::FakeEditorTimers> timers, DateTime start)
      : timers_(std::move(timers)), startUs_(start.microsecondsSinceEpoch() - timers_->nowMs() * 1000) {}
  qint64 nowUs() const override { return startUs_ + timers_->nowMs() * 1000; }

 private:
  // Must stay declared before startUs_, whose initializer reads timers_ after the parameter of
  // nearly the same name has been moved from.
  std::shared_ptr<editing::FakeEditorTimers> timers_;
  qint64 startUs_;
};

// The cubit shares its repository and timers with the test, so a test can replace the cubit and
// carry on with the same rows, write counts and time.
class DailyGoalCubitTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().goals());
    createTable(db().documentsTable());
    repository_ = std::make_shared<CountingRepository>(db());
    timers_ = std::make_shared<editing::FakeEditorTimers>();
    cubit_ = std::make_unique<DailyGoalCubit>(repository_, timers_);
  }
  void TearDown() override {
    // The cubit is destroyed before the base class tears down, while the database its repository
    // refers to is still up.
    cubit_.reset();
    DatabaseTest::TearDown();
  }
  void addGoal(const std::string& id, const std::string& metric = "words", std::int64_t target = 500,
               std::int64_t starting = 1000, std::int64_t current = 1200, const std::string& type = "daily") {
    // With the defaults, 1200 - 1000 = 200 words are already written towards 500. No endDate is
    // set; the tests about the day's turn use addDayGoal, which sets one.
    database::GoalsCompanion c;
    c.id = id;
    c.projectId = std::string("p");
    c.type = type;
    c.metric = metric;
    c.targetWords = target;
    c.startingWords = starting;
    c.currentWords = current;
    c.startDate = DateTime::utc(2024, 3, 5);
    c.createdAt = c.updatedAt = DateTime::utc(2024, 3, 5, 9);
    ASSERT_TRUE(db().goals().insert(c).ok());
  }
  static void settle() {
    // Several passes let a delivery that queues another one get through, such as a write followed
    // by the changed goals. The fake timers do not move here, so no delayed save falls due.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  }
  void load() {
    cubit_->loadForProject("p");
    settle();
  }
  // The editor's report, and the goals delivered back after any write.
  void report(std::int64_t words) {
    cubit_->updateWordCount(words);
    settle();
  }
  void wait(int ms) {
    // Timers that fall due run inside advance(), and what they cause is delivered by settle(). The
    // order matters: settling first would leave a save's echo undelivered.
    timers_->advance(ms);
    settle();
  }
  database::GoalRow row(const std::string& id) {
    // The row is dereferenced unchecked, so the goal must exist when this is called.
    return *db().goals().selectOne(database::Query{.where = "id = ?", .args = {id}}).value();
  }
  const DailyGoalState& state() const { return cubit_->state(); }
  // The cubit again, with the time of day starting at `start`.
  void startClockAt(DateTime start) {
    // The new cubit has no project loaded, so load() must follow before any report counts.
    cubit_ = std::make_unique<DailyGoalCubit>(repository_, timers_, std::make_shared<TimersWallClock>(timers_, start));
  }
  // A daily goal whose day is `day` of March 2024, local time.
  void addDayGoal(const std::string& id, int day, const std::string& status = "active",
                  const std::string& type = "daily") {
    database::GoalsCompanion c;
    c.id = id;
    c.projectId = std::string("p");
    c.type = type;
    c.status = status;
    c.metric = std::string("words");
    c.targetWords = 500;
    c.startingWords = 1000;
    c.currentWords = 1200;
    // Local times are fixed when they are built, so a test that needs a certain zone must set it
    // before calling this.
    c.startDate = DateTime::local(2024, 3, day);
    c.endDate = std::optional<DateTime>(DateTime::local(2024, 3, day, 23, 59, 59));
    c.createdAt = c.updatedAt = DateTime::local(2024, 3, day, 8);
    ASSERT_TRUE(db().goals().insert(c).ok());
  }

  std::shared_ptr<CountingRepository> repository_;
  std::shared_ptr<editing::FakeEditorTimers> timers_;
  std::unique_ptr<DailyGoalCubit> cubit_;
};

TEST_F(DailyGoalCubitTest, TodaysWordsAreCountedFromTheFirstReportAndSavedTwoSecondsLater) {
  addGoal("g");
  load();
  ASSERT_EQ(state().status, DailyGoalStatus::active);
  EXPECT_EQ(state().effectiveWordsWritten, 200);
  EXPECT_DOUBLE_EQ(state().effectiveProgress(), 0.4);
  // The first report only sets the baseline.
  report(3000);
  EXPECT_EQ(state().effectiveWordsWritten, 200);
  // 350 words above the baseline of 3000, added to the 200 already stored, give 550 and pass the
  // target of 500.
  report(3350);
  EXPECT_EQ(state().status, DailyGoalStatus::achieved);
  EXPECT_EQ(state().effectiveWordsWritten, 550);
  // Stopping one millisecond short and then adding it pins the delay at exactly two seconds.
  wait(1999);
  EXPECT_EQ(repository_->writes, 0);
  wait(1);
  EXPECT_EQ(row("g").currentWords, 1550);
  EXPECT_EQ(row("g").status, "completed");
  // The reached goal is no longer an active daily goal: the bar goes.
  EXPECT_EQ(state().status, DailyGoalStatus::none);
}

TEST_F(DailyGoalCubitTest, ABurstOfReportsWritesOnceAndTheFirstChangeAfterASaveCounts) {
  addGoal("g", "words", 5000);
  load();
  report(3000);
  // Each report comes 500 ms after the last and restarts the two-second delay, so five seconds
  // pass without a write.
  for (int i = 1; i <= 10; ++i) {
    report(3000 + i * 10);
    wait(500);
  }
  EXPECT_EQ(repository_->writes, 0);
  // The loop ended with a 500 ms wait, so 1500 more completes two seconds since the last report.
  // The single write holds 1000 + 200 + 100 = 1300.
  wait(1500);
  EXPECT_EQ(repository_->writes, 1);
  EXPECT_EQ(row("g").currentWords, 1300);
  // The save's own echo keeps the last report as the baseline.
  report(3150);
  EXPECT_EQ(state().effectiveWordsWritten, 350);
  wait(2000);
  EXPECT_EQ(row("g").currentWords, 1350);
  // Nothing more while nothing changes.
  report(3150);
  // The count equals what was saved, so no new save is scheduled even over a minute.
  wait(60'000);
  EXPECT_EQ(repository_->writes, 2);
}

TEST_F(DailyGoalCubitTest, OpeningAnotherDocumentAddsNothingButKeepsWhatWasWritten) {
  addGoal("g", "words", 5000);
  load();
  report(3000);
  report(3100);
  // The next report becomes a new baseline instead of a difference. The 100 words written so far
  // stay, so 3400 still shows 200 + 100 = 300, and 3410 then adds 10.
  cubit_->documentChanged();
  report(3400);  // a document 300 words longer
  EXPECT_EQ(state().effectiveWordsWritten, 300);
  report(3410);
  EXPECT_EQ(state().effectiveWordsWritten, 310);
  wait(2000);
  EXPECT_EQ(row("g").currentWords, 1310);
}

TEST_F(DailyGoalCubitTest, AFailedSaveKeepsTheStateAndIsTriedAtTheNextReport) {
  addGoal("g", "words", 5000);
  load();
  report(3000);
  repository_->failWrites = true;
  report(3050);
  wait(2000);
  EXPECT_EQ(repository_->writes, 1);
  // The unsaved words stay in the state: 200 stored plus 50 reported.
  EXPECT_EQ(state().effectiveWordsWritten, 250);
  repository_->failWrites = false;
  report(3050);  // the same count: still unsaved, so it is written now
  wait(2000);
  EXPECT_EQ(row("g").currentWords, 1250);
}

TEST_F(DailyGoalCubitTest, ASceneGoalRecountsFinalDocumentsAndWritesOnlyAChange) {
  // The goal already stores a count of 1, which matches the one final document added below, so the
  // first recounts find nothing to write.
  addGoal("s", "scenes", 5, 0, 1);
  auto doc = database::DocumentsTableCompanion::insert("d", "p", "d");
  doc.status = std::string("final");
  ASSERT_TRUE(db().documentsTable().insert(doc).ok());
  load();
  ASSERT_EQ(state().status, DailyGoalStatus::active);
  EXPECT_EQ(state().effectiveWordsWritten, 1);
  EXPECT_EQ(state().unitLabel(), "scenes");
  // A minute of changing reports: final documents are counted again, but the result stays 1 and
  // nothing is written.
  for (int i = 0; i < 120; ++i) {
    report(9999 + i);  // the number itself is not used
    wait(500);
  }
  EXPECT_EQ(repository_->writes, 0);
  EXPECT_GT(repository_->finalCounts, 0);
  auto second = database::DocumentsTableCompanion::insert("e", "p", "e");
  second.status = std::string("final");
  ASSERT_TRUE(db().documentsTable().insert(second).ok());
  // The report merely prompts the recount, which now finds two final documents. The 1 passed in
  // has no bearing on the result.
  report(1);
  EXPECT_EQ(state().effectiveWordsWritten, 2);
  wait(2000);
  // Another minute after the save shows that the new count is written once and not repeated.
  wait(60'000);
  EXPECT_EQ(repository_->writes, 1);
  EXPECT_EQ(row("s").currentWords, 2);
}

TEST_F(DailyGoalCubitTest, OnlyTheNewestActiveDailyGoalIsTracked) {
  // A weekly goal and a completed daily one: neither qualifies, so the state stays none.
  addGoal("weekly", "words", 500, 0, 0, "weekly");
  addGoal("done", "words", 500, 0, 0);
  ASSERT_TRUE(connection().execute("UPDATE goals SET status = 'completed' WHERE id = 'done'").ok());
  load();
  EXPECT_EQ(state().status, DailyGoalStatus::none);
  // Reports without a tracked goal start nothing.
  report(100);
  report(200);
  wait(5000);
  EXPECT_EQ(repository_->writes, 0);
  addGoal("older", "pages", 1000, 0, 620);
  database::GoalsCompanion newer;
  newer.id = std::string("newer");
  newer.projectId = std::nullopt;  // a global goal
  newer.type = std::string("daily");
  newer.metric = std::string("pages");
  newer.targetWords = 1000;
  newer.currentWords = 620;
  newer.startDate = DateTime::utc(2024, 3, 5);
  // Created an hour after "older", which addGoal dates at 9 o'clock, with the same start date. Its
  // 620 words of 1000 show as 2 of 4 pages, at 250 words a page with the remainder dropped.
  newer.createdAt = newer.updatedAt = DateTime::utc(2024, 3, 5, 10);
  ASSERT_TRUE(db().goals().insert(newer).ok());
  settle();
  ASSERT_EQ(state().goal->id, "newer");
  EXPECT_EQ(state().effectiveProgressDisplay(), 2);
  EXPECT_EQ(state().effectiveTargetDisplay(), 4);
  EXPECT_EQ(state().unitLabel(), "pages");
}

TEST_F(DailyGoalCubitTest, ClosingDropsAPendingSaveAndADeletedGoalWritesNothing) {
  addGoal("g", "words", 5000);
  load();
  report(3000);
  report(3100);
  // The save of the 100 new words is still waiting out its delay here, and closing must cancel it.
  cubit_->close();
  wait(5000);
  EXPECT_EQ(repository_->writes, 0);

  cubit_ = std::make_unique<DailyGoalCubit>(repository_, timers_);
  load();
  report(3000);
  report(3100);
  // The project went while its editor was open.
  ASSERT_TRUE(connection().execute("DELETE FROM goals").ok());
  // Delivers the now empty goal list, which has to end tracking and drop the pending save before
  // its two seconds are up.
  settle();
  EXPECT_EQ(state().status, DailyGoalStatus::none);
  wait(5000);
  EXPECT_EQ(repository_->writes, 0);
}

TEST_F(DailyGoalCubitTest, AtLocalMidnightTheDailyGoalStartsAgainAndEarlierWordsStayWithYesterday) {
  // West of UTC, so that the local day and the UTC day differ at midnight.
  ScopedLocalTimeZone zone(-5 * 3600);
  addDayGoal("g", 5);
  startClockAt(DateTime::local(2024, 3, 5, 23, 59));
  load();
  report(3000);
  wait(59'500);
  report(3100);  // 23:59:59.5, not yet saved at midnight
  EXPECT_EQ(state().effectiveWordsWritten, 300);
  // This reaches 00:00:00.5, while the ordinary save is not due until 00:00:01.5. The 100 unsaved
  // words must therefore be stored by the change of day itself.
  wait(1000);
  ASSERT_EQ(state().status, DailyGoalStatus::active);
  EXPECT_EQ(state().effectiveWordsWritten, 0);
  EXPECT_EQ(state().effectiveProgressDisplay(), 0);
  const database::GoalRow renewed = row("g");
  // 1000 + 200 + 100: yesterday's final count becomes both the start and the current count of the
  // new day, which leaves nothing written yet.
  EXPECT_EQ(renewed.startingWords, 1300);
  EXPECT_EQ(renewed.currentWords, 1300);
  EXPECT_EQ(renewed.status, "active");
  EXPECT_TRUE(renewed.startDate.isSameInstant(DateTime::local(2024, 3, 6)));
  ASSERT_TRUE(renewed.endDate);
  EXPECT_TRUE(renewed.endDate->isSameInstant(DateTime::local(2024, 3, 6, 23, 59, 59)));
  // The words of the new day count to it, from the last report before midnight.
  report(3140);
  // Measured from 3100, the last report before midnight. Taking 3140 as a fresh baseline would
  // lose these 40 words.
  EXPECT_EQ(state().effectiveWordsWritten, 40);
  wait(2000);
  EXPECT_EQ(row("g").currentWords, 1340);
  EXPECT_EQ(row("g").startingWords, 1300);
  // The next midnight starts the day after, with no word reported meanwhile.
  wait(24LL * 3600 * 1000);
  // The clock stood at 00:00:02.5 on the 6th, so a full day later it has passed the next midnight.
  // The renewal must schedule the following one for this to happen.
  EXPECT_TRUE(row("g").startDate.isSameInstant(DateTime::local(2024, 3, 7)));
  EXPECT_EQ(row("g").startingWords, 1340);
}

TEST_F(DailyGoalCubitTest, ADayThatEndedWhileTheAppWasClosedStartsAgainWhenTheGoalsLoad) {
  ScopedLocalTimeZone zone(9 * 3600);
  struct Case {
    const char* name;
    int day;
    const char* status;
    const char* type;
    bool startsToday;
  };
  // An ended daily goal starts again whether it was completed, missed or still active. A paused
  // goal, a weekly one and one whose day is today keep their status and counts.
  const Case cases[] = {
      {"reached yesterday", 6, "completed", "daily", true},
      {"missed days ago", 3, "missed", "daily", true},
      {"still active from yesterday", 6, "active", "daily", true},
      {"today's", 7, "active", "daily", false},
      {"paused", 6, "paused", "daily", false},
      {"a weekly goal", 6, "active", "weekly", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reuses the id "g", so the previous goal must go first.
    ASSERT_TRUE(connection().execute("DELETE FROM goals").ok());
    addDayGoal("g", c.day, c.status, c.type);
    startClockAt(DateTime::local(2024, 3, 7, 9, 30));
    load();
    // Read without advancing the timers: the renewal is stored on loading and does not wait for
    // the save delay.
    const database::GoalRow now = row("g");
    // A renewed goal starts from its stored current count of 1200, while an untouched one keeps
    // its start of 1000.
    EXPECT_EQ(now.startingWords, c.startsToday ? 1200 : 1000);
    if (!c.startsToday) {
      EXPECT_EQ(now.status, c.status);
      continue;
    }
    EXPECT_EQ(now.status, "active");
    EXPECT_TRUE(now.startDate.isSameInstant(DateTime::local(2024, 3, 7)));
    ASSERT_EQ(state().status, DailyGoalStatus::active);
    EXPECT_EQ(state().effectiveWordsWritten, 0);
    // A report after the load is measured from the new day's start.
    report(800);
    // Differences count, not absolute numbers: 800 is the baseline although it lies below the
    // stored 1200, and 875 adds 75.
    report(875);
    EXPECT_EQ(state().effectiveWordsWritten, 75);
  }
}

}  // namespace
}  // namespace tellwick::goals
