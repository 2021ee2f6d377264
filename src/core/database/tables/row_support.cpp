/*
 * Reads result rows into typed fields, keeps a process-wide list of the rows that could not be
 * read, and writes records as text, JSON or column maps. RowReader's reads return false on failure
 * and keep the reason in error_; failedRow adds the row's ids, and leaveOutUnreadableRow can then
 * note the row. A later good read removes the note through noteReadableRow or SoundRowNotes. One
 * mutex guards the list for all threads, and the change stream is fed only after it is released.
 * The repair and ownership scopes count for their own thread only.
 */
#include "core/database/tables/row_support.h"
#include "core/database/tables/owned_rows.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>

#include <QString>

#include <nlohmann/json.hpp>

#include "platform/log/debug_log.h"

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
  // The sign comes off before the 0x prefix is looked for, so " -0x10 " gives -16. A bare "0x" is
  // too short for the hexadecimal case and fails as a decimal, because the whole text must be used
  // up.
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
    // The negative range reaches one further than the positive one. Magnitude 9223372036854775808
    // is valid only with a minus, and it is returned as the minimum directly because it does not
    // fit in an int64 to be negated.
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
  // from_chars accepts a leading minus but no plus, so the plus is skipped here.
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::int64_t truncated(double d) {
  if (std::isnan(d)) return 0;
  // Casting a double outside the int64 range is undefined behaviour, so such values are clamped
  // first. The literal rounds to 2^63, the first double above the range. Within it, 2.9 becomes 2
  // and -2.9 becomes -2.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);  // toward zero
}

// Table and id of each row left out of a list, with its project (empty for
// none) and the columns already logged.
struct UnreadableRows {
  std::mutex mutex;
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::set<std::string>>> rows;
  // Mirrors whether rows is non-empty. It is written under the mutex but read without it, so that
  // reads cost no lock while nothing is noted.
  std::atomic<bool> any{false};
};

UnreadableRows& unreadableRows() {
  // Created on first use and never deleted, so code that still runs during static destruction
  // finds it intact.
  static UnreadableRows* rows = new UnreadableRows;
  return *rows;
}

StreamController<std::size_t>& unreadableController() {
  static auto* controller = new StreamController<std::size_t>;
  return *controller;
}

std::string textOf(const sql::Row& row, std::string_view column) {
  // A column missing from the result and a NULL both give an empty text, which the notes below
  // treat as "no id" or "no project".
  if (!row.has(column)) return {};
  const sql::Value& v = row[column];
  return v.isNull() ? std::string() : v.asText();
}

// The projects table's own rows are their project.
std::string projectOf(const TableInfo& info, const sql::Row& row) {
  if (info.sqlName == "projects") return textOf(row, "id");
  return textOf(row, "project_id");
}

QString qText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

namespace {
// A depth rather than a flag, so that scopes can nest: the inner one's end leaves the outer one in
// force.
thread_local int repairedReads = 0;
}  // namespace

RepairedReadScope::RepairedReadScope() { ++repairedReads; }
RepairedReadScope::~RepairedReadScope() { --repairedReads; }

// Returns true when the row is noted and its list can go on without it. False means the error is
// not about a value in the row, or is a NULL still open to repair, and nothing has been noted.
bool leaveOutUnreadableRow(const TableInfo& info, const sql::Row& row, const DatabaseError& error) {
  std::string column, id, project;
  if (const auto* format = error.as<FormatError>()) {
    column = format->column;
    id = format->rowId;
    project = format->projectId;
  } else if (const auto* missing = error.as<NullValueError>()) {
    // For a table whose missing values get repaired, a NULL is left to the caller as an error.
    // Only inside a RepairedReadScope on this thread is the row noted instead.
    if (info.missingValuesRepaired && repairedReads == 0) return false;
    column = missing->column;
    id = missing->rowId;
    project = missing->projectId;
  } else {
    return false;
  }
  // The ids carried by the error come first, because reading the row may already have moved its
  // texts away. The row itself is asked only when the error has none.
  if (id.empty()) id = textOf(row, "id");
  if (project.empty()) project = projectOf(info, row);
  bool logged = false;
  bool added = false;
  std::size_t count = 0;
  {
    UnreadableRows& all = unreadableRows();
    std::lock_guard lock(all.mutex);
    // One entry per table and id, with a set of columns. A row failing twice on column a and then
    // on column b is logged twice, once for each column, but announced once, when its entry is
    // made.
    auto [at, inserted] = all.rows.try_emplace({std::string(info.sqlName), id});
    added = inserted;
    if (inserted) at->second.first = project;
    logged = !at->second.second.insert(column).second;
    all.any = true;
    count = all.rows.size();
  }
  if (!logged) {
    logDebug(QStringLiteral("Rows"), QStringLiteral("%1 row %2 cannot be read (column %3); it is left out of its list")
                                         .arg(qText(info.sqlName), id.empty() ? QStringLiteral("(no id)") : qText(id),
                                              column.empty() ? QStringLiteral("(unknown)") : qText(column)));
  }
  // Sent after the lock is released: a listener that calls unreadableRowCount takes the same
  // mutex, which is not recursive.
  if (added) unreadableController().add(count);
  return true;
}

