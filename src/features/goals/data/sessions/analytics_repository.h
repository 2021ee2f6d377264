#pragma once

// The analytics of a project's writing sessions, read from the library. One
// read of the rows serves every figure; database errors reach the caller.

#include <QDate>
#include <QFuture>

#include <functional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/goals/domain/writing_analytics.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::goals {

class AnalyticsRepository {
 public:
  virtual ~AnalyticsRepository() = default;
  // Newest start first.
  virtual Result<std::vector<WritingSession>, database::DatabaseError> getSessions(const std::string& projectId) = 0;
  virtual Result<WritingAnalytics, database::DatabaseError> getAnalytics(const std::string& projectId) = 0;
  virtual Result<std::int64_t, database::DatabaseError> getCurrentStreak(const std::string& projectId) = 0;
  virtual Result<std::int64_t, database::DatabaseError> getLongestStreak(const std::string& projectId) = 0;

  // getAnalytics with the computation on a worker thread: the rows are read
  // here, on the calling thread's connection. A read error gives a finished
  // future with that error; cancelling the future stops the worker between
  // its passes (the future then holds no result).
  virtual QFuture<Result<WritingAnalytics, database::DatabaseError>> loadAnalytics(const std::string& projectId);

 protected:
  virtual QDate today() const { return QDate::currentDate(); }
};

class AnalyticsRepositoryImpl final : public AnalyticsRepository {
 public:
  // `today` gives the local date streaks end on; unset, the clock's.
  explicit AnalyticsRepositoryImpl(database::AppDatabase& db, std::function<QDate()> today = {});

  Result<std::vector<WritingSession>, database::DatabaseError> getSessions(const std::string& projectId) override;
  Result<WritingAnalytics, database::DatabaseError> getAnalytics(const std::string& projectId) override;
  Result<std::int64_t, database::DatabaseError> getCurrentStreak(const std::string& projectId) override;
  Result<std::int64_t, database::DatabaseError> getLongestStreak(const std::string& projectId) override;

 protected:
  QDate today() const override { return today_(); }

 private:
  database::AppDatabase* db_;
  std::function<QDate()> today_;
};

}  // namespace tellwick::goals
