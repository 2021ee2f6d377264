/*
 * Snapshots are written to and read from the `document_snapshots` table, with times turned to UTC
 * on the way in and to local on the way out. Reads go through one row conversion, so callers see
 * the same form from each. Pruning selects a document's automatic rows and deletes the surplus
 * through the single-row delete. The migration reads old preference entries, stores each key's
 * list in a transaction and only then drops the key.
 */
#include "features/binder/data/snapshot_repository.h"

#include "core/database/app_database.h"
#include "core/database/tables/document_snapshots_table.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/prefs/legacy_preference_values.h"
#include "platform/prefs/preference_store.h"
#include "platform/sql/database.h"

namespace tellwick::binder {

namespace {

constexpr char kSnapshotKeyPrefix[] = "snapshots_";

SnapshotEntity snapshotFromRow(const database::DocumentSnapshotEntry& row) {
  return SnapshotEntity{row.id, row.documentId, row.name, row.content, row.createdAt.toLocal(), row.isAuto};
}

// A failed select passes through with its error untouched, so getSnapshots can wrap its query
// directly.
DbResult<std::vector<SnapshotEntity>> snapshotsFromRows(DbResult<std::vector<database::DocumentSnapshotEntry>> rows) {
  if (!rows) return fail(rows.error());
  std::vector<SnapshotEntity> snapshots;
  snapshots.reserve(rows->size());
  for (const auto& row : *rows) snapshots.push_back(snapshotFromRow(row));
  return snapshots;
}

Result<void, LegacyValueError> snapshotMoveKey(database::AppDatabase& db, const PreferenceStore& preferences,
                                              const std::string& key) {
  auto text = legacyTextValue(preferences, key);
  if (!text) return fail(text.error());
  if (!text->has_value()) return {};
  auto list = legacyJsonList(**text);
  if (!list) return fail(list.error());
  // The whole list is parsed before the transaction opens, so one malformed element fails the key
  // with nothing written.
  std::vector<SnapshotEntity> snapshots;
  for (const Json& element : *list) {
    auto snapshot = SnapshotEntity::fromJson(element);
    if (!snapshot) return fail(LegacyValueError{snapshot.error()});
    snapshots.push_back(std::move(*snapshot));
  }
  // The callback can only return an SqlError, so the message worth logging is carried out through
  // this variable.
  std::optional<LegacyValueError> inner;
  auto committed = db.connection().transaction([&]() -> Result<void, sql::SqlError> {
    for (const SnapshotEntity& snapshot : snapshots) {
      auto stored =
          db.connection().selectOne("SELECT 1 FROM document_snapshots WHERE id = ? LIMIT 1", {sql::Value(snapshot.id)});
      if (!stored) {
        inner = LegacyValueError{stored.error().describe()};
        return fail(stored.error());
      }
      // An id already in the table keeps its stored row; this makes a second run over the same key
      // harmless after a failed removal.
      if (stored->has_value()) continue;
      // The last argument stores the row as manual whatever the entry's own isAuto says, so the
      // prune's `is_auto = 1` query does not pick it up.
      auto inserted = db.documentSnapshotsTable().insert(database::DocumentSnapshotsTableCompanion::insert(
          snapshot.id, snapshot.documentId, snapshot.name, snapshot.content, snapshot.createdAt.toUtc(), {}, false));
      if (!inserted) {
        inner = LegacyValueError{inserted.error().message()};
        // This error only makes the transaction fail; the real cause is already in `inner`.
        return fail(sql::SqlError{0, 0, "rolled back"});
      }
    }
    return {};
  });
  // `inner` is checked first because the transaction's own error may be just the marker. The next
  // check covers failures outside the callback's steps, such as the commit.
  if (inner) return fail(*inner);
  if (!committed) return fail(LegacyValueError{committed.error().describe()});
  return {};
}

void snapshotLogMoveFailure(const std::string& key, const std::string& message) {
  // Redaction runs on the finished text, so it covers the key as well as the message. Both values
  // go into one arg call, which keeps a "%2" inside the key from being replaced.
  logDebug(redactSecrets(QStringLiteral("Could not move legacy preference \"%1\" into the database: %2")
                             .arg(QString::fromStdString(key), QString::fromStdString(message))));
}

}  // namespace

DbResult<SnapshotEntity> SnapshotRepository::createSnapshot(const std::string& content, const std::string& documentId,
                                                            const std::string& name, bool isAuto) {
  // The caller gets this object back, not a re-read row, so its id and time are the ones made
  // here.
  SnapshotEntity snapshot = SnapshotEntity::create(content, documentId, name, isAuto);
  auto inserted = db_->documentSnapshotsTable().insert(database::DocumentSnapshotsTableCompanion::insert(
      snapshot.id, snapshot.documentId, snapshot.name, snapshot.content, snapshot.createdAt.toUtc(), {}, isAuto));
  if (!inserted) return fail(inserted.error());
  return snapshot;
}

DbResult<std::vector<SnapshotEntity>> SnapshotRepository::getSnapshots(const std::string& documentId) {
  return snapshotsFromRows(db_->documentSnapshotsTable().select(
      database::Query{.where = "document_id = ?", .args = {documentId}, .orderBy = "created_at DESC"}));
}

// An unknown id is a success holding an empty optional; only a failed query is an error.
DbResult<std::optional<SnapshotEntity>> SnapshotRepository::getSnapshot(const std::string& snapshotId) {
  auto row = db_->documentSnapshotsTable().selectOne(database::Query{.where = "id = ?", .args = {snapshotId}, .limit = 1});
  if (!row) return fail(row.error());
  if (!row->has_value()) return std::optional<SnapshotEntity>();
  return std::optional<SnapshotEntity>(snapshotFromRow(**row));
}

DbResult<void> SnapshotRepository::deleteSnapshot(const std::string& snapshotId) {
  auto deleted = db_->documentSnapshotsTable().deleteWhere(database::Where{"id = ?", {snapshotId}});
  if (!deleted) return fail(deleted.error());
  return {};
}

DbResult<void> SnapshotRepository::pruneAutoSnapshots(const std::string& documentId) {
  // Newest first matters here: the loop counts from the top, so what passes the limit is the
  // oldest.
  auto rows = db_->documentSnapshotsTable().select(database::Query{
      .where = "document_id = ? AND is_auto = 1", .args = {documentId}, .orderBy = "created_at DESC"});
  if (!rows) return fail(rows.error());
  int timed = 0;
  int compiles = 0;
  for (const auto& row : *rows) {
    // The name prefix alone picks the pool. With 23 timed and 5 compile snapshots, the counters
    // end at 23 and 5: the three oldest timed rows go and all five compile rows stay.
    int& pool = row.name.rfind(kPreCompileSnapshotPrefix, 0) == 0 ? compiles : timed;
    if (++pool <= kMaxAutoSnapshots) continue;
    if (auto deleted = deleteSnapshot(row.id); !deleted) return deleted;
  }
  return {};
}

void SnapshotRepository::migrateFromSharedPreferences(PreferenceStore& preferences) {
  for (const std::string& key : preferences.keys()) {
    if (key.rfind(kSnapshotKeyPrefix, 0) != 0) continue;
    // A failed key is logged and skipped without being removed, and the loop goes on to the next
    // one.
    if (auto moved = snapshotMoveKey(*db_, preferences, key); !moved) {
      snapshotLogMoveFailure(key, moved.error().message);
      continue;
    }
    // The rows are committed; a key that stays moves again without duplicates.
    if (auto removed = preferences.remove(key); !removed) snapshotLogMoveFailure(key, removed.error().message);
  }
}

}  // namespace tellwick::binder
