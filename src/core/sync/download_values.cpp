/*
 * Checks the values of a downloaded row against its table's typed columns and settles whether the
 * row can be stored as it came, in a changed copy, or not at all. The id is judged first, then the
 * columns in their declared order, each value by the checker for its column's kind. A checker
 * answers with a Checked, and checkDownloadedValues turns that into a refusal, a replaced value or
 * a column left out. The first refusal ends the check, and the row passed in is never changed.
 */
#include "core/sync/download_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

#include "core/database/app_database_tables.h"
#include "core/database/tables/table_info.h"
#include "platform/time/date_time.h"

namespace tellwick::sync {

namespace {

using database::ColumnInfo;
using database::ColumnKind;
using database::TableInfo;

// The lookup map is built on the first call and kept for the life of the process. It holds
// pointers to the table infos, not copies, and matches names exactly; null means the typed layer
// has no such table.
const TableInfo* typedTable(const std::string& name) {
  static const auto* byName = [] {
    auto* map = new std::map<std::string, const TableInfo*, std::less<>>;
    for (const TableInfo* info : database::allTableInfos()) map->emplace(std::string(info->sqlName), info);
    return map;
  }();
  const auto found = byName->find(name);
  return found == byName->end() ? nullptr : found->second;
}

// A key is 1 to 200 bytes long (bytes, not characters) and holds no control character.
bool soundKey(const std::string& id) {
  if (id.empty() || id.size() > 200) return false;
  for (const char c : id) {
    // Without the cast, bytes of a UTF-8 character would be negative where char is signed, fall
    // below 0x20 and get every non-ASCII id refused.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// Texts that hold JSON by their column's name.
bool holdsJson(std::string_view column) { return column.ends_with("_json") || column == "metadata"; }

// Only spaces and tabs go; a line break stays and makes the number parsers refuse the text. The
// result points into the caller's text.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole text has to be one number in range: " +42 " gives 42, while "42.0", "12a", an empty
// text and a value past 64 bits give none.
std::optional<std::int64_t> integerText(std::string_view text) {
  text = trimmed(text);
  // from_chars takes a leading minus but no plus, so the plus goes first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> realText(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which the isfinite test turns away.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The value as its column holds it: unchanged (same), a plainer form
// (replacement), or none when the column cannot hold it.
struct Checked {
  // The defaults mean sound and unchanged, so a checker returns {} for a value that can stay as it
  // is.
  bool sound = true;
  std::optional<Json> replacement;
  // Follows the column's name in the refusal, so it is worded as the rest of that sentence.
  const char* problem = "";
};

Checked unsound(const char* problem) { return Checked{false, std::nullopt, problem}; }
Checked plain(Json value) { return Checked{true, std::move(value), ""}; }

Checked checkDate(const Json& value) {
  if (!value.is_string()) return unsound("holds no date");
  const auto date = DateTime::fromSqlText(value.get_ref<const std::string&>());
  if (!date) return unsound("holds no date");
  // One form for every instant, so that dates compare and sort as texts do.
  if (!date->isUtc()) {
    auto text = date->toUtc().toSqlText();
    if (text) return plain(Json(text.value()));
  }
  return {};
}

// Accepts what turns into a whole number without loss: true becomes 1, 3.0 becomes 3 and "3"
// becomes 3, while 3.5 is unsound.
Checked checkInteger(const Json& value) {
  if (value.is_number_integer()) return {};
  if (value.is_boolean()) return plain(Json(value.get<bool>() ? 1 : 0));
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Below 9.0e15 a double still holds every whole number exactly (the limit is 2^53, about
    // 9.007e15), so the cast loses nothing and cannot overflow.
    if (std::isfinite(d) && std::trunc(d) == d && std::abs(d) < 9.0e15) return plain(Json(static_cast<std::int64_t>(d)));
    return unsound("holds no whole number");
  }
  if (value.is_string()) {
    if (const auto n = integerText(value.get_ref<const std::string&>())) return plain(Json(*n));
  }
  return unsound("holds no whole number");
}

// A whole number passes unchanged, but a boolean is unsound here, unlike in checkInteger.
Checked checkReal(const Json& value) {
  if (value.is_number()) return {};
  if (value.is_string()) {
    if (const auto d = realText(value.get_ref<const std::string&>())) return plain(Json(*d));
  }
  return unsound("holds no number");
}

// The numbers 0 and 1 stay numbers, while the texts become JSON booleans. The match is exact:
// "True", 2 and 1.0 are unsound.
Checked checkBoolean(const Json& value) {
  if (value.is_boolean()) return {};
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n == 0 || n == 1) return {};
  }
  if (value.is_string()) {
    const std::string_view s = trimmed(value.get_ref<const std::string&>());
    if (s == "true" || s == "1") return plain(Json(true));
    if (s == "false" || s == "0") return plain(Json(false));
  }
  return unsound("holds no yes or no");
}

// A plain text column takes any scalar, object or array as it is. A JSON column is stricter: a
// bare number or boolean is unsound, and a string has to parse.
Checked checkText(const ColumnInfo& column, const Json& value) {
  if (!holdsJson(column.sqlName)) {
    if (value.is_string() || value.is_number() || value.is_boolean() || value.is_object() || value.is_array()) return {};
    return unsound("holds no text");
  }
  if (value.is_object() || value.is_array()) return {};  // stored as its JSON text
  if (!value.is_string() || !parseJson(value.get_ref<const std::string&>())) return unsound("holds no JSON");
  return {};
}

// Nulls must be handled before this call, since the checkers would report them as unsound.
Checked checkValue(const ColumnInfo& column, const Json& value) {
  switch (column.kind) {
    case ColumnKind::DateTime:
      return checkDate(value);
    case ColumnKind::Integer:
      return checkInteger(value);
    case ColumnKind::Real:
      return checkReal(value);
    case ColumnKind::Boolean:
      return checkBoolean(value);
    case ColumnKind::Text:
      return checkText(column, value);
  }
  return {};
}

// A NULL where the column needs a value and nothing fills one in: a column
// with a default gets it from the repairs, a text reads as the empty text,
// but for the project it belongs to.
bool missingRequired(const ColumnInfo& column) {
  if (column.nullable || column.hasDefault()) return false;
  return column.kind != ColumnKind::Text || column.sqlName == "project_id";
}

}  // namespace

// A refusal and a normalised row never come back together, so a caller looks at the refusal first
// and then takes the normalised row if there is one.
DownloadedValues checkDownloadedValues(const DownloadedRow& row) {
  DownloadedValues out;
  // Comes before the test of the kind, so that a remove's id is checked too.
  if (!soundKey(row.id)) {
    out.refusal = "its id cannot be read";
    out.refusedColumn = "id";
    return out;
  }
  if (row.kind != DownloadedRow::Kind::put || !row.data.is_object()) return out;
  const TableInfo* info = typedTable(row.table);
  if (!info) return out;
  for (const ColumnInfo& column : info->columns) {
    if (column.sqlName == "id") continue;
    const auto found = row.data.find(std::string(column.sqlName));
    // A put may name only some columns; one it does not name passes, even a required one.
    if (found == row.data.end()) continue;
    if (found->is_null()) {
      if (!missingRequired(column)) continue;
      out.refusal = "no value in " + std::string(column.sqlName);
      out.refusedColumn = std::string(column.sqlName);
      // An earlier column may already have started the changed copy, which must not go out with a
      // refusal.
      out.normalised.reset();
      return out;
    }
    Checked checked = checkValue(column, *found);
    if (!checked.sound && !column.nullable) {
      out.refusal = std::string(column.sqlName) + " " + checked.problem;
      out.refusedColumn = std::string(column.sqlName);
      out.normalised.reset();
      return out;
    }
    if (checked.sound && !checked.replacement) continue;
    // The copy is made at the first change and gathers the later ones. Values are still read from
    // the row itself, so erasing from the copy cannot disturb the search.
    if (!out.normalised) out.normalised = row;
    // An optional value no reader can take is left out; the row keeps what it had.
    if (!checked.sound) {
      out.normalised->data.erase(std::string(column.sqlName));
      out.leftOut.emplace_back(column.sqlName);
    }
    else out.normalised->data[std::string(column.sqlName)] = std::move(*checked.replacement);
  }
  return out;
}

}  // namespace tellwick::sync
