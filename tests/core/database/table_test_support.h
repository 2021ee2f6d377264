#pragma once

// Shared by the database tests: an encrypted database in the test's own
// folder with the typed tables over it, sample rows built from a table's
// description, and a full-row round trip that works for any table.

#include <QRandomGenerator>
#include <QTimeZone>
#include <QUuid>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/database/app_database.h"
#include "core/database/tables/all_tables.h"
#include "core/database/tables/row_support.h"
#include "platform/sql/database.h"
#include "platform/time/date_time.h"
#include "support/test_support.h"

namespace tellwick {
inline void PrintTo(const DateTime& d, std::ostream* os) { *os << d.toIso8601(); }
}  // namespace tellwick

namespace tellwick::database {
// Failure output shows records and companions in their text forms.
template <class T>
  requires requires(const T& t) { t.toColumns(); t.toString(); } || requires(const T& t) { t.fieldValues(); }
void PrintTo(const T& value, std::ostream* os) {
  *os << value.toString();
}
}  // namespace tellwick::database

namespace tellwick::testing {

// A throw-away key in SQLCipher's raw form (x'<64 hex digits>'): the file is
// encrypted as with a passphrase, but without its deliberately slow key
// derivation on every open, which would otherwise dominate the tests' time.
inline std::string rawTestKey() {
  quint32 words[8];
  QRandomGenerator::global()->fillRange(words);
  return "x'" + QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex().toStdString() + "'";
}

// Local date-times use a fixed +01:00 zone, so stored texts do not depend on
// the machine's zone.
class DatabaseTest : public TempDirTest {
 protected:
  void SetUp() override {
    DateTime::setLocalTimeZone(QTimeZone(3600));
    key_ = rawTestKey();
    auto opened = sql::Database::open(path("tables.db"), key_);
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    connection_ = std::move(opened).value();
    db_ = std::make_unique<database::AppDatabase>(*connection_);
  }
  void TearDown() override {
    db_.reset();
    connection_.reset();
    DateTime::resetLocalTimeZone();
  }

  database::AppDatabase& db() { return *db_; }
  // Closes the file (its journal written back), so its bytes can be read; db() is gone after.
  void closeDatabase() {
    db_.reset();
    connection_.reset();
  }
  sql::Database& connection() { return *connection_; }
  // The test's own throw-away key, for outside tools that open the file.
  const std::string& key() const { return key_; }
  // The statement that gives an outside tool the key (double quotes: the raw form holds single ones).
  std::string keyPragma() const { return "PRAGMA key = \"" + key_ + "\";"; }

  // Creates the table from its own definition.
  void createTable(const database::TableBase& table) {
    auto created = table.createTable();
    ASSERT_TRUE(created.ok()) << created.error().message();
  }

  // The table as the sync layer makes it: "id" TEXT PRIMARY KEY and the
  // other columns with no rule, so rows from other devices and older
  // versions can hold NULLs and blanks.
  void createSyncedShape(const database::TableBase& table) {
    std::string statement = "CREATE TABLE " + std::string(table.entityName()) + " (id TEXT PRIMARY KEY";
    for (const auto* column : table.columns()) {
      if (column->name() == "id") continue;
      statement += ", " + std::string(column->name()) + " " + std::string(database::sqlTypeOf(column->kind()));
    }
    ASSERT_TRUE(connection_->execute(statement + ")")) << statement;
  }

  // One raw row, for looking at stored forms.
  sql::Row rawRow(const std::string& sql, const std::vector<sql::Value>& args = {}) {
    auto row = connection_->selectOne(sql, args);
    EXPECT_TRUE(row.ok() && row.value().has_value()) << sql;
    return row.ok() && row.value() ? *row.value() : sql::Row();
  }

