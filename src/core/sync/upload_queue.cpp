/*
 * Reads and settles the queue of local changes waiting for upload, and keeps the list of changes
 * that were skipped. A queue entry names a row and an operation but holds no values, so
 * nextUploadBatch reads the values from the row as it is at that moment. A caller sends the batch
 * and then passes it to completeUploadBatch, which removes an entry only if its revision is still
 * the one that was read. Skipped changes are recorded apart from the queue until they are retried
 * or discarded. A small key-value table holds sync state, including a mark for each user whose
 * full upload was queued.
 */
#include "core/sync/upload_queue.h"

#include <algorithm>

#include <QString>
#include <limits>
#include <map>

#include "core/database/synced_table_registry.h"
#include "core/database/synced_table_triggers.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

constexpr char kFullUploadKeyPrefix[] = "full_upload:";

SyncError queueSqlError(const sql::SqlError& error) { return SyncError{"SqlError", error.describe()}; }

// Any text other than DELETE and PATCH counts as a put, which carries the whole row.
UploadOperation operationOf(const std::string& op) {
  if (op == "DELETE") return UploadOperation::remove;
  if (op == "PATCH") return UploadOperation::patch;
  return UploadOperation::put;
}

// Empty pieces are left out, so "title,,done," gives title and done. After the last piece start is
// one past the end of the text, which ends the loop.
std::vector<std::string> splitColumns(const std::string& text) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) names.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

Json jsonOf(const sql::Value& value) {
  switch (value.type()) {
    case sql::Value::Type::Null:
      return nullptr;
    case sql::Value::Type::Integer:
      return value.asInt();
    case sql::Value::Type::Real:
      return value.asDouble();
    case sql::Value::Type::Text:
    case sql::Value::Type::Blob:
      return value.asText();
  }
  return nullptr;
}

// Removes an entry only at the revision it was read at.
const std::string& removeEntryStatement() {
  static const std::string statement = [] {
    std::string text = "DELETE FROM ";
    text += database::kUploadQueueTable;
    text += " WHERE id = ? AND revision = ?";
    return text;
  }();
  return statement;
}

// The most entries one statement removes or rows one statement reads (three
// values an entry stay below the 999 bound values an SQLite build may allow).
constexpr std::size_t kEntriesAtOnce = 250;

// "?, ?, ..." for `count` values.
std::string placeholders(std::size_t count, const char* each = "?") {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ", ";
    text += each;
  }
  return text;
}

// Removes `changes`, each only at the revision it was read at, in one
// statement (the ids find the entries by their key, the pairs check the revisions).
Result<void, sql::SqlError> removeEntries(sql::Database& connection, const UploadChange* changes, std::size_t count) {
  // The order must follow the placeholders: first all the ids, then the pairs. For entry 7 at
  // revision 3 and entry 9 at revision 1 the values are 7, 9, 7, 3, 9, 1.
  std::vector<sql::Value> args;
  args.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) args.emplace_back(changes[i].entryId);
  for (std::size_t i = 0; i < count; ++i) {
    args.emplace_back(changes[i].entryId);
    args.emplace_back(changes[i].revision);
  }
  return connection.execute(std::string("DELETE FROM ") + database::kUploadQueueTable + " WHERE id IN (" +
                                placeholders(count) + ") AND (id, revision) IN (VALUES " +
                                placeholders(count, "(?, ?)") + ")",
                            args);
}

UploadQueueEntry entryOf(const sql::Row& row) {
  UploadQueueEntry entry;
  entry.id = row["id"].asInt();
  entry.table = row["table_name"].asText();
  entry.rowId = row["row_id"].asOptionalText();
  entry.operation = operationOf(row["op"].asText());
  entry.createdAt = row["created_at"].asText();
  // A NULL leaves columns unset, which is not the same as an empty list: a patch without a list
  // reads every column of the table, one with an empty list reads none.
  if (!row["cols"].isNull()) entry.columns = splitColumns(row["cols"].asText());
  entry.revision = row["revision"].asInt();
  return entry;
}

void logDropped(const UploadQueueEntry& entry, const char* why) {
  logDebug(QStringLiteral("[PowerSync] Dropped queued change of %1 %2: %3")
               .arg(QString::fromStdString(entry.table), QString::fromStdString(entry.rowId.value_or("(no id)")),
                    QLatin1String(why)));
}

