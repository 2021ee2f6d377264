/*
 * Loads a project's writing sessions and computes analytics and streaks from them, either directly
 * on the calling thread or, through loadAnalytics, on a worker. Every figure starts from
 * getSessions, which turns database rows into domain sessions; the computing itself is left to
 * free functions that get the sessions and, where needed, today's date.
 */
#include "features/goals/data/sessions/analytics_repository.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "features/goals/data/sessions/writing_session_operations.h"

namespace tellwick::goals {

QFuture<Result<WritingAnalytics, database::DatabaseError>> AnalyticsRepository::loadAnalytics(
    const std::string& projectId) {
  using Out = Result<WritingAnalytics, database::DatabaseError>;
  auto sessions = getSessions(projectId);
  if (!sessions) {
    // The error travels in a future that is already finished, so callers handle it the same way as
    // a worker's result.
    QPromise<Out> failed;
    failed.start();
    failed.addResult(Out(fail(sessions.error())));
    failed.finish();
    return failed.future();
  }
  // The worker owns the moved rows and a date taken now, and captures nothing of the repository.
  // It therefore touches neither the database nor this object, and a run that crosses midnight
  // keeps the day it was started on.
  return QtConcurrent::run(
      [](QPromise<Out>& promise, const std::vector<WritingSession>& rows, QDate day) {
        auto analytics = computeWritingAnalytics(rows, day, [&promise] { return promise.isCanceled(); });
        // A cancelled computation comes back empty and adds nothing, so callers must check that
        // the future holds a result before taking it.
        if (analytics) promise.addResult(Out(std::move(*analytics)));
      },
      std::move(sessions.value()), today());
}

AnalyticsRepositoryImpl::AnalyticsRepositoryImpl(database::AppDatabase& db, std::function<QDate()> today)
    : db_(&db), today_(today ? std::move(today) : std::function<QDate()>([] { return QDate::currentDate(); })) {}

Result<std::vector<WritingSession>, database::DatabaseError> AnalyticsRepositoryImpl::getSessions(
    const std::string& projectId) {
  auto rows = WritingSessionOperations(*db_).getSessionsForProject(projectId);
  if (!rows) return fail(rows.error());
  std::vector<WritingSession> sessions;
  sessions.reserve(rows.value().size());
  for (const database::WritingSession& r : rows.value()) {
    // Unqualified, WritingSession is the domain type; the row type of the same name is reached
    // through the database namespace.
    sessions.push_back(WritingSession{.id = r.id, .projectId = r.projectId, .documentId = r.documentId,
                                      .startTime = r.startTime, .endTime = r.endTime, .wordsWritten = r.wordsWritten,
                                      .wordsDeleted = r.wordsDeleted, .netWords = r.netWords});
  }
  return sessions;
}

Result<WritingAnalytics, database::DatabaseError> AnalyticsRepositoryImpl::getAnalytics(const std::string& projectId) {
  auto sessions = getSessions(projectId);
  if (!sessions) return fail(sessions.error());
  return computeWritingAnalytics(sessions.value(), today_());
}

Result<std::int64_t, database::DatabaseError> AnalyticsRepositoryImpl::getCurrentStreak(const std::string& projectId) {
  auto sessions = getSessions(projectId);
  if (!sessions) return fail(sessions.error());
  return currentStreak(sessions.value(), today_());
}

Result<std::int64_t, database::DatabaseError> AnalyticsRepositoryImpl::getLongestStreak(const std::string& projectId) {
  auto sessions = getSessions(projectId);
  if (!sessions) return fail(sessions.error());
  // Needs no date, unlike the current streak, which is measured against today.
  return longestStreak(sessions.value());
}

}  // namespace tellwick::goals
