#pragma once

// What every table object shares: its description, the database it belongs
// to, an optional alias, lazily built column definitions, identity, the
// integrity check, the CREATE TABLE text and the statements over column maps.
// Each generated table class adds the typed layer on top (row records,
// companions, typed reads).
//
// SQL texts passed in (where clauses, orderings) are our own constants; every
// value goes in through bound arguments.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/field_value.h"
#include "core/database/tables/table_info.h"
#include "platform/result/result.h"
#include "platform/sql/row.h"
#include "platform/sql/value.h"
#include "platform/stream/stream.h"

namespace tellwick::sql {
enum class UpsertOutcome;
}

namespace tellwick::database {

class AppDatabase;

enum class InsertMode : std::uint8_t { insert, insertOrReplace, insertOrIgnore };

// A condition with its bound arguments, e.g. {"project_id = ?", {projectId}}.
// An empty condition matches every row.
struct Where {
  std::string sql{};
  std::vector<sql::Value> args{};
};

struct Query {
  std::string where{};  // empty: every row
  std::vector<sql::Value> args{};
  std::string orderBy{};  // e.g. "sort_order ASC"
  std::optional<std::int64_t> limit{};
  std::optional<std::int64_t> offset{};
};

// The SQL value a field is bound as: booleans 1/0, date-times as their text
// in their own kind's form (the system's writers hand in UTC values, so that
// stored times sort as texts). Fails for a local date-time whose offset has
// seconds.
Result<sql::Value, DatabaseError> toSqlValue(const FieldValue& value);

// One column definition of one table object, qualified by the table's
// aliased name.
class GeneratedColumn {
 public:
  GeneratedColumn(const ColumnInfo& info, std::string tableName) : info_(&info), tableName_(std::move(tableName)) {}

  const ColumnInfo& info() const { return *info_; }
  std::string_view name() const { return info_->sqlName; }
  std::string_view field() const { return info_->field; }
  const std::string& tableName() const { return tableName_; }
  ColumnKind kind() const { return info_->kind; }
  bool nullable() const { return info_->nullable; }
  bool isRequired() const { return info_->required; }

  std::string escapedName() const;    // "title"
  std::string qualifiedName() const;  // "documents"."title", or "excluded"."title" in an alias
  // The boolean CHECK, e.g. CHECK ("is_folder" IN (0, 1)); empty otherwise.
  std::string constraintText() const;
  // "title" TEXT NOT NULL, … DEFAULT 0 CHECK ("is_folder" IN (0, 1))
  std::string definition() const;

  // The client-side checks of a plain value: the failure text, or none.
  std::optional<std::string> check(const FieldValue& value) const;

 private:
  const ColumnInfo* info_;
  std::string tableName_;
};

// Per table column, its index in a result row (or -1), found once per result.
class ColumnIndex {
 public:
  ColumnIndex(const TableInfo& info, const sql::Row& row, std::string_view tablePrefix);
  std::ptrdiff_t operator[](std::size_t column) const { return indices_[column]; }
  // Whether `row` has the same column names as the row this index was built from.
  bool fits(const sql::Row& row) const { return &row.columnNames() == names_; }

 private:
  std::vector<std::ptrdiff_t> indices_;
  const sql::Row::Columns* names_;
};

class TableBase {
 public:
  TableBase(const TableBase&) = delete;
  TableBase& operator=(const TableBase&) = delete;
  TableBase(TableBase&&) noexcept;
  TableBase& operator=(TableBase&&) = delete;
  virtual ~TableBase();

  const TableInfo& info() const { return *info_; }
  AppDatabase& attachedDatabase() const { return *db_; }
  // The SQL table name, whatever the alias.
  std::string_view entityName() const { return info_->sqlName; }
  // The alias when there is one, else the SQL table name.
  const std::string& aliasedName() const { return aliasedName_; }
  const std::optional<std::string>& alias() const { return alias_; }

  // Built on first use and kept.
  const GeneratedColumn& column(std::size_t index) const;
  std::vector<const GeneratedColumn*> columns() const;
  const GeneratedColumn* columnBySqlName(std::string_view sqlName) const;
  std::vector<const GeneratedColumn*> primaryKey() const;
  std::vector<std::vector<const GeneratedColumn*>> uniqueKeys() const;
  std::vector<std::string> customConstraints() const;

  std::string createTableStatement() const;
  Result<void, DatabaseError> createTable() const;

  // The failures of the columns being written, in column order, by field name.
  std::vector<IntegrityFailure> validateColumns(const ColumnMap& columns, bool isInserting) const;
  // "Sorry, <value> cannot be used for that because: \n• <field>: <text>\n…"
  static InvalidDataError invalidData(const std::string& valueText, std::vector<IntegrityFailure> failures);

  // Statements over column maps; each runs the integrity check first.
  // `describe` gives the text form of the value being written, for the
  // invalid-data message.
  // Refers to the caller's callable for the length of the call; a plain
  // pointer pair, not a std::function: every generated table passes four.
  class Describe {
   public:
    template <class F>
      requires(!std::is_same_v<std::remove_cvref_t<F>, Describe> && std::is_invocable_r_v<std::string, const F&>)
    Describe(const F& fn)  // NOLINT: made from a lambda at each call
        : target_(&fn), call_([](const void* target) -> std::string { return (*static_cast<const F*>(target))(); }) {}
    std::string operator()() const { return call_(target_); }

