/*
 * Keeps prepared statements for reuse, found by SQL text and ordered by last use. acquire and
 * insert hand out an entry marked in use; release makes it evictable again. Idle statements beyond
 * the capacity are finalized.
 */
#include "platform/sql/statement_cache.h"

#include <sqlcipher/sqlite3.h>

namespace tellwick::sql {

StatementCache::~StatementCache() {
  for (Entry& e : entries_) sqlite3_finalize(e.stmt);
}

StatementCache::Entry* StatementCache::acquire(std::string_view sql) {
  const auto found = index_.find(sql);
  if (found == index_.end() || found->second->inUse) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  Entry& e = entries_.front();
  e.inUse = true;
  return &e;
}

StatementCache::Entry* StatementCache::insert(std::string sql, sqlite3_stmt* stmt, TableSet writes) {
  // On null nothing was stored, and the statement stays the caller's.
  if (index_.contains(std::string_view(sql))) return nullptr;
  entries_.push_front(Entry{std::move(sql), stmt, std::move(writes), true});
  index_.emplace(std::string_view(entries_.front().sql), entries_.begin());
  evictIdle();
  return &entries_.front();
}

void StatementCache::release(Entry* entry) {
  entry->inUse = false;
  evictIdle();
}

void StatementCache::evictIdle() {
  // Walk from the least recently used end; statements in use stay.
  auto it = entries_.end();
  // With capacity 2 and three entries, the oldest in use, the middle one goes; with all in use,
  // the list stays over capacity.
  while (entries_.size() > capacity_ && it != entries_.begin()) {
    --it;
    if (it->inUse) continue;
    index_.erase(std::string_view(it->sql));
    sqlite3_finalize(it->stmt);
    it = entries_.erase(it);
  }
}

}  // namespace tellwick::sql
