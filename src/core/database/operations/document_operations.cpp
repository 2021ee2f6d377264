#include "core/database/operations/document_operations.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/database/app_database.h"
#include "core/database/migrations/row_default_repair.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_listing_indexes.h"
#include "core/database/operations/project_document_list.h"
#include "core/database/operations/project_operations.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/bookmarks_table.h"
#include "core/database/tables/owned_rows.h"
#include "core/database/tables/row_support.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

constexpr const char* kUntitled = "Untitled";
constexpr const char* kBySortOrder = "sort_order ASC";
// Ties by rowid, so that a full read and the live list kept between changes
// agree on the order of equal sort orders.
constexpr const char* kBySortOrderThenRow = "sort_order ASC, rowid ASC";

// Stamps are UTC, so that stored times sort as texts.
DateTime now() { return DateTime::nowUtc(); }

std::string documentTrimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  return text.substr(first, last - first + 1);
}

template <class T>
void defaultIfAbsent(Value<T>& v, T fallback) {
  if (!v.present()) v = Value<T>(std::move(fallback));
}

bool isNullRead(const DatabaseError& error) { return error.is<NullValueError>(); }

std::optional<std::string> givenText(const Value<std::string>& v) {
  return v.present() ? v.valueOrNull() : std::nullopt;
}

std::optional<std::string> projectIdOf(AppDatabase& db, const std::string& documentId) {
  auto row = db.connection().selectOne("SELECT project_id FROM documents WHERE id = ? LIMIT 1", {documentId});
  if (!row || !row.value() || row.value()->at(0).isNull()) return std::nullopt;
  return row.value()->at(0).asText();
}

// The project's word count follows each write that can change its
// manuscript's sum. Its failure leaves that write as it is: the next one, or
// opening the project, counts again.
void recountProject(AppDatabase& db, const std::optional<std::string>& projectId) {
  if (!projectId) return;
  if (auto counted = ProjectOperations(db).refreshManuscriptWordCount(*projectId); !counted) {
    logDebug(QStringLiteral("DocumentOperations: project word count not refreshed: %1")
                 .arg(QString::fromStdString(counted.error().logText())));
  }
}

// What one document adds to its project's manuscript sum, as the recount's
// own query reads it.
struct CountedShare {
  std::optional<std::string> projectId;
  std::int64_t words = 0;
};

std::optional<CountedShare> countedShareOf(AppDatabase& db, const std::string& documentId) {
  auto row = db.connection().selectOne(
      "SELECT project_id, CASE WHEN is_deleted = 0 AND include_in_compile = 1 THEN COALESCE(word_count, 0) ELSE 0 END "
      "FROM documents WHERE id = ? LIMIT 1",
      {documentId});
  if (!row || !row.value()) return std::nullopt;
  CountedShare share;
  if (!row.value()->at(0).isNull()) share.projectId = row.value()->at(0).asText();
  share.words = row.value()->at(1).asInt();
  return share;
}

// After a write of one document: the project's count moves by the document's
// change instead of summing every document again. The stored count follows
// every write, so the sum and the adjusted count agree; a project without a
// count, a document that changed project, or a failed read or write counts again.
void adjustProjectCount(AppDatabase& db, const std::optional<CountedShare>& before, const std::string& documentId) {
  const std::optional<CountedShare> after = countedShareOf(db, documentId);
  if (!before || !after || before->projectId != after->projectId) {
    if (after) recountProject(db, after->projectId);
    if (before && (!after || before->projectId != after->projectId)) recountProject(db, before->projectId);
    return;
  }
  const std::int64_t delta = after->words - before->words;
  if (delta == 0 || !after->projectId) return;
  auto moved = db.connection().execute(
      "UPDATE projects SET current_word_count = current_word_count + ? WHERE id = ? AND current_word_count IS NOT NULL",
      {delta, *after->projectId});
  if (moved && db.connection().changes() > 0) return;
  // Nothing moved: no such project (nothing to count), or one whose synced row has no count yet.
  auto uncounted = db.connection().selectOne("SELECT 1 FROM projects WHERE id = ? AND current_word_count IS NULL",
                                             {*after->projectId});
  if (!moved || !uncounted || uncounted.value()) recountProject(db, after->projectId);
}

// Runs the read; when it met a row lacking a value, repairs the table once and
// gives the second run's outcome.
template <class T, class Read>
Result<T, DatabaseError> readWithRepair(AppDatabase& db, const Read& read) {
  auto first = read();
  if (first.ok() || !isNullRead(first.error())) return first;
  if (auto repaired = repairDocumentsTableDefaults(db); !repaired) return fail(repaired.error());
  // What the repair could not fill leaves its row out of a list.
  RepairedReadScope repairedRead;
  return read();
}

Result<std::vector<std::string>, DatabaseError> childIds(AppDatabase& db, const std::string& parentId,
                                                         const char* condition) {
  const std::string sqlText = std::string("SELECT id FROM documents WHERE parent_id = ?") + condition;
  auto rows = db.connection().select(sqlText, {parentId});
  if (!rows) return fail(DatabaseError(rows.error()));
  std::vector<std::string> ids;
  for (const auto& row : rows.value()) {
    if (!row.at(0).isNull()) ids.push_back(row.at(0).asText());
  }
  return ids;
}

