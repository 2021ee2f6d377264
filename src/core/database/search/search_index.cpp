/*
 * Keeps plain-text copies of document contents in SQLite and answers project searches from them.
 * Triggers record which copies are out of date and move a counter per project, so writers need not
 * know of the index. The listing decides row by row whether a copy may be used, falls back to the
 * stored content and saves what it had to extract; refresh and rebuild do that work ahead of a
 * search, in slices run from the event loop. Wherever an entry is written, the delete, the insert
 * and the clearing of its stale mark share one transaction.
 */
#include "core/database/search/search_index.h"

#include <QObject>
#include <QPromise>
#include <QRandomGenerator>
#include <QTimer>
#include <sqlcipher/sqlite3.h>
#include <unordered_set>

#include "core/database/app_database.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "platform/time/timer_source.h"

namespace tellwick::database {

namespace {

constexpr char kIndexLog[] = "SearchIndex";

void indexLog(const QString& message) { logDebug(QString::fromLatin1(kIndexLog), message); }

// A new entry's generation: random, so that an entry written again never
// shows the generation a caller holds for its older text.
std::int64_t newGeneration() {
  // Zero stands for "no entry known" in the listing's rows, so a drawn 0 is drawn again. The cast
  // can give a negative number, which is as good as another because generations are compared for
  // equality only.
  std::int64_t g = 0;
  while (g == 0) g = static_cast<std::int64_t>(QRandomGenerator::global()->generate64());
  return g;
}

// SQLite's messages can quote a statement; the log gets the code alone.
DatabaseError indexFailure(const sql::SqlError& error, const char* step) {
  indexLog(QStringLiteral("%1 failed: SQLite error %2/%3").arg(QLatin1String(step)).arg(error.code).arg(error.extendedCode));
  return DatabaseError(error);
}

// Must match the name in kIndexCreate and in kProjectEntries. INDEXED BY makes SQLite refuse the
// statement when the index is missing, which is why ensureReady looks for it by name.
constexpr char kListingIndex[] = "search_index_entries_listing";

// Run in this order by install after its drops; without IF NOT EXISTS a table left standing fails
// the install. ensureReady compares names and the version but not columns, so a change here
// reaches existing databases only when kVersion is raised.
const char* const kIndexCreate[] = {
    ("CREATE TABLE search_index_entries (document_id TEXT PRIMARY KEY NOT NULL, project_id TEXT NOT NULL, "
     "generation INTEGER NOT NULL DEFAULT 0, content_length INTEGER NOT NULL, searchable_text TEXT NOT NULL)"),
    "CREATE INDEX search_index_entries_by_project ON search_index_entries (project_id)",
    // What the listing reads of an entry, so it never loads the pages of the texts.
    "CREATE INDEX search_index_entries_listing ON search_index_entries (project_id, document_id, generation, "
    "content_length)",
    "CREATE TABLE search_index_stale (document_id TEXT PRIMARY KEY NOT NULL)",
    "CREATE TABLE search_index_version (version INTEGER NOT NULL)",
    "CREATE TABLE search_index_projects (project_id TEXT PRIMARY KEY NOT NULL, stamp INTEGER NOT NULL)",
};

// A project's stamp moves with every write of one of its documents (any
// column, its order and title too) or of its entries.
// (This SQLite has no upsert.)
#define TELLWICK_BUMP_PROJECT(row)                                                                        \
  "INSERT OR IGNORE INTO search_index_projects (project_id, stamp) SELECT " row ".project_id, 0 WHERE " row \
  ".project_id IS NOT NULL; UPDATE search_index_projects SET stamp = stamp + 1 WHERE project_id = " row     \
  ".project_id; "

// INSERT OR IGNORE, never REPLACE: the change tracker reads a REPLACE as
// "every row changed".
const char* const kIndexTriggers[] = {
    "CREATE TRIGGER IF NOT EXISTS search_index_after_insert AFTER INSERT ON documents BEGIN "
    "INSERT OR IGNORE INTO search_index_stale (document_id) VALUES (NEW.id); END",
    "CREATE TRIGGER IF NOT EXISTS search_index_after_update AFTER UPDATE OF id, content, is_deleted, is_folder, "
    "project_id ON documents BEGIN "
    "INSERT OR IGNORE INTO search_index_stale (document_id) VALUES (NEW.id); "
    "DELETE FROM search_index_entries WHERE document_id = OLD.id AND OLD.id IS NOT NEW.id; END",
    "CREATE TRIGGER IF NOT EXISTS search_index_after_delete AFTER DELETE ON documents BEGIN "
    "DELETE FROM search_index_entries WHERE document_id = OLD.id; "
    "DELETE FROM search_index_stale WHERE document_id = OLD.id; END",
    "CREATE TRIGGER IF NOT EXISTS search_index_stamp_after_insert AFTER INSERT ON documents BEGIN "
    TELLWICK_BUMP_PROJECT("NEW") "END",
    "CREATE TRIGGER IF NOT EXISTS search_index_stamp_after_update AFTER UPDATE ON documents BEGIN "
    TELLWICK_BUMP_PROJECT("OLD") TELLWICK_BUMP_PROJECT("NEW") "END",
    "CREATE TRIGGER IF NOT EXISTS search_index_stamp_after_delete AFTER DELETE ON documents BEGIN "
    TELLWICK_BUMP_PROJECT("OLD") "END",
    "CREATE TRIGGER IF NOT EXISTS search_index_stamp_entry_insert AFTER INSERT ON search_index_entries BEGIN "
    TELLWICK_BUMP_PROJECT("NEW") "END",
    "CREATE TRIGGER IF NOT EXISTS search_index_stamp_entry_update AFTER UPDATE ON search_index_entries BEGIN "
    TELLWICK_BUMP_PROJECT("OLD") TELLWICK_BUMP_PROJECT("NEW") "END",
    "CREATE TRIGGER IF NOT EXISTS search_index_stamp_entry_delete AFTER DELETE ON search_index_entries BEGIN "
    TELLWICK_BUMP_PROJECT("OLD") "END",
};
#undef TELLWICK_BUMP_PROJECT

// The project's live rows in the binder list's order, with what the index
// knows of each.
constexpr char kIndexListing[] =
    "SELECT d.rowid, d.id, d.title, d.is_folder, e.searchable_text, e.content_length, "
    "(e.document_id IS NOT NULL AND s.document_id IS NULL AND e.project_id IS d.project_id) AS current, "
    "e.generation "
    "FROM documents d "
    "LEFT JOIN search_index_entries e ON e.document_id = d.id "
    "LEFT JOIN search_index_stale s ON s.document_id = d.id "
    "WHERE d.project_id = ? AND d.is_deleted = 0 "
    "ORDER BY d.sort_order ASC, d.rowid ASC";

// Without the texts, for a caller that holds most of them: the project's
// documents, its entries and the stale marks as three scans of small
// indexes, joined in memory (cheaper than two lookups per document).
constexpr char kProjectDocuments[] =
    "SELECT d.rowid, d.id, d.title, d.is_folder FROM documents d "
    "WHERE d.project_id = ? AND d.is_deleted = 0 "
    "ORDER BY d.sort_order ASC, d.rowid ASC";
// Every column read here is in the named index, so SQLite answers from the index alone.
constexpr char kProjectEntries[] =
    "SELECT document_id, generation, content_length FROM search_index_entries INDEXED BY search_index_entries_listing "
    "WHERE project_id = ?";
// Marks carry no project, so this reads those of all projects; ids of other projects simply match
// nothing in the listing.
constexpr char kStaleEntries[] = "SELECT document_id FROM search_index_stale";

// The negation of `current` in kIndexListing, to be changed together with it. IS NOT compares
// nulls as values, where <> would give null and lose the row. Example: a document moved from
// project A to B while its entry still names A is listed for B.
constexpr char kIndexOutdated[] =
    "SELECT d.rowid FROM documents d "
    "LEFT JOIN search_index_entries e ON e.document_id = d.id "
    "LEFT JOIN search_index_stale s ON s.document_id = d.id "
    "WHERE d.project_id = ? AND d.is_deleted = 0 AND d.is_folder = 0 "
    "AND (e.document_id IS NULL OR s.document_id IS NOT NULL OR e.project_id IS NOT d.project_id) "
    "ORDER BY d.sort_order ASC, d.rowid ASC";

}  // namespace

namespace {

// Steps one of the listing's reads through the C API, `project` bound to its
// parameter if it has one: thousands of rows without a value object per
// column. Only our own constant statements come here.
template <class OnRow>
Result<void, sql::SqlError> stepRows(sql::Database& c, const char* statement, const std::string& project, OnRow onRow) {
  // The statement is finalized on every path after a successful prepare; a failed prepare leaves
  // stmt null, with nothing to release.
  sqlite3* db = c.handle();
  sqlite3_stmt* stmt = nullptr;
  // Reads the connection's latest error, so it has to be called before sqlite3_finalize or another
  // call on the connection can replace it.
  const auto failure = [&] {
    return sql::SqlError{sqlite3_errcode(db), sqlite3_extended_errcode(db), sqlite3_errmsg(db), 0};
  };
  if (sqlite3_prepare_v2(db, statement, -1, &stmt, nullptr) != SQLITE_OK) return fail(failure());
  // A statement without a parameter, such as kStaleEntries, skips the binding, and `project` is
  // then ignored.
  if (sqlite3_bind_parameter_count(stmt) > 0 &&
      sqlite3_bind_text(stmt, 1, project.data(), static_cast<int>(project.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    auto error = failure();
    sqlite3_finalize(stmt);
    return fail(std::move(error));
  }
  // onRow gets the statement while it stands on the row; what the callback wants to keep it must
  // copy before it returns.
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) onRow(stmt);
  if (rc != SQLITE_DONE) {
    auto error = failure();
    sqlite3_finalize(stmt);
    return fail(std::move(error));
  }
  sqlite3_finalize(stmt);
  return {};
}

// The view points into SQLite's memory and ends with the next step or finalize, so callers copy it
// into a string at once. A null column gives an empty view.
std::string_view textColumn(sqlite3_stmt* stmt, int column) {
  // The text is fetched before its byte count, because sqlite3_column_text may convert the value
  // and the count has to be that of the converted text.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string_view();
}

}  // namespace

// The state of one refresh or rebuild between its slices. The queued callback holds it through a
// shared_ptr, so it lives until the last slice has run. `rowIds` is fixed at the start and `next`
// is the first position not yet taken.
struct SearchIndex::Run {
  std::string projectId;
  std::shared_ptr<RunControl> control;
  std::vector<std::int64_t> rowIds;
  std::size_t next = 0;
  int written = 0;
  QPromise<Result<IndexRunOutcome, DatabaseError>> promise;

