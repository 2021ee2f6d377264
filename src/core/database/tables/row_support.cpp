#include "core/database/tables/row_support.h"
#include "core/database/tables/owned_rows.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace tellwick::database {
namespace {

std::string_view trimmedView(std::string_view s) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// Decimal, or hexadecimal after 0x, with an optional sign.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  std::string_view s = trimmedView(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::optional<double> parseReal(std::string_view text) {
  const std::string_view s = trimmedView(text);
  if (s.empty()) return std::nullopt;
  double value = 0;
  const char* begin = s.data();
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::int64_t truncated(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);  // toward zero
}

}  // namespace

FieldValue toField(const std::string& v) { return v; }
FieldValue toField(std::int64_t v) { return v; }
FieldValue toField(bool v) { return v; }
FieldValue toField(double v) { return v; }
FieldValue toField(const DateTime& v) { return v; }

// --- reading --------------------------------------------------------------

const sql::Value* RowReader::stored(std::size_t column) const {
  const std::ptrdiff_t at = index_[column];
  if (at < 0) return nullptr;
  const sql::Value& v = row_.at(static_cast<std::size_t>(at));
  return v.isNull() ? nullptr : &v;
}

bool RowReader::nullInNonNullable(std::size_t column) {
  const ColumnInfo& c = info_.columns[column];
  // The wording matches what the repair-and-retry reads look for in stream errors.
  error_ = NullValueError{std::string(info_.sqlName), std::string(c.sqlName),
                          "Null check operator used on a null value: column " + std::string(info_.sqlName) + "." +
                              std::string(c.sqlName) + " is not nullable"};
  return false;
}

bool RowReader::formatFailure(std::size_t column, std::string what) {
  const ColumnInfo& c = info_.columns[column];
  error_ = FormatError{"Invalid " + std::string(kindName(c.kind)) + " in " + std::string(info_.sqlName) + "." +
                       std::string(c.sqlName) + ": " + std::move(what)};
  return false;
}

bool RowReader::read(std::size_t column, std::string& out) {
  const sql::Value* v = stored(column);
  if (!v) return nullInNonNullable(column);
  if (v->type() != sql::Value::Type::Text) {
    out = v->asText();
  } else if (detail::OwnedRowsScope::owns(row_)) {
    // The rows are this read's alone (see OwnedRowsScope): the text moves.
    out = std::move(const_cast<std::string&>(v->text()));
  } else {
    out = v->text();
  }
  return true;
}

bool RowReader::read(std::size_t column, std::int64_t& out) {
  const sql::Value* v = stored(column);
  if (!v) return nullInNonNullable(column);
  switch (v->type()) {
    case sql::Value::Type::Integer:
      out = v->asInt();
      return true;
    case sql::Value::Type::Real:
      out = truncated(v->asDouble());
      return true;
    case sql::Value::Type::Text:
      if (auto parsed = parseInteger(v->text())) {
        out = *parsed;
        return true;
      }
      return formatFailure(column, "\"" + v->text() + "\"");
    default:
      return formatFailure(column, "a blob");
  }
}

bool RowReader::read(std::size_t column, bool& out) {
  const sql::Value* v = stored(column);
  if (!v) return nullInNonNullable(column);
  switch (v->type()) {
    case sql::Value::Type::Integer:
      out = v->asInt() != 0;
      break;
    case sql::Value::Type::Real:
      out = v->asDouble() != 0.0;
      break;
    case sql::Value::Type::Text: {
      const auto parsed = parseInteger(v->text());
      out = !parsed || *parsed != 0;
      break;
    }
    default:
      out = true;
  }
  return true;
}

bool RowReader::read(std::size_t column, double& out) {
  const sql::Value* v = stored(column);
  if (!v) return nullInNonNullable(column);
  switch (v->type()) {
    case sql::Value::Type::Integer:
    case sql::Value::Type::Real:
      out = v->asDouble();
      return true;
    case sql::Value::Type::Text:
      if (auto parsed = parseReal(v->text())) {
        out = *parsed;
        return true;
      }
      return formatFailure(column, "\"" + v->text() + "\"");
    default:
      return formatFailure(column, "a blob");
  }
}