Result<void, DatabaseError> softDeleteTree(AppDatabase& db, const std::string& id, const DateTime& at,
                                           std::set<std::string>& visited) {
  if (!visited.insert(id).second) return {};
  auto children = childIds(db, id, " AND is_deleted = 0");
  if (!children) return fail(children.error());
  for (const auto& child : children.value()) {
    if (auto done = softDeleteTree(db, child, at, visited); !done) return done;
  }
  DocumentsTableCompanion c;
  c.isDeleted = true;
  c.deletedAt = at;
  c.updatedAt = at;
  auto updated = db.documentsTable().update(c, Where{"id = ?", {id}});
  if (!updated) return fail(updated.error());
  return {};
}

// The stored deletion time of a row, as its text (texts compare exactly).
struct TrashState {
  bool exists = false;
  bool isDeleted = false;
  std::optional<std::string> deletedAt;
  std::optional<std::string> parentId;
  std::int64_t depth = 0;
};

Result<TrashState, DatabaseError> trashState(AppDatabase& db, const std::string& id) {
  auto row = db.connection().selectOne("SELECT is_deleted, deleted_at, parent_id, depth FROM documents WHERE id = ? LIMIT 1",
                                       {id});
  if (!row) return fail(DatabaseError(row.error()));
  TrashState state;
  if (!row.value()) return state;
  const auto& r = *row.value();
  state.exists = true;
  state.isDeleted = r.at(0).asInt() != 0;
  if (!r.at(1).isNull()) state.deletedAt = r.at(1).asText();
  if (!r.at(2).isNull()) state.parentId = r.at(2).asText();
  state.depth = r.at(3).asInt();
  return state;
}

// `depthShift` moves the restored rows' depths along with a row that comes
// back at the root.
Result<void, DatabaseError> restoreTree(AppDatabase& db, const std::string& id,
                                        const std::optional<std::string>& stamp, std::int64_t depthShift,
                                        std::set<std::string>& visited) {
  if (!visited.insert(id).second) return {};
  const auto at = now();
  auto rows = db.connection().select("SELECT id, deleted_at FROM documents WHERE parent_id = ? AND is_deleted = 1",
                                     {id});
  if (!rows) return fail(DatabaseError(rows.error()));
  for (const auto& row : rows.value()) {
    if (row.at(0).isNull()) continue;
    const std::optional<std::string> childStamp =
        row.at(1).isNull() ? std::nullopt : std::optional<std::string>(row.at(1).asText());
    // Only what the same soft delete stamped: children trashed on their own stay.
    if (childStamp != stamp) continue;
    if (auto done = restoreTree(db, row.at(0).asText(), stamp, depthShift, visited); !done) return done;
  }
  DocumentsTableCompanion c;
  c.isDeleted = false;
  c.deletedAt = Value<DateTime>::null();
  c.updatedAt = at;
  auto updated = db.documentsTable().update(c, Where{"id = ?", {id}});
  if (!updated) return fail(updated.error());
  if (depthShift != 0) {
    auto shifted = db.connection().execute("UPDATE documents SET depth = depth + ? WHERE id = ?", {depthShift, id});
    if (!shifted) return fail(DatabaseError(shifted.error()));
  }
  return {};
}

Result<void, DatabaseError> deleteTree(AppDatabase& db, const std::string& id, std::set<std::string>& visited) {
  if (!visited.insert(id).second) return {};
  auto children = childIds(db, id, "");
  if (!children) return fail(children.error());
  for (const auto& child : children.value()) {
    if (auto done = deleteTree(db, child, visited); !done) return done;
  }
  auto bookmarks = db.bookmarksTable().deleteWhere(Where{"source_doc_id = ? OR target_doc_id = ?", {id, id}});
  if (!bookmarks) return fail(bookmarks.error());
  auto removed = db.documentsTable().deleteWhere(Where{"id = ?", {id}});
  if (!removed) return fail(removed.error());
  return {};
}

// A trashed row always carries a deletion time: the given one, else the
// stored one, else now.
Result<DocumentsTableCompanion, DatabaseError> withDeletionTime(AppDatabase& db, DocumentsTableCompanion c,
                                                                const DocumentsTableCompanion& given) {
  const bool trashed = c.isDeleted.present() && !c.isDeleted.isNull() && c.isDeleted.value();
  if (!trashed) return c;
  if (given.deletedAt.present() && !given.deletedAt.isNull()) {
    c.deletedAt = given.deletedAt;
    return c;
  }
  if (given.id.present() && !given.id.isNull()) {
    auto stored = db.connection().selectOne("SELECT deleted_at FROM documents WHERE id = ? LIMIT 1", {given.id.value()});
    if (!stored) return fail(DatabaseError(stored.error()));
    if (stored.value() && !stored.value()->at(0).isNull()) {
      if (auto parsed = DateTime::fromSqlText(stored.value()->at(0).asText())) {
        c.deletedAt = *parsed;
        return c;
      }
    }
  }
  c.deletedAt = now();
  return c;
}

// Values pass; a row lacking a value starts one repair and is dropped (the
// repair's write makes the watch run again).
template <class T, class In = sql::Rows>
Stream<T> watchWithRepair(AppDatabase& db, Stream<In> rows,
                          std::type_identity_t<std::function<Result<T, DatabaseError>(const In&)>> map) {
  auto repairing = std::make_shared<bool>(false);
  AppDatabase* database = &db;
  return transformStream<In, T>(
      std::move(rows), [database, repairing, map = std::move(map)](const In& value, StreamController<T>& out) {
        auto mapped = map(value);
        if (mapped) {
          out.add(mapped.value());
          return;
        }
        if (!isNullRead(mapped.error())) {
          out.addError(mapped.error().message());
          return;
        }
        if (*repairing) return;
        *repairing = true;
        (void)repairDocumentsTableDefaults(*database);  // its failure is not the listener's
        *repairing = false;
      });
}

