/*
 * Finds a row's values by column name with a linear scan of the shared name list, whose positions
 * match those of the values.
 */
#include "platform/sql/row.h"

#include <cassert>

namespace tellwick::sql {

Row::Row(std::shared_ptr<const Columns> columns, std::vector<Value> values)
    : columns_(std::move(columns)), values_(std::move(values)) {
  assert(columns_ && columns_->size() == values_.size());
}

std::ptrdiff_t Row::indexOf(std::string_view name) const {
  const Columns& names = *columns_;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

const Value& Row::operator[](std::string_view name) const {
  // Static, so that the reference returned for a missing column outlives the call.
  static const Value kNull;
  const std::ptrdiff_t i = indexOf(name);
  assert(i >= 0 && "no such column in this result");
  return i >= 0 ? values_[static_cast<std::size_t>(i)] : kNull;
}

}  // namespace tellwick::sql
