#include "core/sync/download_apply.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QUuid>

#include "core/database/local_only_writes.h"
#include "core/database/synced_table_registry.h"
#include "core/database/tables/row_support.h"
#include "core/sync/download_values.h"
#include "core/sync/sync_database.h"
#include "core/sync/upload_queue.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>

namespace tellwick::sync {

namespace {

SyncError applySqlError(const sql::SqlError& error) { return SyncError{"SqlError", error.describe()}; }

// Stored as given; the typed layer's lenient reads handle a value of the wrong kind.
sql::Value storedValueOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return sql::Value::null();
    case Json::value_t::string:
      return sql::Value(value.get<std::string>());
    case Json::value_t::boolean:
      return sql::Value(value.get<bool>());
    case Json::value_t::number_integer:
      return sql::Value(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return sql::Value(static_cast<double>(number));
      }
      return sql::Value(static_cast<std::int64_t>(number));
    }
    case Json::value_t::number_float:
      return sql::Value(value.get<double>());
    case Json::value_t::object:
    case Json::value_t::array:
    case Json::value_t::binary:
      return sql::Value(dumpJson(value));
  }
  return sql::Value::null();
}

constexpr int kQueueReadAtOnce = 1000;

// Which rows have a change waiting: a short queue (the common case next to a
// download) is read once per slice; a long one is asked row by row.
class QueuedRows {
 public:
  Result<void, sql::SqlError> load(sql::Database& db) {
    db_ = &db;
    rows_.clear();
    int read = 0;
    auto loaded = db.selectEach(std::string("SELECT table_name, row_id FROM ") + database::kUploadQueueTable +
                                    " LIMIT " + std::to_string(kQueueReadAtOnce + 1),
                                {}, [&](const sql::Row& row) {
                                  ++read;
                                  rows_.emplace(row.at(0).asText(), row.at(1).asText());
                                });
    if (!loaded) return loaded;
    perRow_ = read > kQueueReadAtOnce;
    return {};
  }

  Result<bool, sql::SqlError> contains(const DownloadedRow& row) const {
    if (!perRow_) return rows_.contains({row.table, row.id});
    auto found = db_->selectOne(std::string("SELECT 1 FROM ") + database::kUploadQueueTable +
                                    " WHERE table_name = ? AND row_id = ? LIMIT 1",
                                {row.table, row.id});
    if (!found) return fail(found.error());
    return found.value().has_value();
  }

 private:
  sql::Database* db_ = nullptr;
  std::set<std::pair<std::string, std::string>> rows_;
  bool perRow_ = false;
};

// A put's values: "id", then the declared columns it names, in the table's order.
struct PutValues {
  std::vector<std::size_t> columns;  // indexes into the table's declared columns
  std::vector<sql::Value> values;    // the id's, then one per column
};

PutValues putValuesOf(const SyncTable& table, const DownloadedRow& row) {
  PutValues put;
  put.values.emplace_back(row.id);
  if (!row.data.is_object()) return put;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    const auto found = row.data.find(table.columns[i].name);
    if (found == row.data.end()) continue;
    put.columns.push_back(i);
    put.values.push_back(storedValueOf(*found));
  }
  return put;
}

