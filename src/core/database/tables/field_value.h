#pragma once

// A field's value as the generic parts of the table layer see it, and the
// column map that writes are built from.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/time/date_time.h"

namespace tellwick::database {

// Null, or the value of a text, integer, boolean, real or date-time column.
using FieldValue = std::variant<std::monostate, std::string, std::int64_t, bool, double, DateTime>;

inline bool isNull(const FieldValue& v) { return std::holds_alternative<std::monostate>(v); }

// The row-record text form of a value: null, true/false, numbers as written,
// date-times in their row-record form, texts as they are.
std::string describe(const FieldValue& v);
std::string describe(double v);

// Column name -> value, in column order. Holds only what a write sets.
class ColumnMap {
 public:
  struct Entry {
    std::string column;
    FieldValue value;
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  ColumnMap() = default;
  ColumnMap(std::initializer_list<Entry> entries) : entries_(entries) {}

  // Appends; the caller keeps column order.
  void add(std::string column, FieldValue value) { entries_.push_back({std::move(column), std::move(value)}); }
  const FieldValue* find(std::string_view column) const;
  bool contains(std::string_view column) const { return find(column) != nullptr; }

  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  friend bool operator==(const ColumnMap&, const ColumnMap&) = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace tellwick::database
