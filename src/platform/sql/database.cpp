#include "platform/sql/database.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTimer>
#include <QObject>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstring>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/sql/statement_cache.h"

namespace tellwick::sql {

namespace {

// What the commits of this process's connections wrote, by file, while some
// connection to that file follows the others. Connections may live on
// different threads, hence the lock.
class CommitHints {
 public:
  // Never destroyed: a database closed by another static's destructor at exit
  // still unfollows here.
  static CommitHints& instance() {
    static auto* hints = new CommitHints;
    return *hints;
  }

  // Starts one follower of `file`, woken (on any thread) after each commit
  // of another connection is told; the number of the last commit told so far.
  std::uint64_t follow(const std::string& file, const void* follower, std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    File& f = files_[file];
    f.followers.emplace_back(follower, std::move(wake));
    return f.next - 1;
  }

  // After this returns the follower is never woken again.
  void unfollow(const std::string& file, const void* follower) {
    const std::lock_guard lock(mutex_);
    File& f = files_[file];
    std::erase_if(f.followers, [follower](const auto& entry) { return entry.first == follower; });
    if (f.followers.empty()) f.entries.clear();
  }

  void record(const std::string& file, const void* writer, RowChanges rows) {
    const std::lock_guard lock(mutex_);
    const auto found = files_.find(file);
    if (found == files_.end() || found->second.followers.empty()) return;
    File& f = found->second;
    for (const auto& [follower, wake] : f.followers) {
      if (follower != writer) wake();
    }
    // A run of one writer's commits is one entry, so a burst of them never
    // pushes out what others wrote; once read, the next commit starts a new
    // one, so no follower is told the same rows again.
    if (!f.entries.empty() && f.entries.back().writer == writer && !f.entries.back().read) {
      f.entries.back().seq = f.next++;
      for (const auto& [table, changed] : rows) f.entries.back().rows[table].merge(changed);
      return;
    }
    f.entries.push_back({f.next++, writer, std::move(rows)});
    if (f.entries.size() > kKept) {
      f.dropped = f.entries.front().seq;
      f.entries.pop_front();
    }
  }

  // The rows others than `reader` wrote after commit `seen`, which moves
  // on; none when some of those commits are no longer kept.
  std::optional<RowChanges> since(const std::string& file, const void* reader, std::uint64_t& seen) {
    const std::lock_guard lock(mutex_);
    File& f = files_[file];
    // Entries are merged runs, so the first one kept may start before its seq.
    const bool lost = f.dropped > seen;
    RowChanges rows;
    for (Entry& e : f.entries) {
      if (e.seq <= seen) continue;
      e.read = true;
      if (e.writer == reader) continue;
      for (const auto& [table, changed] : e.rows) rows[table].merge(changed);
    }
    seen = f.next - 1;
    if (lost) return std::nullopt;
    return rows;
  }