// The values a change carries, read from its row; none when the row is gone.
Result<std::optional<Json>, sql::SqlError> readValues(sql::Database& db, const SyncTable& table,
                                                      const UploadQueueEntry& entry) {
  std::vector<const SyncColumn*> columns;
  if (entry.operation == UploadOperation::patch && entry.columns) {
    for (const std::string& name : *entry.columns) {
      // A listed column that the schema does not have is passed over, so the patch carries the
      // remaining ones.
      if (const SyncColumn* column = table.column(name)) columns.push_back(column);
    }
  } else {
    for (const SyncColumn& column : table.columns) columns.push_back(&column);
  }
  // The id comes first, so the SELECT is valid even when no column is left to read. It is also why
  // column i is found at position i + 1 below; the id itself is not put among the values.
  std::string list = "\"id\"";
  for (const SyncColumn* column : columns) list += ", " + sql::quoteIdentifier(column->name);
  auto row = db.selectOne("SELECT " + list + " FROM " + sql::quoteIdentifier(table.name) + " WHERE \"id\" = ?",
                          {*entry.rowId});
  if (!row) return fail(row.error());
  // A missing row is a result of its own and not an error, so the caller can drop the entry and go
  // on.
  if (!row.value()) return std::optional<Json>();
  Json values = Json::object();
  for (std::size_t i = 0; i < columns.size(); ++i) values[columns[i]->name] = jsonOf(row.value()->at(i + 1));
  return std::optional<Json>(std::move(values));
}

// The whole rows of `ids` in `table`, by id, in one read a slice (a put
// carries every column; a row that is gone is not there).
Result<std::map<std::string, Json>, sql::SqlError> readWholeRows(sql::Database& db, const SyncTable& table,
                                                                 const std::vector<std::string>& ids) {
  std::string list = "\"id\"";
  for (const SyncColumn& column : table.columns) list += ", " + sql::quoteIdentifier(column.name);
  std::map<std::string, Json> found;
  // Reads at most 250 ids at a time to stay within the limit on bound values: 600 ids take three
  // reads, of 250, 250 and 100.
  for (std::size_t at = 0; at < ids.size(); at += kEntriesAtOnce) {
    const std::size_t count = std::min(kEntriesAtOnce, ids.size() - at);
    std::vector<sql::Value> args(ids.begin() + static_cast<std::ptrdiff_t>(at),
                                 ids.begin() + static_cast<std::ptrdiff_t>(at + count));
    auto rows = db.select("SELECT " + list + " FROM " + sql::quoteIdentifier(table.name) + " WHERE \"id\" IN (" +
                              placeholders(count) + ")",
                          args);
    if (!rows) return fail(rows.error());
    for (const sql::Row& row : rows.value()) {
      Json values = Json::object();
      for (std::size_t i = 0; i < table.columns.size(); ++i) values[table.columns[i].name] = jsonOf(row.at(i + 1));
      // An id can be listed twice and fall into two slices; emplace then keeps the first copy.
      found.emplace(row.at(0).asText(), std::move(values));
    }
  }
  return found;
}

}  // namespace

// Lists the entries as they are stored, without reading the rows they name or dropping any. A
// limit of zero or less returns the whole queue.
Result<std::vector<UploadQueueEntry>, SyncError> readUploadQueue(sql::Database& connection, int limit) {
  std::string statement = std::string("SELECT id, table_name, row_id, op, created_at, cols, revision FROM ") +
                          database::kUploadQueueTable + " ORDER BY id ASC";
  std::vector<sql::Value> args;
  if (limit > 0) {
    statement += " LIMIT ?";
    args.emplace_back(limit);
  }
  auto rows = connection.select(statement, args);
  if (!rows) return fail(queueSqlError(rows.error()));
  std::vector<UploadQueueEntry> entries;
  entries.reserve(rows.value().size());
  for (const auto& row : rows.value()) entries.push_back(entryOf(row));
  return entries;
}

Result<std::int64_t, SyncError> uploadQueueLength(sql::Database& connection) {
  auto row = connection.selectOne(std::string("SELECT COUNT(*) AS cnt FROM ") + database::kUploadQueueTable);
  if (!row) return fail(queueSqlError(row.error()));
  return row.value() ? (*row.value())["cnt"].asInt() : std::int64_t{0};
}

