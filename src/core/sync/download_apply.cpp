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

constexpr int kQueueReadAtOnce = 1000;

// Which rows have a change waiting: a short queue (the common case next to a
// download) is read once per slice; a long one is asked row by row.
class QueuedRows {
 public:
  Result<void, sql::SqlError> load(sql::Database& db) {
    db_ = &db;
    rows_.clear();
    int read = 0;
    auto loaded = db.selectEach(std::string("SELECT table_name, row_id FROM ") + database::kUploadQueueTable +
                                    " LIMIT " + std::to_string(kQueueReadAtOnce + 1),
                                {}, [&](const sql::Row& row) {
                                  ++read;
                                  rows_.emplace(row.at(0).asText(), row.at(1).asText());
                                });
    if (!loaded) return loaded;
    perRow_ = read > kQueueReadAtOnce;
    return {};
  }

  Result<bool, sql::SqlError> contains(const DownloadedRow& row) const {
    if (!perRow_) return rows_.contains({row.table, row.id});
    auto found = db_->selectOne(std::string("SELECT 1 FROM ") + database::kUploadQueueTable +
                                    " WHERE table_name = ? AND row_id = ? LIMIT 1",
                                {row.table, row.id});
    if (!found) return fail(found.error());
    return found.value().has_value();
  }

 private:
  sql::Database* db_ = nullptr;
  std::set<std::pair<std::string, std::string>> rows_;
  bool perRow_ = false;
};

Result<void, sql::SqlError> applyRow(sql::Database& db, const SyncTable& table, const DownloadedRow& row,
                                     const QueuedRows& queued) {
  // The local change wins until it is uploaded; the server sends the row again then.
  auto waiting = queued.contains(row);
  if (!waiting) return fail(waiting.error());
  if (waiting.value()) return {};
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
    QueuedRows queued;
    if (auto loaded = queued.load(db); !loaded) return loaded;
    while (next < rows.size()) {
      const DownloadedRow& row = rows[next];
      if (const SyncTable* table = database.schema().table(row.table)) {
        if (auto done = applyRow(db, *table, row, queued); !done) return done;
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
