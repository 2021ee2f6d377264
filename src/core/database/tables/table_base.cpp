/*
 * Turns a table's TableInfo and column maps into SQL text and bound values, and runs them on the
 * database's connection. A write opens the database, validates the column map, converts its values
 * and only then executes, so bad input is refused before any statement runs. A read builds its
 * SELECT and its arguments separately, then hands each row to an append callback that fills the
 * caller's container. Both sides depend on placeholders and values being produced in the same
 * order. Column objects are built on first use and kept by the table.
 */
#include "core/database/tables/table_base.h"
#include "core/database/tables/row_support.h"
#include "core/database/tables/owned_rows.h"

#include <algorithm>

#include "core/database/app_database.h"
#include "platform/sql/database.h"

namespace tellwick::database {
namespace {

// An embedded quote is doubled, as SQL asks inside a quoted identifier: a"b becomes "a""b". The
// reserve covers only the two outer quotes, so such a name may grow the string once more.
std::string quoteName(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (const char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Length in UTF-16 code units of a UTF-8 text: one per code point, two for
// those beyond the basic plane.
std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Counting lead bytes is enough when the text is valid UTF-8: é (C3 A9) counts 1 for C3 and
    // skips A9, while a four-byte emoji starting with F0 counts 2, the size of its surrogate pair.
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

DatabaseError sqlFailure(const sql::SqlError& e) { return DatabaseError(e); }

// Values come out in the map's iteration order. The insert and update statements walk the same map
// for their column names, so the two must not be reordered separately. The first value that cannot
// be converted ends the whole conversion.
Result<std::vector<sql::Value>, DatabaseError> bindAll(const ColumnMap& columns) {
  std::vector<sql::Value> out;
  out.reserve(columns.size());
  for (const auto& entry : columns) {
    auto value = toSqlValue(entry.value);
    if (!value) return fail(value.error());
    out.push_back(std::move(value).value());
  }
  return out;
}

}  // namespace

Result<sql::Value, DatabaseError> toSqlValue(const FieldValue& value) {
  struct Visitor {
    Result<sql::Value, DatabaseError> operator()(std::monostate) const { return sql::Value::null(); }
    Result<sql::Value, DatabaseError> operator()(const std::string& s) const { return sql::Value(s); }
    Result<sql::Value, DatabaseError> operator()(std::int64_t i) const { return sql::Value(i); }
    // Booleans are stored as the integers 0 and 1, the two values the CHECK from constraintText
    // admits.
    Result<sql::Value, DatabaseError> operator()(bool b) const { return sql::Value(std::int64_t{b ? 1 : 0}); }
    Result<sql::Value, DatabaseError> operator()(double d) const { return sql::Value(d); }
    Result<sql::Value, DatabaseError> operator()(const DateTime& d) const {
      // This is the one conversion that can fail: a date-time without an SQL text form becomes an
      // ArgumentError, and the caller stops before executing.
      auto text = d.toSqlText();
      if (!text) return fail(ArgumentError{text.error().message});
      return sql::Value(std::move(text).value());
    }
  };
  return std::visit(Visitor{}, value);
}

// --- columns --------------------------------------------------------------

std::string GeneratedColumn::escapedName() const { return quoteName(info_->sqlName); }

// TableBase::column passes the aliased name as the table name, so under an alias n the column id
// reads "n"."id".
std::string GeneratedColumn::qualifiedName() const { return quoteName(tableName_) + '.' + escapedName(); }

// Non-boolean columns get an empty text, which definition leaves out. A nullable boolean still
// accepts NULL, since a CHECK that evaluates to NULL does not fail.
std::string GeneratedColumn::constraintText() const {
  if (info_->kind != ColumnKind::Boolean) return {};
  return "CHECK (" + escapedName() + " IN (0, 1))";
}

std::string GeneratedColumn::definition() const {
  std::string out = escapedName();
  out += ' ';
  out += sqlTypeOf(info_->kind);
  out += info_->nullable ? " NULL" : " NOT NULL";
  // The default is pasted in as it stands, so sqlLiteral must already be valid SQL, with any
  // quotes a text needs.
  if (info_->hasDefault()) {
    out += " DEFAULT ";
    out += info_->defaultValue.sqlLiteral;
  }
  if (const auto constraint = constraintText(); !constraint.empty()) {
    out += ' ';
    out += constraint;
  }
  return out;
}

// Returns the reason a value is refused, or nothing when it is accepted. NULL is settled by
// nullability alone and never reaches the length test, which applies only to texts.
std::optional<std::string> GeneratedColumn::check(const FieldValue& value) const {
  if (isNull(value)) {
    if (!info_->nullable) {
      return std::string("This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
    }
    return std::nullopt;
  }
  if (info_->length) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      // Both bounds are inclusive and count UTF-16 units, not bytes or characters: with a maximum
      // of 10, five emoji beyond the basic plane fit and a sixth is refused at 12.
      const std::size_t n = utf16Length(*text);
      if (n < static_cast<std::size_t>(info_->length->min)) {
        return "Must at least be " + std::to_string(info_->length->min) + " characters long.";
      }
      if (n > static_cast<std::size_t>(info_->length->max)) {
        return "Must at most be " + std::to_string(info_->length->max) + " characters long.";
      }
    }
  }
  return std::nullopt;
}

// Finds, for each column of the table, its position in the result, with -1 for a column the result
// lacks. With prefix n the column id is looked up as n.id, without one as id; when a label occurs
// twice the first position wins. The address of the row's name list is kept, so that list has to
// outlive its use here.
ColumnIndex::ColumnIndex(const TableInfo& info, const sql::Row& row, std::string_view tablePrefix)
    : names_(&row.columnNames()) {
  const auto& names = row.columnNames();
  indices_.assign(info.columns.size(), -1);
  std::string label;
  for (std::size_t c = 0; c < info.columns.size(); ++c) {
    label.clear();
    if (!tablePrefix.empty()) {
      label += tablePrefix;
      label += '.';
    }
    label += info.columns[c].sqlName;
    const auto it = std::find(names.begin(), names.end(), label);
    if (it != names.end()) indices_[c] = it - names.begin();
  }
}

// --- table ----------------------------------------------------------------

struct TableBase::Columns {
  // One slot per column, empty until TableBase::column fills it. Holding pointers keeps each
  // column object at its address once it is built.
  std::vector<std::unique_ptr<GeneratedColumn>> built;
};

// The database and the TableInfo are held by address and must outlive the table. aliasedName_
// reads the member alias_, not the parameter that has just been moved from, so alias_ has to be
// initialized first.
TableBase::TableBase(AppDatabase& db, const TableInfo& info, std::optional<std::string> alias)
    : db_(&db),
      info_(&info),
      alias_(std::move(alias)),
      aliasedName_(alias_ ? *alias_ : std::string(info.sqlName)),
      columns_(std::make_unique<Columns>()) {
  columns_->built.resize(info.columns.size());
}

// Defaulted here, where Columns is a complete type; the unique_ptr that owns it could not be
// destroyed otherwise.
TableBase::TableBase(TableBase&&) noexcept = default;
TableBase::~TableBase() = default;

const GeneratedColumn& TableBase::column(std::size_t index) const {
  // An index past the last column throws std::out_of_range through at(). A filled slot is not
  // replaced, so repeated calls return the same object.
  auto& slot = columns_->built.at(index);
  if (!slot) slot = std::make_unique<GeneratedColumn>(info_->columns[index], aliasedName_);
  return *slot;
}

std::vector<const GeneratedColumn*> TableBase::columns() const {
  std::vector<const GeneratedColumn*> out;
  out.reserve(info_->columns.size());
  for (std::size_t i = 0; i < info_->columns.size(); ++i) out.push_back(&column(i));
  return out;
}

const GeneratedColumn* TableBase::columnBySqlName(std::string_view sqlName) const {
  const auto index = info_->indexOfSqlName(sqlName);
  return index ? &column(*index) : nullptr;
}

std::vector<const GeneratedColumn*> TableBase::primaryKey() const {
  std::vector<const GeneratedColumn*> out;
  for (const auto index : info_->primaryKey) out.push_back(&column(index));
  return out;
}

std::vector<std::vector<const GeneratedColumn*>> TableBase::uniqueKeys() const {
  std::vector<std::vector<const GeneratedColumn*>> out;
  for (const auto& key : info_->uniqueKeys) {
    auto& set = out.emplace_back();
    for (const auto index : key) set.push_back(&column(index));
  }
  return out;
}

std::vector<std::string> TableBase::customConstraints() const {
  return {info_->customConstraints.begin(), info_->customConstraints.end()};
}

// Uses the table's own name, never the alias. Key and custom constraints follow all the column
// definitions because SQL accepts table constraints only there. A key over columns a and b gives
// PRIMARY KEY ("a", "b"), in the order the key lists them.
std::string TableBase::createTableStatement() const {
  std::string out = "CREATE TABLE IF NOT EXISTS " + quoteName(info_->sqlName) + " (";
  for (std::size_t i = 0; i < info_->columns.size(); ++i) {
    if (i > 0) out += ", ";
    out += column(i).definition();
  }
  auto keyList = [&](std::span<const std::size_t> key) {
    std::string list;
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (i > 0) list += ", ";
      list += quoteName(info_->columns[key[i]].sqlName);
    }
    return list;
  };
  if (!info_->primaryKey.empty()) out += ", PRIMARY KEY (" + keyList(info_->primaryKey) + ")";
  for (const auto& key : info_->uniqueKeys) out += ", UNIQUE (" + keyList(key) + ")";
  for (const auto& constraint : info_->customConstraints) {
    out += ", ";
    out += constraint;
  }
  out += ");";
  return out;
}

Result<void, DatabaseError> TableBase::createTable() const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  auto done = db_->connection().execute(createTableStatement());
  if (!done) return fail(sqlFailure(done.error()));
  return {};
}