 private:
  static constexpr std::size_t kKept = 256;
  struct Entry {
    std::uint64_t seq;
    const void* writer;
    RowChanges rows;
    bool read = false;  // some follower has been told of it
  };
  struct File {
    std::vector<std::pair<const void*, std::function<void()>>> followers;
    std::uint64_t next = 1;
    std::uint64_t dropped = 0;  // the last commit no longer kept
    std::deque<Entry> entries;
  };
  std::mutex mutex_;
  std::map<std::string, File> files_;
};
// instr() compares at every character; a search of many megabytes for an id
// wants the library's substring search, which skips ahead with memchr.
void sqlContains(sqlite3_context* context, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* haystack = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const int haystackBytes = sqlite3_value_bytes(args[0]);
  const auto* needle = reinterpret_cast<const char*>(sqlite3_value_text(args[1]));
  const int needleBytes = sqlite3_value_bytes(args[1]);
  const std::string_view text(haystack ? haystack : "", static_cast<std::size_t>(haystackBytes));
  const std::string_view part(needle ? needle : "", static_cast<std::size_t>(needleBytes));
  sqlite3_result_int(context, text.find(part) != std::string_view::npos ? 1 : 0);
}

constexpr std::size_t kStatementCacheSize = 64;
// Past this many rows of one table a commit reports "all rows": reading them
// one by one would cost more than reading the table again.
constexpr std::size_t kMaxTrackedRows = 256;
constexpr int kPageCacheKiB = 32 * 1024;

// SQLite's own bookkeeping tables are never reported as changed.
bool isInternalTable(const char* name) { return name == nullptr || sqlite3_strnicmp(name, "sqlite_", 7) == 0; }

// The connection's error when it has one; some calls (the key call among
// them) only return a code.
SqlError errorOf(sqlite3* db, int code) {
  const int extended = db ? sqlite3_extended_errcode(db) : SQLITE_OK;
  if (extended == SQLITE_OK) return SqlError{code & 0xff, code, sqlite3_errstr(code)};
  return SqlError{extended & 0xff, extended, sqlite3_errmsg(db), sqlite3_system_errno(db)};
}

SqlError misuse(std::string message) { return SqlError{SQLITE_MISUSE, SQLITE_MISUSE, std::move(message)}; }

// Overwrites the key before its memory goes back to the allocator.
void wipe(std::string& secret) {
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

// SQLite never echoes a key, but an error from open must not be the one place
// where that assumption breaks.
SqlError redacted(SqlError error, const std::optional<std::string>& secret) {
  if (!secret || secret->empty()) return error;
  for (auto at = error.message.find(*secret); at != std::string::npos; at = error.message.find(*secret, at)) {
    error.message.replace(at, secret->size(), "[redacted]");
  }
  return error;
}

bool hasStatementText(const char* begin, const char* end) {
  return std::any_of(begin, end, [](char c) { return c != ';' && c != ' ' && c != '\t' && c != '\n' && c != '\r'; });
}

bool intersects(const TableSet& a, const RowChanges& b) {
  auto i = a.begin();
  auto j = b.begin();
  while (i != a.end() && j != b.end()) {
    if (*i < j->first) {
      ++i;
    } else if (j->first < *i) {
      ++j;
    } else {
      return true;
    }
  }
  return false;
}

void mergeChanges(RowChanges& into, const RowChanges& from) {
  for (const auto& [table, rows] : from) into[table].merge(rows);
}

// A REPLACE deletes the rows it conflicts with without telling the update
// hook; such statements cannot name their rows. Any mention counts, the
// replace() function too: a false alarm only costs a full read.
bool mentionsReplace(std::string_view sql) {
  constexpr std::string_view word = "replace";
  if (sql.size() < word.size()) return false;
  for (std::size_t i = 0; i + word.size() <= sql.size(); ++i) {
    if (sqlite3_strnicmp(sql.data() + i, word.data(), static_cast<int>(word.size())) == 0) return true;
  }
  return false;
}

}  // namespace

void TableRowChanges::merge(const TableRowChanges& other) {
  if (allRows) return;
  if (other.allRows || rowIds.size() + other.rowIds.size() > kMaxTrackedRows) {
    markAll();
    return;
  }
  rowIds.insert(other.rowIds.begin(), other.rowIds.end());
}

struct Database::Watch {
  std::string sql;
  std::vector<Value> args;
  TableSet tables;
  StreamController<Rows> controller;
  bool rowChangesOnly = false;  // a watchRowChanges: emits the changes instead of running sql
  StreamController<RowChanges> changes;
  bool active = false;  // has listeners
  bool dirty = false;   // owes its listeners a first run
};

struct Database::Prepared {
  sqlite3_stmt* stmt = nullptr;
  StatementCache::Entry* entry = nullptr;  // null: private to this call, finalized after it
  TableSet ownWrites;

