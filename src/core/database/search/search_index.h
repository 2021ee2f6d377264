#pragma once

// A table of searchable texts inside the database file, kept in step with
// the documents, so a project search reads plain texts instead of parsing
// every stored document.
//
// Local-only plain tables (never registered for sync): one entry per
// indexed document (id, project, searchable text, the content's length in
// bytes), the ids of stale documents, and a version row. Triggers on
// `documents` mark a document stale after an insert and after a change of
// its content, trash flag, folder flag, project or id, and drop its entry at
// once when the row is deleted, whoever writes (autosave, import, sync, a
// repair tool on another connection). An entry is current when it exists,
// is not stale and names the row's project; anything else is read from the
// stored content, so the index never changes what a search finds.
//
// The tables and triggers are checked once per object: another version or
// a missing table drops the index and builds it anew; missing triggers (a
// rebuild of the documents table drops them) are made again and every
// document is marked stale. Log lines give counts, ids and error codes only.

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"
#include "platform/state/run_control.h"

class QObject;

namespace tellwick {
class TimerSource;
}

namespace tellwick::database {

class AppDatabase;

struct SearchableRow {
  std::string id;
  QString title;
  QString searchableText;  // never empty
  // Changes with every write of the entry (0: read from the content, no entry known).
  std::int64_t generation = 0;
};

struct IndexRunOutcome {
  int written = 0;  // entries brought up to date
  int total = 0;    // entries the run set out to write
  bool stopped = false;
};

class SearchIndex {
 public:
  // Stored content to its searchable text (the document reader's
  // extractPlainText, which this library cannot link).
  using PlainTextExtractor = std::function<QString(std::string_view content)>;

  // 2: the entries carry a generation; 3: the listing's columns are indexed;
  // 4: a stamp per project.
  static constexpr int kVersion = 4;
  static constexpr const char* kEntriesTable = "search_index_entries";
  static constexpr const char* kStaleTable = "search_index_stale";
  static constexpr const char* kVersionTable = "search_index_version";
  static constexpr const char* kProjectsTable = "search_index_projects";
  // The longest a slice of a refresh or rebuild works before it yields.
  static constexpr int kSliceMs = 8;

  // `clock` times the slices (a steady clock when none is given).
  SearchIndex(AppDatabase& db, PlainTextExtractor extract, std::shared_ptr<TimerSource> clock = nullptr);
  ~SearchIndex();
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  static bool isIndexTable(std::string_view name);
  static const std::vector<std::string>& tableNames();
  static const std::vector<std::string>& triggerNames();

  // Tables, triggers and version, once per object; a failure is tried again
  // at the next call.
  Result<void, DatabaseError> ensureReady();

  // The project's live documents that are not folders and whose searchable
  // text is not empty, in the binder list's order (sort order, then row).
  // Rows without a current entry are read from their content, and their
  // entries written.
  // With `known` (document id to the generation and text a caller holds),
  // the listing reads no texts and only entries of another generation are
  // read: a search after a write reads what the write changed.
  using KnownTexts = std::unordered_map<std::string, std::pair<std::int64_t, QString>>;
  Result<std::vector<SearchableRow>, DatabaseError> searchableDocuments(const std::string& projectId,
                                                                       const KnownTexts* known = nullptr);

  // Moves with every write of one of the project's documents (any column)
  // or of its entries, whoever writes: the same stamp before and after a
  // write elsewhere says that its searchable documents are as they were.
  Result<std::int64_t, DatabaseError> projectStamp(const std::string& projectId);

  // Writes the entry of one document from the content just stored (a
  // writer that knows it may spare the next search the read).
  Result<void, DatabaseError> writeEntry(const std::string& documentId, const std::string& projectId,
                                         std::string_view content);

  // Brings the project's stale and missing entries up to date, in slices of
  // at most kSliceMs on this thread's loop, each in one short transaction.
  // `control` hears (done, total) after each slice and can stop the run
  // between slices; the index stays consistent either way.
  QFuture<Result<IndexRunOutcome, DatabaseError>> refresh(const std::string& projectId,
                                                          std::shared_ptr<RunControl> control = nullptr);
  // Drops the project's entries and builds them anew the same way.
  QFuture<Result<IndexRunOutcome, DatabaseError>> rebuild(const std::string& projectId,
                                                          std::shared_ptr<RunControl> control = nullptr);

 private:
  struct Run;
  Result<void, DatabaseError> install(bool dropFirst);
  Result<void, DatabaseError> writeEntryUnchecked(const std::string& documentId, const std::string& projectId,
                                                  std::string_view content);
  QFuture<Result<IndexRunOutcome, DatabaseError>> startRun(const std::string& projectId,
                                                           std::shared_ptr<RunControl> control);
  void runSlice(const std::shared_ptr<Run>& run);

  AppDatabase* db_;
  PlainTextExtractor extract_;
  std::shared_ptr<TimerSource> clock_;
  std::unique_ptr<QObject> context_;
  bool ready_ = false;
};

}  // namespace tellwick::database
