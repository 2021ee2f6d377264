/*
 * Maps column kinds to SQL types and names, and finds a column's index by a linear, case-sensitive
 * scan of the table's column list.
 */
#include "core/database/tables/table_info.h"

namespace tellwick::database {

// Several kinds share a type: a Boolean column and an Integer one both give INTEGER, so the SQL
// type alone cannot tell the kind.
std::string_view sqlTypeOf(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::DateTime:
      return "TEXT";
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
      return "INTEGER";
    case ColumnKind::Real:
      return "REAL";
  }
  return "TEXT";
}

std::string_view kindName(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Text: return "text";
    case ColumnKind::Integer: return "integer";
    case ColumnKind::Boolean: return "boolean";
    case ColumnKind::Real: return "real";
    case ColumnKind::DateTime: return "datetime";
  }
  return "text";
}

// The index counts in column order, as the key lists do; no match gives nullopt.
std::optional<std::size_t> TableInfo::indexOfField(std::string_view field) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].field == field) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> TableInfo::indexOfSqlName(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].sqlName == name) return i;
  }
  return std::nullopt;
}

}  // namespace tellwick::database