// Collects up to limit sendable changes with an id above afterEntryId, so a caller can read on
// past a batch it has not completed yet. Entries that can never be sent are deleted on the way,
// which means that this read also writes to the queue. Zero or a negative limit means no limit.
Result<UploadBatch, SyncError> nextUploadBatch(sql::Database& connection, const SyncSchema& schema, int limit,
                                               std::int64_t afterEntryId) {
  UploadBatch batch;
  if (limit <= 0) limit = std::numeric_limits<int>::max();
  // One read transaction: the entries and the rows they name agree.
  auto read = connection.transaction([&]() -> Result<void, sql::SqlError> {
    const std::string statement = std::string("SELECT id, table_name, row_id, op, created_at, cols, revision FROM ") +
                                  database::kUploadQueueTable + " WHERE id > ? ORDER BY id ASC LIMIT ?";
    while (static_cast<int>(batch.changes.size()) < limit) {
      // The offset skips the changes already kept, which are still in the table, while dropped
      // ones are deleted and no longer count. With limit 3 and entries 1 to 5, of which 2 is
      // dropped, the first pass keeps 1 and 3; the second asks for one row at offset 2 among 1, 3,
      // 4, 5 and gets 4.
      auto rows = connection.select(statement + " OFFSET ?",
                                    {afterEntryId, limit - static_cast<int>(batch.changes.size()),
                                     static_cast<std::int64_t>(batch.changes.size())});
      if (!rows) return fail(rows.error());
      if (rows.value().empty()) break;
      bool dropped = false;
      std::vector<UploadQueueEntry> entries;
      entries.reserve(rows.value().size());
      for (const sql::Row& row : rows.value()) entries.push_back(entryOf(row));
      // The rows the puts name, one read a table; the entries still go in the queue's order.
      std::map<std::string, std::vector<std::string>> putIds;
      // Only puts are gathered for the shared read, because they all need the same columns; each
      // patch may name its own and is read singly further down.
      for (const UploadQueueEntry& entry : entries) {
        if (entry.operation == UploadOperation::put && entry.rowId && schema.table(entry.table)) {
          putIds[entry.table].push_back(*entry.rowId);
        }
      }
      std::map<std::string, std::map<std::string, Json>> putRows;
      // How many puts still name a row: the last one takes its values without a copy.
      std::map<std::pair<std::string, std::string>, int> putsLeft;
      for (const auto& [name, ids] : putIds) {
        auto read = readWholeRows(connection, *schema.table(name), ids);
        if (!read) return fail(read.error());
        putRows.emplace(name, std::move(read).value());
        // Counts repeats as well: a row put twice in this page starts at 2, so its first entry
        // copies the values and the second moves them out.
        for (const std::string& id : ids) ++putsLeft[{name, id}];
      }
      for (const UploadQueueEntry& entry : entries) {
        const SyncTable* table = schema.table(entry.table);
        // Starts as an empty object, which is what a remove carries. Resetting it marks an entry
        // that cannot be sent, and the check below then deletes that entry.
        std::optional<Json> values = Json::object();
        if (!table) {
          logDropped(entry, "the table is not synced");
          values.reset();
        } else if (!entry.rowId) {
          logDropped(entry, "the row has no id");
          values.reset();
        } else if (entry.operation == UploadOperation::put) {
          std::map<std::string, Json>& read = putRows[entry.table];
          const auto found = read.find(*entry.rowId);
          // The row was deleted after the put was queued, so there is nothing left to send for
          // this entry.
          if (found == read.end()) {
            values.reset();
          } else if (--putsLeft[{entry.table, *entry.rowId}] == 0) {
            // Moving leaves the stored object without its values, so it is done only when the
            // count shows that no later put in this page needs them.
            values = std::move(found->second);
          } else {
            values = found->second;
          }
          if (!values) logDropped(entry, "the row is gone");
        } else if (entry.operation != UploadOperation::remove) {
          auto current = readValues(connection, *table, entry);
          if (!current) return fail(current.error());
          values = std::move(current).value();
          if (!values) logDropped(entry, "the row is gone");
        }
        if (!values) {
          // Deleting the entry keeps it from coming back in each later batch, where it would take
          // up a place again.
          auto removed = connection.execute(removeEntryStatement(), {entry.id, entry.revision});
          if (!removed) return fail(removed.error());
          dropped = true;
          continue;
        }
        // The row id is known to be present here, as entries without one were dropped above.
        batch.changes.push_back(
            UploadChange{entry.id, entry.revision, entry.operation, entry.table, *entry.rowId, std::move(*values)});
      }
      // Entries dropped on the way leave room for the next ones.
      if (!dropped) break;
    }
    return {};
  });
  // A failure in any read or delete gives up the whole batch, even if some changes had already
  // been collected.
  if (!read) return fail(queueSqlError(read.error()));
  return batch;
}