Result<std::vector<DocumentEntry>, DatabaseError> mapRows(const DocumentsTableTable& table, const sql::Rows& rows) {
  return mapListRows(table, rows);
}

Query projectLive(const std::string& projectId) {
  return Query{.where = "project_id = ? AND is_deleted = 0", .args = {projectId}, .orderBy = kBySortOrderThenRow};
}
// The same rows by sort order alone, which the list's index gives as it
// stands: the ties by rowid are put in order by the reader (in SQL they cost
// a sort of every row of the project, a third of a first open's read).
Query projectLiveBySortOrder(const std::string& projectId) {
  return Query{.where = "project_id = ? AND is_deleted = 0", .args = {projectId}, .orderBy = "sort_order ASC"};
}
Query projectTrash(const std::string& projectId) {
  return Query{.where = "project_id = ? AND is_deleted = 1", .args = {projectId}, .orderBy = "deleted_at DESC"};
}
Query byId(const std::string& id) { return Query{.where = "id = ?", .args = {id}, .limit = 1}; }

constexpr const char* kRowIdColumn = "\"tellwick_rowid\"";

}  // namespace

std::string listingSelect(const DocumentsTableTable& table, const Query& query, bool withContent) {
  std::string sql = "SELECT rowid AS " + std::string(kRowIdColumn);
  for (const GeneratedColumn* column : table.columns()) {
    const bool large = column->name() == "content" || column->name() == "content_markdown";
    sql += ", ";
    sql += !withContent && large ? "'' AS " + column->escapedName() : column->escapedName();
  }
  sql += " FROM " + table.fromClause();
  if (!query.where.empty()) sql += " WHERE " + query.where;
  if (!query.orderBy.empty()) sql += " ORDER BY " + query.orderBy;
  return sql;
}

std::array<std::string, 2> listingIndexSelects(const DocumentsTableTable& table) {
  std::string listing = "SELECT rowid AS " + std::string(kRowIdColumn);
  std::string details = "SELECT rowid";
  for (const GeneratedColumn* column : table.columns()) {
    const std::string_view name = column->name();
    if (isDocumentTextColumn(name)) continue;
    (isDocumentListingColumn(name) ? listing : details) += ", " + column->escapedName();
  }
  const std::string where = " FROM " + table.fromClause() + " WHERE project_id = ? AND is_deleted = ?";
  return {listing + where + " ORDER BY sort_order ASC", details + where};
}

namespace {

// Ends a read transaction the list read began itself.
struct ReadSnapshot {
  sql::Database& connection;
  bool own;
  explicit ReadSnapshot(sql::Database& db) : connection(db), own(!db.inTransaction()) {
    if (own) own = static_cast<bool>(connection.execute("BEGIN"));
  }
  ~ReadSnapshot() {
    if (own) (void)connection.execute("COMMIT");
  }
};

// A project's rows of one trash state without their text, read from the two
// listing indexes alone (document_listing_indexes.h): the first gives the
// rows in sort order, each takes its details from the second by rowid, and
// both reads see one snapshot. `onEntry(rowId, entry)` in that order.
// Gives false when a row had no details (a table without the indexes' layout
// can still answer), so the caller reads the table instead. `expected`, when
// given, is told how many rows come before the first.
// Every value is read once and moved from there into its record: no row is
// copied, looked up in a hash table or kept beside the records.
template <class OnEntry, class Expect = void (*)(std::size_t)>
Result<bool, DatabaseError> readListing(AppDatabase& db, const std::string& projectId, bool deleted,
                                        const OnEntry& onEntry, const Expect& expected = [](std::size_t) {}) {
  const auto& table = db.documentsTable();
  const std::array<std::string, 2> selects = listingIndexSelects(table);
  const std::string& listing = selects[0];
  const std::string& details = selects[1];
  const std::vector<sql::Value> args{projectId, std::int64_t{deleted ? 1 : 0}};

  ReadSnapshot snapshot(db.connection());
  // The listed rows in sort order, each with its rowid.
  std::vector<std::vector<sql::Value>> listed;
  std::vector<std::pair<std::int64_t, std::size_t>> byRowId;  // sorted below
  std::shared_ptr<const sql::Row::Columns> listingNames;
  auto read = db.connection().selectEach(listing, args, [&](sql::Row& row) {
    if (!listingNames) listingNames = std::make_shared<const sql::Row::Columns>(row.columnNames());
    byRowId.emplace_back(row.at(0).asInt(), listed.size());
    listed.push_back(row.takeValues());
  });
  if (!read) return fail(DatabaseError(read.error()));
  if (listed.empty()) return true;
  std::sort(byRowId.begin(), byRowId.end());

  std::vector<std::vector<sql::Value>> detailsOf(listed.size());
  std::size_t matched = 0;
  std::shared_ptr<const sql::Row::Columns> joined;
  read = db.connection().selectEach(details, args, [&](sql::Row& row) {
    const std::int64_t rowId = row.at(0).asInt();
    const auto at = std::lower_bound(byRowId.begin(), byRowId.end(), std::pair<std::int64_t, std::size_t>{rowId, 0});
    if (at == byRowId.end() || at->first != rowId) return;
    if (!joined) {
      sql::Row::Columns all = *listingNames;
      all.insert(all.end(), row.columnNames().begin() + 1, row.columnNames().end());
      for (std::string_view text : kDocumentTextColumns) all.emplace_back(text);
      joined = std::make_shared<const sql::Row::Columns>(std::move(all));
    }
    auto& slot = detailsOf[at->second];
    if (slot.empty()) ++matched;
    slot = row.takeValues();
  });
  if (!read) return fail(DatabaseError(read.error()));
  if (matched != listed.size()) return false;
  byRowId = {};

  expected(listed.size());
  // One row at a time in a result the reader owns, so its texts move into
  // the record; the row's buffer serves every row.
  sql::Rows one(1);
  detail::OwnedRowsScope owned(one);
  SoundRowNotes notes(table.info());
  std::vector<sql::Value> values;
  values.reserve(joined->size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const std::int64_t rowId = listed[i].front().asInt();
    values.clear();
    std::move(listed[i].begin(), listed[i].end(), std::back_inserter(values));
    std::move(detailsOf[i].begin() + 1, detailsOf[i].end(), std::back_inserter(values));
    for (std::size_t t = 0; t < kDocumentTextColumns.size(); ++t) values.emplace_back(std::string());
    listed[i] = {};
    detailsOf[i] = {};
    one[0] = sql::Row(joined, std::move(values));
    notes.before(one[0]);
    auto entry = table.map(one[0]);
    if (!entry && leaveOutUnreadableRow(table.info(), one[0], entry.error())) {
      values = one[0].takeValues();
      continue;
    }
    if (entry) notes.sound();
    values = one[0].takeValues();
    if (!entry) return fail(entry.error());
    onEntry(rowId, std::move(entry).value());
  }
  return true;
}

// What tells whether anything was written since: this connection's row
// changes, and the count of other connections' commits.
std::pair<std::int64_t, std::int64_t> writeMark(AppDatabase& db) {
  auto version = db.connection().selectOne("PRAGMA data_version");
  const std::int64_t others = version && version.value() ? version.value()->at(0).asInt() : -1;
  return {sqlite3_total_changes(db.connection().handle()), others};
}

}  // namespace

