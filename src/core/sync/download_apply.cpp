#include "core/sync/download_apply.h"

#include <QElapsedTimer>
#include <QString>

#include "core/database/local_only_writes.h"
#include "core/database/synced_table_registry.h"
#include "core/sync/sync_database.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

SyncError applySqlError(const sql::SqlError& error) { return SyncError{"SqlError", error.describe()}; }

// Stored as given; the typed layer's lenient reads handle a value of the wrong kind.
sql::Value storedValueOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return sql::Value::null();
    case Json::value_t::string:
      return sql::Value(value.get<std::string>());
    case Json::value_t::boolean:
      return sql::Value(value.get<bool>());
    case Json::value_t::number_integer:
      return sql::Value(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return sql::Value(static_cast<double>(number));
      }
      return sql::Value(static_cast<std::int64_t>(number));
    }
    case Json::value_t::number_float:
      return sql::Value(value.get<double>());
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
      return sql::Value(dumpJson(value));
  }
  return sql::Value::null();
}

using QueuedRows = std::set<std::pair<std::string, std::string>>;

// The rows with a change waiting, read once per slice: the queue is short
// next to a download, and nothing else writes while the slice runs.
Result<QueuedRows, sql::SqlError> queuedRows(sql::Database& db) {
  QueuedRows rows;
  auto read = db.selectEach(std::string("SELECT table_name, row_id FROM ") + database::kUploadQueueTable, {},
                            [&](const sql::Row& row) { rows.emplace(row.at(0).asText(), row.at(1).asText()); });
  if (!read) return fail(read.error());
  return rows;
}

Result<void, sql::SqlError> applyRow(sql::Database& db, const SyncTable& table, const DownloadedRow& row,
                                     const QueuedRows& queued) {
  // The local change wins until it is uploaded; the server sends the row again then.
  if (queued.contains({row.table, row.id})) return {};
  if (row.kind == DownloadedRow::Kind::remove) {
    return db.execute("DELETE FROM " + sql::quoteIdentifier(table.name) + " WHERE \"id\" = ?", {row.id});
  }
  std::vector<std::pair<std::string, sql::Value>> values{{"id", sql::Value(row.id)}};
  if (row.data.is_object()) {
    for (const SyncColumn& column : table.columns) {
      const auto found = row.data.find(column.name);
      if (found != row.data.end()) values.emplace_back(column.name, storedValueOf(*found));
    }
  }
  auto written = db.upsert(table.name, values, {"id"});
  if (!written) return fail(written.error());
  return {};
}

}  // namespace

Result<std::size_t, SyncError> applyDownloadedSlice(SyncDatabase& database, const std::vector<DownloadedRow>& rows,
                                                    std::size_t from, const DownloadSlice& slice,
                                                    std::set<std::string>& loggedTables) {
  sql::Database& db = database.connection();
  std::size_t next = from;
  QElapsedTimer clock;
  clock.start();
  database::LocalOnlyWriteScope localOnly(&database);
  auto applied = db.transaction([&]() -> Result<void, sql::SqlError> {
    auto queued = queuedRows(db);
    if (!queued) return fail(queued.error());
    while (next < rows.size()) {
      const DownloadedRow& row = rows[next];
      if (const SyncTable* table = database.schema().table(row.table)) {
        if (auto done = applyRow(db, *table, row, queued.value()); !done) return done;
      } else if (loggedTables.insert(row.table).second) {
        logDebug(QStringLiteral("[PowerSync] Skipped downloaded rows of unknown table %1")
                     .arg(QString::fromStdString(row.table)));
      }
      ++next;
      if (slice.maxRows > 0 && next - from >= slice.maxRows) break;
      if (std::chrono::microseconds(clock.nsecsElapsed() / 1000) >= slice.budget) break;
    }
    return {};
  });
  if (!applied) return fail(applySqlError(applied.error()));
  return next;
}

Result<void, SyncError> clearSyncedData(SyncDatabase& database) {
  sql::Database& db = database.connection();
  database::LocalOnlyWriteScope localOnly(&database);
  auto cleared = db.transaction([&]() -> Result<void, sql::SqlError> {
    for (const SyncTable& table : database.schema().tables) {
      if (auto emptied = db.execute("DELETE FROM " + sql::quoteIdentifier(table.name)); !emptied) return emptied;
    }
    for (const char* own : {database::kUploadQueueTable, database::kSyncStateTable}) {
      if (auto emptied = db.execute(std::string("DELETE FROM ") + own); !emptied) return emptied;
    }
    return {};
  });
  if (!cleared) return fail(applySqlError(cleared.error()));
  return {};
}

}  // namespace tellwick::sync