   private:
    const void* target_;
    std::string (*call_)(const void*);
  };
  // The new row's rowid (0 when an insert-or-ignore kept the old row).
  Result<std::int64_t, DatabaseError> insertColumns(const ColumnMap& columns, InsertMode mode,
                                                    const Describe& describe) const;
  // Updates the row with the same primary key, or inserts it: the effect of
  // INSERT … ON CONFLICT (key) DO UPDATE SET <other columns> = "excluded".<column>.
  Result<sql::UpsertOutcome, DatabaseError> upsertColumns(const ColumnMap& columns, const Describe& describe) const;
  // The number of changed rows; nothing runs (0) when no column is present.
  Result<int, DatabaseError> updateColumns(const ColumnMap& columns, const Where& where,
                                           const Describe& describe) const;
  // Updates the row whose primary key equals the map's key values; key
  // columns themselves are not rewritten.
  Result<int, DatabaseError> updateColumnsByKey(const ColumnMap& columns, const Describe& describe) const;
  Result<int, DatabaseError> deleteWhere(const Where& where) const;

  // SELECT <columns in column order> FROM … WHERE … ORDER BY … LIMIT …
  std::string selectStatement(const Query& query) const;
  // "documents", or "documents" "d" for an alias.
  std::string fromClause() const;
  Result<sql::Rows, DatabaseError> selectRows(const Query& query) const;
  // Emits at once when listened to, then after every committed change of the table.
  Stream<sql::Rows> watchRows(const Query& query) const;

  // Same table class and same aliased name.
  bool operator==(const TableBase& other) const;
  std::size_t hash() const;

 protected:
  TableBase(AppDatabase& db, const TableInfo& info, std::optional<std::string> alias);

  // Maps one result row and appends it to the typed list behind `out`.
  using AppendRow = Result<void, DatabaseError> (*)(void* out, const ColumnIndex& index, const sql::Row& row);
  // A list leaves out a row it cannot read (see leaveOutUnreadableRow); a
  // read of one row by its key fails instead, so no caller takes it for absent.
  enum class RowFailure { leaveOut, fail };
  // Runs the query and appends every row to `out`.
  Result<void, DatabaseError> selectInto(const Query& query, void* out, AppendRow append,
                                         RowFailure onFailure = RowFailure::leaveOut) const;
  static Result<void, DatabaseError> mapInto(const TableInfo& info, const sql::Rows& rows, void* out,
                                             AppendRow append, RowFailure onFailure = RowFailure::leaveOut);

  template <class RowT>
  Stream<std::vector<RowT>> watchMapped(const Query& query, AppendRow append) const;

 private:
  struct Columns;

  AppDatabase* db_;
  const TableInfo* info_;
  std::optional<std::string> alias_;
  std::string aliasedName_;
  std::unique_ptr<Columns> columns_;
};

namespace detail {

// Listens to a row watch while the mapped stream has listeners and hands
// each result on, mapped by the derived class. Kept by the database, like
// the row watch it listens to (see sql::Database::watch).
class WatchBridge {
 public:
  virtual ~WatchBridge();

 protected:
  WatchBridge(const TableInfo& info, Stream<sql::Rows> rows) : info_(&info), rows_(std::move(rows)) {}
  void start();
  void stop() { subscription_.cancel(); }
  const TableInfo& info() const { return *info_; }

  virtual void deliver(const sql::Rows& rows) = 0;
  virtual void deliverError(const std::string& error) = 0;
  virtual void finish() = 0;

 private:
  const TableInfo* info_;
  Stream<sql::Rows> rows_;
  Subscription subscription_;
};

void keepWatchBridge(AppDatabase& db, std::unique_ptr<WatchBridge> bridge);

}  // namespace detail

template <class RowT>
Stream<std::vector<RowT>> TableBase::watchMapped(const Query& query, AppendRow append) const {
  class Bridge final : public detail::WatchBridge {
   public:
    Bridge(const TableInfo& info, Stream<sql::Rows> rows, AppendRow append)
        : WatchBridge(info, std::move(rows)),
          append_(append),
          out_(typename StreamController<std::vector<RowT>>::Hooks{.onFirstListen = [this] { start(); },
                                                                     .onLastCancel = [this] { stop(); }}) {}
    Stream<std::vector<RowT>> stream() const { return out_.stream(); }

   private:
    void deliver(const sql::Rows& rows) override {
      std::vector<RowT> list;
      auto mapped = mapInto(info(), rows, &list, append_);
      if (mapped) out_.add(list);
      else out_.addError(mapped.error().message());
    }
    void deliverError(const std::string& error) override { out_.addError(error); }
    void finish() override { out_.close(); }

    AppendRow append_;
    StreamController<std::vector<RowT>> out_;
  };
  auto bridge = std::make_unique<Bridge>(*info_, watchRows(query), append);
  auto stream = bridge->stream();
  detail::keepWatchBridge(*db_, std::move(bridge));
  return stream;
}

}  // namespace tellwick::database