// A project's live rows between two deliveries of the documents watch, with
// their rowids, in the order of projectLive. A change that names its rows
// re-reads only them; anything else (a first run, unknown rows, a failed
// read) reads the whole project again, except a first run that nothing was
// committed before, when the rows were read after the listener joined.
class LiveProjectDocuments {
 public:
  LiveProjectDocuments(AppDatabase& db, std::string projectId, bool withContent)
      : db_(&db), projectId_(std::move(projectId)), withContent_(withContent) {}

  const std::string& projectId() const { return projectId_; }

  // Whether the rows changed.
  Result<bool, DatabaseError> apply(const sql::RowChanges& changes) {
    const auto found = changes.find(db_->documentsTable().entityName());
    if (found == changes.end()) return false;
    // The first delivery after a read with nothing written since (the
    // watch's first run, or a reload's) has the rows.
    const bool firstRun = !applied_;
    applied_ = true;
    if (firstRun && valid_ && readMark_ == writeMark(*db_)) return false;
    const bool partial = valid_ && !found->second.allRows;
    valid_ = false;  // until this read has succeeded
    auto done = partial ? readRows(found->second.rowIds) : readAll();
    if (!done) return fail(done.error());
    valid_ = true;
    return true;
  }

  Result<void, DatabaseError> readAll() {
    valid_ = false;  // until this read has succeeded
    // Straight into the lists: no list of pairs moved across once more.
    std::vector<std::int64_t> rowIds;
    std::vector<DocumentEntry> entries;
    rowIds.reserve(entries_.size());
    entries.reserve(entries_.size());
    const auto take = [&](std::int64_t rowId, DocumentEntry&& entry) {
      rowIds.push_back(rowId);
      entries.push_back(std::move(entry));
    };
    const auto expect = [&](std::size_t count) {
      rowIds.reserve(count);
      entries.reserve(count);
    };
    bool done = false;
    if (!withContent_) {
      auto listed = readListing(*db_, projectId_, false, take, expect);
      if (!listed) return fail(listed.error());
      done = listed.value();
      if (!done) {
        rowIds.clear();
        entries.clear();
      }
    }
    if (!done) {
      auto read = readEach(projectLiveBySortOrder(projectId_), take);
      if (!read) return fail(read.error());
    }
    orderTiesByRowId(rowIds, entries);
    rowIds_ = std::move(rowIds);
    entries_ = std::move(entries);
    valid_ = true;
    readMark_ = writeMark(*db_);
    return {};
  }

  const std::vector<DocumentEntry>& entries() const { return entries_; }
  // A read for a listener: the next delivery may have nothing new.
  void readForListener() { applied_ = false; }

 private:
  // Row by row: a project's rows never stand in memory twice (as read and as
  // entries), which cost a first open more than the read itself.
  Result<std::vector<std::pair<std::int64_t, DocumentEntry>>, DatabaseError> read(const Query& query) const {
    std::vector<std::pair<std::int64_t, DocumentEntry>> out;
    auto done = readEach(query, [&](std::int64_t rowId, DocumentEntry&& entry) { out.emplace_back(rowId, std::move(entry)); });
    if (!done) return fail(done.error());
    return out;
  }