namespace {

void forgetRow(const TableInfo& info, std::string id) {
  std::size_t count = 0;
  {
    UnreadableRows& all = unreadableRows();
    std::lock_guard lock(all.mutex);
    // A row that was never noted ends here, so sound rows send no event.
    if (all.rows.erase({std::string(info.sqlName), std::move(id)}) == 0) return;
    count = all.rows.size();
    all.any = count > 0;
  }
  unreadableController().add(count);
}

}  // namespace

void noteReadableRow(const TableInfo& info, const sql::Row& row) {
  // The common case: with nothing noted, a good read costs one atomic load, with no lock and no
  // copy of the id.
  if (!unreadableRows().any.load(std::memory_order_relaxed)) return;
  forgetRow(info, textOf(row, "id"));
}

// Decides once, at construction, whether this table has any noted row; if not, before and sound do
// nothing for all the rows that follow.
SoundRowNotes::SoundRowNotes(const TableInfo& info) : info_(info), active_(false) {
  UnreadableRows& all = unreadableRows();
  if (!all.any.load(std::memory_order_relaxed)) return;
  std::lock_guard lock(all.mutex);
  // The empty id sorts before every other, so this lands on the table's first entry if it has one.
  // Otherwise it lands on a later table's entry or the end, which the next line tells apart.
  const auto at = all.rows.lower_bound({std::string(info.sqlName), std::string()});
  active_ = at != all.rows.end() && at->first.first == info.sqlName;
}

void SoundRowNotes::before(const sql::Row& row) {
  // Must run before the row is read: an owned row's id text may be moved into the record, and it
  // could not be looked up afterwards.
  if (active_) id_ = textOf(row, "id");
}

void SoundRowNotes::sound() {
  // Call only after the row was read without failure. This gives id_ away, so each row needs its
  // own call of before.
  if (active_) forgetRow(info_, std::move(id_));
}

std::size_t unreadableRowCount(std::string_view projectId) {
  UnreadableRows& all = unreadableRows();
  std::lock_guard lock(all.mutex);
  std::size_t count = 0;
  for (const auto& [key, entry] : all.rows) {
    // A row without a known project counts for every project. With two rows noted for p1 and one
    // with no project, p1 gets 3 and p2 gets 1.
    if (entry.first.empty() || entry.first == projectId) ++count;
  }
  return count;
}

Stream<std::size_t> unreadableRowsChanged() { return unreadableController().stream(); }

std::string unreadableRowsNotice(std::size_t count) {
  if (count == 1) return "1 item of this project could not be read and is not shown";
  return std::to_string(count) + " items of this project could not be read and are not shown";
}

std::vector<UnreadableRow> unreadableRowsNoted() {
  UnreadableRows& all = unreadableRows();
  std::lock_guard lock(all.mutex);
  std::vector<UnreadableRow> out;
  for (const auto& [key, entry] : all.rows) {
    // Gives one item per unreadable column, so a row with two bad columns appears twice and the
    // result can be longer than the row count.
    for (const auto& column : entry.second) out.push_back({key.first, key.second, column, entry.first});
  }
  return out;
}

void forgetUnreadableRows() {
  UnreadableRows& all = unreadableRows();
  {
    std::lock_guard lock(all.mutex);
    // Nothing noted means nothing changed, so no event is sent.
    if (all.rows.empty()) return;
    all.rows.clear();
    all.any = false;
  }
  unreadableController().add(0);
}

FieldValue toField(const std::string& v) { return v; }
FieldValue toField(std::int64_t v) { return v; }
FieldValue toField(bool v) { return v; }
FieldValue toField(double v) { return v; }
FieldValue toField(const DateTime& v) { return v; }

// --- reading --------------------------------------------------------------

const sql::Value* RowReader::stored(std::size_t column) const {
  // index_ leads from the column's place in the table info to its place in the result row; a
  // negative entry means the result lacks the column. Callers get nullptr for that and for NULL
  // alike.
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
  // The fixed false lets a read record its failure and end in a single return statement.
  return false;
}

