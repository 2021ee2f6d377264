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
class WallClock;
namespace database {
class AppDatabase;
}
}  // namespace tellwick

namespace tellwick::ai {

inline constexpr std::size_t kStoredChatMessages = 50;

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

  // The next row id; every chat row written in this process takes one.
  std::int64_t generateSyncSafeRowId() { return rowIds_.next(); }
  SyncSafeRowIds& rowIds() { return rowIds_; }

 private:
  database::AppDatabase& db_;
  std::shared_ptr<WallClock> clock_;
  SyncSafeRowIds rowIds_;
};

}  // namespace tellwick::ai
