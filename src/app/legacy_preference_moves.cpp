#include "app/legacy_preference_moves.h"

#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/chat_messages_table.h"
#include "features/ai/domain/entities/chat_message.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/prefs/legacy_preference_values.h"
#include "platform/prefs/preference_store.h"
#include "platform/sql/database.h"

namespace tellwick {

namespace {

using database::AppDatabase;

// Why one key could not be moved; the key stays for the next start.
using MoveFailure = LegacyValueError;

using MoveOutcome = Result<void, MoveFailure>;

MoveFailure fromDatabase(const database::DatabaseError& error) { return {error.message()}; }

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Runs `body` in one transaction; a failure inside rolls everything back.
MoveOutcome inTransaction(AppDatabase& db, const std::function<MoveOutcome()>& body) {
  std::optional<MoveFailure> inner;
  auto committed = db.connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto outcome = body();
    if (outcome) return {};
    inner = outcome.error();
    return fail(sql::SqlError{0, 0, "rolled back"});
  });
  if (inner) return fail(*inner);
  if (!committed) return fail(MoveFailure{committed.error().describe()});
  return {};
}

Result<bool, MoveFailure> exists(AppDatabase& db, const char* sql, const std::string& value) {
  auto row = db.connection().selectOne(sql, {sql::Value(value)});
  if (!row) return fail(MoveFailure{row.error().describe()});
  return row->has_value();
}

MoveOutcome moveChatHistory(AppDatabase& db, const PreferenceStore& preferences, const std::string& key,
                            SyncSafeRowIds& rowIds) {
  auto text = legacyTextValue(preferences, key);
  if (!text) return fail(text.error());
  if (!text->has_value()) return {};
  const std::string projectId = key.substr(std::string_view(kLegacyChatPrefix).size());
  auto list = legacyJsonList(**text);
  if (!list) return fail(list.error());
  std::vector<ai::ChatMessage> messages;
  for (const Json& element : *list) {
    auto message = ai::ChatMessage::fromJson(element);
    if (!message) return fail(MoveFailure{message.error()});
    messages.push_back(std::move(*message));
  }
  return inTransaction(db, [&]() -> MoveOutcome {
    auto stored = exists(db, "SELECT 1 FROM chat_messages WHERE project_id = ? LIMIT 1", projectId);
    if (!stored) return fail(stored.error());
    if (*stored) return {};
    // Only role, content and time move; the tool details stay behind.
    for (const ai::ChatMessage& message : messages) {
      const std::int64_t rowId = rowIds.next();
      database::ChatMessagesTableCompanion row;
      row.id = std::to_string(rowId);
      row.rowId = rowId;
      row.projectId = projectId;
      row.role = std::string(ai::chatRoleName(message.role));
      row.content = message.content;
      row.timestamp = message.timestamp.toUtc();
      auto inserted = db.chatMessagesTable().insert(row);
      if (!inserted) return fail(fromDatabase(inserted.error()));
    }
    return {};
  });
}

void logFailure(const std::string& key, const std::string& message) {
  logDebug(redactSecrets(QStringLiteral("Could not move legacy preference \"%1\" into the database: %2")
                             .arg(QString::fromStdString(key), QString::fromStdString(message))));
}

void moveEach(PreferenceStore& preferences, const std::function<bool(const std::string&)>& selects,
              const std::function<MoveOutcome(const std::string&)>& move) {
  for (const std::string& key : preferences.keys()) {
    if (!selects(key)) continue;
    auto moved = move(key);
    if (!moved) {
      logFailure(key, moved.error().message);
      continue;
    }
    // The rows are committed; a key that stays is moved again next time
    // without duplicates.
    if (auto removed = preferences.remove(key); !removed) logFailure(key, removed.error().message);
  }
}

}  // namespace

void runLegacyPreferenceMoves(AppDatabase& db, PreferenceStore& preferences, SyncSafeRowIds& rowIds,
                              binder::SnapshotRepository& snapshots, scratchpad::ScratchpadRepository& scratchpads) {
  if (auto opened = db.ensureOpen(); !opened) {
    logDebug(redactSecrets(QStringLiteral("Could not move legacy preferences into the database: ") +
                           QString::fromStdString(opened.error().message())));
    return;
  }
  snapshots.migrateFromSharedPreferences(preferences);
  scratchpads.migrateFromSharedPreferences();
  moveEach(
      preferences,
      [](const std::string& key) { return startsWith(key, kLegacyChatPrefix) && key != kChatPanelWidthPreference; },
      [&](const std::string& key) { return moveChatHistory(db, preferences, key, rowIds); });
}

}  // namespace tellwick