// Gathers the failures of all columns instead of stopping at the first, so one error can name them
// together. A missing required column fails only an insert; in an update, absence means the stored
// value stays. A present NULL in a non-nullable column fails both.
std::vector<IntegrityFailure> TableBase::validateColumns(const ColumnMap& columns, bool isInserting) const {
  std::vector<IntegrityFailure> failures;
  for (std::size_t i = 0; i < info_->columns.size(); ++i) {
    const ColumnInfo& c = info_->columns[i];
    if (const FieldValue* value = columns.find(c.sqlName)) {
      if (auto failure = column(i).check(*value)) failures.push_back({std::string(c.field), std::move(*failure)});
    } else if (isInserting && c.required) {
      failures.push_back({std::string(c.field), "This value was required, but isn't present"});
    }
  }
  return failures;
}

InvalidDataError TableBase::invalidData(const std::string& valueText, std::vector<IntegrityFailure> failures) {
  std::string message = "Sorry, " + valueText + " cannot be used for that because: \n";
  // The message is composed before the failures are moved into the error, one bulleted line of
  // field and reason for each.
  for (const auto& f : failures) message += "\u2022 " + f.field + ": " + f.message + "\n";
  return InvalidDataError{std::move(message), std::move(failures)};
}

Result<std::int64_t, DatabaseError> TableBase::insertColumns(const ColumnMap& columns, InsertMode mode,
                                                             const Describe& describe) const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  if (auto failures = validateColumns(columns, true); !failures.empty()) {
    // describe is called only on this path, so a valid write does not pay for building the text.
    return fail(DatabaseError(invalidData(describe(), std::move(failures))));
  }
  auto args = bindAll(columns);
  if (!args) return fail(args.error());

  std::string sql = mode == InsertMode::insertOrReplace  ? "INSERT OR REPLACE INTO "
                    : mode == InsertMode::insertOrIgnore ? "INSERT OR IGNORE INTO "
                                                         : "INSERT INTO ";
  sql += quoteName(info_->sqlName);
  // SQLite does not accept empty column and value lists, so a row made wholly of defaults needs
  // its own form.
  if (columns.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string names, marks;
    // Names and marks grow together, one mark per name: columns id and title give ("id", "title")
    // VALUES (?, ?), matching the order of args.
    for (const auto& entry : columns) {
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += quoteName(entry.column);
      marks += '?';
    }
    sql += " (" + names + ") VALUES (" + marks + ")";
  }
  auto& connection = db_->connection();
  auto done = connection.execute(sql, args.value());
  if (!done) return fail(sqlFailure(done.error()));
  // An ignored insert leaves SQLite's last row id at that of an earlier insert, so 0 is returned
  // in place of an unrelated row's id.
  if (mode == InsertMode::insertOrIgnore && connection.changes() == 0) return std::int64_t{0};
  return connection.lastInsertRowId();
}

