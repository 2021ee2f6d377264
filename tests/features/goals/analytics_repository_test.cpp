// The analytics read from stored rows, with the computation on a worker.

#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/database/table_test_support.h"
#include "features/goals/data/sessions/analytics_repository.h"

namespace tellwick::goals {
namespace {

class AnalyticsRepositoryTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().writingSessions());
  }
  // A row as sync stores it: the times as their stored texts.
  void store(const std::string& id, const std::string& start, const std::string& end, std::int64_t net,
             const char* document = "gone") {
    ASSERT_TRUE(connection().execute(
        "INSERT INTO writing_sessions (id, project_id, document_id, start_time, end_time, words_written, "
        "words_deleted, net_words, starting_word_count, ending_word_count, created_at) "
        "VALUES (?, 'p', ?, ?, ?, ?, 0, ?, 0, 0, ?)",
        {id, std::string(document), start, end, std::max<std::int64_t>(net, 0), net, start}));
  }
};

TEST_F(AnalyticsRepositoryTest, TheWorkerGivesWhatTheReadGivesForStoredTimesOfEveryForm) {
  const ScopedLocalTimeZone zone(-5 * 3600);
  // All four are the evening of 5 March on the writer's clock (UTC−5).
  store("z", "2024-03-06T01:30:00.000Z", "2024-03-06T02:00:00.000Z", 40);
  store("offset", "2024-03-06T03:00:00.000 +02:00", "2024-03-06T03:30:00.000 +02:00", 30);
  store("bare", "2024-03-06T00:30:00.000", "2024-03-06T01:00:00.000", 20);
  // End before start (synced so): the duration is summed as it is.
  store("backwards", "2024-03-05T23:00:00.000Z", "2024-03-05T22:00:00.000Z", -5);
  // Far in the future: a day of its own that breaks no streak.
  store("future", "2999-01-01T12:00:00.000Z", "2999-01-01T12:10:00.000Z", 7);
  AnalyticsRepositoryImpl repository(db(), [] { return QDate(2024, 3, 6); });
  const WritingAnalytics direct = repository.getAnalytics("p").value();
  auto future = repository.loadAnalytics("p");
  future.waitForFinished();
  ASSERT_EQ(future.resultCount(), 1);
  const WritingAnalytics worked = future.result().value();
  EXPECT_EQ(worked, direct);
  EXPECT_EQ(worked.sessionCount, 5);
  EXPECT_EQ(worked.totalWords, 92);
  ASSERT_EQ(worked.dailyStats.size(), 2u);
  EXPECT_EQ(worked.dailyStats[1].date, QDate(2024, 3, 5));
  EXPECT_EQ(worked.dailyStats[1].sessionCount, 4);
  EXPECT_EQ(worked.dailyStats[1].duration, std::chrono::minutes(30 + 30 + 30 - 60));
  EXPECT_EQ(worked.currentStreak, 1);  // yesterday
  EXPECT_EQ(worked.bestHour(), 20);
}

TEST_F(AnalyticsRepositoryTest, AFailedReadFinishesTheFutureWithTheError) {
  ASSERT_TRUE(connection().execute("DROP TABLE writing_sessions"));
  AnalyticsRepositoryImpl repository(db());
  auto future = repository.loadAnalytics("p");
  ASSERT_TRUE(future.isFinished());
  ASSERT_EQ(future.resultCount(), 1);
  EXPECT_FALSE(future.result().ok());
  EXPECT_FALSE(repository.getAnalytics("p").ok());
}

}  // namespace
}  // namespace tellwick::goals