bool RowReader::read(std::size_t column, DateTime& out) {
  const sql::Value* v = stored(column);
  if (!v) return nullInNonNullable(column);
  if (v->type() == sql::Value::Type::Text) {
    if (auto parsed = DateTime::fromSqlText(v->text())) {
      out = *parsed;
      return true;
    }
    return formatFailure(column, "\"" + v->text() + "\"");
  }
  return formatFailure(column, "a " + std::string(sql::typeName(v->type())) + " value instead of a text");
}

bool RowReader::readOrDefault(std::size_t column, std::string& out) {
  if (stored(column)) return read(column, out);
  out = std::string(info_.columns[column].defaultValue.text);
  return true;
}

bool RowReader::readOrDefault(std::size_t column, std::int64_t& out) {
  if (stored(column)) return read(column, out);
  out = info_.columns[column].defaultValue.integer;
  return true;
}

template <class T>
bool RowReader::readOptional(std::size_t column, std::optional<T>& out) {
  if (!stored(column)) {
    out.reset();
    return true;
  }
  T value{};
  if (!read(column, value)) return false;
  out = std::move(value);
  return true;
}

bool RowReader::read(std::size_t column, std::optional<std::string>& out) { return readOptional(column, out); }
bool RowReader::read(std::size_t column, std::optional<std::int64_t>& out) { return readOptional(column, out); }
bool RowReader::read(std::size_t column, std::optional<bool>& out) { return readOptional(column, out); }
bool RowReader::read(std::size_t column, std::optional<double>& out) { return readOptional(column, out); }
bool RowReader::read(std::size_t column, std::optional<DateTime>& out) { return readOptional(column, out); }

// --- text forms -----------------------------------------------------------

std::string formatRecord(std::string_view className, const TableInfo& info, const std::vector<FieldValue>& values) {
  std::string out(className);
  out += '(';
  for (std::size_t i = 0; i < values.size() && i < info.columns.size(); ++i) {
    if (i > 0) out += ", ";
    out += info.columns[i].field;
    out += ": ";
    out += describe(values[i]);
  }
  out += ')';
  return out;
}

CompanionFormatter::CompanionFormatter(std::string_view className) : text_(className) { text_ += '('; }

void CompanionFormatter::addAbsent(std::string_view field) {
  if (!first_) text_ += ", ";
  first_ = false;
  text_ += field;
  text_ += ": Value.absent()";
}

void CompanionFormatter::addPresent(std::string_view field, const FieldValue& value) {
  if (!first_) text_ += ", ";
  first_ = false;
  text_ += field;
  text_ += ": Value(";
  text_ += describe(value);
  text_ += ')';
}

std::string CompanionFormatter::finish() {
  text_ += ')';
  return std::move(text_);
}

nlohmann::ordered_json rowJson(const TableInfo& info, const std::vector<FieldValue>& values) {
  struct Visitor {
    nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
    nlohmann::ordered_json operator()(const std::string& s) const { return s; }
    nlohmann::ordered_json operator()(std::int64_t i) const { return i; }
    nlohmann::ordered_json operator()(bool b) const { return b; }
    nlohmann::ordered_json operator()(double d) const { return d; }
    nlohmann::ordered_json operator()(const DateTime& d) const { return d.millisecondsSinceEpoch(); }
  };
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < values.size() && i < info.columns.size(); ++i) {
    out[std::string(info.columns[i].field)] = std::visit(Visitor{}, values[i]);
  }
  return out;
}

ColumnMap rowColumns(const TableInfo& info, const std::vector<FieldValue>& values) {
  ColumnMap out;
  for (std::size_t i = 0; i < values.size() && i < info.columns.size(); ++i) {
    if (!isNull(values[i])) out.add(std::string(info.columns[i].sqlName), values[i]);
  }
  return out;
}

namespace detail {

namespace {
thread_local sql::Rows* ownedRowsInScope = nullptr;
}  // namespace

OwnedRowsScope::OwnedRowsScope(sql::Rows& rows) : rows_(&rows), outer_(ownedRowsInScope) { ownedRowsInScope = rows_; }

OwnedRowsScope::~OwnedRowsScope() { ownedRowsInScope = outer_; }

bool OwnedRowsScope::owns(const sql::Row& row) {
  const sql::Rows* rows = ownedRowsInScope;
  return rows && !rows->empty() && &row >= rows->data() && &row < rows->data() + rows->size();
}

}  // namespace detail

}  // namespace tellwick::database
