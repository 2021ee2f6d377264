// Speed of the data layer on an encrypted file. Two parts:
//   1. the SQL layer alone on a small table: bulk writes, per-commit cost and
//      reading a large result into rows;
//   2. the same work three ways on the library's own documents table (synced
//      schema, upload queue and all): raw SQLCipher through the C API, the SQL
//      layer, and the typed layer. The run ends with a table of the three side
//      by side and their ratios to raw, and the synced write beside the same
//      write made without recording it for upload.

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/documents_table.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "platform/sql/database.h"

namespace {

using tellwick::Result;
using tellwick::sql::Database;
using tellwick::sql::SqlError;
namespace database = tellwick::database;
namespace sync = tellwick::sync;

// Rows of the small table and also documents in the filled library. Over 100 projects that gives
// 1,000 documents for each project read.
constexpr int kRows = 100'000;
// A commit costs far more than a statement, so this benchmark runs fewer
// rows per iteration to stay quick; items/s makes it comparable to the bulk one.
constexpr int kSingleRowTransactions = 1'000;
constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";

constexpr const char* kInsert = "INSERT INTO chapters(title, words, score) VALUES (?, ?, ?)";
constexpr const char* kSelectAll = "SELECT id, title, words, score FROM chapters";

// An encrypted database in a throw-away folder, with the journal settings
// the application opens its database with.
struct BenchDatabase {
  // Declared before the database so that it is destroyed after it: the file is closed before its
  // folder is removed.
  QTemporaryDir dir;
  std::unique_ptr<Database> db;

