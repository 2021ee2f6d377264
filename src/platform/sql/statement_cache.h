#pragma once

// Prepared statements kept per SQL text, least recently used dropped first.
// A statement is handed out to one user at a time; asking again for a
// statement that is in use misses, so callers prepare a private one.

#include <cstddef>
#include <list>
#include <map>
#include <string>
#include <string_view>

#include "platform/sql/database.h"

namespace tellwick::sql {

class StatementCache {
 public:
  struct Entry {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    TableSet writes;  // tables the statement writes, as the authorizer saw them when it was prepared
    bool inUse = false;
  };

  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache();

  // The idle statement for `sql`, now in use; null when there is none.
  Entry* acquire(std::string_view sql);
  // Takes ownership of a freshly prepared statement and hands it out in use.
  // Null when a statement for `sql` is already cached (it is in use); the
  // caller then keeps and finalizes its own.
  Entry* insert(std::string sql, sqlite3_stmt* stmt, TableSet writes);
  void release(Entry* entry);

 private:
  void evictIdle();

  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::map<std::string_view, std::list<Entry>::iterator, std::less<>> index_;
};

}  // namespace tellwick::sql