bool RowReader::formatFailure(std::size_t column, std::string what) {
  const ColumnInfo& c = info_.columns[column];
  // The row and project ids stay empty here, since a single column's read does not know them;
  // failedRow fills them in.
  error_ = FormatError{"Invalid " + std::string(kindName(c.kind)) + " in " + std::string(info_.sqlName) + "." +
                       std::string(c.sqlName) + ": " + std::move(what),
                       std::string(info_.sqlName), std::string(c.sqlName)};
  return false;
}

DatabaseError RowReader::failedRow(std::string_view id, std::string_view projectId) const {
  return std::visit(
      [&](auto e) -> DatabaseError {
        // Only the error kinds that have a rowId member take the ids; others pass through
        // unchanged. The visitor works on a copy, so error_ keeps its own state.
        if constexpr (requires { e.rowId; }) {
          e.rowId.assign(id);
          e.projectId.assign(projectId);
        }
        return DatabaseError(std::move(e));
      },
      error_.variant());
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
  // SQLite columns can hold values of another type than declared, so reals are truncated and texts
  // parsed: 3.7 gives 3 and "0x1F" gives 31. A text that is no integer, or a blob, fails.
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
      // A text is false only when it parses to zero, such as "0" or "0x0"; a text that is no
      // integer, even an empty one, is true. So only a missing or NULL value makes this read fail.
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
  // Only texts are accepted: an integer is not taken as a timestamp but reported with its type
  // name.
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
  // The default stands in for NULL or an absent column only. A stored value that cannot be read
  // still fails.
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
  // Null is a valid result here, so the plain read is reached only with a value present. If that
  // value is malformed the read fails and out keeps what it held.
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
  // Values pair with columns by position, and the shorter list ends the loop. An id "a" and a true
  // flag done give "Name(id: a, done: true)".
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
  // first_ is shared by both add methods, so absent and present fields may come in any order and
  // still get their commas right.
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
  // Moves the text out, so finish is the last call on a formatter.
  return std::move(text_);
}

nlohmann::ordered_json rowJson(const TableInfo& info, const std::vector<FieldValue>& values) {
  struct Visitor {
    nlohmann::ordered_json operator()(std::monostate) const { return nullptr; }
    nlohmann::ordered_json operator()(const std::string& s) const { return s; }
    nlohmann::ordered_json operator()(std::int64_t i) const { return i; }
    nlohmann::ordered_json operator()(bool b) const { return b; }
    nlohmann::ordered_json operator()(double d) const { return d; }
    // Date-times go out as a number of milliseconds since the epoch, unlike the text form that
    // describe gives.
    nlohmann::ordered_json operator()(const DateTime& d) const { return d.millisecondsSinceEpoch(); }
  };
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (std::size_t i = 0; i < values.size() && i < info.columns.size(); ++i) {
    // ordered_json keeps insertion order, so the keys follow the table's columns. They are the
    // record's field names, whereas rowColumns uses the SQL names.
    out[std::string(info.columns[i].field)] = std::visit(Visitor{}, values[i]);
  }
  return out;
}

ColumnMap rowColumns(const TableInfo& info, const std::vector<FieldValue>& values) {
  ColumnMap out;
  for (std::size_t i = 0; i < values.size() && i < info.columns.size(); ++i) {
    // A null is left out altogether, so a write built from this map does not set that column.
    if (!isNull(values[i])) out.add(std::string(info.columns[i].sqlName), values[i]);
  }
  return out;
}

namespace detail {

namespace {
thread_local sql::Rows* ownedRowsInScope = nullptr;
}  // namespace

// Keeps the previous scope's rows and puts its own in front. The destructor restores them, so
// scopes must end in reverse order on the thread that opened them, and rows must outlive the
// scope.
OwnedRowsScope::OwnedRowsScope(sql::Rows& rows) : rows_(&rows), outer_(ownedRowsInScope) { ownedRowsInScope = rows_; }

OwnedRowsScope::~OwnedRowsScope() { ownedRowsInScope = outer_; }

bool OwnedRowsScope::owns(const sql::Row& row) {
  const sql::Rows* rows = ownedRowsInScope;
  // Tests the row's address, not its contents: a copy of an owned row lies outside the range and
  // has its texts copied.
  return rows && !rows->empty() && &row >= rows->data() && &row < rows->data() + rows->size();
}

}  // namespace detail

}  // namespace tellwick::database