  void finish(Result<IndexRunOutcome, DatabaseError> outcome) {
    promise.addResult(std::move(outcome));
    promise.finish();
  }
};

// Does not touch the database; tables and triggers are looked at by the first call that needs
// them. context_ is the object the queued slices are bound to.
SearchIndex::SearchIndex(AppDatabase& db, PlainTextExtractor extract, std::shared_ptr<TimerSource> clock)
    : db_(&db),
      extract_(std::move(extract)),
      clock_(clock ? std::move(clock) : makeQtTimerSource()),
      context_(std::make_unique<QObject>()) {}

// Defined here, where QObject is a complete type for the unique_ptr. Destroying context_ drops a
// queued slice, so its captured `this` is not used afterwards; the run goes with it, and its
// unfinished promise cancels the future without a result.
SearchIndex::~SearchIndex() = default;

bool SearchIndex::isIndexTable(std::string_view name) { return name.starts_with("search_index_"); }

// Has to name the same tables as kIndexCreate: one missing here would survive the drops and fail
// its CREATE, and one too many would make ensureReady rebuild for every new object.
const std::vector<std::string>& SearchIndex::tableNames() {
  static const std::vector<std::string> names{kEntriesTable, kStaleTable, kVersionTable, kProjectsTable};
  return names;
}

// Has to name the same triggers as kIndexTriggers, since ensureReady compares their count. A
// changed trigger body under an old name goes unnoticed there and needs a higher kVersion, which
// makes install drop the old one.
const std::vector<std::string>& SearchIndex::triggerNames() {
  static const std::vector<std::string> names{"search_index_after_insert",        "search_index_after_update",
                                              "search_index_after_delete",        "search_index_stamp_after_insert",
                                              "search_index_stamp_after_update",  "search_index_stamp_after_delete",
                                              "search_index_stamp_entry_insert",  "search_index_stamp_entry_update",
                                              "search_index_stamp_entry_delete"};
  return names;
}

// With dropFirst the index starts empty, and as a document without an entry counts as outdated, no
// stale marks are needed. Without it the entries stay, only absent triggers are created, and all
// documents are marked.
Result<void, DatabaseError> SearchIndex::install(bool dropFirst) {
  sql::Database& c = db_->connection();
  auto made = c.transaction([&]() -> Result<void, sql::SqlError> {
    if (dropFirst) {
      // Triggers go before the tables. Those on `documents` are not removed with the index tables;
      // left behind, they would name missing tables and fail writes to `documents`, and IF NOT
      // EXISTS below would keep their old bodies.
      for (const std::string& trigger : triggerNames()) {
        if (auto r = c.execute("DROP TRIGGER IF EXISTS " + trigger); !r) return r;
      }
      for (const std::string& table : tableNames()) {
        if (auto r = c.execute("DROP TABLE IF EXISTS " + table); !r) return r;
      }
      for (const char* statement : kIndexCreate) {
        if (auto r = c.execute(statement); !r) return r;
      }
      if (auto r = c.execute("INSERT INTO search_index_version (version) VALUES (?)", {kVersion}); !r) return r;
    }
    for (const char* statement : kIndexTriggers) {
      if (auto r = c.execute(statement); !r) return r;
    }
    if (!dropFirst) {
      // Writes may have passed while the triggers were missing.
      if (auto r = c.execute("UPDATE search_index_projects SET stamp = stamp + 1"); !r) return r;
      // Takes in folders and trashed documents too; their marks can stay, because the listings
      // leave such rows out anyway. An id already marked is ignored.
      return c.execute("INSERT OR IGNORE INTO search_index_stale (document_id) SELECT id FROM documents");
    }
    return {};
  });
  if (!made) return fail(indexFailure(made.error(), "installing the index"));
  return {};
}

// ready_ is set only after the checks and any install have succeeded, and from then on this object
// does not look at the schema again.
Result<void, DatabaseError> SearchIndex::ensureReady() {
  if (ready_) return {};
  if (auto open = db_->ensureOpen(); !open) return fail(open.error());
  sql::Database& c = db_->connection();
  // The underscores are escaped because LIKE takes a bare one for any character.
  auto present = c.select("SELECT type, name FROM sqlite_master WHERE name LIKE 'search\\_index\\_%' ESCAPE '\\'");
  if (!present) return fail(indexFailure(present.error(), "reading the schema"));
  int tables = 0;
  int triggers = 0;
  bool listingIndex = false;
  for (const sql::Row& row : present.value()) {
    const std::string type = row["type"].asText();
    const std::string name = row["name"].asText();
    // The type is compared as well, so an index sharing the prefix is not counted as a table. A
    // complete schema gives 4 tables and 9 triggers.
    for (const std::string& t : tableNames()) tables += (type == "table" && name == t) ? 1 : 0;
    for (const std::string& t : triggerNames()) triggers += (type == "trigger" && name == t) ? 1 : 0;
    listingIndex = listingIndex || (type == "index" && name == kListingIndex);
  }
  // The listing names its index: without it the index is made anew.
  bool rebuildTables = tables != static_cast<int>(tableNames().size()) || !listingIndex;
  // The version is read only when the tables are there, as the select would fail without its
  // table. A version table without a row also leads to a rebuild.
  if (!rebuildTables) {
    auto version = c.selectOne("SELECT version FROM search_index_version LIMIT 1");
    if (!version) return fail(indexFailure(version.error(), "reading the version"));
    rebuildTables = !version.value() || (*version.value())["version"].asInt() != kVersion;
  }
  if (rebuildTables) {
    indexLog(QStringLiteral("making the index (%1 of %2 tables present)").arg(tables).arg(tableNames().size()));
    if (auto made = install(true); !made) return made;
  } else if (triggers != static_cast<int>(triggerNames().size())) {
    indexLog(QStringLiteral("making %1 missing trigger(s); every document is marked stale")
                 .arg(static_cast<int>(triggerNames().size()) - triggers));
    if (auto made = install(false); !made) return made;
  }
  ready_ = true;
  return {};
}

// Relies on the caller having passed ensureReady. The text is extracted before the transaction
// opens, so parsing does not keep it open.
Result<void, DatabaseError> SearchIndex::writeEntryUnchecked(const std::string& documentId,
                                                             const std::string& projectId, std::string_view content) {
  sql::Database& c = db_->connection();
  const QByteArray text = extract_(content).toUtf8();
  auto written = c.transaction([&]() -> Result<void, sql::SqlError> {
    // Delete and insert work whether or not an entry exists, and each fires its stamp trigger:
    // replacing an entry within its project moves the stamp by 2, a first entry by 1.
    if (auto r = c.execute("DELETE FROM search_index_entries WHERE document_id = ?", {documentId}); !r) return r;
    if (auto r = c.execute("INSERT INTO search_index_entries (document_id, project_id, generation, searchable_text, "
                           "content_length) VALUES (?, ?, ?, ?, ?)",
                           {documentId, projectId, newGeneration(), std::string_view(text.constData(), text.size()),
                            static_cast<std::int64_t>(content.size())});
        !r) {
      return r;
    }
    return c.execute("DELETE FROM search_index_stale WHERE document_id = ?", {documentId});
  });
  if (!written) return fail(indexFailure(written.error(), "writing an entry"));
  return {};
}

// A project without a row gives 0, the value the triggers start from, so its first inserted
// document makes the stamp 1.
Result<std::int64_t, DatabaseError> SearchIndex::projectStamp(const std::string& projectId) {
  if (auto ready = ensureReady(); !ready) return fail(ready.error());
  auto row = db_->connection().selectOne("SELECT stamp FROM search_index_projects WHERE project_id = ?", {projectId});
  if (!row) return fail(indexFailure(row.error(), "reading a project's stamp"));
  return row.value() ? (*row.value()).at(0).asInt() : std::int64_t(0);
}

// `content` must be what the document's row now holds: the stale mark is cleared without comparing
// the two, and later listings then use this text.
Result<void, DatabaseError> SearchIndex::writeEntry(const std::string& documentId, const std::string& projectId,
                                                    std::string_view content) {
  if (auto ready = ensureReady(); !ready) return ready;
  return writeEntryUnchecked(documentId, projectId, content);
}

// Works in four steps: list the rows, read the changed texts of entries, extract the outdated
// documents and save them, then hand out the rows that have text. Order comes from the first step,
// and the later ones fill rows in place.
Result<std::vector<SearchableRow>, DatabaseError> SearchIndex::searchableDocuments(const std::string& projectId,
                                                                               const KnownTexts* known) {
  if (auto ready = ensureReady(); !ready) return fail(ready.error());
  sql::Database& c = db_->connection();
  struct Listed {
    std::int64_t rowId = 0;
    std::string id;
    QString title;
    bool current = false;
    std::int64_t generation = 0;
    bool unread = false;  // a current entry whose text is still to be read
    QString text;
  };
  // An empty map goes the other way as well: with no text held, one joined query is cheaper than a
  // separate read for each entry.
  const bool withKnown = known && !known->empty();
  std::vector<Listed> listed;
  if (withKnown) {
    struct Entry {
      std::int64_t generation = 0;
      std::int64_t contentLength = 0;
    };
    // Holds this project's entries only, so an entry filed under another project is not found
    // below and its document counts as outdated.
    std::unordered_map<std::string, Entry> entries;
    entries.reserve(known->size());
    auto readEntries = stepRows(c, kProjectEntries, projectId, [&](sqlite3_stmt* row) {
      entries.emplace(textColumn(row, 0), Entry{sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2)});
    });
    if (!readEntries) return fail(indexFailure(readEntries.error(), "listing the project"));
    std::unordered_set<std::string> stale;
    auto readStale = stepRows(c, kStaleEntries, projectId, [&](sqlite3_stmt* row) { stale.emplace(textColumn(row, 0)); });
    if (!readStale) return fail(indexFailure(readStale.error(), "listing the project"));
    listed.reserve(entries.size());
    std::string id;
    auto read = stepRows(c, kProjectDocuments, projectId, [&](sqlite3_stmt* row) {
      if (sqlite3_column_int64(row, 3) != 0) return;  // a folder
      id = textColumn(row, 1);
      const auto found = entries.find(id);
      const bool current = found != entries.end() && !stale.contains(id);
      // A length of 0 counts only for a current entry; an outdated one may since have gained
      // content and has to be read.
      if (current && found->second.contentLength == 0) return;  // empty content
      Listed entry;
      entry.rowId = sqlite3_column_int64(row, 0);
      entry.id = id;
      const std::string_view title = textColumn(row, 2);
      entry.title = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
      entry.current = current;
      if (current) {
        entry.generation = found->second.generation;
        const auto held = known->find(id);
        // Example: the caller holds A at generation 7 and B at 9, and the entries say 7 and 12.
        // A's held text is used, and B alone is marked for reading. A held generation of 0 matches
        // no entry, since none is written with 0.
        if (held != known->end() && held->second.first == entry.generation) {
          entry.text = held->second.second;
        } else {
          entry.unread = true;
        }
      }
      listed.push_back(std::move(entry));
    });
    if (!read) return fail(indexFailure(read.error(), "listing the project"));
  } else {
    // Columns go by their position in kIndexListing: 3 is the folder flag, 4 the text, 5 the
    // content's length, 6 `current` and 7 the generation.
    auto read = c.selectEach(kIndexListing, {projectId}, [&](const sql::Row& row) {
      if (row.at(3).asBool()) return;  // a folder
      Listed entry;
      entry.rowId = row.at(0).asInt();
      entry.id = row.at(1).asText();
      entry.title = QString::fromStdString(row.at(2).asText());
      entry.current = row.at(6).asBool();
      if (entry.current) {
        if (row.at(5).asInt() == 0) return;  // empty content
        entry.generation = row.at(7).asInt();
        entry.text = QString::fromStdString(row.at(4).asText());
        // Dropping a row for its empty text is right only inside this branch; an outdated row also
        // has no text yet, but must stay to be read below.
        if (entry.text.isEmpty()) return;
      }
      listed.push_back(std::move(entry));
    });
    if (!read) return fail(indexFailure(read.error(), "listing the project"));
  }
  for (Listed& entry : listed) {
    if (!entry.unread) continue;
    auto text = c.selectOne("SELECT searchable_text FROM search_index_entries WHERE document_id = ?", {entry.id});
    if (!text) return fail(indexFailure(text.error(), "reading a changed entry"));
    if (text.value()) entry.text = QString::fromStdString((*text.value()).at(0).asText());
  }

