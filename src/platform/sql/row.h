#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sql/value.h"

namespace tellwick::sql {

// One result row. All rows of one result share a single list of column names.
class Row {
 public:
  using Columns = std::vector<std::string>;

  Row() : columns_(std::make_shared<const Columns>()) {}
  Row(std::shared_ptr<const Columns> columns, std::vector<Value> values);

  // The value of the first column with that name. Asking for a column the
  // result lacks is a programmer error (asserted); it reads as NULL.
  const Value& operator[](std::string_view name) const;
  const Value& at(std::size_t index) const { return values_.at(index); }
  bool has(std::string_view name) const { return indexOf(name) >= 0; }

  const Columns& columnNames() const { return *columns_; }
  // The list of names this row shares with the others of its result.
  const std::shared_ptr<const Columns>& sharedColumns() const { return columns_; }
  const std::vector<Value>& values() const { return values_; }
  // The values moved out; the row is left without values (size 0), so only a
  // row its holder owns outright (selectEach's) is taken.
  std::vector<Value> takeValues() { return std::exchange(values_, {}); }
  std::size_t size() const { return values_.size(); }

  friend bool operator==(const Row& a, const Row& b) {
    return a.values_ == b.values_ && *a.columns_ == *b.columns_;
  }

 private:
  std::ptrdiff_t indexOf(std::string_view name) const;

  std::shared_ptr<const Columns> columns_;
  std::vector<Value> values_;
};

using Rows = std::vector<Row>;

}  // namespace tellwick::sql