// Puts of rows that neither exist yet nor wait in the queue, next to each
// other in the download, with the same columns: inserted by one statement.
// Every statement that writes journals each page it touches once (and the
// cipher encrypts that copy), so rows inserted one by one copy the same table
// and index pages again for every row.
class PendingInserts {
 public:
  explicit PendingInserts(sql::Database& db) : db_(db) {
    rowLimit_ = std::max(1, sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1));
  }

  std::size_t size() const { return rows_; }
  // What inserting the rows held should take, going by the rows inserted so far.
  std::chrono::nanoseconds expectedCost() const {
    return inserted_ == 0 ? std::chrono::nanoseconds(0) : spent_ * static_cast<std::int64_t>(rows_) / inserted_;
  }
  bool holds(const std::string& id) const { return ids_.contains(id); }
  // Whether a put of `table` with `columns` can join the rows held.
  bool fits(const SyncTable& table, const std::vector<std::size_t>& columns) const {
    if (rows_ == 0) return true;
    return &table == table_ && columns == columns_ &&
           static_cast<int>(values_.size() + columns.size() + 1) <= rowLimit_;
  }

  void add(const SyncTable& table, const std::string& id, PutValues put) {
    if (rows_ == 0) {
      table_ = &table;
      columns_ = std::move(put.columns);
    }
    ids_.insert(id);
    for (sql::Value& value : put.values) values_.push_back(std::move(value));
    ++rows_;
  }

  Result<void, sql::SqlError> flush() {
    if (rows_ == 0) return {};
    std::string names = "\"id\"";
    std::string row = "(?";
    for (std::size_t column : columns_) {
      names += ", " + sql::quoteIdentifier(table_->columns[column].name);
      row += ", ?";
    }
    row += ")";
    std::string statement = "INSERT INTO " + sql::quoteIdentifier(table_->name) + " (" + names + ") VALUES " + row;
    for (std::size_t i = 1; i < rows_; ++i) statement += ", " + row;
    QElapsedTimer clock;
    clock.start();
    auto inserted = db_.execute(statement, values_);
    spent_ += std::chrono::nanoseconds(clock.nsecsElapsed());
    inserted_ += static_cast<std::int64_t>(rows_);
    rows_ = 0;
    values_.clear();
    ids_.clear();
    return inserted;
  }

 private:
  sql::Database& db_;
  int rowLimit_ = 999;  // bound values per statement
  const SyncTable* table_ = nullptr;
  std::vector<std::size_t> columns_;
  std::vector<sql::Value> values_;
  std::set<std::string> ids_;
  std::size_t rows_ = 0;
  std::chrono::nanoseconds spent_{0};
  std::int64_t inserted_ = 0;
};

// Rows gathered for one statement at most, so a slice's budget is checked
// after no more than this much unseen work.
constexpr std::size_t kInsertedAtOnce = 16;

// Whether the local row already holds what the download says of it.
Result<bool, sql::SqlError> sameAsLocal(sql::Database& db, const SyncTable& table, const DownloadedRow& row) {
  const std::string name = sql::quoteIdentifier(table.name);
  if (row.kind == DownloadedRow::Kind::remove) {
    auto existing = db.selectOne("SELECT 1 FROM " + name + " WHERE \"id\" = ?", {sql::Value(row.id)});
    if (!existing) return fail(existing.error());
    return !existing.value().has_value();
  }
  PutValues put = putValuesOf(table, row);
  if (put.columns.empty()) return true;
  std::string columns;
  for (std::size_t column : put.columns) {
    columns += (columns.empty() ? "" : ", ") + sql::quoteIdentifier(table.columns[column].name);
  }
  auto local = db.selectOne("SELECT " + columns + " FROM " + name + " WHERE \"id\" = ?", {sql::Value(row.id)});
  if (!local) return fail(local.error());
  if (!local.value()) return false;
  for (std::size_t i = 0; i < put.columns.size(); ++i) {
    if (!((*local.value()).at(i) == put.values[i + 1])) return false;
  }
  return true;
}

StreamController<ReplacedVersion>& replacedController() {
  static StreamController<ReplacedVersion> controller;
  return controller;
}

