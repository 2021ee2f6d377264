#pragma once

// Reading synced rows that a writer left incomplete. Sync stores a column
// another client left out as NULL, also where our table requires a value;
// the strict mapping fails on such a row, and one row must not hide every
// other row of a list. Each row that cannot be mapped is read again with its
// required NULLs mended: a declared default, or the empty text for a text
// without one. A row without an id or a project id, or one still
// unreadable, is left out. One log line names the table, the row's id and
// the column, never a value.

#include <optional>
#include <utility>
#include <vector>

#include "core/database/operations/stream_transform.h"
#include "core/database/tables/database_error.h"
#include "core/database/tables/row_support.h"
#include "core/database/tables/table_base.h"
#include "core/database/tables/table_info.h"
#include "platform/result/result.h"
#include "platform/sql/row.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

// The row with its required NULLs mended, or none when it must be left out
// (logged either way).
std::optional<sql::Row> mendRequiredNulls(const TableInfo& info, const sql::Row& row);

// One row, mended when it must be; none when it is left out.
template <class Table>
std::optional<typename Table::Row> mapRowLeniently(const Table& table, const sql::Row& row) {
  auto mapped = table.map(row);
  if (mapped) {
    noteReadableRow(table.info(), row);
    return std::move(mapped.value());
  }
  if (mapped.error().template is<NullValueError>()) {
    auto mended = mendRequiredNulls(table.info(), row);
    if (!mended) {
      (void)leaveOutUnreadableRow(table.info(), row, mapped.error());
      return std::nullopt;
    }
    mapped = table.map(*mended);
    if (mapped) {
      noteReadableRow(table.info(), row);
      return std::move(mapped.value());
    }
  }
  (void)leaveOutUnreadableRow(table.info(), row, mapped.error());
  return std::nullopt;
}

template <class Table>
std::vector<typename Table::Row> mapLeniently(const Table& table, const sql::Rows& rows) {
  std::vector<typename Table::Row> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    if (auto mapped = mapRowLeniently(table, row)) out.push_back(std::move(*mapped));
  }
  return out;
}

template <class Table>
Result<std::vector<typename Table::Row>, DatabaseError> selectLeniently(const Table& table, const Query& query) {
  auto rows = table.selectRows(query);
  if (!rows) return fail(rows.error());
  return mapLeniently(table, rows.value());
}

// The table must outlive the stream (the database's tables do).
template <class Table>
Stream<std::vector<typename Table::Row>> watchLeniently(const Table& table, const Query& query) {
  const Table* t = &table;
  return mapStream<sql::Rows, std::vector<typename Table::Row>>(
      table.watchRows(query), [t](const sql::Rows& rows) { return mapLeniently(*t, rows); });
}

}  // namespace tellwick::database
