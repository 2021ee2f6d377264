/*
 * Turns field values into their row-record text and finds a column's value in a write's column
 * map.
 */
#include "core/database/tables/field_value.h"

#include <charconv>
#include <cmath>

namespace tellwick::database {

std::string describe(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Without a format or precision, to_chars writes the shortest text that reads back as the same
  // double, which fits well within 64 characters.
  const auto result = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, result.ptr);
  // A real always shows that it is one: 1.0, not 1.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string describe(const FieldValue& v) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(double d) const { return describe(d); }
    std::string operator()(const DateTime& d) const { return d.toString(); }
  };
  return std::visit(Visitor{}, v);
}

// A linear scan: with a duplicate column the first entry wins. The pointer leads into entries_, so
// a later add may invalidate it.
const FieldValue* ColumnMap::find(std::string_view column) const {
  for (const auto& entry : entries_) {
    if (entry.column == column) return &entry.value;
  }
  return nullptr;
}

}  // namespace tellwick::database
