/*
 * Fills NULLs in required columns so that an incomplete row can be mapped after all.
 * mendRequiredNulls walks the table's columns, takes a replacement from mendedValue and logs the
 * outcome through logMended. One column without a replacement gives up the whole row.
 */
#include "core/database/operations/lenient_rows.h"

#include <QString>

#include <string>

#include "platform/log/debug_log.h"

namespace tellwick::database {

namespace {

void logMended(const TableInfo& info, const sql::Row& row, std::string_view column, bool leftOut) {
  const std::string id = row.has("id") && !row["id"].isNull() ? row["id"].asText() : std::string("(none)");
  logDebug(QStringLiteral("LenientRows"),
           QStringLiteral("%1 row %2 has no %3; %4")
               .arg(QString::fromUtf8(info.sqlName.data(), static_cast<qsizetype>(info.sqlName.size())),
                    QString::fromStdString(id),
                    QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size())),
                    leftOut ? QStringLiteral("left out") : QStringLiteral("read with the column's default")));
}

// A constant default comes first: an integer column declared with 3 gives 3. Without one, text
// becomes '' while numbers, booleans and dates give none. A date gives none even with a constant
// default.
std::optional<sql::Value> mendedValue(const ColumnInfo& column) {
  const ColumnDefault& d = column.defaultValue;
  if (d.kind == ColumnDefault::Kind::Constant) {
    switch (column.kind) {
      case ColumnKind::Text:
        return sql::Value(d.text);
      case ColumnKind::Integer:
        return sql::Value(d.integer);
      case ColumnKind::Boolean:
        return sql::Value(d.boolean);
      case ColumnKind::Real:
        return sql::Value(d.real);
      case ColumnKind::DateTime:
        return std::nullopt;
    }
  }
  if (column.kind == ColumnKind::Text) return sql::Value(std::string());
  return std::nullopt;
}

}  // namespace

std::optional<sql::Row> mendRequiredNulls(const TableInfo& info, const sql::Row& row) {
  std::vector<sql::Value> values = row.values();
  const auto& names = row.columnNames();
  for (const ColumnInfo& column : info.columns) {
    if (column.nullable) continue;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != column.sqlName || !values[i].isNull()) continue;
      // Keys are kept from mendedValue, which would turn a NULL text id into '' and let a row
      // without identity or owner into the list.
      const bool key = column.sqlName == "id" || column.sqlName == "project_id";
      auto mended = key ? std::nullopt : mendedValue(column);
      logMended(info, row, column.sqlName, !mended);
      if (!mended) return std::nullopt;
      values[i] = std::move(*mended);
    }
  }
  // Builds a new row with the same column names and order; the caller's row stays unchanged for
  // its own error report.
  return sql::Row(std::make_shared<const sql::Row::Columns>(names), std::move(values));
}

}  // namespace tellwick::database
