#pragma once

// A project's conversation with the assistant, kept in the synced table
// chat_messages so that it survives restarts and reaches the writer's other
// devices. Only role, content and time are stored; tool details stay in
// memory.

#include <memory>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/ai/data/repositories/sync_safe_row_ids.h"
#include "features/ai/domain/entities/chat_message.h"
#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
class WallClock;
namespace database {
class AppDatabase;
}
}  // namespace tellwick

namespace tellwick::ai {

inline constexpr std::size_t kStoredChatMessages = 50;
// + project id: a whole conversation as a JSON list, as older versions kept it.
inline constexpr char kLegacyChatPrefix[] = "ai_chat_";

class ChatHistoryRepository {
 public:
  // Row ids take their time from `clock` (the system's when none).
  explicit ChatHistoryRepository(database::AppDatabase& db, std::shared_ptr<WallClock> clock = nullptr);

  // Makes the stored conversation the last 50 of `messages`, in one
  // transaction. Rows that already hold a kept message (same role, content
  // and time) stay as they are, so an unchanged conversation uploads
  // nothing; the project's other rows are deleted and the messages without
  // a row get new ones. A failure leaves the earlier conversation whole.
  [[nodiscard]] Result<void, database::DatabaseError> saveHistory(const std::string& projectId,
                                                                  const std::vector<ChatMessage>& messages);

  // The project's messages, oldest first (equal times by row id), as role,
  // content and local time. A role that is none of the four reads as
  // system; a row whose time cannot be read is left out and logged by id.
  [[nodiscard]] Result<std::vector<ChatMessage>, database::DatabaseError> loadHistory(const std::string& projectId) const;
  [[nodiscard]] Result<void, database::DatabaseError> clearHistory(const std::string& projectId);

  // Moves the conversations older versions kept under "ai_chat_<projectId>"
  // into the table, one key at a time: a key's rows go in within one
  // transaction, and the key is removed after the commit, or at once when
  // the project already has rows or the value is empty. A key that cannot be
  // read (not a text, not a JSON list, one unreadable message) or written is
  // logged and kept for the next start; the other keys still move.
  void migrateFromSharedPreferences(PreferenceStore& preferences);

  // The next row id; every chat row written in this process takes one.
  std::int64_t generateSyncSafeRowId() { return rowIds_.next(); }

 private:
  // Why one legacy key stays: for the log, never holding message text.
  [[nodiscard]] Result<void, std::string> moveLegacyKey(const PreferenceStore& preferences, const std::string& key);

  database::AppDatabase& db_;
  std::shared_ptr<WallClock> clock_;
  SyncSafeRowIds rowIds_;
};

}  // namespace tellwick::ai