  template <class OnEntry>
  Result<void, DatabaseError> readEach(const Query& query, const OnEntry& onEntry) const {
    const auto& table = db_->documentsTable();
    std::optional<DatabaseError> unmapped;
    auto rows = db_->connection().selectEach(
        listingSelect(table, query, withContent_), query.args, [&](const sql::Row& row) {
          if (unmapped) return;
          auto entry = table.map(row);
          if (!entry) {
            if (!leaveOutUnreadableRow(table.info(), row, entry.error())) unmapped = entry.error();
            return;
          }
          noteReadableRow(table.info(), row);
          onEntry(row.at(0).asInt(), std::move(entry).value());
        });
    if (!rows) return fail(DatabaseError(rows.error()));
    if (unmapped) return fail(*unmapped);
    return {};
  }

  Result<void, DatabaseError> readRows(const std::set<std::int64_t>& changed) {
    if (changed.empty()) return {};
    // One placeholder per row (the SQL layer names at most a few hundred).
    // Any project and trash state: a row that left the project or went to
    // the trash is dropped below.
    Query query{.where = "rowid IN ("};
    for (const std::int64_t id : changed) {
      query.where += query.args.empty() ? "?" : ", ?";
      query.args.emplace_back(id);
    }
    query.where += ")";
    auto read = this->read(query);
    if (!read) return fail(read.error());
    auto& rows = read.value();

    // The common autosave: a row that stays where it was is replaced in place.
    std::set<std::int64_t> pending = changed;
    std::vector<bool> handled(rows.size(), false);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      auto& [rowId, entry] = rows[r];
      const auto at = std::find(rowIds_.begin(), rowIds_.end(), rowId);
      if (at == rowIds_.end()) continue;
      auto& kept = entries_[static_cast<std::size_t>(at - rowIds_.begin())];
      if (!belongs(entry) || kept.sortOrder != entry.sortOrder || kept.id != entry.id) continue;
      kept = std::move(entry);
      pending.erase(rowId);
      handled[r] = true;
    }
    if (pending.empty()) return {};

    // Otherwise the changed rows leave the list and go back in at their
    // place (the SQL layer reports a REPLACE, whose deletions it cannot see,
    // as unknown rows).
    std::size_t to = 0;
    for (std::size_t from = 0; from < entries_.size(); ++from) {
      if (pending.contains(rowIds_[from])) continue;
      if (to != from) {
        rowIds_[to] = rowIds_[from];
        entries_[to] = std::move(entries_[from]);
      }
      ++to;
    }
    rowIds_.resize(to);
    entries_.resize(to);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      auto& [rowId, entry] = rows[r];
      if (handled[r] || !belongs(entry)) continue;
      std::size_t at = 0;
      while (at < entries_.size() && (entries_[at].sortOrder < entry.sortOrder ||
                                      (entries_[at].sortOrder == entry.sortOrder && rowIds_[at] < rowId))) {
        ++at;
      }
      rowIds_.insert(rowIds_.begin() + static_cast<std::ptrdiff_t>(at), rowId);
      entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    }
    return {};
  }

  bool belongs(const DocumentEntry& entry) const { return entry.projectId == projectId_ && !entry.isDeleted; }

  // Rows read in sort order: each run of one sort order goes by rowid, as
  // projectLive orders them.
  static void orderTiesByRowId(std::vector<std::int64_t>& rowIds, std::vector<DocumentEntry>& entries) {
    std::vector<std::size_t> order;
    std::vector<DocumentEntry> moved;
    for (std::size_t begin = 0; begin < entries.size();) {
      std::size_t end = begin + 1;
      while (end < entries.size() && entries[end].sortOrder == entries[begin].sortOrder) ++end;
      const auto first = rowIds.begin() + static_cast<std::ptrdiff_t>(begin);
      const auto last = rowIds.begin() + static_cast<std::ptrdiff_t>(end);
      if (!std::is_sorted(first, last)) {
        order.resize(end - begin);
        std::iota(order.begin(), order.end(), begin);
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rowIds[a] < rowIds[b]; });
        moved.clear();
        for (const std::size_t at : order) moved.push_back(std::move(entries[at]));
        std::sort(first, last);
        std::move(moved.begin(), moved.end(), entries.begin() + static_cast<std::ptrdiff_t>(begin));
      }
      begin = end;
    }
  }

  AppDatabase* db_;
  std::string projectId_;
  bool withContent_;
  bool valid_ = false;
  bool applied_ = false;  // a delivery of the watch came
  std::pair<std::int64_t, std::int64_t> readMark_{-1, -1};  // writeMark at the last full read
  std::vector<std::int64_t> rowIds_;  // beside entries_, one per entry
  std::vector<DocumentEntry> entries_;
};