  const TableSet& writes() const { return entry ? entry->writes : ownWrites; }
};

Result<std::unique_ptr<Database>, SqlError> Database::open(const QString& path, std::optional<std::string> passphrase,
                                                           OpenOptions options) {
  struct Wiper {
    std::optional<std::string>& secret;
    ~Wiper() {
      if (secret) wipe(*secret);
    }
  } wiper{passphrase};
  if (passphrase && passphrase->empty()) {
    // SQLCipher would take it as "no encryption"; a caller wanting plaintext says so.
    return fail(misuse("an empty passphrase is not a key; pass none to open a plaintext file"));
  }

  int flags = SQLITE_OPEN_NOMUTEX;  // one thread per connection
  if (options.readOnly) {
    flags |= SQLITE_OPEN_READONLY;
  } else {
    flags |= SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
  }
  QByteArray file = path.toUtf8();  // SQLite takes UTF-8 names on every platform
  if (options.immutable) {
    flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    file = "file:" + file.toPercentEncoding("/") + "?immutable=1";
  }
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.constData(), &raw, flags, nullptr);
  if (rc != SQLITE_OK) {
    SqlError error = errorOf(raw, rc);
    sqlite3_close_v2(raw);
    return fail(redacted(std::move(error), passphrase));
  }
  if (passphrase) {
    // The key goes in through the C API, never as text inside a statement.
    const int keyed = sqlite3_key_v2(raw, "main", passphrase->data(), static_cast<int>(passphrase->size()));
    if (keyed != SQLITE_OK) {
      SqlError error = errorOf(raw, keyed);
      sqlite3_close_v2(raw);
      return fail(redacted(std::move(error), passphrase));
    }
  }
  sqlite3_busy_timeout(raw, options.busyTimeoutMs);
  // Before the first write, so the journal files inherit the mode.
  if (!options.readOnly && path != QLatin1String(":memory:") && !path.isEmpty() && QFile::exists(path)) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  sqlite3_create_function_v2(raw, kContainsFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &sqlContains,
                             nullptr, nullptr, nullptr);

  std::unique_ptr<Database> db(new Database(raw, options.readOnly));
  if (path != QLatin1String(":memory:") && !path.isEmpty()) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    db->file_ = (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
  }
  if (options.tolerateDamage) (void)db->execute("PRAGMA writable_schema = ON");
  // Decrypted pages stay in memory: a library of a few large projects is read
  // whole again (a project's binder on every open) without decrypting it anew.
  (void)db->execute("PRAGMA cache_size = -" + std::to_string(kPageCacheKiB));
  // SQLite reads lazily; this read makes a wrong key fail now, before any write.
  auto probe = db->selectOne("SELECT count(*) FROM sqlite_master");
  if (!probe) return fail(redacted(probe.error(), passphrase));
  return db;
}

Database::Database(sqlite3* db, bool readOnly)
    : db_(db),
      readOnly_(readOnly),
      cache_(std::make_unique<StatementCache>(kStatementCacheSize)),
      context_(std::make_unique<QObject>()) {
  levels_.emplace_back();
  sqlite3_update_hook(db_, &Database::onUpdate, this);
  sqlite3_set_authorizer(db_, &Database::authorize, this);
  sqlite3_rollback_hook(db_, &Database::onRollback, this);
}

Database::~Database() {
  // Before the context goes: a writer on another thread may be waking it.
  if (otherConnections_ && !file_.empty()) CommitHints::instance().unfollow(file_, this);
  context_.reset();  // drops a delivery still queued
  watches_.clear();  // their streams end
  updates_.close();
  cache_.reset();
  sqlite3_close_v2(db_);
}

SqlError Database::lastError() const { return errorOf(db_, SQLITE_ERROR); }

Result<Database::Prepared, SqlError> Database::prepare(std::string_view sql) {
  if (StatementCache::Entry* hit = cache_->acquire(sql)) return Prepared{hit->stmt, hit, {}};
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return fail(misuse("statement text too long"));

  authorizedTables_.clear();
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK) {
    return fail(lastError());
  }
  TableSet writes = std::exchange(authorizedTables_, {});
  const char* end = sql.data() + sql.size();
  if (stmt && tail && hasStatementText(tail, end)) {
    // The rest may be only a comment; anything SQLite would run is refused,
    // since it would otherwise be dropped without a word.
    sqlite3_stmt* second = nullptr;
    const int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &second, nullptr);
    sqlite3_finalize(second);
    authorizedTables_.clear();
    if (rc != SQLITE_OK || second != nullptr) {
      sqlite3_finalize(stmt);
      return fail(misuse("only one statement is allowed here; use executeScript for several"));
    }
  }
  if (stmt == nullptr) return Prepared{};  // only blanks or comments
  if (StatementCache::Entry* entry = cache_->insert(std::string(sql), stmt, writes)) {
    return Prepared{stmt, entry, {}};
  }
  return Prepared{stmt, nullptr, std::move(writes)};
}

