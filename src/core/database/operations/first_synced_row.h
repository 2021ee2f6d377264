#pragma once

// A look-up of one row by an id that sync carries between devices (a mirror's
// document id). Sync can leave two rows where one is expected; the first by
// (createdAt, id) is taken and one line is logged, with the table, the id and
// the row taken (ids only).

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/database/tables/database_error.h"
#include "core/database/tables/table_base.h"
#include "platform/result/result.h"

namespace tellwick::database {

void logDuplicateSyncedRows(std::string_view table, std::string_view column, const std::string& id,
                            const std::string& taken);

// `column` is one of our own column names, never outside input.
template <class Table>
auto firstSyncedRow(const Table& table, std::string_view column, const std::string& id)
    -> Result<std::optional<typename std::decay_t<decltype(table.select().value())>::value_type>, DatabaseError> {
  using Row = typename std::decay_t<decltype(table.select().value())>::value_type;
  auto rows = table.select(Query{.where = std::string(column) + " = ?",
                                 .args = {id},
                                 .orderBy = "created_at ASC, id ASC",
                                 .limit = 2});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<Row>();
  if (rows.value().size() > 1) logDuplicateSyncedRows(table.entityName(), column, id, rows.value().front().id);
  return std::optional<Row>(std::move(rows.value().front()));
}

}  // namespace tellwick::database