Result<sql::UpsertOutcome, DatabaseError> TableBase::upsertColumns(const ColumnMap& columns,
                                                                   const Describe& describe) const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  if (auto failures = validateColumns(columns, true); !failures.empty()) {
    return fail(DatabaseError(invalidData(describe(), std::move(failures))));
  }
  std::vector<std::string> keys;
  for (const auto index : info_->primaryKey) {
    const auto& name = info_->columns[index].sqlName;
    // Key columns must be given even when they have a default, since the upsert uses their names
    // to tell an existing row from a new one.
    if (!columns.contains(name)) {
      return fail(DatabaseError(ArgumentError{"An upsert into " + std::string(info_->sqlName) +
                                              " needs its key column " + std::string(name)}));
    }
    keys.emplace_back(name);
  }
  std::vector<std::pair<std::string, sql::Value>> values;
  values.reserve(columns.size());
  for (const auto& entry : columns) {
    auto value = toSqlValue(entry.value);
    if (!value) return fail(value.error());
    values.emplace_back(entry.column, std::move(value).value());
  }
  auto outcome = db_->connection().upsert(info_->sqlName, values, keys);
  if (!outcome) return fail(sqlFailure(outcome.error()));
  return outcome.value();
}

// Returns the number of rows changed. A where without SQL text updates every row of the table.
Result<int, DatabaseError> TableBase::updateColumns(const ColumnMap& columns, const Where& where,
                                                    const Describe& describe) const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  if (auto failures = validateColumns(columns, false); !failures.empty()) {
    return fail(DatabaseError(invalidData(describe(), std::move(failures))));
  }
  // SET with no assignments is not valid SQL, so nothing is executed; this comes after validation
  // and before any statement is built.
  if (columns.empty()) return 0;
  auto args = bindAll(columns);
  if (!args) return fail(args.error());

  std::string sql = "UPDATE " + quoteName(info_->sqlName) + " SET ";
  bool first = true;
  for (const auto& entry : columns) {
    if (!first) sql += ", ";
    first = false;
    sql += quoteName(entry.column) + " = ?";
  }
  if (!where.sql.empty()) sql += " WHERE " + where.sql;
  // Placeholders bind from left to right, so the where values must follow the SET values: two
  // columns set and one condition bind as the two new values, then the condition's.
  args.value().insert(args.value().end(), where.args.begin(), where.args.end());
  auto& connection = db_->connection();
  auto done = connection.execute(sql, args.value());
  if (!done) return fail(sqlFailure(done.error()));
  return connection.changes();
}