std::string contentHash(const std::string& content) {
  return QCryptographicHash::hash(QByteArrayView(content.data(), static_cast<qsizetype>(content.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// The contents kept per document: an echo of an upload can arrive after the
// next one was sent.
constexpr int kReadContentsKept = 8;

Result<void, sql::SqlError> storeReadContent(sql::Database& db, const std::string& documentId, const std::string& content) {
  const std::string table = database::kReadContentsTable;
  if (auto stored = db.execute("INSERT OR REPLACE INTO " + table + " (document_id, content_hash) VALUES (?, ?)",
                               {sql::Value(documentId), sql::Value(contentHash(content))});
      !stored) {
    return stored;
  }
  return db.execute("DELETE FROM " + table + " WHERE document_id = ? AND rowid NOT IN (SELECT rowid FROM " + table +
                        " WHERE document_id = ? ORDER BY rowid DESC LIMIT " + std::to_string(kReadContentsKept) + ")",
                    {sql::Value(documentId), sql::Value(documentId)});
}

// Whether this device read the document on the backend at all, and `content` among what it read.
struct ReadContents {
  bool any = false;
  bool known = false;
};

Result<ReadContents, sql::SqlError> readContents(sql::Database& db, const std::string& documentId,
                                                 const std::string& content) {
  auto row = db.selectOne(std::string("SELECT COUNT(*), COALESCE(SUM(content_hash = ?), 0) FROM ") +
                              database::kReadContentsTable + " WHERE document_id = ?",
                          {sql::Value(contentHash(content)), sql::Value(documentId)});
  if (!row) return fail(row.error());
  if (!row.value()) return ReadContents{};
  return ReadContents{(*row.value()).at(0).asInt() > 0, (*row.value()).at(1).asInt() > 0};
}

// A device past its first checkpoint has read every row since, so a document
// it never read predates the record; before it, this device read nothing.
Result<bool, sql::SqlError> hadCheckpoint(sql::Database& db) {
  auto cursor = db.selectOne(std::string("SELECT 1 FROM ") + database::kSyncStateTable + " WHERE key = ?",
                             {sql::Value(std::string(kSyncCursorKey))});
  if (!cursor) return fail(cursor.error());
  return cursor.value().has_value();
}

// `content` of a document kept as the "Before sync replaced" snapshot (once
// per content), local to this device.
Result<void, sql::SqlError> keepSnapshotOf(sql::Database& db, const std::string& documentId, const sql::Value& projectId,
                                           const std::string& content, bool own, std::vector<ReplacedVersion>& kept) {
  auto known = db.selectOne("SELECT 1 FROM document_snapshots WHERE document_id = ? AND name = ? AND content = ?",
                            {sql::Value(documentId), sql::Value(std::string(kReplacedVersionSnapshotName)), sql::Value(content)});
  if (!known) return fail(known.error());
  if (known.value()) return {};
  const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  auto inserted = db.execute(
      "INSERT INTO document_snapshots (id, document_id, project_id, name, content, created_at, is_auto) "
      "VALUES (?, ?, ?, ?, ?, ?, 0)",
      {sql::Value(id), sql::Value(documentId), projectId, sql::Value(std::string(kReplacedVersionSnapshotName)),
       sql::Value(content), sql::Value(now)});
  if (!inserted) return inserted;
  logDebug(QStringLiteral("[PowerSync] Kept %1 version of document %2 (%3 bytes) that sync replaces")
               .arg(own ? QStringLiteral("this device's") : QStringLiteral("the other"), QString::fromStdString(documentId))
               .arg(content.size()));
  kept.push_back(ReplacedVersion{documentId, id, own});
  return {};
}

// The other side's content of a document that this device's own version
// replaces (or will) on the backend. Nothing when the local row is gone or
// holds the same.
Result<void, sql::SqlError> keepReplacedContent(sql::Database& db, const std::string& documentId,
                                                const std::string& theirs, std::vector<ReplacedVersion>& kept) {
  auto local = db.selectOne("SELECT content, project_id FROM documents WHERE id = ?", {sql::Value(documentId)});
  if (!local) return fail(local.error());
  if (!local.value() || (*local.value()).at(0).asText() == theirs) return {};
  return keepSnapshotOf(db, documentId, (*local.value()).at(1), theirs, false, kept);
}

// A downloaded document whose upload replaced this device's own text (its
// mark names the local content and the content it brings): the local text is
// kept before the download replaces it here too.
Result<void, sql::SqlError> keepOwnReplacedContent(sql::Database& db, const DownloadedRow& row,
                                                   std::vector<ReplacedVersion>& kept) {
  if (row.table != "documents" || row.kind != DownloadedRow::Kind::put || !row.data.is_object()) return {};
  const auto mark = row.data.find(kReplacedContentColumn);
  const auto content = row.data.find("content");
  if (mark == row.data.end() || !mark->is_string() || content == row.data.end() || !content->is_string()) return {};
  auto local = db.selectOne("SELECT content, project_id FROM documents WHERE id = ?", {sql::Value(row.id)});
  if (!local) return fail(local.error());
  if (!local.value()) return {};
  const std::string ours = (*local.value()).at(0).asText();
  const std::string& theirs = content->get<std::string>();
  if (ours == theirs || replacedContentMark(ours, theirs) != mark->get<std::string>()) return {};
  return keepSnapshotOf(db, row.id, (*local.value()).at(1), ours, true, kept);
}

// A document's downloaded content that the waiting local change will replace
// on the backend. Either way the content counts as read by this device.
Result<void, sql::SqlError> keepReplacedVersion(sql::Database& db, const DownloadedRow& row,
                                                std::vector<ReplacedVersion>& kept) {
  if (row.table != "documents" || row.kind != DownloadedRow::Kind::put || !row.data.is_object()) return {};
  const auto content = row.data.find("content");
  if (content == row.data.end() || !content->is_string()) return {};
  const std::string theirs = content->get<std::string>();
  // This device's own earlier upload coming back is no other version.
  auto read = readContents(db, row.id, theirs);
  if (!read) return fail(read.error());
  if (auto noted = storeReadContent(db, row.id, theirs); !noted) return noted;
  if (read.value().known) return {};
  return keepReplacedContent(db, row.id, theirs, kept);
}

// What the backend holds of a document as this device saw it go by.
Result<void, sql::SqlError> noteDownloadedContent(sql::Database& db, const DownloadedRow& row) {
  if (row.table != "documents") return {};
  if (row.kind == DownloadedRow::Kind::remove) {
    return db.execute(std::string("DELETE FROM ") + database::kReadContentsTable + " WHERE document_id = ?",
                      {sql::Value(row.id)});
  }
  if (!row.data.is_object()) return {};
  const auto content = row.data.find("content");
  if (content == row.data.end() || !content->is_string()) return {};
  return storeReadContent(db, row.id, content->get<std::string>());
}

Result<void, sql::SqlError> applyRow(sql::Database& db, const SyncTable& table, const DownloadedRow& row,
                                     const QueuedRows& queued, PendingInserts& pending,
                                     std::set<std::pair<std::string, std::string>>* behind,
                                     std::vector<ReplacedVersion>& kept) {
  // The local change wins until it is uploaded. The backend's value may hold
  // another device's columns too, and may be the last it sends of the row
  // (its echo of this very upload can come before the upload's answer):
  // what differs is fetched again once the change is sent.
  auto waiting = queued.contains(row);
  if (!waiting) return fail(waiting.error());
  if (waiting.value()) {
    if (auto keptVersion = keepReplacedVersion(db, row, kept); !keptVersion) return keptVersion;
    if (!behind) return {};
    auto same = sameAsLocal(db, table, row);
    if (!same) return fail(same.error());
    if (!same.value()) behind->emplace(row.table, row.id);
    return {};
  }
  if (auto noted = noteDownloadedContent(db, row); !noted) return noted;
  if (auto own = keepOwnReplacedContent(db, row, kept); !own) return own;
  const std::string name = sql::quoteIdentifier(table.name);
  if (row.kind == DownloadedRow::Kind::put && !pending.holds(row.id)) {
    auto existing = db.selectOne("SELECT 1 FROM " + name + " WHERE \"id\" = ?", {sql::Value(row.id)});
    if (!existing) return fail(existing.error());
    PutValues put = putValuesOf(table, row);
    if (!existing.value()) {
      if (!pending.fits(table, put.columns)) {
        if (auto flushed = pending.flush(); !flushed) return flushed;
      }
      pending.add(table, row.id, std::move(put));
      if (pending.size() >= kInsertedAtOnce) return pending.flush();
      return {};
    }
    // An existing row takes the columns the put names; one without any stays as it is.
    if (auto flushed = pending.flush(); !flushed) return flushed;
    if (put.columns.empty()) return {};
    std::string set;
    std::vector<sql::Value> args;
    for (std::size_t i = 0; i < put.columns.size(); ++i) {
      set += (set.empty() ? "" : ", ") + sql::quoteIdentifier(table.columns[put.columns[i]].name) + " = ?";
      args.push_back(std::move(put.values[i + 1]));
    }
    args.push_back(std::move(put.values[0]));
    return db.execute("UPDATE " + name + " SET " + set + " WHERE \"id\" = ?", args);
  }
  // Whatever else comes after the rows held, in its order.
  if (auto flushed = pending.flush(); !flushed) return flushed;
  if (row.kind == DownloadedRow::Kind::remove) return db.execute("DELETE FROM " + name + " WHERE \"id\" = ?", {row.id});
  // A second put of a row held: it exists now.
  return applyRow(db, table, row, queued, pending, behind, kept);
}

// A downloaded row whose values its table cannot hold: logged by table, id
// and column, and listed among the skipped changes as received and refused.
Result<void, sql::SqlError> refuseRow(sql::Database& db, const DownloadedRow& row, const DownloadedValues& checked) {
  logDebug(QStringLiteral("[PowerSync] Refused downloaded %1 row %2: column %3 cannot be read")
               .arg(QString::fromStdString(row.table), QString::fromStdString(row.id),
                    QString::fromStdString(checked.refusedColumn)));
  auto recorded = recordSkippedChange(
      db, SkippedChange{row.table, row.id, std::string(kReceivedOperation), "Received and refused: " + *checked.refusal, ""});
  if (!recorded) return fail(sql::SqlError{.code = recorded.error().sqliteCode, .message = recorded.error().message});
  return {};
}

}  // namespace

Stream<ReplacedVersion> replacedVersions() { return replacedController().stream(); }

void announceReplacedVersion(const ReplacedVersion& version) { replacedController().add(version); }

Result<std::size_t, SyncError> applyDownloadedSlice(SyncDatabase& database, const std::vector<DownloadedRow>& rows,
                                                    std::size_t from, const DownloadSlice& slice,
                                                    std::set<std::string>& loggedTables, DownloadPace& pace,
                                                    std::set<std::pair<std::string, std::string>>* behind) {
  sql::Database& db = database.connection();
  std::size_t next = from;
  std::chrono::nanoseconds rowWork{0};
  QElapsedTimer clock;
  clock.start();
  database::LocalOnlyWriteScope localOnly(&database);
  std::vector<ReplacedVersion> kept;
  auto applied = db.transaction([&]() -> Result<void, sql::SqlError> {
    kept.clear();
    QueuedRows queued;
    if (auto loaded = queued.load(db); !loaded) return loaded;
    PendingInserts pending(db);
    while (next < rows.size()) {
      const DownloadedRow& row = rows[next];
      if (const SyncTable* table = database.schema().table(row.table)) {
        const DownloadedValues checked = checkDownloadedValues(row);
        if (checked.refusal) {
          // The rest of the download goes on; the row stays as this device had it.
          if (auto refused = refuseRow(db, row, checked); !refused) return refused;
        } else if (auto done = applyRow(db, *table, checked.normalised ? *checked.normalised : row, queued, pending,
                                        behind, kept);
                   !done) {
          return done;
        } else {
          for (const std::string& column : checked.leftOut) {
            logDebug(QStringLiteral("[PowerSync] Left out the unreadable %1 of downloaded %2 row %3")
                         .arg(QString::fromStdString(column), QString::fromStdString(row.table),
                              QString::fromStdString(row.id)));
          }
        }
      } else if (loggedTables.insert(row.table).second) {
        logDebug(QStringLiteral("[PowerSync] Skipped downloaded rows of unknown table %1")
                     .arg(QString::fromStdString(row.table)));
      }
      ++next;
      if (slice.maxRows > 0 && next - from >= slice.maxRows) break;
      if (!pace.commitPerRow && next - from >= kInsertedAtOnce) break;
      const auto committing = pace.commitPerRow.value_or(std::chrono::nanoseconds(0)) * static_cast<std::int64_t>(next - from);
      if (std::chrono::nanoseconds(clock.nsecsElapsed()) + pending.expectedCost() + committing >= slice.budget) break;
    }
    auto flushed = pending.flush();
    rowWork = std::chrono::nanoseconds(clock.nsecsElapsed());
    return flushed;
  });
  if (!applied) return fail(applySqlError(applied.error()));
  for (const ReplacedVersion& version : kept) announceReplacedVersion(version);
  // The commit writes (and encrypts) the pages of the rows applied: the next slice counts them in.
  if (next > from) {
    pace.commitPerRow = (std::chrono::nanoseconds(clock.nsecsElapsed()) - rowWork) / static_cast<std::int64_t>(next - from);
  }
  return next;
}

std::string replacedContentMark(const std::string& replaced, const std::string& by) {
  return contentHash(replaced) + ":" + contentHash(by);
}

bool keepsReplacedVersion(SyncDatabase& database, const std::string& documentId, const std::string& content) {
  auto known = database.connection().selectOne(
      "SELECT 1 FROM document_snapshots WHERE document_id = ? AND name = ? AND content = ?",
      {sql::Value(documentId), sql::Value(std::string(kReplacedVersionSnapshotName)), sql::Value(content)});
  return known && known.value().has_value();
}

bool mayKeepServerVersion(SyncDatabase& database, const std::string& documentId) {
  sql::Database& db = database.connection();
  auto read = readContents(db, documentId, std::string());
  if (!read || read.value().any) return true;
  auto checkpoint = hadCheckpoint(db);
  return !checkpoint || !checkpoint.value();
}

std::set<std::string> mayKeepServerVersions(SyncDatabase& database, const std::vector<std::string>& documentIds) {
  sql::Database& db = database.connection();
  std::set<std::string> may(documentIds.begin(), documentIds.end());
  auto checkpoint = hadCheckpoint(db);
  if (!checkpoint || !checkpoint.value()) return may;
  // Past a checkpoint only the documents this device read may keep anything.
  constexpr std::size_t kIdsAtOnce = 250;
  std::set<std::string> read;
  for (std::size_t at = 0; at < documentIds.size(); at += kIdsAtOnce) {
    const std::size_t count = std::min(kIdsAtOnce, documentIds.size() - at);
    std::string marks;
    std::vector<sql::Value> args;
    for (std::size_t i = 0; i < count; ++i) {
      marks += i > 0 ? ", ?" : "?";
      args.emplace_back(documentIds[at + i]);
    }
    auto rows = db.select(std::string("SELECT DISTINCT document_id FROM ") + database::kReadContentsTable +
                              " WHERE document_id IN (" + marks + ")",
                          args);
    if (!rows) {
      // As for one document: a read that fails reads the backend's version.
      read.insert(documentIds.begin() + static_cast<std::ptrdiff_t>(at),
                  documentIds.begin() + static_cast<std::ptrdiff_t>(at + count));
      continue;
    }
    for (const sql::Row& row : rows.value()) read.insert(row.at(0).asText());
  }
  return read;
}

Result<std::optional<ReplacedVersion>, SyncError> keepServerVersionBeforeUpload(SyncDatabase& database,
                                                                                 const std::string& documentId,
                                                                                 const std::string& theirs,
                                                                                 const std::string& ours) {
  if (theirs == ours) return std::optional<ReplacedVersion>();
  sql::Database& db = database.connection();
  database::LocalOnlyWriteScope localOnly(&database);
  std::vector<ReplacedVersion> kept;
  auto checked = db.transaction([&]() -> Result<void, sql::SqlError> {
    kept.clear();
    auto read = readContents(db, documentId, theirs);
    if (!read) return fail(read.error());
    if (read.value().any) {
      if (read.value().known) return {};
    } else {
      auto checkpoint = hadCheckpoint(db);
      if (!checkpoint) return fail(checkpoint.error());
      if (checkpoint.value()) return {};
    }
    return keepReplacedContent(db, documentId, theirs, kept);
  });
  if (!checked) return fail(applySqlError(checked.error()));
  if (kept.empty()) return std::optional<ReplacedVersion>();
  announceReplacedVersion(kept.front());
  return std::optional<ReplacedVersion>(kept.front());
}

Result<void, SyncError> noteReadContent(SyncDatabase& database, const std::string& documentId,
                                        const std::string& content) {
  database::LocalOnlyWriteScope localOnly(&database);
  if (auto stored = storeReadContent(database.connection(), documentId, content); !stored) {
    return fail(applySqlError(stored.error()));
  }
  return {};
}

Result<void, SyncError> noteReadContents(SyncDatabase& database,
                                         const std::vector<std::pair<std::string, std::string>>& contents) {
  sql::Database& db = database.connection();
  database::LocalOnlyWriteScope localOnly(&database);
  // One commit for a whole request's rows, not two for each.
  auto stored = db.transaction([&]() -> Result<void, sql::SqlError> {
    for (const auto& [documentId, content] : contents) {
      if (auto one = storeReadContent(db, documentId, content); !one) return one;
    }
    return {};
  });
  if (!stored) return fail(applySqlError(stored.error()));
  return {};
}

Result<void, SyncError> clearSyncedData(SyncDatabase& database) {
  sql::Database& db = database.connection();
  database::LocalOnlyWriteScope localOnly(&database);
  auto cleared = db.transaction([&]() -> Result<void, sql::SqlError> {
    for (const SyncTable& table : database.schema().tables) {
      if (auto emptied = db.execute("DELETE FROM " + sql::quoteIdentifier(table.name)); !emptied) return emptied;
    }
    for (const char* own : {database::kUploadQueueTable, database::kSyncStateTable, database::kReadContentsTable}) {
      if (auto emptied = db.execute(std::string("DELETE FROM ") + own); !emptied) return emptied;
    }
    return {};
  });
  if (!cleared) return fail(applySqlError(cleared.error()));
  // The rows no list could read went with the rest.
  database::forgetUnreadableRows();
  return {};
}

}  // namespace tellwick::sync
