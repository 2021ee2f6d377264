/*
 * Keeps one text per project in the database, although several rows may exist for it. Reads and
 * saves both go through newestRow, so they agree on which row counts, and writes that depend on
 * that row run inside onNewestRow's transaction. The start-up move uses the same path and drops an
 * old preference key only once its text is committed. Database failures go back to the caller as
 * DatabaseError, while preference failures are only logged or read as "not set".
 */
#include "features/scratchpad/data/repositories/scratchpad_repository.h"

#include <QString>
#include <functional>
#include <optional>

#include "core/database/app_database.h"
#include "features/documents/domain/node_id.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/paths/app_paths.h"
#include "platform/prefs/legacy_preference_values.h"
#include "platform/sql/database.h"

namespace tellwick::scratchpad {

namespace {

using database::DatabaseError;

DatabaseError sqlFailure(const sql::SqlError& error) { return DatabaseError(error); }

// A search from position 0 can match only at the start, so the rest of the text is not scanned.
bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A stored time: with a zone it is that instant, without one a local wall
// time (older versions); an unreadable one sorts before every other.
std::optional<DateTime> storedTime(const sql::Value& value) {
  // A NULL time counts like an unreadable one: the row can still be chosen, but only if no row has
  // a usable time.
  if (value.isNull()) return std::nullopt;
  const std::string text = value.asText();
  if (auto parsed = DateTime::parseIso8601(text)) return parsed;
  return DateTime::fromSqlText(text);
}

struct StoredRow {
  std::string id;
  std::string content;
};

// The project's row with the newest time; the first of equal ones.
Result<std::optional<StoredRow>, DatabaseError> newestRow(sql::Database& connection, const std::string& projectId) {
  // The rows are compared here and not by ORDER BY, since the stored forms do not sort as text. At
  // UTC+2 a local "2024-05-01T11:00:00" is 09:00Z, earlier than "2024-05-01T10:00:00Z" although
  // its text is greater.
  auto rows = connection.select("SELECT id, content, updated_at FROM scratchpad_entries WHERE project_id = ?",
                                {sql::Value(projectId)});
  if (!rows) return fail(sqlFailure(rows.error()));
  std::optional<StoredRow> newest;
  std::optional<DateTime> newestTime;
  for (const sql::Row& row : rows.value()) {
    const auto time = storedTime(row["updated_at"]);
    // The first row is taken whatever its time, so a project with rows always yields one. After
    // that a row needs a readable and strictly later time: with none, 10:00, 10:00 the second row
    // wins.
    const bool later = !newest || (time && (!newestTime || time->isAfter(*newestTime)));
    if (!later) continue;
    // NULL content is read as empty text, so the legacy move may fill such a row.
    newest = StoredRow{row["id"].asText(), row["content"].isNull() ? std::string() : row["content"].asText()};
    newestTime = time;
  }
  return newest;
}

// Runs `body` in one transaction; its failure rolls everything back and is returned.
Result<void, DatabaseError> inTransaction(sql::Database& connection,
                                          const std::function<Result<void, DatabaseError>()>& body) {
  // The transaction callback can only report an SqlError, so the body's own error is kept out
  // here, where it survives the rollback.
  std::optional<DatabaseError> failure;
  auto committed = connection.transaction([&]() -> Result<void, sql::SqlError> {
    auto done = body();
    if (done) return {};
    failure = done.error();
    // This error only makes the transaction roll back; its text does not reach the caller, because
    // `failure` is set.
    return fail(sql::SqlError{0, 0, "rolled back"});
  });
  // Must be tested before `committed`, or the caller would get the placeholder error in place of
  // the real one. A failure left over after this comes from the transaction itself, such as its
  // commit.
  if (failure) return fail(*failure);
  if (!committed) return fail(sqlFailure(committed.error()));
  return {};
}

// Runs `change` on the project's newest row (none when it has none) in one transaction.
Result<void, DatabaseError> onNewestRow(
    sql::Database& connection, const std::string& projectId,
    const std::function<Result<void, DatabaseError>(const std::optional<StoredRow>&)>& change) {
  // Choosing the row and changing it share one transaction, so a failed change leaves the rows as
  // they were.
  return inTransaction(connection, [&]() -> Result<void, DatabaseError> {
    auto newest = newestRow(connection, projectId);
    if (!newest) return fail(newest.error());
    return change(newest.value());
  });
}

}  // namespace

ScratchpadRepository::ScratchpadRepository(database::AppDatabase& db, PreferenceStore& preferences, Clock clock,
                                           IdMaker newId)
    : db_(&db), preferences_(&preferences), clock_(std::move(clock)), newId_(std::move(newId)) {
  // Calling an empty std::function throws, so both get a working default here and later code need
  // not test them.
  if (!clock_) clock_ = [] { return DateTime::nowUtc(); };
  if (!newId_) newId_ = [] { return projects::createNodeId(); };
}

// This prefix itself begins with the legacy prefix "scratchpad_", which is why the migration has
// to leave these keys out explicitly.
std::string ScratchpadRepository::tipKeyForProject(const std::string& projectId) {
  return kScratchpadTipPrefix + projectId;
}

// Converts to UTC first, so that rows written on devices in different zones compare correctly. A
// time that cannot be written as text becomes a FormatError.
Result<std::string, DatabaseError> ScratchpadRepository::nowText() const {
  auto text = clock_().toUtc().toSqlText();
  if (!text) return fail(DatabaseError(database::FormatError{text.error().message}));
  return *text;
}

// A missing row, an empty text and a NULL content all give "", so callers cannot tell them apart.
Result<std::string, DatabaseError> ScratchpadRepository::getContent(const std::string& projectId) {
  auto newest = newestRow(db_->connection(), projectId);
  if (!newest) return fail(newest.error());
  return newest.value() ? newest.value()->content : std::string();
}

// Opens no transaction of its own; both callers run it inside onNewestRow and pass the time they
// already formed.
Result<void, DatabaseError> ScratchpadRepository::insertRow(const std::string& projectId, const std::string& content,
                                                            const std::string& time) {
  auto inserted = db_->connection().execute(
      "INSERT INTO scratchpad_entries (id, project_id, content, updated_at) VALUES (?, ?, ?, ?)",
      {sql::Value(newId_()), sql::Value(projectId), sql::Value(content), sql::Value(time)});
  if (!inserted) return fail(sqlFailure(inserted.error()));
  return {};
}

Result<void, DatabaseError> ScratchpadRepository::saveContent(const std::string& projectId,
                                                              const std::string& content) {
  // Formed before the transaction starts, so a time that cannot be written stops the save before
  // the database is touched.
  auto time = nowText();
  if (!time) return fail(time.error());
  sql::Database& connection = db_->connection();
  return onNewestRow(connection, projectId, [&](const std::optional<StoredRow>& newest) -> Result<void, DatabaseError> {
    if (newest) {
      const std::string& id = newest->id;
      auto updated = connection.execute(
          "UPDATE scratchpad_entries SET content = ?, updated_at = ?, project_id = ? WHERE id = ?",
          {sql::Value(content), sql::Value(*time), sql::Value(projectId), sql::Value(id)});
      if (!updated) return fail(sqlFailure(updated.error()));
      // No changed row has two meanings: the row is gone, and the code goes on to insert a new
      // one, or it is still there and the save must not be reported as done.
      if (connection.changes() > 0) return {};
      auto still = connection.selectOne("SELECT id FROM scratchpad_entries WHERE id = ? LIMIT 1", {sql::Value(id)});
      if (!still) return fail(sqlFailure(still.error()));
      if (still.value()) return fail(DatabaseError(database::InvalidDataError{"the scratchpad row was not updated"}));
    }
    // Reached when the project had no row or the chosen one has vanished.
    return insertRow(projectId, content, *time);
  });
}

// Succeeds as well when the project has no rows.
Result<void, DatabaseError> ScratchpadRepository::clearContent(const std::string& projectId) {
  auto deleted =
      db_->connection().execute("DELETE FROM scratchpad_entries WHERE project_id = ?", {sql::Value(projectId)});
  if (!deleted) return fail(sqlFailure(deleted.error()));
  return {};
}

// A flag that cannot be read counts as not shown, so the tip may appear again.
bool ScratchpadRepository::hasTipBeenShown(const std::string& projectId) {
  auto shown = preferences_->getBool(tipKeyForProject(projectId));
  return shown.ok() && shown.value().value_or(false);
}

void ScratchpadRepository::markTipShown(const std::string& projectId) {
  if (auto written = preferences_->setBool(tipKeyForProject(projectId), true); !written) {
    logDebug(QStringLiteral("Scratchpad: could not store the tip flag: ") +
             QString::fromStdString(written.error().message));
  }
}

Result<void, DatabaseError> ScratchpadRepository::moveLegacyKey(const std::string& key, const std::string& text) {
  // The string_view length leaves out the array's closing NUL: 11 characters are cut, where sizeof
  // would give 12. The key must already be known to start with the prefix.
  const std::string projectId = key.substr(std::string_view(kLegacyScratchpadPrefix).size());
  auto time = nowText();
  if (!time) return fail(time.error());
  sql::Database& connection = db_->connection();
  return onNewestRow(connection, projectId, [&](const std::optional<StoredRow>& newest) -> Result<void, DatabaseError> {
    if (!newest) return insertRow(projectId, text, *time);
    // Returning success without a write lets the caller remove the key, so the row's text wins for
    // good.
    if (!newest->content.empty()) return {};
    auto updated = connection.execute("UPDATE scratchpad_entries SET content = ?, updated_at = ? WHERE id = ?",
                                      {sql::Value(text), sql::Value(*time), sql::Value(newest->id)});
    if (!updated) return fail(sqlFailure(updated.error()));
    return {};
  });
}

void ScratchpadRepository::migrateFromSharedPreferences() {
  const auto logFailure = [](const std::string& key, const std::string& message) {
    logDebug(redactSecrets(QStringLiteral("Could not move legacy preference \"%1\" into the database: %2")
                               .arg(QString::fromStdString(key), QString::fromStdString(message))));
  };
  for (const std::string& key : preferences_->keys()) {
    // Tip flags match the legacy prefix too and would otherwise be taken for texts.
    if (!startsWith(key, kLegacyScratchpadPrefix) || startsWith(key, kScratchpadTipPrefix)) continue;
    const QString projectId = QString::fromStdString(key.substr(std::string_view(kLegacyScratchpadPrefix).size()));
    if (!isUuidText(projectId)) continue;
    auto text = legacyTextValue(*preferences_, key);
    if (!text) {
      logFailure(key, text.error().message);
      continue;
    }
    // A key that holds no text has nothing to move, but is still removed below.
    if (text->has_value()) {
      if (auto moved = moveLegacyKey(key, **text); !moved) {
        logFailure(key, moved.error().message());
        continue;
      }
    }
    // Committed: a key that stays is moved again next time without duplicates.
    if (auto removed = preferences_->remove(key); !removed) logFailure(key, removed.error().message);
  }
}

}  // namespace tellwick::scratchpad