DocumentsTableCompanion DocumentOperations::normalizedDocumentCompanion(const DocumentsTableCompanion& given) {
  DocumentsTableCompanion c = given;
  const DateTime at = now();
  const bool folder = given.isFolder.present() && !given.isFolder.isNull() && given.isFolder.value();

  std::string title = given.title.present() && !given.title.isNull() ? documentTrimmed(given.title.value()) : kUntitled;
  if (title.empty()) title = kUntitled;
  c.title = title;

  defaultIfAbsent(c.documentType, std::string(folder ? "folder" : "chapter"));
  defaultIfAbsent(c.includeInCompile, !folder);
  defaultIfAbsent(c.content, std::string());
  defaultIfAbsent(c.contentVersion, std::int64_t{0});
  defaultIfAbsent(c.sortOrder, std::int64_t{0});
  defaultIfAbsent(c.depth, std::int64_t{0});
  defaultIfAbsent(c.isExpanded, true);
  defaultIfAbsent(c.isFolder, false);
  defaultIfAbsent(c.status, std::string("draft"));
  defaultIfAbsent(c.wordCount, std::int64_t{0});
  defaultIfAbsent(c.characterCount, std::int64_t{0});
  defaultIfAbsent(c.metadata, std::string("{}"));
  defaultIfAbsent(c.contentMarkdown, std::string());
  defaultIfAbsent(c.localVersion, std::int64_t{1});
  defaultIfAbsent(c.isDeleted, false);
  defaultIfAbsent(c.createdAt, at);
  defaultIfAbsent(c.updatedAt, at);
  c.deletedAt = Value<DateTime>::absent();
  return c;
}

Result<void, DatabaseError> DocumentOperations::insertDocument(const DocumentsTableCompanion& companion,
                                                              WordCountRefresh refresh) const {
  auto c = withDeletionTime(*db_, normalizedDocumentCompanion(companion), companion);
  if (!c) return fail(c.error());
  auto inserted = db_->documentsTable().insert(c.value(), InsertMode::insert);
  if (!inserted) return fail(inserted.error());
  if (refresh == WordCountRefresh::now) recountProject(*db_, givenText(c.value().projectId));
  return {};
}

void DocumentOperations::refreshProjectWordCount(const std::string& projectId) const { recountProject(*db_, projectId); }

Result<void, DatabaseError> DocumentOperations::upsertDocument(const DocumentsTableCompanion& companion) const {
  auto c = withDeletionTime(*db_, normalizedDocumentCompanion(companion), companion);
  if (!c) return fail(c.error());
  const std::optional<std::string> id = givenText(c.value().id);
  const std::optional<std::string> before = id ? projectIdOf(*db_, *id) : std::nullopt;
  auto written = db_->documentsTable().insert(c.value(), InsertMode::insertOrReplace);
  if (!written) return fail(written.error());
  const std::optional<std::string> after = givenText(c.value().projectId);
  recountProject(*db_, after);
  if (before != after) recountProject(*db_, before);
  return {};
}

Result<int, DatabaseError> DocumentOperations::updateDocument(const std::string& id,
                                                              const DocumentsTableCompanion& companion) const {
  const bool counts = companion.wordCount.present() || companion.includeInCompile.present() ||
                      companion.isDeleted.present() || companion.projectId.present();
  const std::optional<CountedShare> before = counts ? countedShareOf(*db_, id) : std::nullopt;
  auto updated = db_->documentsTable().update(companion, Where{"id = ?", {id}});
  if (!updated || updated.value() == 0 || !counts) return updated;
  adjustProjectCount(*db_, before, id);
  return updated;
}

Result<int, DatabaseError> DocumentOperations::updateDocumentContent(const std::string& id, const std::string& content,
                                                                     std::optional<std::int64_t> contentVersion,
                                                                     std::optional<std::int64_t> wordCount,
                                                                     std::optional<std::int64_t> characterCount) const {
  DocumentsTableCompanion c;
  c.content = content;
  if (contentVersion) c.contentVersion = *contentVersion;
  if (wordCount) c.wordCount = *wordCount;
  if (characterCount) c.characterCount = *characterCount;
  c.updatedAt = now();
  const std::optional<CountedShare> before = wordCount ? countedShareOf(*db_, id) : std::nullopt;
  auto updated = db_->documentsTable().update(c, Where{"id = ?", {id}});
  if (updated && updated.value() > 0 && wordCount) adjustProjectCount(*db_, before, id);
  return updated;
}

Result<int, DatabaseError> DocumentOperations::updateDocumentMetadata(const std::string& id,
                                                                      const Json& metadata) const {
  DocumentsTableCompanion c;
  c.metadata = dumpJson(metadata);
  c.updatedAt = now();
  return db_->documentsTable().update(c, Where{"id = ?", {id}});
}

Result<void, DatabaseError> DocumentOperations::reorderDocuments(const std::vector<std::string>& ids) const {
  return runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      DocumentsTableCompanion c;
      c.sortOrder = static_cast<std::int64_t>(i);
      if (auto done = db_->documentsTable().update(c, Where{"id = ?", {ids[i]}}); !done) return fail(done.error());
    }
    return {};
  });
}

Result<void, DatabaseError> DocumentOperations::softDeleteDocument(const std::string& id) const {
  const DateTime at = now();
  auto trashed = runInTransaction(*db_, [&] {
    std::set<std::string> visited;
    return softDeleteTree(*db_, id, at, visited);
  });
  if (trashed) recountProject(*db_, projectIdOf(*db_, id));
  return trashed;
}

