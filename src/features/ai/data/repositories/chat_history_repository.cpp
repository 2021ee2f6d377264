/*
 * Brings the stored conversation in line with the one in memory by comparing them: a save reads
 * the project's rows, pairs them with the messages to keep and touches only what has no partner.
 * Saving and the move of old preference values both build rows through rowFor and draw ids from
 * rowIds_. Loading relies on those rising ids to order messages of equal time. Each write of
 * several statements runs inside runInTransaction, where a failure returned from the callback
 * abandons the whole step.
 */
#include "features/ai/data/repositories/chat_history_repository.h"

#include <algorithm>
#include <optional>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/tables/chat_messages_table.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/prefs/legacy_preference_values.h"
#include "platform/prefs/preference_store.h"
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

  // Role and content are compared as stored, so a missing value matches no message; nor does an
  // unknown role text, even though loadHistory reads it as system. Time is compared as an instant,
  // so its spelling in the row does not matter.
  bool holds(const ChatMessage& message) const {
    return role == chatRoleName(message.role) && content == message.content && timestamp &&
           timestamp->isSameInstant(message.timestamp);
  }
};

// Keeps SQL NULL apart from an empty text, which holds() relies on: an empty message must not
// match a row without content.
std::optional<std::string> textOf(const sql::Value& value) {
  return value.isNull() ? std::nullopt : std::optional<std::string>(value.asText());
}

const QString kHistoryLogTag = QStringLiteral("ChatHistoryRepository");

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// The same number goes into id, as text, and into rowId, so the delete by id in saveHistory and
// the tie-break by row_id in loadHistory mean the same row.
database::ChatMessagesTableCompanion rowFor(const std::string& projectId, const ChatMessage& message, std::int64_t rowId) {
  database::ChatMessagesTableCompanion row;
  row.id = std::to_string(rowId);
  row.rowId = rowId;
  row.projectId = projectId;
  row.role = std::string(chatRoleName(message.role));
  row.content = message.content;
  row.timestamp = message.timestamp.toUtc();  // stored times sort as texts
  return row;
}

}  // namespace

// The id source captures the member clock_, not the parameter, which may have been moved from by
// then; clock_ must therefore stay declared before rowIds_. The lambda holds its own shared
// pointer to the clock.
ChatHistoryRepository::ChatHistoryRepository(database::AppDatabase& db, std::shared_ptr<WallClock> clock)
    : db_(db), clock_(clock ? std::move(clock) : makeSystemWallClock()), rowIds_([wall = clock_] {
        return DateTime::fromMicrosecondsSinceEpoch(wall->nowUs());
      }) {}

Result<void, DatabaseError> ChatHistoryRepository::saveHistory(const std::string& projectId,
                                                               const std::vector<ChatMessage>& messages) {
  // The sizes are unsigned, so the comparison must guard the subtraction: 53 messages give 3,
  // while 10 would wrap round to a huge start index instead of giving 0.
  const std::size_t first = messages.size() > kStoredChatMessages ? messages.size() - kStoredChatMessages : 0;
  auto& table = db_.chatMessagesTable();
  return database::runInTransaction(db_, [&]() -> Result<void, DatabaseError> {
    auto stored = db_.connection().select("SELECT id, role, content, timestamp FROM chat_messages WHERE project_id = ?",
                                          {projectId});
    if (!stored) return fail(DatabaseError(stored.error()));
    // Matching empties a slot, so one stored row stands for one message at most: the same message
    // twice in the list needs two rows.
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
    // What still fills a slot matched nothing: messages cut by the limit or changed since, and
    // rows lacking a role, content or readable time.
    for (const auto& row : unmatched) {
      if (!row) continue;
      auto removed = table.deleteWhere(database::Where{"id = ?", {row->id}});
      if (!removed) return fail(removed.error());
    }
    // Ids are drawn in message order, so new messages that share a timestamp load back in the
    // order they have in the list.
    for (const ChatMessage* message : toInsert) {
      auto inserted = table.insert(rowFor(projectId, *message, rowIds_.next()));
      if (!inserted) return fail(inserted.error());
    }
    return {};
  });
}