// Call this once the batch has been dealt with. An entry whose revision has moved on since it was
// read does not match and stays queued, so an edit made during the upload is sent later. That is
// no error, and an empty batch removes nothing.
Result<void, SyncError> completeUploadBatch(sql::Database& connection, const UploadBatch& batch) {
  auto done = connection.transaction([&]() -> Result<void, sql::SqlError> {
    // A batch of 600 changes is removed in slices of 250, 250 and 100, all within one transaction
    // so that they take effect together.
    for (std::size_t at = 0; at < batch.changes.size(); at += kEntriesAtOnce) {
      const std::size_t count = std::min(kEntriesAtOnce, batch.changes.size() - at);
      if (auto removed = removeEntries(connection, batch.changes.data() + at, count); !removed) return removed;
    }
    return {};
  });
  if (!done) return fail(queueSqlError(done.error()));
  return {};
}

// Replaces the queue with one PUT for every row of every table in the schema. Clearing, filling
// and marking share a transaction, so the mark for a user cannot be there without the entries it
// stands for.
Result<void, SyncError> queueFullUpload(sql::Database& connection, const SyncSchema& schema,
                                        const std::optional<std::string>& userId) {
  auto done = connection.transaction([&]() -> Result<void, sql::SqlError> {
    if (auto cleared = connection.execute(std::string("DELETE FROM ") + database::kUploadQueueTable); !cleared) {
      return cleared;
    }
    for (const SyncTable& table : schema.tables) {
      // The table name is used in two ways: bound as a value to be stored in the entry, and quoted
      // as an identifier to read from. Rows with a NULL id are left out because an entry without a
      // row id would only be dropped later.
      auto queued = connection.execute(
          std::string("INSERT INTO ") + database::kUploadQueueTable +
              " (table_name, row_id, op, cols, revision, created_at) SELECT ?, \"id\", 'PUT', NULL, 0, "
              "strftime('%Y-%m-%dT%H:%M:%fZ', 'now') FROM " +
              sql::quoteIdentifier(table.name) + " WHERE \"id\" IS NOT NULL ORDER BY rowid",
          {table.name});
      if (!queued) return queued;
    }
    // Without a user the full upload is still queued; there is just no mark for
    // fullUploadQueuedFor to find.
    if (!userId) return {};
    return connection.execute(std::string("INSERT OR REPLACE INTO ") + database::kSyncStateTable +
                                  " (key, value) VALUES (?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
                              {kFullUploadKeyPrefix + *userId});
  });
  if (!done) return fail(queueSqlError(done.error()));
  return {};
}

// The time is stamped by SQLite when the record is written and not taken from the change. OR
// REPLACE lets a newer record take the place of one that clashes with it on a unique key.
Result<void, SyncError> recordSkippedChange(sql::Database& connection, const SkippedChange& change) {
  auto done = connection.execute(std::string("INSERT OR REPLACE INTO ") + database::kSkippedChangesTable +
                                     " (table_name, row_id, op, reason, recorded_at) VALUES "
                                     "(?, ?, ?, ?, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
                                 {change.table, change.rowId, change.operation, change.reason});
  if (!done) return fail(queueSqlError(done.error()));
  return {};
}