void Database::recycle(Prepared&& prepared) {
  if (prepared.stmt == nullptr) return;
  if (prepared.entry == nullptr) {
    sqlite3_finalize(prepared.stmt);
    return;
  }
  sqlite3_reset(prepared.stmt);
  sqlite3_clear_bindings(prepared.stmt);  // bound texts point into the caller's arguments
  cache_->release(prepared.entry);
}

Result<void, SqlError> Database::bind(sqlite3_stmt* stmt, const std::vector<Value>& args) {
  const int expected = sqlite3_bind_parameter_count(stmt);
  if (static_cast<std::size_t>(expected) != args.size()) {
    return fail(SqlError{SQLITE_RANGE, SQLITE_RANGE,
                         "statement takes " + std::to_string(expected) + " arguments, " +
                             std::to_string(args.size()) + " given"});
  }
  for (int i = 0; i < expected; ++i) {
    const Value& v = args[static_cast<std::size_t>(i)];
    const int at = i + 1;
    int rc = SQLITE_OK;
    switch (v.type()) {
      case Value::Type::Null: rc = sqlite3_bind_null(stmt, at); break;
      case Value::Type::Integer: rc = sqlite3_bind_int64(stmt, at, v.asInt()); break;
      case Value::Type::Real: rc = sqlite3_bind_double(stmt, at, v.asDouble()); break;
      case Value::Type::Text:
        rc = sqlite3_bind_text64(stmt, at, v.text().data(), v.text().size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
      case Value::Type::Blob:
        // An empty vector has no data pointer, and a null pointer would bind NULL.
        rc = v.blob().empty() ? sqlite3_bind_zeroblob(stmt, at, 0)
                              : sqlite3_bind_blob64(stmt, at, v.blob().data(), v.blob().size(), SQLITE_STATIC);
        break;
    }
    if (rc != SQLITE_OK) return fail(lastError());
  }
  return {};
}

namespace {

Value columnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
      const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
      return Value(size == 0 ? Blob{} : Blob(data, data + size));
    }
    default: return Value::null();
  }
}

}  // namespace

Result<void, SqlError> Database::run(std::string_view sql, const std::vector<Value>& args, Rows* rows,
                                     bool firstRowOnly, const std::function<void(Row&)>* onRow) {
  auto prepared = prepare(sql);
  if (!prepared) return fail(prepared.error());
  Prepared p = std::move(prepared).value();
  if (p.stmt == nullptr) return {};
  if (auto bound = bind(p.stmt, args); !bound) {
    recycle(std::move(p));
    return bound;
  }

  beginStatement();
  Result<void, SqlError> outcome;
  std::shared_ptr<const Row::Columns> columns;
  for (;;) {
    const int rc = sqlite3_step(p.stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      outcome = fail(lastError());
      break;
    }
    if (rows == nullptr && onRow == nullptr) continue;
    const int n = sqlite3_column_count(p.stmt);
    if (!columns) {
      auto names = std::make_shared<Row::Columns>();
      names->reserve(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) names->emplace_back(sqlite3_column_name(p.stmt, i));
      columns = std::move(names);
    }
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) values.push_back(columnValue(p.stmt, i));
    if (onRow) {
      Row row(columns, std::move(values));
      (*onRow)(row);
      continue;
    }
    rows->emplace_back(columns, std::move(values));
    if (firstRowOnly) break;
  }
  endStatement(p.writes(), sql);
  recycle(std::move(p));
  return outcome;
}