  // Points into `listed`, which must not grow or be reordered from here on, or the pointers would
  // dangle.
  struct Caught {
    Listed* row;
    std::int64_t contentLength;
    std::int64_t generation;
  };
  std::vector<Caught> caught;
  for (Listed& entry : listed) {
    if (entry.current) continue;
    auto content = c.selectOne("SELECT content FROM documents WHERE rowid = ?", {entry.rowId});
    if (!content) return fail(indexFailure(content.error(), "reading outdated documents"));
    const std::string stored = content.value() ? (*content.value()).at(0).asText() : std::string();
    entry.text = stored.empty() ? QString() : extract_(stored);
    // The generation is drawn here and kept, so that the entry and the returned row carry the same
    // number. Documents without text are saved too, which spares the next search their content.
    caught.push_back({&entry, static_cast<std::int64_t>(stored.size()), newGeneration()});
  }
  if (!caught.empty()) {
    // The entries it had to read anyway; a failed write costs only the next search's reads.
    auto written = c.transaction([&]() -> Result<void, sql::SqlError> {
      for (const Caught& k : caught) {
        const QByteArray text = k.row->text.toUtf8();
        if (auto r = c.execute("DELETE FROM search_index_entries WHERE document_id = ?", {k.row->id}); !r) return r;
        if (auto r = c.execute("INSERT INTO search_index_entries (document_id, project_id, generation, searchable_text, "
                               "content_length) VALUES (?, ?, ?, ?, ?)",
                               {k.row->id, projectId, k.generation, std::string_view(text.constData(), text.size()),
                                k.contentLength});
            !r) {
          return r;
        }
        if (auto r = c.execute("DELETE FROM search_index_stale WHERE document_id = ?", {k.row->id}); !r) return r;
      }
      return {};
    });
    // A failure is logged and the search still answers from the texts in memory. The rows then
    // stay not current and go out with generation 0, so no caller can take them for a saved entry.
    if (!written) {
      (void)indexFailure(written.error(), "writing the entries read");
    } else {
      // Known now: the next search after a write need not read them again.
      for (const Caught& k : caught) {
        k.row->current = true;
        k.row->generation = k.generation;
      }
    }
    indexLog(QStringLiteral("%1 document(s) read from their content").arg(caught.size()));
  }
  std::vector<SearchableRow> rows;
  rows.reserve(listed.size());
  for (Listed& entry : listed) {
    // Catches what the listing could not know: content whose extracted text turned out empty.
    if (entry.text.isEmpty()) continue;
    // A text read from the content has an entry whose generation is new: the next search reads it once.
    rows.push_back({std::move(entry.id), std::move(entry.title), std::move(entry.text),
                    entry.current ? entry.generation : 0});
  }
  return rows;
}

QFuture<Result<IndexRunOutcome, DatabaseError>> SearchIndex::refresh(const std::string& projectId,
                                                                     std::shared_ptr<RunControl> control) {
  return startRun(projectId, std::move(control));
}

QFuture<Result<IndexRunOutcome, DatabaseError>> SearchIndex::rebuild(const std::string& projectId,
                                                                     std::shared_ptr<RunControl> control) {
  // Checked before the delete, which needs the table to exist. On failure the caller gets a future
  // that is already finished and holds the error.
  if (auto ready = ensureReady(); !ready) {
    QPromise<Result<IndexRunOutcome, DatabaseError>> failed;
    failed.start();
    failed.addResult(fail(ready.error()));
    failed.finish();
    return failed.future();
  }
  // Without its entries every document is read from its content until the
  // run writes it again, so a stopped rebuild leaves searches exact.
  sql::Database& c = db_->connection();
  if (auto dropped = c.execute("DELETE FROM search_index_entries WHERE project_id = ?", {projectId}); !dropped) {
    QPromise<Result<IndexRunOutcome, DatabaseError>> failed;
    failed.start();
    failed.addResult(fail(indexFailure(dropped.error(), "dropping the project's entries")));
    failed.finish();
    return failed.future();
  }
  return startRun(projectId, std::move(control));
}

QFuture<Result<IndexRunOutcome, DatabaseError>> SearchIndex::startRun(const std::string& projectId,
                                                                      std::shared_ptr<RunControl> control) {
  auto run = std::make_shared<Run>();
  run->projectId = projectId;
  // A run without a control gets one of its own, so runSlice can use it without a null check.
  run->control = control ? std::move(control) : std::make_shared<RunControl>();
  run->promise.start();
  QFuture<Result<IndexRunOutcome, DatabaseError>> future = run->promise.future();
  if (auto ready = ensureReady(); !ready) {
    run->finish(fail(ready.error()));
    return future;
  }
  auto outdated = db_->connection().select(kIndexOutdated, {projectId});
  if (!outdated) {
    run->finish(fail(indexFailure(outdated.error(), "listing outdated entries")));
    return future;
  }
  // Only row ids are kept, so a large project does not hold its contents in memory during the run.
  for (const sql::Row& row : outdated.value()) run->rowIds.push_back(row.at(0).asInt());
  // Even the first slice waits for the event loop, so the caller has the future before work
  // begins. With nothing outdated that slice finishes the run with 0 of 0.
  QTimer::singleShot(0, context_.get(), [this, run] { runSlice(run); });
  return future;
}

void SearchIndex::runSlice(const std::shared_ptr<Run>& run) {
  const int total = static_cast<int>(run->rowIds.size());
  // Looked at between slices, when this run has no transaction open; the slices already written
  // remain, and the rest stays outdated for a later run or search.
  if (run->control->stopRequested()) {
    indexLog(QStringLiteral("run stopped after %1 of %2 entries").arg(run->written).arg(total));
    run->finish(IndexRunOutcome{run->written, total, true});
    return;
  }
  sql::Database& c = db_->connection();
  const qint64 started = clock_->nowMs();
  int writtenNow = 0;
  auto slice = c.transaction([&]() -> Result<void, sql::SqlError> {
    while (run->next < run->rowIds.size()) {
      // The first row is taken whatever the clock says, so every slice makes progress. The time is
      // checked before a row, not during it: with 3 ms per row, checks at 3 and 6 ms go on and the
      // one at 9 ms ends the slice after three rows.
      if (writtenNow > 0 && clock_->nowMs() - started >= kSliceMs) break;
      const std::int64_t rowId = run->rowIds[run->next++];
      // Read at its turn: the row may have changed or gone since the listing.
      auto row = c.selectOne("SELECT id, project_id, content, is_deleted, is_folder FROM documents WHERE rowid = ?",
                             {rowId});
      if (!row) return fail(row.error());
      // Counts rows taken, including those skipped below, so a run that completes has `written`
      // equal to `total`. It also arms the time check above.
      ++writtenNow;
      if (!row.value()) continue;
      const sql::Row& r = *row.value();
      // Trashed or turned into a folder since the listing: no entry is written and the stale mark
      // stays, so the document is read afresh if it comes back.
      if (r.at(3).asBool() || r.at(4).asBool()) continue;
      const std::string id = r.at(0).asText();
      const std::string content = r.at(2).asText();
      const QByteArray text = (content.empty() ? QString() : extract_(content)).toUtf8();
      if (auto w = c.execute("DELETE FROM search_index_entries WHERE document_id = ?", {id}); !w) return w;
      // The project comes from the row and not from the run, so a document moved since the listing
      // gets an entry under its present project.
      if (auto w = c.execute("INSERT INTO search_index_entries (document_id, project_id, generation, searchable_text, "
                             "content_length) VALUES (?, ?, ?, ?, ?)",
                             {id, r.at(1).asText(), newGeneration(), std::string_view(text.constData(), text.size()),
                              static_cast<std::int64_t>(content.size())});
          !w) {
        return w;
      }
      if (auto w = c.execute("DELETE FROM search_index_stale WHERE document_id = ?", {id}); !w) return w;
    }
    return {};
  });
  if (!slice) {
    run->finish(fail(indexFailure(slice.error(), "writing a slice")));
    return;
  }
  // Added only once the transaction has succeeded. A failed slice ends the run with the error
  // instead of an outcome.
  run->written += writtenNow;
  run->control->report(static_cast<int>(run->next), total);
  if (run->next >= run->rowIds.size()) {
    run->finish(IndexRunOutcome{run->written, total, false});
    return;
  }
  // Queued rather than looped, so other events on this thread get their turn between two slices.
  QTimer::singleShot(0, context_.get(), [this, run] { runSlice(run); });
}

}  // namespace tellwick::database