Result<void, DatabaseError> DocumentOperations::restoreDocument(const std::string& id) const {
  auto restored = runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto state = trashState(*db_, id);
    if (!state) return fail(state.error());
    if (!state.value().exists) return {};
    std::int64_t depthShift = 0;
    if (state.value().parentId) {
      auto parent = trashState(*db_, *state.value().parentId);
      if (!parent) return fail(parent.error());
      if (!parent.value().exists || parent.value().isDeleted) {
        DocumentsTableCompanion c;
        c.parentId = Value<std::string>::null();
        depthShift = -state.value().depth;
        if (auto moved = db_->documentsTable().update(c, Where{"id = ?", {id}}); !moved) return fail(moved.error());
      }
    }
    std::set<std::string> visited;
    return restoreTree(*db_, id, state.value().deletedAt, depthShift, visited);
  });
  if (restored) recountProject(*db_, projectIdOf(*db_, id));
  return restored;
}

Result<void, DatabaseError> DocumentOperations::deleteDocument(const std::string& id) const {
  const std::optional<std::string> projectId = projectIdOf(*db_, id);
  auto deleted = runInTransaction(*db_, [&] {
    std::set<std::string> visited;
    return deleteTree(*db_, id, visited);
  });
  if (deleted) recountProject(*db_, projectId);
  return deleted;
}

Result<void, DatabaseError> DocumentOperations::emptyTrash(const std::string& projectId) const {
  auto trashed = getDeletedDocuments(projectId);
  if (!trashed) return fail(trashed.error());
  auto emptied = runInTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    std::set<std::string> visited;
    for (const auto& row : trashed.value()) {
      if (auto done = deleteTree(*db_, row.id, visited); !done) return done;
    }
    return {};
  });
  if (emptied) recountProject(*db_, projectId);
  return emptied;
}

Result<std::optional<DocumentEntry>, DatabaseError> DocumentOperations::getDocumentById(const std::string& id) const {
  return readWithRepair<std::optional<DocumentEntry>>(
      *db_, [&]() -> Result<std::optional<DocumentEntry>, DatabaseError> {
        auto rows = db_->documentsTable().select(byId(id));
        if (!rows) return fail(rows.error());
        if (rows.value().empty()) return std::optional<DocumentEntry>();
        return std::optional<DocumentEntry>(std::move(rows.value().front()));
      });
}

Result<std::vector<DocumentEntry>, DatabaseError> DocumentOperations::getDocumentsByProject(
    const std::string& projectId) const {
  // A project's whole binder: the list is sized once rather than grown row by row.
  return readWithRepair<std::vector<DocumentEntry>>(*db_, [&]() -> Result<std::vector<DocumentEntry>, DatabaseError> {
    const auto& table = db_->documentsTable();
    auto rows = table.selectRows(projectLive(projectId));
    if (!rows) return fail(rows.error());
    return mapRows(table, rows.value());
  });
}

Result<std::vector<DocumentOutlineEntry>, DatabaseError> DocumentOperations::getDocumentOutline(
    const std::string& projectId) const {
  return readWithRepair<std::vector<DocumentOutlineEntry>>(
      *db_, [&]() -> Result<std::vector<DocumentOutlineEntry>, DatabaseError> {
        std::vector<DocumentOutlineEntry> out;
        std::optional<std::string> missing;
        auto rows = db_->connection().selectEach(
            std::string("SELECT id, title, document_type, sort_order, is_folder FROM documents WHERE project_id = ? "
                        "AND is_deleted = 0 ORDER BY ") +
                kBySortOrderThenRow,
            {projectId}, [&](const sql::Row& row) {
              if (missing) return;
              static constexpr const char* kColumns[] = {"id", "title", "document_type", "sort_order", "is_folder"};
              for (std::size_t i = 0; i < std::size(kColumns); ++i) {
                if (row.at(i).isNull()) {
                  missing = kColumns[i];
                  return;
                }
              }
              out.push_back({row.at(0).asText(), row.at(1).asText(), row.at(2).asText(), row.at(3).asInt(),
                             row.at(4).asInt() != 0});
            });
        if (!rows) return fail(DatabaseError(rows.error()));
        // As the full rows' mapping does: a value lacking repairs the table once.
        if (missing) {
          return fail(DatabaseError(NullValueError{"documents", *missing, "documents." + *missing + " is NULL"}));
        }
        return out;
      });
}

Result<std::vector<DocumentEntry>, DatabaseError> DocumentOperations::getRootDocuments(
    const std::string& projectId) const {
  return readWithRepair<std::vector<DocumentEntry>>(*db_, [&] {
    return db_->documentsTable().select(Query{.where = "project_id = ? AND parent_id IS NULL AND is_deleted = 0",
                                              .args = {projectId},
                                              .orderBy = kBySortOrder});
  });
}

Result<std::vector<DocumentEntry>, DatabaseError> DocumentOperations::getChildDocuments(
    const std::string& parentId) const {
  return readWithRepair<std::vector<DocumentEntry>>(*db_, [&] {
    return db_->documentsTable().select(
        Query{.where = "parent_id = ? AND is_deleted = 0", .args = {parentId}, .orderBy = kBySortOrder});
  });
}

Result<std::vector<DocumentEntry>, DatabaseError> DocumentOperations::getDeletedDocuments(
    const std::string& projectId) const {
  return readWithRepair<std::vector<DocumentEntry>>(*db_,
                                                    [&] { return db_->documentsTable().select(projectTrash(projectId)); });
}