Result<std::vector<ChatMessage>, DatabaseError> ChatHistoryRepository::loadHistory(const std::string& projectId) const {
  // Read as stored and ordered here, by instant: rows other devices wrote
  // may spell their times differently, so their texts need not sort.
  auto rows = db_.connection().select("SELECT id, row_id, role, content, timestamp FROM chat_messages WHERE project_id = ?",
                                      {projectId});
  if (!rows) return fail(DatabaseError(rows.error()));
  struct Loaded {
    std::int64_t rowId;
    ChatMessage message;
  };
  std::vector<Loaded> loaded;
  loaded.reserve(rows.value().size());
  for (const sql::Row& row : rows.value()) {
    const auto stamp = textOf(row["timestamp"]);
    const auto time = stamp ? DateTime::fromSqlText(*stamp) : std::nullopt;
    // A missing time and an unreadable one are treated alike. The caller never sees the row, and
    // in saveHistory it matches nothing.
    if (!time) {
      logDebug(kHistoryLogTag, QStringLiteral("chat row %1 of project %2 has no readable time and is left out")
                            .arg(QString::fromStdString(row["id"].asText()), QString::fromStdString(projectId)));
      continue;
    }
    loaded.push_back({row["row_id"].asInt(),
                      ChatMessage{.role = chatRoleFromName(row["role"].asText()),
                                  .content = row["content"].asText(),
                                  .timestamp = time->toLocal()}});
  }
  // Converting to local time above does not move the instant, so the order holds in any time zone.
  // Rows at 5, 3 and 5 microseconds with row ids 9, 7 and 8 come out as 7, 8, 9.
  std::stable_sort(loaded.begin(), loaded.end(), [](const Loaded& a, const Loaded& b) {
    const auto at = a.message.timestamp.microsecondsSinceEpoch();
    const auto bt = b.message.timestamp.microsecondsSinceEpoch();
    return at != bt ? at < bt : a.rowId < b.rowId;
  });
  std::vector<ChatMessage> messages;
  messages.reserve(loaded.size());
  for (Loaded& entry : loaded) messages.push_back(std::move(entry.message));
  return messages;
}

Result<void, DatabaseError> ChatHistoryRepository::clearHistory(const std::string& projectId) {
  auto removed = db_.chatMessagesTable().deleteWhere(database::Where{"project_id = ?", {projectId}});
  if (!removed) return fail(removed.error());
  return {};
}

void ChatHistoryRepository::migrateFromSharedPreferences(PreferenceStore& preferences) {
  for (const std::string& key : preferences.keys()) {
    // "ai_chat_panel_width" starts with the legacy prefix too; without the exception it would be
    // read as the conversation of a project called "panel_width".
    if (!startsWith(key, kLegacyChatPrefix) || key == kAiChatPanelWidthKey) continue;
    // Success also covers a key with nothing to move, so both cases go on to the removal.
    auto moved = moveLegacyKey(preferences, key);
    if (!moved) {
      logDebug(redactSecrets(QStringLiteral("Could not move legacy preference \"%1\" into the database: %2")
                                 .arg(QString::fromStdString(key), QString::fromStdString(moved.error()))));
      continue;
    }
    // The rows are committed; a key that stays moves again next time without duplicates.
    if (auto removed = preferences.remove(key); !removed) {
      logDebug(redactSecrets(QStringLiteral("Could not remove legacy preference \"%1\": %2")
                                 .arg(QString::fromStdString(key), QString::fromStdString(removed.error().message))));
    }
  }
}

Result<void, std::string> ChatHistoryRepository::moveLegacyKey(const PreferenceStore& preferences, const std::string& key) {
  auto text = legacyTextValue(preferences, key);
  if (!text) return fail(text.error().message);
  if (!text->has_value()) return {};
  // The parser's own message quotes the text it stopped at: the log gets the position only.
  auto list = parseJson(std::string_view(**text));
  if (!list) return fail("not JSON (at byte " + std::to_string(list.error().byteOffset) + ")");
  if (!list->is_array()) return fail(std::string("not a JSON list"));
  // Every message is read before anything is written.
  std::vector<ChatMessage> messages;
  messages.reserve(list->size());
  for (const Json& element : *list) {
    // One bad element gives up the whole key, so a conversation never arrives in part.
    auto message = ChatMessage::fromJson(element);
    if (!message) return fail(message.error());
    messages.push_back(std::move(*message));
  }
  const std::string projectId = key.substr(std::string_view(kLegacyChatPrefix).size());
  auto written = database::runInTransaction(db_, [&]() -> Result<void, DatabaseError> {
    // The check sits in the same transaction as the inserts. Rows already there win over the old
    // copy, which makes a second run harmless when the key outlived an earlier commit.
    auto stored = db_.connection().selectOne("SELECT 1 FROM chat_messages WHERE project_id = ? LIMIT 1", {projectId});
    if (!stored) return fail(DatabaseError(stored.error()));
    if (stored.value()) return {};
    // Only role, content and time move, and the whole list: the limit of 50
    // applies when the conversation is next saved.
    for (const ChatMessage& message : messages) {
      auto inserted = db_.chatMessagesTable().insert(rowFor(projectId, message, rowIds_.next()));
      if (!inserted) return fail(inserted.error());
    }
    return {};
  });
  if (!written) return fail(written.error().logText());
  return {};
}

}  // namespace tellwick::ai
