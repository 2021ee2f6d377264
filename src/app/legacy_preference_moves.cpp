#include "app/legacy_preference_moves.h"

#include <QRandomGenerator>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/chat_messages_table.h"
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

struct LegacyChatMessage {
  std::string role;
  std::string content;
  DateTime timestamp;
};

bool isOneOf(const std::string& text, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (text == name) return true;
  }
  return false;
}

// The tool calls are not moved, but a malformed one makes the message unreadable.
std::optional<std::string> toolCallProblem(const Json& message) {
  const Json* calls = jsonFind(message, "toolCalls");
  if (calls == nullptr || calls->is_null()) return std::nullopt;
  if (!calls->is_array()) return "\"toolCalls\" is not a list";
  for (const Json& call : *calls) {
    if (!call.is_object()) return "a tool call is not an object";
    std::string problem;
    if (!legacyRequiredText(call, "id", problem) || !legacyRequiredText(call, "name", problem)) return problem;
    const Json* risk = jsonFind(call, "risk");
    if (risk && !(risk->is_string() && isOneOf(risk->get<std::string>(), {"safe", "moderate", "destructive"}))) {
      return "a tool call has an unknown risk";
    }
    const Json* status = jsonFind(call, "status");
    if (status && !(status->is_string() && isOneOf(status->get<std::string>(), {"pending", "approved", "rejected",
                                                                                "executing", "succeeded", "failed"}))) {
      return "a tool call has an unknown status";
    }
  }
  return std::nullopt;
}

Result<LegacyChatMessage, MoveFailure> chatMessageFromJson(const Json& element) {
  if (!element.is_object()) return fail(MoveFailure{"a chat message is not an object"});
  std::string problem;
  const std::string* role = legacyRequiredText(element, "role", problem);
  const std::string* content = role ? legacyRequiredText(element, "content", problem) : nullptr;
  const std::string* timestamp = content ? legacyRequiredText(element, "timestamp", problem) : nullptr;
  if (timestamp == nullptr) return fail(MoveFailure{problem});
  if (auto calls = toolCallProblem(element)) return fail(MoveFailure{*calls});
  auto time = legacyTime(*timestamp, "timestamp");
  if (!time) return fail(time.error());
  // An unknown role reads as a system message.
  const std::string roleName = isOneOf(*role, {"system", "user", "assistant", "toolResult"}) ? *role : "system";
  return LegacyChatMessage{roleName, *content, *time};
}

MoveOutcome moveChatHistory(AppDatabase& db, const PreferenceStore& preferences, const std::string& key,
                            SyncSafeRowIds& rowIds) {
  auto text = legacyTextValue(preferences, key);
  if (!text) return fail(text.error());
  if (!text->has_value()) return {};
  const std::string projectId = key.substr(std::string_view(kLegacyChatPrefix).size());
  auto list = legacyJsonList(**text);
  if (!list) return fail(list.error());
  std::vector<LegacyChatMessage> messages;
  for (const Json& element : *list) {
    auto message = chatMessageFromJson(element);
    if (!message) return fail(message.error());
    messages.push_back(std::move(*message));
  }
  return inTransaction(db, [&]() -> MoveOutcome {
    auto stored = exists(db, "SELECT 1 FROM chat_messages WHERE project_id = ? LIMIT 1", projectId);
    if (!stored) return fail(stored.error());
    if (*stored) return {};
    for (const LegacyChatMessage& message : messages) {
      const std::int64_t rowId = rowIds.next();
      database::ChatMessagesTableCompanion row;
      row.id = std::to_string(rowId);
      row.rowId = rowId;
      row.projectId = projectId;
      row.role = message.role;
      row.content = message.content;
      row.timestamp = message.timestamp;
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

SyncSafeRowIds::SyncSafeRowIds(Clock clock, Random random) : clock_(std::move(clock)), random_(std::move(random)) {
  if (!clock_) clock_ = [] { return DateTime::nowUtc(); };
  if (!random_) random_ = [] { return static_cast<int>(QRandomGenerator::global()->bounded(4096)); };
}

std::int64_t SyncSafeRowIds::next() {
  constexpr std::int64_t kLow51Bits = (std::int64_t{1} << 51) - 1;
  const std::int64_t micros = clock_().microsecondsSinceEpoch() & kLow51Bits;
  std::int64_t candidate = (micros << 12) + random_();
  if (candidate <= last_) candidate = last_ + 1;
  last_ = candidate;
  return candidate;
}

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
