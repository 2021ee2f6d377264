#pragma once

// Helpers the generated table code is written in: reading a result row into
// typed fields, the text and JSON forms, column maps of row records, hashing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/database/tables/database_error.h"
#include "core/database/tables/field_value.h"
#include "core/database/tables/table_base.h"
#include "core/database/tables/table_info.h"
#include "core/database/tables/value.h"
#include "platform/result/result.h"
#include "platform/sql/row.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

// Reads the columns of one result row by column index. A failed read records
// its error and returns false; read on with && so the first failure wins.
class RowReader {
 public:
  RowReader(const TableInfo& info, const ColumnIndex& index, const sql::Row& row)
      : info_(info), index_(index), row_(row) {}

  bool read(std::size_t column, std::string& out);
  bool read(std::size_t column, std::optional<std::string>& out);
  bool read(std::size_t column, std::int64_t& out);
  bool read(std::size_t column, std::optional<std::int64_t>& out);
  bool read(std::size_t column, bool& out);
  bool read(std::size_t column, std::optional<bool>& out);
  bool read(std::size_t column, double& out);
  bool read(std::size_t column, std::optional<double>& out);
  bool read(std::size_t column, DateTime& out);
  bool read(std::size_t column, std::optional<DateTime>& out);
  // A NULL (or missing column) reads as the column's constant default: synced
  // rows of other clients may lack it, and one such row must not fail a read.
  bool readOrDefault(std::size_t column, std::string& out);
  bool readOrDefault(std::size_t column, std::int64_t& out);

  const DatabaseError& error() const { return error_; }
  // The error naming the row it met by the id and project read before it
  // (the row's own texts may have been moved into the record by then).
  DatabaseError failedRow(std::string_view id, std::string_view projectId) const;

 private:
  // The stored value, or null when the result lacks the column or holds NULL.
  const sql::Value* stored(std::size_t column) const;
  bool nullInNonNullable(std::size_t column);
  bool formatFailure(std::size_t column, std::string what);

  template <class T>
  bool readOptional(std::size_t column, std::optional<T>& out);

  const TableInfo& info_;
  const ColumnIndex& index_;
  const sql::Row& row_;
  DatabaseError error_;
};

// A list over a table reads row by row: a row it cannot read (a value of the
// wrong form, a required value missing) is left out, so that one damaged row
// never hides the rest. Each such row is logged once with its table, id and
// column (never the value) and counted until a read finds it sound again.
// A missing required value of a table whose reads repair it (see
// TableInfo::missingValuesRepaired) fails the read, except within a read made
// after the repair: that read leaves the row out.
bool leaveOutUnreadableRow(const TableInfo& info, const sql::Row& row, const DatabaseError& error);
class RepairedReadScope {
 public:
  RepairedReadScope();
  ~RepairedReadScope();
  RepairedReadScope(const RepairedReadScope&) = delete;
  RepairedReadScope& operator=(const RepairedReadScope&) = delete;
};
// A row read soundly: no longer counted as left out.
void noteReadableRow(const TableInfo& info, const sql::Row& row);
// The same for a read whose record takes the row's texts (see OwnedRowsScope):
// the id is kept before the row is mapped, and only while some row of the
// table is counted, so that a sound list copies nothing.
class SoundRowNotes {
 public:
  explicit SoundRowNotes(const TableInfo& info);
  void before(const sql::Row& row);
  void sound();

 private:
  const TableInfo& info_;
  bool active_;
  std::string id_;
};
// The rows left out that belong to the project, with the rows that name no
// project (their lists are the writer's own, in every project).
std::size_t unreadableRowCount(std::string_view projectId);
// Emits the number of rows left out whenever it changes.
Stream<std::size_t> unreadableRowsChanged();
// "1 item of this project could not be read and is not shown".
std::string unreadableRowsNotice(std::size_t count);
struct UnreadableRow {
  std::string table;
  std::string id;
  std::string column;
  std::string projectId;
  friend bool operator==(const UnreadableRow&, const UnreadableRow&) = default;
};
// Every row left out now, by table and id.
std::vector<UnreadableRow> unreadableRowsNoted();
// Forgets every row noted (a test's fresh start, a library closed).
void forgetUnreadableRows();

// Maps a list's rows by the table's reader, leaving out each row it cannot read.
template <class Table>
Result<std::vector<typename Table::Row>, DatabaseError> mapListRows(const Table& table, const sql::Rows& rows) {
  std::vector<typename Table::Row> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    auto mapped = table.map(row);
    if (mapped) {
      noteReadableRow(table.info(), row);
      out.push_back(std::move(mapped).value());
      continue;
    }
    if (!leaveOutUnreadableRow(table.info(), row, mapped.error())) return fail(mapped.error());
  }
  return out;
}

// Out of line on purpose: inlined variant constructions for every field of
// every table cost more build time than the calls cost at run time.
FieldValue toField(const std::string& v);
FieldValue toField(std::int64_t v);
FieldValue toField(bool v);
FieldValue toField(double v);
FieldValue toField(const DateTime& v);
template <class T>
FieldValue toField(const std::optional<T>& v) {
  return v ? toField(*v) : FieldValue{};
}

// "ClassName(field: value, …)" over the fields in column order.
std::string formatRecord(std::string_view className, const TableInfo& info, const std::vector<FieldValue>& values);

// Builds "ClassName(field: Value(v), other: Value.absent(), …, rowid: …)".
class CompanionFormatter {
 public:
  explicit CompanionFormatter(std::string_view className);
  template <class T>
  void add(std::string_view field, const Value<T>& value) {
    if (!value.present()) addAbsent(field);
    else addPresent(field, toField(value.valueOrNull()));
  }
  std::string finish();

 private:
  void addAbsent(std::string_view field);
  void addPresent(std::string_view field, const FieldValue& value);
  std::string text_;
  bool first_ = true;
};

// Field name -> value in column order; date-times as epoch milliseconds.
nlohmann::ordered_json rowJson(const TableInfo& info, const std::vector<FieldValue>& values);
// The column map of a row written without a companion: every non-null value;
// nullable fields that are empty are left out.
ColumnMap rowColumns(const TableInfo& info, const std::vector<FieldValue>& values);

inline void hashCombine(std::size_t& seed, std::size_t h) {
  seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
template <class T>
std::size_t hashOf(const T& v) {
  return std::hash<T>{}(v);
}
template <class T>
std::size_t hashOf(const std::optional<T>& v) {
  return v ? hashOf(*v) : 0x5bd1e995u;
}

}  // namespace tellwick::database