  // When opening or creating the table fails, db is left null. The benchmarks test it before each
  // use and end their loops on null.
  explicit BenchDatabase(benchmark::State& state) {
    auto opened = Database::open(dir.filePath("bench.db"), std::string(kBenchKey));
    if (!opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    db = std::move(opened).value();
    // With a write-ahead log and NORMAL, SQLite syncs at checkpoints and not at every commit,
    // which bears directly on the per-commit figures.
    auto schema = db->executeScript(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "CREATE TABLE chapters(id INTEGER PRIMARY KEY, title TEXT NOT NULL, words INTEGER, score REAL);");
    if (!schema) fail(state, schema.error());
  }

  // Reports the error and drops the database. The null pointer is what stops the timed loops, so a
  // caller needs no flag of its own.
  void fail(benchmark::State& state, const SqlError& error) {
    state.SkipWithError(error.describe().c_str());
    db.reset();
  }

  // Needs an open database. The id is left to SQLite; row 3 becomes "Chapter 3", 21, 1.0. The
  // largest word count, 99,999 * 7 = 699,993, fits an int.
  Result<void, SqlError> insertRow(int i) {
    return db->execute(kInsert, {"Chapter " + std::to_string(i), i * 7, i / 3.0});
  }
};

void BM_InsertInOneTransaction(benchmark::State& state) {
  BenchDatabase b(state);
  for (auto _ : state) {
    if (!b.db) break;
    // Emptying the table is kept out of the time, and every pass then inserts into an empty table.
    state.PauseTiming();
    auto cleared = b.db->execute("DELETE FROM chapters");
    state.ResumeTiming();
    // The rows are written only if the table was cleared; otherwise the error of the delete takes
    // the place of the result, and the one check below handles both. A failed row leaves the
    // callback at once with its error.
    auto written = cleared.ok() ? b.db->transaction([&]() -> Result<void, SqlError> {
      for (int i = 0; i < kRows; ++i) {
        if (auto r = b.insertRow(i); !r) return r;
      }
      return {};
    })
                                : cleared;
    if (!written) b.fail(state, written.error());
  }
  // Turns the time into rows per second, which can be set beside the single-row benchmark although
  // that one writes fewer rows per pass.
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InsertInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_InsertInSingleRowTransactions(benchmark::State& state) {
  BenchDatabase b(state);
  for (auto _ : state) {
    if (!b.db) break;
    for (int i = 0; i < kSingleRowTransactions; ++i) {
      // One commit per row, so a pass pays for 1,000 of them. The table is not cleared between
      // passes and keeps growing.
      auto written = b.db->transaction([&] { return b.insertRow(i); });
      if (!written) {
        b.fail(state, written.error());
        // Leaves the inner loop only. The outer one ends at its next test, because fail has reset
        // the database.
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kSingleRowTransactions);
}
BENCHMARK(BM_InsertInSingleRowTransactions)->Unit(benchmark::kMillisecond);

void BM_SelectAllRows(benchmark::State& state) {
  BenchDatabase b(state);
  // Filled once, in a single transaction and before the timed loop, so only reading is measured.
  if (b.db) {
    auto filled = b.db->transaction([&]() -> Result<void, SqlError> {
      for (int i = 0; i < kRows; ++i) {
        if (auto r = b.insertRow(i); !r) return r;
      }
      return {};
    });
    if (!filled) b.fail(state, filled.error());
  }
  if (b.db) (void)b.db->select(kSelectAll);  // lets the heap grow once, outside the timing
  for (auto _ : state) {
    if (!b.db) break;
    auto rows = b.db->select(kSelectAll);
    if (!rows) {
      b.fail(state, rows.error());
      break;
    }
    // Makes the rows count as used, so the compiler keeps the read.
    benchmark::DoNotOptimize(rows->data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SelectAllRows)->Unit(benchmark::kMillisecond);

// ---- The library's documents table, three ways ----------------------------

constexpr int kProjects = 100;            // 1,000 documents each
constexpr int kInsertedPerIteration = 2'000;
// printRatios divides by this too, to get from the time of a pass to the time of one write.
constexpr int kSingleWrites = 500;
// Lives as long as the program, which is why insertRaw may bind it without a copy.
const std::string kDocumentContent(400, 'w');

std::string documentId(int i) { return "doc-" + std::to_string(i); }
// Deals the documents out in turn: 7 and 107 both belong to "project-7". The read benchmarks pass
// a running counter, which the remainder wraps back to project 0 after 99.
std::string projectId(int i) { return "project-" + std::to_string(i % kProjects); }

// Seven parameters: id, project, title, content, sort order, and the two time stamps. The raw way
// and the SQL layer run this same text, so they differ only in how the values get there.
constexpr const char* kDocumentInsert =
    "INSERT INTO documents (id, project_id, title, content, content_version, document_type, sort_order, depth, "
    "is_expanded, is_folder, include_in_compile, status, word_count, character_count, metadata_json, "
    "content_markdown, local_version, is_deleted, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, 0, 'chapter', ?, 0, 1, 0, 1, 'draft', 0, 0, '{}', '', 1, 0, ?, ?)";
// Shared by the raw and the SQL layer reads; the typed read goes through getDocumentsByProject
// instead.
constexpr const char* kDocumentSelect =
    "SELECT id, project_id, parent_id, title, content, content_version, synopsis, document_type, icon, label, "
    "sort_order, depth, is_expanded, is_folder, include_in_compile, status, word_count, character_count, "
    "target_word_count, metadata_json, content_markdown, local_version, folder_type, is_deleted, deleted_at, "
    "created_at, updated_at FROM documents WHERE project_id = ? AND is_deleted = 0 ORDER BY sort_order ASC";
// The id is the third parameter here, not the first as in the insert.
constexpr const char* kContentUpdate = "UPDATE documents SET content = ?, updated_at = ? WHERE id = ?";
constexpr const char* kStamp = "2024-03-01T08:30:00.000Z";

// The library as the application opens it, with `rows` documents over
// kProjects projects.
struct Library {
  // The order of these members matters on destruction, which runs backwards: first db, which was
  // given the connection and the handle, then the handle, then the folder with the file.
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;

  // The steps depend on each other: the handle is initialized before its connection is passed on,
  // and the database is opened before rows are written. The first failure marks the run as skipped
  // and returns, leaving the later steps undone.
  Library(benchmark::State& state, int rows) {
    handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), dir.filePath("library.db"), kBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) {
      state.SkipWithError(ready.error().message().c_str());
      return;
    }
    // The fill uses the raw path for all three ways, so each starts from identical documents. With
    // rows at 0 the library stays empty, as the insert benchmarks need.
    if (rows > 0 && !insertRaw(0, rows)) state.SkipWithError("filling the library failed");
    // The fill is not what is measured: its upload entries go.
    (void)connection().execute("DELETE FROM ps_crud");
  }

  Database& connection() { return handle->connection(); }
  // The same connection that the other two ways use, so file, key and settings are equal for all
  // three and only the code above SQLite differs.
  sqlite3* raw() { return handle->connection().handle(); }

  // Writes documents from up to from + count - 1 in one transaction, with one statement prepared
  // for all of them. True only if every row and the commit succeeded.
  bool insertRaw(int from, int count) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw(), kDocumentInsert, -1, &stmt, nullptr) != SQLITE_OK) return false;
    // If BEGIN fails, the loop does not run and the function ends in the rollback branch,
    // returning false.
    bool ok = sqlite3_exec(raw(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = from; ok && i < from + count; ++i) {
      const std::string id = documentId(i);
      const std::string project = projectId(i);
      const std::string title = "Chapter " + std::to_string(i);
      // The strings of this row die at the end of the pass, so SQLite is told to take a copy. The
      // content and the stamp below outlive the statement and are bound as they are.
      sqlite3_bind_text(stmt, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 2, project.c_str(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 3, title.c_str(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 4, kDocumentContent.c_str(), static_cast<int>(kDocumentContent.size()), SQLITE_STATIC);
      // The sort order equals the document number; clearInserted relies on this to find the rows
      // again.
      sqlite3_bind_int64(stmt, 5, i);
      sqlite3_bind_text(stmt, 6, kStamp, -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 7, kStamp, -1, SQLITE_STATIC);
      ok = sqlite3_step(stmt) == SQLITE_DONE;
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
      // next row needs this.
      sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // A rollback can itself succeed, so ok is tested as well: a failed row followed by a clean
    // rollback still returns false.
    return sqlite3_exec(raw(), ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }

  // Takes out the documents numbered from and above; 0 takes out all. The upload queue is emptied
  // second, because deleting synced documents adds entries of its own.
  void clearInserted(int from) {
    (void)connection().execute("DELETE FROM documents WHERE sort_order >= ?", {from});
    (void)connection().execute("DELETE FROM ps_crud");
  }
};

void BM_Documents_Insert_Raw(benchmark::State& state) {
  Library lib(state, 0);
  for (auto _ : state) {
    if (!lib.insertRaw(0, kInsertedPerIteration)) state.SkipWithError("insert failed");
    state.PauseTiming();
    // Lets the next pass insert the same ids again, and keeps the table and the queue from growing
    // from pass to pass. The clearing is not timed.
    lib.clearInserted(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertedPerIteration);
}

void BM_Documents_Insert_SqlLayer(benchmark::State& state) {
  Library lib(state, 0);
  for (auto _ : state) {
    auto written = lib.connection().transaction([&]() -> Result<void, SqlError> {
      for (int i = 0; i < kInsertedPerIteration; ++i) {
        // The statement is passed as text and the values as owned copies for every row; that cost
        // is part of what this way measures.
        auto done = lib.connection().execute(
            kDocumentInsert, {documentId(i), projectId(i), "Chapter " + std::to_string(i), kDocumentContent,
                              std::int64_t{i}, std::string(kStamp), std::string(kStamp)});
        if (!done) return done;
      }
      return {};
    });
    if (!written) state.SkipWithError(written.error().describe().c_str());
    state.PauseTiming();
    lib.clearInserted(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertedPerIteration);
}

void BM_Documents_Insert_Typed(benchmark::State& state) {
  Library lib(state, 0);
  database::DocumentOperations documents(*lib.db);
  for (auto _ : state) {
    std::string failure;
    // The outer transaction gives this way one commit for 2,000 documents, like the other two.
    // Without it the commits would outweigh the typed layer's own cost.
    auto written = lib.connection().transaction([&]() -> Result<void, SqlError> {
      for (int i = 0; i < kInsertedPerIteration; ++i) {
        database::DocumentsTableCompanion c;
        c.id = documentId(i);
        c.projectId = projectId(i);
        c.title = "Chapter " + std::to_string(i);
        c.content = kDocumentContent;
        c.sortOrder = std::int64_t{i};
        if (auto done = documents.insertDocument(c); !done) {
          failure = done.error().message();
          // The callback has to return an SqlError, while insertDocument fails with another error
          // type. The message is carried over under a general abort code, and returning it ends
          // the batch.
          return tellwick::fail(SqlError{SQLITE_ABORT, SQLITE_ABORT, failure});
        }
      }
      return {};
    });
    if (!written) state.SkipWithError(written.error().describe().c_str());
    state.PauseTiming();
    lib.clearInserted(0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInsertedPerIteration);
}

// One content save per transaction, as the editor makes them.
void singleWrites(benchmark::State& state, bool synced, int layer) {
  // Layer 0 is raw SQLite, 1 the SQL layer, anything else the typed layer. With synced false the
  // writes are not recorded for upload.
  Library lib(state, kRows);
  database::DocumentOperations documents(*lib.db);
  sqlite3_stmt* stmt = nullptr;
  // Prepared for every layer but used by layer 0 alone. It happens before the loop, so compiling
  // the statement is not in the raw time.
  sqlite3_prepare_v2(lib.raw(), kContentUpdate, -1, &stmt, nullptr);
  int n = 0;
  for (auto _ : state) {
    // Lives for one pass, so opening and closing the scope is spread over 500 writes.
    std::optional<database::LocalOnlyWriteScope> unsynced;
    if (!synced) unsynced.emplace(lib.handle.get());
    for (int i = 0; i < kSingleWrites; ++i, ++n) {
      // Spreads the saves over the table instead of walking it in order: the first go to documents
      // 0, 7919 and 15838, and the fourteenth (n = 13) wraps round to 2947.
      const std::string id = documentId((n * 7919) % kRows);
      // The number at the end makes each save store a new text. n runs on across passes, so they
      // do not repeat each other.
      const std::string content = kDocumentContent + std::to_string(n);
      if (layer == 0) {
        // The raw way spells out the transaction that the other layers open through the
        // connection, so each save costs one commit in all of them.
        sqlite3_exec(lib.raw(), "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(stmt, 1, content.c_str(), static_cast<int>(content.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, kStamp, -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_exec(lib.raw(), "COMMIT", nullptr, nullptr, nullptr);
      } else if (layer == 1) {
        (void)lib.connection().transaction(
            [&] { return lib.connection().execute(kContentUpdate, {content, std::string(kStamp), id}); });
      } else {
        (void)lib.connection().transaction([&]() -> Result<void, SqlError> {
          (void)documents.updateDocumentContent(id, content);
          return {};
        });
      }
    }
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations() * kSingleWrites);
}
void BM_Documents_SingleWrite_Raw(benchmark::State& state) { singleWrites(state, true, 0); }
void BM_Documents_SingleWrite_SqlLayer(benchmark::State& state) { singleWrites(state, true, 1); }
void BM_Documents_SingleWrite_Typed(benchmark::State& state) { singleWrites(state, true, 2); }
// Differs from the SQL layer benchmark in the synced flag alone, so the two times show what
// recording a write for upload costs.
void BM_Documents_SingleWrite_SqlLayer_Unsynced(benchmark::State& state) { singleWrites(state, false, 1); }

void BM_Documents_SelectProject_Raw(benchmark::State& state) {
  Library lib(state, kRows);
  sqlite3_stmt* stmt = nullptr;
  // Prepared once, so the raw read pays only for binding, stepping and copying.
  sqlite3_prepare_v2(lib.raw(), kDocumentSelect, -1, &stmt, nullptr);
  int n = 0;
  for (auto _ : state) {
    const std::string project = projectId(n++);
    sqlite3_bind_text(stmt, 1, project.c_str(), static_cast<int>(project.size()), SQLITE_TRANSIENT);
    // Every column read into owned values, as any reader must.
    std::vector<std::string> texts;
    std::int64_t sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const int columns = sqlite3_column_count(stmt);
      for (int c = 0; c < columns; ++c) {
        // Integers are summed and texts copied; columns that are NULL, such as the parent the
        // insert leaves out, fall through to the default and cost nothing more.
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            sum += sqlite3_column_int64(stmt, c);
            break;
          case SQLITE_TEXT:
            // The pointer SQLite returns is valid only until the next step or reset, so the text
            // has to be copied now.
            texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
            break;
          default:
            break;
        }
      }
    }
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(texts.data());
    // Without a use of the sum the compiler could drop the integer reads.
    benchmark::DoNotOptimize(sum);
  }
  sqlite3_finalize(stmt);
  // 100,000 documents over 100 projects: each pass reads 1,000 rows.
  state.SetItemsProcessed(state.iterations() * (kRows / kProjects));
}

void BM_Documents_SelectProject_SqlLayer(benchmark::State& state) {
  Library lib(state, kRows);
  int n = 0;
  for (auto _ : state) {
    auto rows = lib.connection().select(kDocumentSelect, {projectId(n++)});
    if (!rows) state.SkipWithError(rows.error().describe().c_str());
    benchmark::DoNotOptimize(rows->data());
  }
  state.SetItemsProcessed(state.iterations() * (kRows / kProjects));
}

void BM_Documents_SelectProject_Typed(benchmark::State& state) {
  Library lib(state, kRows);
  database::DocumentOperations documents(*lib.db);
  int n = 0;
  for (auto _ : state) {
    auto rows = documents.getDocumentsByProject(projectId(n++));
    if (!rows) state.SkipWithError(rows.error().message().c_str());
    benchmark::DoNotOptimize(rows->data());
  }
  state.SetItemsProcessed(state.iterations() * (kRows / kProjects));
}

// printRatios looks the results up by these function names. Renaming a benchmark, or adding
// arguments that extend its name, drops it from the table.
BENCHMARK(BM_Documents_Insert_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Documents_Insert_SqlLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Documents_Insert_Typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Documents_SingleWrite_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Documents_SingleWrite_SqlLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Documents_SingleWrite_Typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Documents_SingleWrite_SqlLayer_Unsynced)->Unit(benchmark::kMillisecond);
// Shown in microseconds, unlike the writes. The reporter converts each time to seconds, so the
// units do not disturb the table.
BENCHMARK(BM_Documents_SelectProject_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Documents_SelectProject_SqlLayer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Documents_SelectProject_Typed)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration, then prints the three ways side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Takes the times it needs from each batch of results, then hands the batch to the console
  // reporter, which prints it as usual.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A failed run or one without iterations leaves no entry, and a missing entry later reads as
      // 0.
      if (run.error_occurred || run.iterations == 0) continue;
      // CPU seconds per iteration: on a shared machine the wall clock mostly
      // measures the other processes.
      times_[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Has to be called after the benchmarks have run, on the reporter they were run with, since the
  // table comes from the times that one gathered.
  void printRatios() const {
    std::printf("\nCPU time per iteration\n%-14s %14s %14s %14s %10s %10s\n", "work", "raw", "SQL layer",
                "typed layer", "SQL/raw", "typed/raw");
    // The names are put together from parts: "Insert" gives BM_Documents_Insert_Raw, _SqlLayer and
    // _Typed.
    for (const char* work : {"Insert", "SingleWrite", "SelectProject"}) {
      const double raw = time(std::string("BM_Documents_") + work + "_Raw");
      const double sql = time(std::string("BM_Documents_") + work + "_SqlLayer");
      const double typed = time(std::string("BM_Documents_") + work + "_Typed");
      // No raw time, for instance because a filter left that benchmark out: the row is dropped, as
      // the ratios would divide by zero.
      if (raw <= 0) continue;
      // The stored seconds become milliseconds. 0.020 raw against 0.025 in the SQL layer prints
      // 20.000ms, 25.000ms and 1.25x.
      std::printf("%-14s %12.3fms %12.3fms %12.3fms %9.2fx %9.2fx\n", work, raw * 1e3, sql * 1e3, typed * 1e3,
                  sql / raw, typed / raw);
    }
    const double synced = time("BM_Documents_SingleWrite_SqlLayer");
    const double unsynced = time("BM_Documents_SingleWrite_SqlLayer_Unsynced");
    if (synced > 0 && unsynced > 0) {
      // A pass holds 500 writes, so 0.025 seconds come out as 50.0 us for one.
      std::printf("one write in a transaction: %.1f us synced, %.1f us not recorded for upload: %.2fx\n",
                  synced * 1e6 / kSingleWrites, unsynced * 1e6 / kSingleWrites, synced / unsynced);
    }
  }

 private:
  double time(const std::string& name) const {
    // Uses find because the method is const and a benchmark that did not run must not gain an
    // entry.
    const auto found = times_.find(name);
    return found == times_.end() ? 0 : found->second;
  }
  // CPU seconds per iteration under the full benchmark name. A run reported as 25 ms is stored as
  // 0.025; a later run of the same name replaces the earlier one.
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // A fresh process hands the memory of each large result back to the
  // kernel and faults it in again on the next read, which would measure the
  // kernel instead of this layer; a long-running application keeps its heap.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
  QCoreApplication app(argc, argv);  // change notifications go through an event loop
  benchmark::Initialize(&argc, argv);
  // Initialize has already taken its own flags out of argv, so whatever is left is a mistyped
  // option. The program stops before the long fills start.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
