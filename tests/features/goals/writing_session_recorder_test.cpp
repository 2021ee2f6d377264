/*
 * Checks how reports of a document's word count become stored writing sessions. Opening a document
 * sets the count to compare with, and the first change starts a session that later changes extend.
 * Five idle minutes, another document, endSession or the recorder's destruction then write it as
 * one row. Timers and clock share one fake time, so advancing the timers moves both, and the tests
 * read the rows back through the same session operations that the recorder writes with.
 */
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "core/database/table_test_support.h"
#include "features/editor/fake_editor_timers.h"
#include "features/goals/data/sessions/analytics_repository.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include "features/goals/data/sessions/writing_session_recorder.h"

namespace tellwick::goals {
namespace {

// The wall clock moves with the fake timers, from 5 March 2024 09:00 local.
class TimersClock final : public WallClock {
 public:
  explicit TimersClock(std::shared_ptr<editing::FakeEditorTimers> timers) : timers_(std::move(timers)) {}
  // Has no time of its own: 60'000 ms on the timers add 60'000'000 µs to the start, so timestamps
  // and timeouts cannot drift apart.
  qint64 nowUs() const override { return start_.microsecondsSinceEpoch() + timers_->nowMs() * 1000; }
  DateTime at(qint64 ms) const { return start_.addMilliseconds(ms); }

 private:
  std::shared_ptr<editing::FakeEditorTimers> timers_;
  // Built as local time, so the checks on hour 9 do not depend on the machine's time zone.
  DateTime start_ = DateTime::local(2024, 3, 5, 9, 0);
};

class WritingSessionRecorderTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    createTable(db().writingSessions());
    sessions_ = std::make_shared<WritingSessionOperations>(db());
    timers_ = std::make_shared<editing::FakeEditorTimers>();
    clock_ = std::make_shared<TimersClock>(timers_);
    recorder_ = std::make_unique<WritingSessionRecorder>(WritingSessionRecorder::Dependencies{
        .sessions = sessions_, .timers = timers_, .clock = clock_,
        .newId = [this] { return "s" + std::to_string(++ids_); }});
  }
  void TearDown() override {
    // Destroying the recorder writes a session that is still open, so it has to go while the
    // database is still there.
    recorder_.reset();
    DatabaseTest::TearDown();
  }
  std::vector<database::WritingSession> rows() { return sessions_->getSessionsForProject("p").value(); }

  std::shared_ptr<WritingSessionOperations> sessions_;
  std::shared_ptr<editing::FakeEditorTimers> timers_;
  std::shared_ptr<TimersClock> clock_;
  std::unique_ptr<WritingSessionRecorder> recorder_;
  int ids_ = 0;
};

TEST_F(WritingSessionRecorderTest, ASessionEndsFiveMinutesAfterItsLastChange) {
  recorder_->documentOpened("p", "d", 1000);
  timers_->advance(60'000);  // opening is not writing
  recorder_->wordCountChanged(1060);
  timers_->advance(30'000);
  recorder_->wordCountChanged(1120);
  timers_->advance(30'000);
  recorder_->wordCountChanged(1100);
  // The last change came at 120'000 ms, and each change restarts the wait. One millisecond before
  // the limit there is still no row.
  timers_->advance(WritingSessionRecorder::kIdleMs - 1);
  EXPECT_TRUE(rows().empty());
  timers_->advance(1);
  const auto written = rows();
  ASSERT_EQ(written.size(), 1u);
  const database::WritingSession& s = written[0];
  EXPECT_EQ(s.projectId, "p");
  EXPECT_EQ(s.documentId, std::optional<std::string>("d"));
  // 1000 to 1060 to 1120 adds 60 twice, and the drop to 1100 deletes 20. Written and deleted words
  // add up separately, and net is their difference.
  EXPECT_EQ(s.wordsWritten, 120);
  EXPECT_EQ(s.wordsDeleted, 20);
  EXPECT_EQ(s.netWords, 100);
  EXPECT_EQ(s.startingWordCount, 1000);
  EXPECT_EQ(s.endingWordCount, 1100);
  // Stored with their offset, read back as the same local wall time.
  EXPECT_EQ(s.startTime, clock_->at(60'000));
  // The end is the time of the last change, not the moment five minutes later when the row is
  // written.
  EXPECT_EQ(s.endTime, clock_->at(120'000));
  EXPECT_EQ(s.startTime.hour(), 9);
  EXPECT_EQ(s.startTime.minute(), 1);

  // Typing again after 10 minutes is a second session.
  timers_->advance(10 * 60'000);
  recorder_->wordCountChanged(1110);
  timers_->advance(WritingSessionRecorder::kIdleMs);
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0].netWords, 10);
  // The count carries over from the end of the first session, so 1110 is a change of 10.
  EXPECT_EQ(rows()[0].startingWordCount, 1100);
}

TEST_F(WritingSessionRecorderTest, LeavingTheDocumentOrClosingTheWindowEndsTheSession) {
  recorder_->documentOpened("p", "d", 10);
  recorder_->wordCountChanged(15);
  // Another document: the session so far is written, the new count is no change.
  recorder_->documentOpened("p", "e", 4000);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].netWords, 5);
  timers_->advance(1000);
  recorder_->wordCountChanged(4003);
  EXPECT_TRUE(recorder_->hasOpenSession());
  recorder_.reset();  // the window closes
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0].documentId, std::optional<std::string>("e"));
  EXPECT_EQ(rows()[0].wordsWritten, 3);
}

TEST_F(WritingSessionRecorderTest, NoRowWithoutAChangeOfAtLeastOneWord) {
  recorder_->documentOpened("p", "d", 10);
  recorder_->wordCountChanged(10);
  // An unchanged count starts no session, so neither the idle time nor endSession has anything to
  // write.
  timers_->advance(WritingSessionRecorder::kIdleMs * 2);
  recorder_->endSession();
  // A report before any document opened counts nothing.
  WritingSessionRecorder fresh({.sessions = sessions_, .timers = timers_, .clock = clock_});
  fresh.wordCountChanged(500);
  fresh.endSession();
  EXPECT_TRUE(rows().empty());
}

TEST_F(WritingSessionRecorderTest, RecordedSessionsReadBackIntoTheAnalytics) {
  recorder_->documentOpened("p", "d", 100);
  recorder_->wordCountChanged(160);
  recorder_->endSession();
  timers_->advance(24 * 3600 * 1000);  // the next day
  // The document is still open after endSession, so this compares with 160 and records 40 words
  // without a second documentOpened.
  recorder_->wordCountChanged(200);
  recorder_->endSession();
  // Today is fixed to the day of the second session. The two sessions fall on 5 and 6 March, which
  // gives a streak of 2 and 60 + 40 = 100 words.
  AnalyticsRepositoryImpl analytics(db(), [] { return QDate(2024, 3, 6); });
  const auto sessions = analytics.getSessions("p").value();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].netWords, 40);  // newest first
  const WritingAnalytics a = analytics.getAnalytics("p").value();
  EXPECT_EQ(a.totalWords, 100);
  EXPECT_EQ(a.currentStreak, 2);
  EXPECT_EQ(a.longestStreak, 2);
  EXPECT_EQ(analytics.getCurrentStreak("p").value(), 2);
  EXPECT_EQ(analytics.getLongestStreak("other").value(), 0);
}

}  // namespace
}  // namespace tellwick::goals
