#include "features/ai/data/repositories/chat_history_repository.h"

#include <optional>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/tables/chat_messages_table.h"
#include "platform/sql/database.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

using database::DatabaseError;

// A stored row as it is, so that a row another device left incomplete is
// simply replaced rather than failing the save.
struct StoredMessage {
  std::string id;
  std::optional<std::string> role;
  std::optional<std::string> content;
  std::optional<DateTime> timestamp;

  bool holds(const ChatMessage& message) const {
    return role == chatRoleName(message.role) && content == message.content && timestamp &&
           timestamp->isSameInstant(message.timestamp);
  }
};

std::optional<std::string> textOf(const sql::Value& value) {
  return value.isNull() ? std::nullopt : std::optional<std::string>(value.asText());
}

}  // namespace

ChatHistoryRepository::ChatHistoryRepository(database::AppDatabase& db, std::shared_ptr<WallClock> clock)
    : db_(db), clock_(clock ? std::move(clock) : makeSystemWallClock()), rowIds_([wall = clock_] {
        return DateTime::fromMicrosecondsSinceEpoch(wall->nowUs());
      }) {}

Result<void, DatabaseError> ChatHistoryRepository::saveHistory(const std::string& projectId,
                                                               const std::vector<ChatMessage>& messages) {
  const std::size_t first = messages.size() > kStoredChatMessages ? messages.size() - kStoredChatMessages : 0;
  auto& table = db_.chatMessagesTable();
  return database::runInTransaction(db_, [&]() -> Result<void, DatabaseError> {
    auto stored = db_.connection().select("SELECT id, role, content, timestamp FROM chat_messages WHERE project_id = ?",
                                          {projectId});
    if (!stored) return fail(DatabaseError(stored.error()));
    std::vector<std::optional<StoredMessage>> unmatched;
    for (const sql::Row& row : stored.value()) {
      const auto stamp = textOf(row["timestamp"]);
      unmatched.push_back(StoredMessage{row["id"].isNull() ? std::string() : row["id"].asText(), textOf(row["role"]),
                                        textOf(row["content"]),
                                        stamp ? DateTime::fromSqlText(*stamp) : std::nullopt});
    }
    std::vector<const ChatMessage*> toInsert;
    for (std::size_t i = first; i < messages.size(); ++i) {
      bool kept = false;
      for (auto& row : unmatched) {
        if (row && row->holds(messages[i])) {
          row.reset();
          kept = true;
          break;
        }
      }
      if (!kept) toInsert.push_back(&messages[i]);
    }
    for (const auto& row : unmatched) {
      if (!row) continue;
      auto removed = table.deleteWhere(database::Where{"id = ?", {row->id}});
      if (!removed) return fail(removed.error());
    }
    for (const ChatMessage* message : toInsert) {
      const std::int64_t rowId = rowIds_.next();
      database::ChatMessagesTableCompanion row;
      row.id = std::to_string(rowId);
      row.rowId = rowId;
      row.projectId = projectId;
      row.role = std::string(chatRoleName(message->role));
      row.content = message->content;
      row.timestamp = message->timestamp.toUtc();  // stored times sort as texts
      auto inserted = table.insert(row);
      if (!inserted) return fail(inserted.error());
    }
    return {};
  });
}

}  // namespace tellwick::ai