Result<void, SqlError> Database::selectEach(std::string_view sql, const std::vector<Value>& args,
                                            const std::function<void(Row&)>& onRow) {
  auto outcome = run(sql, args, nullptr, false, &onRow);
  afterCall();
  return outcome;
}

bool hasPlaintextHeader(const QString& path) {
  static const QByteArray header("SQLite format 3\0", 16);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(header.size()) == header;
}

Result<void, SqlError> Database::execute(std::string_view sql, const std::vector<Value>& args) {
  auto outcome = run(sql, args, nullptr, false);
  afterCall();
  return outcome;
}

Result<void, SqlError> Database::executeScript(std::string_view sql) {
  if (sql.size() > static_cast<std::size_t>(INT_MAX)) return fail(misuse("script text too long"));
  const char* at = sql.data();
  const char* end = sql.data() + sql.size();
  while (at < end) {
    authorizedTables_.clear();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, at, static_cast<int>(end - at), &stmt, &tail) != SQLITE_OK) {
      SqlError error = lastError();
      afterCall();
      return fail(std::move(error));
    }
    if (stmt == nullptr) break;  // only blanks or comments were left
    const TableSet writes = std::exchange(authorizedTables_, {});
    beginStatement();
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    Result<void, SqlError> outcome;
    if (rc != SQLITE_DONE) outcome = fail(lastError());
    sqlite3_finalize(stmt);
    endStatement(writes, std::string_view(at, static_cast<std::size_t>((tail ? tail : end) - at)));
    afterCall();  // a script may commit several transactions; each one publishes
    if (!outcome) return outcome;
    if (tail == nullptr || tail <= at) break;
    at = tail;
  }
  return {};
}

Result<Rows, SqlError> Database::select(std::string_view sql, const std::vector<Value>& args) {
  Rows rows;
  auto outcome = run(sql, args, &rows, false);
  afterCall();
  if (!outcome) return fail(outcome.error());
  return rows;
}

Result<std::optional<Row>, SqlError> Database::selectOne(std::string_view sql, const std::vector<Value>& args) {
  Rows rows;
  auto outcome = run(sql, args, &rows, true);
  afterCall();
  if (!outcome) return fail(outcome.error());
  if (rows.empty()) return std::optional<Row>{};
  return std::optional<Row>(std::move(rows.front()));
}

std::int64_t Database::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

int Database::changes() const { return sqlite3_changes(db_); }

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

Result<void, SqlError> Database::transaction(const std::function<Result<void, SqlError>()>& body) {
  // Nested calls, and calls inside a BEGIN someone ran by hand, use savepoints.
  const bool outermost = !inTransaction();
  const std::string savepoint = "tellwick_savepoint_" + std::to_string(levels_.size());
  auto begun = outermost ? run(readOnly_ ? "BEGIN" : "BEGIN IMMEDIATE", {}, nullptr, false)
                         : run("SAVEPOINT " + savepoint, {}, nullptr, false);
  if (!begun) {
    afterCall();
    return begun;
  }
  levels_.emplace_back();

  const auto rollback = [&] {
    // Errors here mean SQLite already rolled back on its own; nothing is left to undo.
    if (outermost) {
      (void)run("ROLLBACK", {}, nullptr, false);
    } else {
      (void)run("ROLLBACK TO " + savepoint, {}, nullptr, false);
      (void)run("RELEASE " + savepoint, {}, nullptr, false);
    }
    levels_.pop_back();
    afterCall();
  };

  Result<void, SqlError> outcome;
  try {
    outcome = body();
  } catch (...) {
    rollback();
    throw;
  }
  if (outcome) outcome = run(outermost ? "COMMIT" : "RELEASE " + savepoint, {}, nullptr, false);
  if (!outcome) {
    rollback();
    return outcome;
  }
  RowChanges written = std::move(levels_.back());
  levels_.pop_back();
  mergeChanges(levels_.back(), written);
  afterCall();
  return {};
}