 private:
  std::string key_;
  std::unique_ptr<sql::Database> connection_;
  std::unique_ptr<database::AppDatabase> db_;
};

// A value for the column at `index`: never null, unlike its default, unlike
// the other columns' values. Date-times alternate between UTC and local and
// carry microseconds; texts carry non-ASCII characters and a quote.
inline database::FieldValue sampleValue(const database::ColumnInfo& column, std::size_t index) {
  using database::ColumnKind;
  switch (column.kind) {
    case ColumnKind::Text: {
      std::string text = std::string(column.field) + " \xC3\xBC\xF0\x9F\x98\x80 'q'";
      if (column.length && static_cast<int>(text.size()) > column.length->max) text.resize(column.length->max);
      return text;
    }
    case ColumnKind::Integer:
      return (std::int64_t{1} << 40) + static_cast<std::int64_t>(index) * 7;
    case ColumnKind::Boolean:
      return column.hasDefault() ? !column.defaultValue.boolean : true;
    case ColumnKind::Real:
      return static_cast<double>(index) + 0.25;
    case ColumnKind::DateTime: {
      const DateTime utc = DateTime::utc(2024, 3, 1, 8, 30, 15, 123, 456).addSeconds(static_cast<std::int64_t>(index));
      return index % 2 == 0 ? utc : utc.toLocal();
    }
  }
  return {};
}

inline std::vector<database::FieldValue> fullRowValues(const database::TableInfo& info) {
  std::vector<database::FieldValue> values;
  for (std::size_t i = 0; i < info.columns.size(); ++i) values.push_back(sampleValue(info.columns[i], i));
  return values;
}

// A result row in memory: the values (in their stored forms) under the
// table's column names, each prefixed with "<prefix>." when a prefix is given.
inline sql::Row resultRow(const database::TableInfo& info, const std::vector<database::FieldValue>& values,
                          std::string_view prefix = {}) {
  auto names = std::make_shared<sql::Row::Columns>();
  std::vector<sql::Value> stored;
  for (std::size_t i = 0; i < info.columns.size(); ++i) {
    names->push_back(prefix.empty() ? std::string(info.columns[i].sqlName)
                                    : std::string(prefix) + "." + std::string(info.columns[i].sqlName));
    auto value = database::toSqlValue(values[i]);
    EXPECT_TRUE(value.ok());
    stored.push_back(value.ok() ? value.value() : sql::Value());
  }
  return sql::Row(std::move(names), std::move(stored));
}

// Creates the table from its definition, writes a row with every column set
// through the column-map path, and reads it back typed: the record equals the
// one read from the same values in memory, its fields are the values written,
// and its JSON keys are the field names in column order.
template <class Table>
void expectFullRowRoundTrip(const Table& table) {
  const database::TableInfo& info = Table::tableInfo();
  SCOPED_TRACE(std::string(info.sqlName));
  ASSERT_TRUE(table.createTable().ok());

  const auto values = fullRowValues(info);
  auto expected = table.map(resultRow(info, values));
  ASSERT_TRUE(expected.ok()) << expected.error().message();
  EXPECT_EQ(expected.value().fieldValues(), values);

  database::ColumnMap columns;
  for (std::size_t i = 0; i < info.columns.size(); ++i) columns.add(std::string(info.columns[i].sqlName), values[i]);
  auto inserted = table.insertColumns(columns, database::InsertMode::insert, [] { return std::string("row"); });
  ASSERT_TRUE(inserted.ok()) << inserted.error().message();

  auto rows = table.select();
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  ASSERT_EQ(rows.value().size(), 1u);
  EXPECT_EQ(rows.value().front(), expected.value());
  EXPECT_EQ(rows.value().front().hash(), expected.value().hash());

  const auto json = rows.value().front().toJson();
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  std::vector<std::string> fields;
  for (const auto& c : info.columns) fields.emplace_back(c.field);
  EXPECT_EQ(keys, fields);
}

namespace detail {
template <class Tuple, class Fn, std::size_t... I>
void forEachTableOf(database::AppDatabase& db, Fn& fn, std::index_sequence<I...>) {
  (fn(static_cast<const std::tuple_element_t<I, Tuple>&>(
       *db.tableNamed(std::tuple_element_t<I, Tuple>::tableInfo().sqlName))),
   ...);
}
}  // namespace detail

// Calls fn(table) with each table object of the database, typed as its own class.
template <class Fn>
void forEachTable(database::AppDatabase& db, Fn fn) {
  using Tables = database::AllTableClasses;
  detail::forEachTableOf<Tables>(db, fn, std::make_index_sequence<std::tuple_size_v<Tables>>{});
}

}  // namespace tellwick::testing