Result<std::vector<SkippedChange>, SyncError> readSkippedChanges(sql::Database& connection) {
  // The timestamps are text of a fixed width with the largest unit first, so sorting them as text
  // gives the order in time; rowid settles a tie within the same millisecond.
  auto rows = connection.select(std::string("SELECT table_name, row_id, op, reason, recorded_at FROM ") +
                                database::kSkippedChangesTable + " ORDER BY recorded_at, rowid");
  if (!rows) return fail(queueSqlError(rows.error()));
  std::vector<SkippedChange> out;
  for (const sql::Row& row : rows.value()) {
    // Filled by position, so the columns in the SELECT and the fields of SkippedChange have to
    // stay in the same order.
    out.push_back({row.at(0).asText(), row.at(1).asText(), row.at(2).asText(), row.at(3).asText(), row.at(4).asText()});
  }
  return out;
}

namespace {

// The row's "title", else its "name". Only a table this database has, by its
// own list of columns, is named in the read.
std::string rowName(sql::Database& connection, const std::string& table, const std::string& rowId) {
  // The name comes from a stored record, so it is looked up as a bound value before it is put into
  // any statement. A failed lookup and an unknown table both give an empty name.
  auto known = connection.selectOne("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
  if (!known || !known.value()) return {};
  auto columns = connection.select("PRAGMA table_info(" + sql::quoteIdentifier(table) + ")");
  if (!columns) return {};
  std::string column;
  // The order of this list sets the preference: a table with both columns uses title, because
  // column is no longer empty when name is tried.
  for (const char* wanted : {"title", "name"}) {
    for (const sql::Row& row : columns.value()) {
      if (row.at(1).asText() == wanted && column.empty()) column = wanted;
    }
  }
  if (column.empty()) {
    // A row without a name of its own (a comment) goes by its document's title.
    const bool onDocument = table != "documents" && std::any_of(columns.value().begin(), columns.value().end(),
                                                                [](const sql::Row& r) { return r.at(1).asText() == "document_id"; });
    // The test above leaves out documents itself, so the call below goes one level deep at most
    // and cannot repeat without end.
    if (!onDocument) return {};
    auto owner = connection.selectOne("SELECT document_id FROM " + sql::quoteIdentifier(table) + " WHERE \"id\" = ?", {rowId});
    if (!owner || !owner.value() || (*owner.value()).at(0).isNull()) return {};
    return rowName(connection, "documents", (*owner.value()).at(0).asText());
  }
  auto row = connection.selectOne("SELECT " + sql::quoteIdentifier(column) + " FROM " + sql::quoteIdentifier(table) +
                                      " WHERE \"id\" = ?",
                                  {rowId});
  // A failed read, a missing row and a NULL name all end as an empty text, so callers have one
  // case to handle.
  if (!row || !row.value() || (*row.value()).at(0).isNull()) return {};
  return (*row.value()).at(0).asText();
}

}  // namespace

// Gives a readable name for a skipped change, or an empty text if none can be found. A row of
// document_tags only links two others, so its name is put together from both.
std::string skippedChangeName(sql::Database& connection, const SkippedChange& change) {
  if (change.table == "document_tags") {
    auto link = connection.selectOne("SELECT tag_id, document_id FROM document_tags WHERE \"id\" = ?", {change.rowId});
    if (!link || !link.value()) return {};
    const std::string tag = rowName(connection, "tags", (*link.value()).at(0).asText());
    const std::string document = rowName(connection, "documents", (*link.value()).at(1).asText());
    // With the tag "Urgent" and the document "Plan" the result is "Urgent on Plan". If one of them
    // has no name the other stands alone, and if both lack one the result is empty.
    if (tag.empty() || document.empty()) return tag.empty() ? document : tag;
    return tag + " on " + document;
  }
  return rowName(connection, change.table, change.rowId);
}

// Puts a skipped change back in the queue and removes its record in the same transaction, so the
// change cannot be lost between the two steps. It works from the row as it is now, not from the
// operation that was recorded.
Result<void, SyncError> retrySkippedChange(sql::Database& connection, const std::string& table, const std::string& rowId) {
  auto done = connection.transaction([&]() -> Result<void, sql::SqlError> {
    auto known = connection.selectOne(std::string("SELECT op FROM ") + database::kSkippedChangesTable +
                                          " WHERE table_name = ? AND row_id = ?",
                                      {table, rowId});
    if (!known) return fail(known.error());
    // Nothing is recorded for this row, so there is nothing to retry and the call succeeds without
    // touching the queue.
    if (!known.value()) return {};
    // Only a synced table's row can go again; the name is checked against the registry, never spliced unchecked.
    auto registered = connection.selectOne(std::string("SELECT 1 FROM ") + database::kSyncedTablesRegistry +
                                               " WHERE name = ?",
                                           {table});
    if (!registered) return fail(registered.error());
    // A row refused on its way in is sent as this device has it; one it never had is no delete of the backend's.
    const bool received = (*known.value()).at(0).asText() == kReceivedOperation;
    if (registered.value()) {
      auto present = connection.selectOne("SELECT 1 FROM " + sql::quoteIdentifier(table) + " WHERE \"id\" = ?", {rowId});
      if (!present) return fail(present.error());
      // The row came from the backend and is not on this device, so queueing a DELETE would remove
      // it there too. Only the record goes.
      if (!present.value() && received) {
        return connection.execute(std::string("DELETE FROM ") + database::kSkippedChangesTable +
                                      " WHERE table_name = ? AND row_id = ?",
                                  {table, rowId});
      }
      // A change recorded as a DELETE goes out as a PUT if the row exists again by now, and one
      // recorded as a PUT becomes a DELETE if the row has gone since.
      const std::string op = present.value() ? "PUT" : "DELETE";
      // Older entries for the same row are removed first, so the new one is the only one left; it
      // carries the whole row or its removal, which covers what they would have sent.
      if (auto queued = connection.execute(std::string("DELETE FROM ") + database::kUploadQueueTable +
                                               " WHERE table_name = ? AND row_id = ?",
                                           {table, rowId});
          !queued) {
        return queued;
      }
      if (auto queued = connection.execute(std::string("INSERT INTO ") + database::kUploadQueueTable +
                                               " (table_name, row_id, op, cols, revision, created_at) VALUES "
                                               "(?, ?, ?, NULL, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
                                           {table, rowId, op});
          !queued) {
        return queued;
      }
    }
    // Reached for a table that is not registered as well: nothing is queued then, but the record
    // is still cleared.
    return connection.execute(std::string("DELETE FROM ") + database::kSkippedChangesTable +
                                  " WHERE table_name = ? AND row_id = ?",
                              {table, rowId});
  });
  if (!done) return fail(queueSqlError(done.error()));
  return {};
}

// Forgets the record only; the row itself and the upload queue are not touched. Discarding a
// change that is not recorded succeeds too.
Result<void, SyncError> discardSkippedChange(sql::Database& connection, const std::string& table,
                                             const std::string& rowId) {
  auto done = connection.execute(std::string("DELETE FROM ") + database::kSkippedChangesTable +
                                     " WHERE table_name = ? AND row_id = ?",
                                 {table, rowId});
  if (!done) return fail(queueSqlError(done.error()));
  return {};
}

// Only the presence of the mark counts, not the time stored in it. For user "u1" the key is
// "full_upload:u1", the same one queueFullUpload writes.
Result<bool, SyncError> fullUploadQueuedFor(sql::Database& connection, const std::string& userId) {
  auto value = syncStateValue(connection, kFullUploadKeyPrefix + userId);
  if (!value) return fail(value.error());
  return value.value().has_value();
}

// A key that is not there gives an empty optional and not an error, so a caller can tell a value
// that was never set from a failed read.
Result<std::optional<std::string>, SyncError> syncStateValue(sql::Database& connection, const std::string& key) {
  auto row = connection.selectOne(std::string("SELECT value FROM ") + database::kSyncStateTable + " WHERE key = ?",
                                  {key});
  if (!row) return fail(queueSqlError(row.error()));
  if (!row.value()) return std::optional<std::string>();
  return (*row.value())["value"].asOptionalText();
}

// Passing no value deletes the key, after which syncStateValue reports it as not set; otherwise
// the new value replaces the old one.
Result<void, SyncError> setSyncStateValue(sql::Database& connection, const std::string& key,
                                          const std::optional<std::string>& value) {
  auto done = value ? connection.execute(std::string("INSERT OR REPLACE INTO ") + database::kSyncStateTable +
                                             " (key, value) VALUES (?, ?)",
                                         {key, *value})
                    : connection.execute(std::string("DELETE FROM ") + database::kSyncStateTable + " WHERE key = ?",
                                         {key});
  if (!done) return fail(queueSqlError(done.error()));
  return {};
}

}  // namespace tellwick::sync