void Database::beginStatement() { changesAtStart_ = sqlite3_total_changes(db_); }

void Database::endStatement(const TableSet& writtenTables, std::string_view sql) {
  RowChanges& level = levels_.back();
  // The authorizer names every table a statement could write; count them
  // only when rows really changed (this is what sees a DELETE without WHERE).
  // A table written without the hook naming its rows has unknown rows.
  if (sqlite3_total_changes(db_) != changesAtStart_) {
    const bool replaces = mentionsReplace(sql);
    const auto unknownRows = [&](const std::string& table) {
      auto seen = statementRows_.find(table);
      if (seen == statementRows_.end() || replaces) statementRows_[table].markAll();
    };
    for (const std::string& t : writtenTables) unknownRows(t);
    for (const std::string& t : authorizedTables_) unknownRows(t);  // a statement re-prepared while it ran
  }
  mergeChanges(level, statementRows_);
  statementRows_.clear();
  lastUpdatedTable_.clear();
  lastUpdatedRows_ = nullptr;
  authorizedTables_.clear();
}

void Database::afterCall() {
  if (levels_.size() != 1 || inTransaction()) return;
  RowChanges committed = std::exchange(levels_.front(), {});
  if (std::exchange(rollbackSeen_, false)) return;
  if (!file_.empty() && !committed.empty()) CommitHints::instance().record(file_, this, committed);
  publish(std::move(committed));
}

void Database::publish(RowChanges changes) {
  if (changes.empty()) return;
  const bool watched = std::any_of(watches_.begin(), watches_.end(), [](const auto& w) { return w->active; });
  if (!watched && !updates_.hasListener()) return;  // nobody to tell
  pendingCommits_.push_back(std::move(changes));
  scheduleDelivery();
}

void Database::scheduleDelivery() {
  if (deliveryPosted_) return;
  deliveryPosted_ = true;
  QMetaObject::invokeMethod(context_.get(), [this] { deliver(); }, Qt::QueuedConnection);
}

void Database::deliver() {
  deliveryPosted_ = false;
  const std::vector<RowChanges> commits = std::exchange(pendingCommits_, {});
  RowChanges changed;
  for (const RowChanges& c : commits) {
    mergeChanges(changed, c);
    if (updates_.hasListener()) {
      TableSet tables;
      for (const auto& entry : c) tables.insert(entry.first);
      updates_.add(tables);
    }
  }
  // Listeners may add watches or write while we go; walk a copy.
  const auto snapshot = watches_;
  for (const auto& w : snapshot) {
    if (!w->active) continue;
    const bool first = std::exchange(w->dirty, false);
    if (!first && !intersects(w->tables, changed)) continue;
    if (!w->rowChangesOnly) {
      runWatch(*w);
      continue;
    }
    RowChanges mine;
    for (const std::string& t : w->tables) {
      if (first) {
        mine[t].markAll();
      } else if (auto found = changed.find(t); found != changed.end()) {
        mine[t] = found->second;
      }
    }
    w->changes.add(mine);
  }
}

void Database::runWatch(Watch& watch) {
  auto rows = select(watch.sql, watch.args);
  if (rows) {
    watch.controller.add(rows.value());
  } else {
    watch.controller.addError(rows.error().describe());
  }
}

Stream<TableSet> Database::tableUpdates() const { return updates_.stream(); }

// A watch runs while it has listeners: the first one makes it read at the
// next delivery, the last one leaving stops it.
std::function<void()> Database::watchStart(std::weak_ptr<Watch> weak) {
  return [this, weak] {
    if (auto self = weak.lock()) {
      self->active = true;
      self->dirty = true;
      scheduleDelivery();
    }
  };
}