// Splits one map into condition and assignments: id 7 with title x becomes SET "title" = ? WHERE
// "id" = ?. A key column missing from the map is an ArgumentError. A map holding nothing but the
// key leaves no assignments, and updateColumns returns 0.
Result<int, DatabaseError> TableBase::updateColumnsByKey(const ColumnMap& columns, const Describe& describe) const {
  // The keys are checked too: a present NULL key fails like any other column.
  if (auto failures = validateColumns(columns, false); !failures.empty()) {
    return fail(DatabaseError(invalidData(describe(), std::move(failures))));
  }
  Where where;
  for (const auto index : info_->primaryKey) {
    const auto& name = info_->columns[index].sqlName;
    const FieldValue* key = columns.find(name);
    if (!key) {
      return fail(DatabaseError(ArgumentError{"An update of " + std::string(info_->sqlName) +
                                              " by key needs its key column " + std::string(name)}));
    }
    auto bound = toSqlValue(*key);
    if (!bound) return fail(bound.error());
    if (!where.sql.empty()) where.sql += " AND ";
    where.sql += quoteName(name) + " = ?";
    where.args.push_back(std::move(bound).value());
  }
  ColumnMap rest;
  for (const auto& entry : columns) {
    const bool isKey = std::any_of(info_->primaryKey.begin(), info_->primaryKey.end(),
                                   [&](std::size_t i) { return info_->columns[i].sqlName == entry.column; });
    if (!isKey) rest.add(entry.column, entry.value);
  }
  return updateColumns(rest, where, describe);
}

// Returns the number of rows deleted; a where without SQL text deletes every row.
Result<int, DatabaseError> TableBase::deleteWhere(const Where& where) const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  std::string sql = "DELETE FROM " + quoteName(info_->sqlName);
  if (!where.sql.empty()) sql += " WHERE " + where.sql;
  auto& connection = db_->connection();
  auto done = connection.execute(sql, where.args);
  if (!done) return fail(sqlFailure(done.error()));
  return connection.changes();
}

std::string TableBase::fromClause() const {
  std::string out = quoteName(info_->sqlName);
  if (aliasedName_ != info_->sqlName) out += ' ' + quoteName(aliasedName_);
  return out;
}

