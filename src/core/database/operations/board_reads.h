#pragma once

// The read the board, pin, link and drawing queries share: one of their own
// select texts, its rows mapped by the table's reader (which finds the
// columns by name, so the selects' defaults and left-out columns hold),
// inside the board and pin repair-and-retry.

#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/migrations/board_pin_repair.h"
#include "core/database/tables/row_support.h"
#include "platform/sql/database.h"

namespace tellwick::database {

template <class Table>
Result<std::vector<typename Table::Row>, DatabaseError> mapBoardRows(const Table& table, const sql::Rows& rows) {
  return mapListRows(table, rows);
}

// `select` is one of our own constants; every value goes in bound.
template <class Table>
Result<std::vector<typename Table::Row>, DatabaseError> readBoardRows(AppDatabase& db, const Table& table,
                                                                      const char* select,
                                                                      const std::vector<sql::Value>& args) {
  using Rows = std::vector<typename Table::Row>;
  return runBoardReadWithRepair<Rows>(db, [&]() -> Result<Rows, DatabaseError> {
    if (auto open = db.ensureOpen(); !open) return fail(open.error());
    auto rows = db.connection().select(select, args);
    if (!rows) return fail(DatabaseError(rows.error()));
    return mapBoardRows(table, rows.value());
  });
}

}  // namespace tellwick::database