std::function<void()> Database::watchStop(std::weak_ptr<Watch> weak) {
  return [weak] {
    if (auto self = weak.lock()) {
      self->active = false;
      self->dirty = false;
    }
  };
}

Stream<Rows> Database::watch(std::string sql, std::vector<Value> args, TableSet tables) {
  auto w = std::make_shared<Watch>();
  w->sql = std::move(sql);
  w->args = std::move(args);
  w->tables = std::move(tables);
  std::weak_ptr<Watch> weak = w;
  w->controller = StreamController<Rows>(StreamController<Rows>::Hooks{watchStart(weak), watchStop(weak)});
  watches_.push_back(w);
  return w->controller.stream();
}

Stream<RowChanges> Database::watchRowChanges(TableSet tables) {
  auto w = std::make_shared<Watch>();
  w->tables = std::move(tables);
  w->rowChangesOnly = true;
  std::weak_ptr<Watch> weak = w;
  w->changes = StreamController<RowChanges>(StreamController<RowChanges>::Hooks{watchStart(weak), watchStop(weak)});
  watches_.push_back(w);
  return w->changes.stream();
}

void Database::followOtherConnections(std::chrono::milliseconds interval) {
  if (interval.count() <= 0) {
    if (otherConnections_ && !file_.empty()) CommitHints::instance().unfollow(file_, this);
    delete std::exchange(otherConnections_, nullptr);
    return;
  }
  if (!otherConnections_) {
    otherConnections_ = new QTimer(context_.get());
    QObject::connect(otherConnections_, &QTimer::timeout, context_.get(), [this] { checkOtherConnections(); });
    if (!file_.empty()) {
      // A commit told by a connection of this process is looked at now, not
      // at the next poll; one look is queued at a time.
      QObject* context = context_.get();
      auto posted = std::make_shared<std::atomic<bool>>(false);
      hintsSeen_ = CommitHints::instance().follow(file_, this, [this, context, posted] {
        if (posted->exchange(true)) return;
        QMetaObject::invokeMethod(
            context,
            [this, posted] {
              *posted = false;
              if (otherConnections_) checkOtherConnections();
            },
            Qt::QueuedConnection);
      });
    }
  }
  auto version = selectOne("PRAGMA data_version");
  dataVersion_ = version && version.value() ? version.value()->at(0).asInt() : -1;
  otherConnections_->start(interval);
}

void Database::checkOtherConnections() {
  TableSet watched;
  for (const auto& w : watches_) {
    if (w->active) watched.insert(w->tables.begin(), w->tables.end());
  }
  if (watched.empty() || inTransaction()) return;
  auto version = selectOne("PRAGMA data_version");
  if (!version || !version.value()) return;
  const std::int64_t now = version.value()->at(0).asInt();
  const bool changed = dataVersion_ >= 0 && now != dataVersion_;
  dataVersion_ = now;
  // Read after the version: a commit is told only once it is in the file,
  // so what the version shows and nobody told came from elsewhere. Words
  // that arrive later than their commit's version are still taken.
  // Words lost to the log's bound count as a change of everything.
  std::optional<RowChanges> told;
  bool everything = changed;
  if (!file_.empty()) {
    told = CommitHints::instance().since(file_, this, hintsSeen_);
    everything = !told || (changed && told->empty());
  }
  RowChanges changes;
  for (const std::string& t : watched) {
    if (everything) {
      changes[t].markAll();
      continue;
    }
    if (!told) continue;
    if (auto found = told->find(t); found != told->end()) changes[t] = found->second;
  }
  if (!changes.empty()) publish(std::move(changes));
}

void Database::notifyTablesChanged(const TableSet& tables) {
  for (const std::string& t : tables) {
    if (!isInternalTable(t.c_str())) levels_.back()[t].markAll();
  }
  afterCall();
}

