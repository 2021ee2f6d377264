#pragma once

// The assistant's undoable edit sessions, kept per project, newest first, at
// most ten. They hold the earlier text of every document a plan rewrote, so
// they live in the encrypted database (one row of the local-only table
// ai_sessions per project), never in a plain file. Failures are logged and
// never reach the writer: the list in memory still holds the new record.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::ai {

inline constexpr std::size_t kKeptAiSessions = 10;

class AiSessionService {
 public:
  explicit AiSessionService(database::AppDatabase& db) : db_(db) {}

  // Puts the record first in its project's list, drops the oldest beyond
  // ten and writes the list.
  void saveSession(const AiSessionRecord& record);
  // The first record of the plan in its project's list, or none.
  std::optional<AiSessionRecord> getSession(const std::string& projectId, const std::string& planId);
  // The plan's first record becomes undone and the list is written; an
  // unknown plan changes nothing.
  void markUndone(const std::string& projectId, const std::string& planId);

 private:
  // The cached list, else the stored one (an unreadable row reads as empty), cached.
  std::vector<AiSessionRecord>& loadSessions(const std::string& projectId);
  void writeSessions(const std::string& projectId, const std::vector<AiSessionRecord>& records);
  [[nodiscard]] Result<std::vector<AiSessionRecord>, std::string> readRow(const std::string& projectId) const;
  [[nodiscard]] Result<void, database::DatabaseError> writeRow(const std::string& projectId,
                                                               const std::string& recordsJson);

  database::AppDatabase& db_;
  std::map<std::string, std::vector<AiSessionRecord>> cache_;
};

}  // namespace tellwick::ai