std::string TableBase::selectStatement(const Query& query) const {
  const bool aliased = aliasedName_ != info_->sqlName;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < info_->columns.size(); ++i) {
    if (i > 0) sql += ", ";
    const auto name = quoteName(info_->columns[i].sqlName);
    // Under an alias each column is qualified but labelled with its bare name, as in "n"."id" AS
    // "id", so mapInto can look columns up without a prefix.
    sql += aliased ? column(i).qualifiedName() + " AS " + name : name;
  }
  sql += " FROM " + fromClause();
  if (!query.where.empty()) sql += " WHERE " + query.where;
  if (!query.orderBy.empty()) sql += " ORDER BY " + query.orderBy;
  // SQLite takes OFFSET only after LIMIT, so an offset alone brings a LIMIT too. These two
  // conditions must stay the same as those in queryArgs, or marks and values no longer pair up.
  if (query.limit || query.offset) sql += " LIMIT ?";
  if (query.offset) sql += " OFFSET ?";
  return sql;
}

namespace {
// The condition's arguments come first, then limit, then offset. With an offset of 20 and no
// limit, -1 and 20 are added; SQLite reads a negative limit as no limit.
std::vector<sql::Value> queryArgs(const Query& query) {
  std::vector<sql::Value> args = query.args;
  if (query.limit || query.offset) args.emplace_back(query.limit.value_or(-1));
  if (query.offset) args.emplace_back(*query.offset);
  return args;
}
}  // namespace

Result<sql::Rows, DatabaseError> TableBase::selectRows(const Query& query) const {
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  auto rows = db_->connection().select(selectStatement(query), queryArgs(query));
  if (!rows) return fail(sqlFailure(rows.error()));
  return std::move(rows).value();
}

Stream<sql::Rows> TableBase::watchRows(const Query& query) const {
  return db_->connection().watch(selectStatement(query), queryArgs(query), {std::string(info_->sqlName)});
}

// Compares the TableInfo by address and ignores the database, so the same table opened in two
// databases compares equal. An alias identical to the table's own name equals no alias.
bool TableBase::operator==(const TableBase& other) const {
  return info_ == other.info_ && aliasedName_ == other.aliasedName_;
}

// Built from the two names only. Equal tables share one TableInfo and one aliased name, so they
// hash alike, as unordered containers require.
std::size_t TableBase::hash() const {
  std::size_t h = std::hash<std::string>{}(aliasedName_);
  h ^= std::hash<std::string_view>{}(info_->sqlName) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

Result<void, DatabaseError> TableBase::mapInto(const TableInfo& info, const sql::Rows& rows, void* out,
                                               AppendRow append, RowFailure onFailure) {
  std::optional<ColumnIndex> index;
  SoundRowNotes notes(info);
  for (const auto& row : rows) {
    // The index is built from the first row and reused while it fits, which avoids searching the
    // column names again for every row.
    if (!index || !index->fits(row)) index.emplace(info, row, std::string_view{});
    // Must come before append, which may move the id's text out of the row.
    notes.before(row);
    if (auto done = append(out, *index, row); !done) {
      // A row is skipped only if the caller chose leaveOut and leaveOutUnreadableRow agrees.
      // Otherwise the error ends the mapping, and records appended earlier remain in out.
      if (onFailure == RowFailure::leaveOut && leaveOutUnreadableRow(info, row, done.error())) continue;
      return done;
    }
    notes.sound();
  }
  return {};
}

Result<void, DatabaseError> TableBase::selectInto(const Query& query, void* out, AppendRow append,
                                                  RowFailure onFailure) const {
  auto rows = selectRows(query);
  if (!rows) return fail(rows.error());
  // Has to span the whole mapping, during which records may take texts from these rows. It is
  // declared after rows, so it ends before they are destroyed.
  detail::OwnedRowsScope owned(rows.value());
  return mapInto(*info_, rows.value(), out, append, onFailure);
}

namespace detail {

WatchBridge::~WatchBridge() = default;

void WatchBridge::start() {
  // The callbacks capture this, so the bridge must stay at its address and live as long as they
  // can be called.
  subscription_ = rows_.listen([this](const sql::Rows& rows) { deliver(rows); },
                               [this](const std::string& error) { deliverError(error); }, [this] { finish(); });
}

// Ownership passes to the database, so the caller must not rely on holding the bridge afterwards.
void keepWatchBridge(AppDatabase& db, std::unique_ptr<WatchBridge> bridge) { db.keepWatchBridge(std::move(bridge)); }

}  // namespace detail

}  // namespace tellwick::database