Result<UpsertOutcome, SqlError> Database::upsert(std::string_view table,
                                                 const std::vector<std::pair<std::string, Value>>& values,
                                                 const std::vector<std::string>& keyColumns) {
  if (keyColumns.empty()) return fail(misuse("upsert needs at least one key column"));
  const auto isKey = [&](const std::string& column) {
    return std::find(keyColumns.begin(), keyColumns.end(), column) != keyColumns.end();
  };
  std::vector<Value> keyArgs;
  std::string where;
  for (const std::string& key : keyColumns) {
    const auto found = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == key; });
    if (found == values.end()) return fail(misuse("upsert key column '" + key + "' has no value"));
    where += (where.empty() ? "" : " AND ") + quoteIdentifier(key) + " = ?";
    keyArgs.push_back(found->second);
  }

  const std::string name = quoteIdentifier(table);
  std::string set;
  std::vector<Value> updateArgs;
  std::string columns;
  std::string placeholders;
  std::vector<Value> insertArgs;
  for (const auto& [column, value] : values) {
    columns += (columns.empty() ? "" : ", ") + quoteIdentifier(column);
    placeholders += placeholders.empty() ? "?" : ", ?";
    insertArgs.push_back(value);
    if (isKey(column)) continue;
    set += (set.empty() ? "" : ", ") + quoteIdentifier(column) + " = ?";
    updateArgs.push_back(value);
  }
  updateArgs.insert(updateArgs.end(), keyArgs.begin(), keyArgs.end());

  UpsertOutcome outcome = UpsertOutcome::inserted;
  auto written = transaction([&]() -> Result<void, SqlError> {
    if (set.empty()) {
      // Nothing to update: an existing row is left as it is.
      auto existing = selectOne("SELECT 1 FROM " + name + " WHERE " + where, keyArgs);
      if (!existing) return fail(existing.error());
      if (existing.value()) {
        outcome = UpsertOutcome::updated;
        return {};
      }
    } else {
      auto updated = execute("UPDATE " + name + " SET " + set + " WHERE " + where, updateArgs);
      if (!updated) return updated;
      if (changes() > 0) {
        outcome = UpsertOutcome::updated;
        return {};
      }
    }
    return execute("INSERT INTO " + name + " (" + columns + ") VALUES (" + placeholders + ")", insertArgs);
  });
  if (!written) return fail(written.error());
  return outcome;
}

Result<std::string, SqlError> Database::cipherVersion() {
  auto row = selectOne("PRAGMA cipher_version");
  if (!row) return fail(row.error());
  return row.value() ? row.value()->at(0).asText() : std::string();
}

Result<int, SqlError> Database::userVersion() {
  auto row = selectOne("PRAGMA user_version");
  if (!row) return fail(row.error());
  return row.value() ? static_cast<int>(row.value()->at(0).asInt()) : 0;
}

Result<void, SqlError> Database::setUserVersion(int version) {
  // PRAGMA takes no bound values; the number is ours, not outside text.
  return execute("PRAGMA user_version = " + std::to_string(version));
}

int Database::authorize(void* self, int action, const char* a, const char*, const char*, const char*) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (!isInternalTable(a)) static_cast<Database*>(self)->authorizedTables_.insert(a);
      break;
    default: break;
  }
  return SQLITE_OK;
}

void Database::onUpdate(void* self, int, const char*, const char* table, long long rowId) {
  auto* db = static_cast<Database*>(self);
  // Called once per row: skip the map lookup while the same table repeats.
  if (db->lastUpdatedRows_ == nullptr || db->lastUpdatedTable_ != table) {
    if (isInternalTable(table)) return;
    db->lastUpdatedTable_ = table;
    db->lastUpdatedRows_ = &db->statementRows_[db->lastUpdatedTable_];
  }
  TableRowChanges& rows = *db->lastUpdatedRows_;
  if (rows.allRows) return;
  rows.rowIds.insert(rowId);
  if (rows.rowIds.size() > kMaxTrackedRows) rows.markAll();
}

void Database::onRollback(void* self) { static_cast<Database*>(self)->rollbackSeen_ = true; }

std::string quoteIdentifier(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace tellwick::sql
