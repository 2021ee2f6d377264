#pragma once

// A watched list of one table's rows, mapped once and kept between
// deliveries of the table's row changes. A change that names its rows reads
// only those rows again (a second connection's commit empties the page cache,
// so reading and mapping a whole project of full rows again costs far more)
// and puts them back in the list's order; a first run, unknown rows or an
// earlier failed read read the whole list again. The order is ascending over
// the given columns, as SQLite sorts them (BINARY collation), then by rowid.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/database_error.h"
#include "core/database/tables/table_base.h"
#include "platform/result/result.h"
#include "platform/sql/database.h"
#include "platform/sql/row.h"
#include "platform/sql/value.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

// SQLite's ORDER BY of two values: NULL, then numbers by value, then texts
// by their bytes, then blobs by their bytes.
int compareSqlValues(const sql::Value& a, const sql::Value& b);

// The rows' place in the list, without their mapped values.
class LiveRowOrder {
 public:
  // Rows of `table` where `where` holds (empty: every row), ascending by `orderColumns`.
  LiveRowOrder(const TableBase& table, std::string where, std::vector<sql::Value> args,
               std::vector<std::string> orderColumns);

  const std::string& table() const { return table_; }
  // The statement of a whole read, or of a read of `rowIds` only, with its arguments.
  std::pair<std::string, std::vector<sql::Value>> allStatement() const;
  std::pair<std::string, std::vector<sql::Value>> rowsStatement(const std::set<std::int64_t>& rowIds) const;

  struct Key {
    std::int64_t rowId = 0;
    std::vector<sql::Value> values;
  };
  // The key of a row those statements read.
  Key keyOf(const sql::Row& row) const;
  static bool before(const Key& a, const Key& b);

 private:
  std::string table_;
  std::string select_;
  std::string where_;
  std::vector<sql::Value> args_;
  std::string orderBy_;
  std::vector<std::size_t> orderIndices_;  // in a row of those statements
};

template <class T>
class LiveRows {
 public:
  // Maps a stored row; none leaves the row out of the list.
  using Map = std::function<std::optional<T>(const sql::Row&)>;

  LiveRows(AppDatabase& db, LiveRowOrder order, Map map)
      : db_(&db), order_(std::move(order)), map_(std::move(map)) {}

  // Whether the delivery names the table (the list may have changed).
  Result<bool, DatabaseError> apply(const sql::RowChanges& changes) {
    const auto found = changes.find(order_.table());
    if (found == changes.end()) return false;
    const bool partial = valid_ && !found->second.allRows;
    valid_ = false;  // until this read has succeeded
    auto done = partial ? readRows(found->second.rowIds) : readAll();
    if (!done) return fail(done.error());
    valid_ = true;
    return true;
  }

  const std::vector<T>& values() const { return values_; }

 private:
  using Read = std::vector<std::pair<LiveRowOrder::Key, T>>;

  Result<Read, DatabaseError> read(const std::pair<std::string, std::vector<sql::Value>>& statement) const {
    if (auto open = db_->ensureOpen(); !open) return fail(open.error());
    Read out;
    auto rows = db_->connection().selectEach(statement.first, statement.second, [&](const sql::Row& row) {
      if (auto value = map_(row)) out.emplace_back(order_.keyOf(row), std::move(*value));
    });
    if (!rows) return fail(DatabaseError(rows.error()));
    return out;
  }

  Result<void, DatabaseError> readAll() {
    auto read = this->read(order_.allStatement());
    if (!read) return fail(read.error());
    keys_.clear();
    values_.clear();
    keys_.reserve(read.value().size());
    values_.reserve(read.value().size());
    for (auto& [key, value] : read.value()) {
      keys_.push_back(std::move(key));
      values_.push_back(std::move(value));
    }
    return {};
  }

  // The changed rows leave the list; those still stored and still matching
  // come back in their place, in one merge.
  Result<void, DatabaseError> readRows(const std::set<std::int64_t>& changed) {
    if (changed.empty()) return {};
    auto read = this->read(order_.rowsStatement(changed));
    if (!read) return fail(read.error());
    Read& fresh = read.value();
    std::sort(fresh.begin(), fresh.end(),
              [](const auto& a, const auto& b) { return LiveRowOrder::before(a.first, b.first); });
    std::vector<LiveRowOrder::Key> keys;
    std::vector<T> values;
    keys.reserve(keys_.size() + fresh.size());
    values.reserve(keys_.size() + fresh.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (changed.contains(keys_[i].rowId)) continue;
      for (; next < fresh.size() && LiveRowOrder::before(fresh[next].first, keys_[i]); ++next) {
        keys.push_back(std::move(fresh[next].first));
        values.push_back(std::move(fresh[next].second));
      }
      keys.push_back(std::move(keys_[i]));
      values.push_back(std::move(values_[i]));
    }
    for (; next < fresh.size(); ++next) {
      keys.push_back(std::move(fresh[next].first));
      values.push_back(std::move(fresh[next].second));
    }
    keys_ = std::move(keys);
    values_ = std::move(values);
    return {};
  }

  AppDatabase* db_;
  LiveRowOrder order_;
  Map map_;
  bool valid_ = false;
  std::vector<LiveRowOrder::Key> keys_;
  std::vector<T> values_;
};

// The list at once when listened to, then after every delivery that names
// the table. The database must outlive the stream (the application's does).
template <class T>
Stream<std::vector<T>> watchLiveRows(AppDatabase& db, LiveRowOrder order, typename LiveRows<T>::Map map) {
  const std::string table = order.table();
  auto live = std::make_shared<LiveRows<T>>(db, std::move(order), std::move(map));
  return transformStream<sql::RowChanges, std::vector<T>>(
      db.connection().watchRowChanges({table}),
      [live](const sql::RowChanges& changed, StreamController<std::vector<T>>& out) {
        auto applied = live->apply(changed);
        if (!applied) return out.addError(applied.error().message());
        if (applied.value()) out.add(live->values());
      });
}

}  // namespace tellwick::database