Stream<std::optional<DocumentEntry>> DocumentOperations::watchDocument(const std::string& id) const {
  const auto& table = db_->documentsTable();
  return watchWithRepair<std::optional<DocumentEntry>>(
      *db_, table.watchRows(byId(id)), [&table](const sql::Rows& rows) -> Result<std::optional<DocumentEntry>, DatabaseError> {
        if (rows.empty()) return std::optional<DocumentEntry>();
        auto entry = table.map(rows.front());
        if (!entry) return fail(entry.error());
        return std::optional<DocumentEntry>(std::move(entry).value());
      });
}

Stream<std::optional<DocumentEntry>> DocumentOperations::watchDocument(const std::string& id,
                                                                       OwnWrites ownWrites) const {
  AppDatabase* database = db_;
  auto first = std::make_shared<bool>(true);
  auto changes = db_->connection().watchRowChanges({std::string(db_->documentsTable().entityName())});
  return transformStream<sql::RowChanges, std::optional<DocumentEntry>>(
      std::move(changes), [database, first, id, ownWrites = std::move(ownWrites)](
                              const sql::RowChanges&, StreamController<std::optional<DocumentEntry>>& out) {
        if (!std::exchange(*first, false) && ownWrites.unchangedButForOwnWrites &&
            ownWrites.unchangedButForOwnWrites()) {
          return;
        }
        if (ownWrites.reading) ownWrites.reading();
        auto entry = DocumentOperations(*database).getDocumentById(id);  // repairs a row lacking a value
        if (!entry) {
          out.addError(entry.error().message());
          return;
        }
        out.add(std::move(entry).value());
      });
}

Stream<std::vector<DocumentEntry>> DocumentOperations::watchDocumentsByProject(const std::string& projectId) const {
  return ProjectDocumentList(*db_, projectId, ProjectDocumentList::Columns::all).updates();
}

ProjectDocumentList::ProjectDocumentList(AppDatabase& db, std::string projectId, Columns columns)
    : db_(&db), live_(std::make_shared<LiveProjectDocuments>(db, std::move(projectId), columns == Columns::all)) {}

ProjectDocumentList::~ProjectDocumentList() = default;

const std::string& ProjectDocumentList::projectId() const { return live_->projectId(); }

Result<std::vector<DocumentEntry>, DatabaseError> ProjectDocumentList::read() {
  return readWithRepair<std::vector<DocumentEntry>>(*db_, [this]() -> Result<std::vector<DocumentEntry>, DatabaseError> {
    if (auto done = live_->readAll(); !done) return fail(done.error());
    live_->readForListener();
    return live_->entries();
  });
}

Stream<std::vector<DocumentEntry>> ProjectDocumentList::updates() {
  AppDatabase* database = db_;
  auto live = live_;
  auto repairing = std::make_shared<bool>(false);
  auto changes = db_->connection().watchRowChanges({std::string(db_->documentsTable().entityName())});
  return transformStream<sql::RowChanges, std::vector<DocumentEntry>>(
      std::move(changes),
      [database, live, repairing](const sql::RowChanges& changed, StreamController<std::vector<DocumentEntry>>& out) {
        auto applied = live->apply(changed);
        if (applied) {
          if (applied.value()) out.add(live->entries());
          return;
        }
        if (!isNullRead(applied.error())) {
          out.addError(applied.error().message());
          return;
        }
        // As watchWithRepair: the repair's write brings the rows again.
        if (*repairing) return;
        *repairing = true;
        (void)repairDocumentsTableDefaults(*database);
        *repairing = false;
      });
}

Stream<std::vector<DocumentEntry>> DocumentOperations::watchDeletedDocuments(const std::string& projectId) const {
  const auto& table = db_->documentsTable();
  return watchWithRepair<std::vector<DocumentEntry>>(*db_, table.watchRows(projectTrash(projectId)),
                                                     [&table](const sql::Rows& rows) { return mapRows(table, rows); });
}

Result<std::vector<DocumentEntry>, DatabaseError> ProjectDocumentList::readTrash(AppDatabase& db,
                                                                               const std::string& projectId) {
  std::vector<DocumentEntry> entries;
  auto listed = readListing(db, projectId, true,
                            [&](std::int64_t, DocumentEntry&& entry) { entries.push_back(std::move(entry)); });
  if (!listed) return fail(listed.error());
  if (!listed.value()) {
    const auto& table = db.documentsTable();
    const Query trash = projectTrash(projectId);
    auto rows = db.connection().select(listingSelect(table, trash, false), trash.args);
    if (!rows) return fail(DatabaseError(rows.error()));
    return mapRows(table, rows.value());
  }
  // Newest deletion first, as the table read orders them (no time last).
  std::stable_sort(entries.begin(), entries.end(), [](const DocumentEntry& a, const DocumentEntry& b) {
    if (!a.deletedAt || !b.deletedAt) return a.deletedAt.has_value() && !b.deletedAt.has_value();
    return b.deletedAt->microsecondsSinceEpoch() < a.deletedAt->microsecondsSinceEpoch();
  });
  return entries;
}

Stream<std::vector<DocumentEntry>> ProjectDocumentList::watchTrash(AppDatabase& db, const std::string& projectId) {
  AppDatabase* database = &db;
  return watchWithRepair<std::vector<DocumentEntry>, sql::RowChanges>(
      db, db.connection().watchRowChanges({std::string(db.documentsTable().entityName())}),
      [database, projectId](const sql::RowChanges&) { return readTrash(*database, projectId); });
}

}  // namespace tellwick::database
