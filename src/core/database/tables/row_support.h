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
