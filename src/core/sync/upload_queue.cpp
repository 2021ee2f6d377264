#include "core/sync/upload_queue.h"

#include "core/database/synced_table_registry.h"
#include "platform/sql/database.h"

namespace tellwick::sync {

namespace {

SyncError queueSqlError(const sql::SqlError& error) { return SyncError{"SqlError", error.describe()}; }

UploadOperation operationOf(const std::string& op) {
  if (op == "DELETE") return UploadOperation::remove;
  if (op == "PATCH") return UploadOperation::patch;
  return UploadOperation::put;
}

}  // namespace

Result<std::vector<UploadQueueEntry>, SyncError> readUploadQueue(sql::Database& connection, int limit) {
  std::string statement = std::string("SELECT id, table_name, row_id, op, created_at FROM ") +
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
  for (const auto& row : rows.value()) {
    entries.push_back(UploadQueueEntry{row["id"].asInt(), row["table_name"].asText(), row["row_id"].asOptionalText(),
                                       operationOf(row["op"].asText()), row["created_at"].asText()});
  }
  return entries;
}

Result<std::int64_t, SyncError> uploadQueueLength(sql::Database& connection) {
  auto row = connection.selectOne(std::string("SELECT COUNT(*) AS cnt FROM ") + database::kUploadQueueTable);
  if (!row) return fail(queueSqlError(row.error()));
  return row.value() ? (*row.value())["cnt"].asInt() : std::int64_t{0};
}

Result<void, SyncError> removeUploadedEntries(sql::Database& connection, std::int64_t lastId) {
  auto done =
      connection.execute(std::string("DELETE FROM ") + database::kUploadQueueTable + " WHERE id <= ?", {lastId});
  if (!done) return fail(queueSqlError(done.error()));
  return {};
}

}  // namespace tellwick::sync
