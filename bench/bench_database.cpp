// Speed of the SQL layer on an encrypted file: bulk writes, per-commit cost
// and reading a large result into rows.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <string>

#include "platform/sql/database.h"

namespace {

using tellwick::Result;
using tellwick::sql::Database;
using tellwick::sql::SqlError;

constexpr int kRows = 100'000;
// A commit costs far more than a statement, so this benchmark runs fewer
// rows per iteration to stay quick; items/s makes it comparable to the bulk one.
constexpr int kSingleRowTransactions = 1'000;

constexpr const char* kInsert = "INSERT INTO chapters(title, words, score) VALUES (?, ?, ?)";
constexpr const char* kSelectAll = "SELECT id, title, words, score FROM chapters";

// An encrypted database in a throw-away folder, with the journal settings
// the application opens its database with.
struct BenchDatabase {
  QTemporaryDir dir;
  std::unique_ptr<Database> db;

  explicit BenchDatabase(benchmark::State& state) {
    auto opened = Database::open(dir.filePath("bench.db"), std::string("YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ"));
    if (!opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    db = std::move(opened).value();
    auto schema = db->executeScript(
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "CREATE TABLE chapters(id INTEGER PRIMARY KEY, title TEXT NOT NULL, words INTEGER, score REAL);");
    if (!schema) fail(state, schema.error());
  }

  void fail(benchmark::State& state, const SqlError& error) {
    state.SkipWithError(error.describe().c_str());
    db.reset();
  }

  Result<void, SqlError> insertRow(int i) {
    return db->execute(kInsert, {"Chapter " + std::to_string(i), i * 7, i / 3.0});
  }
};

void BM_InsertInOneTransaction(benchmark::State& state) {
  BenchDatabase b(state);
  for (auto _ : state) {
    if (!b.db) break;
    state.PauseTiming();
    auto cleared = b.db->execute("DELETE FROM chapters");
    state.ResumeTiming();
    auto written = cleared.ok() ? b.db->transaction([&]() -> Result<void, SqlError> {
      for (int i = 0; i < kRows; ++i) {
        if (auto r = b.insertRow(i); !r) return r;
      }
      return {};
    })
                                : cleared;
    if (!written) b.fail(state, written.error());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InsertInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_InsertInSingleRowTransactions(benchmark::State& state) {
  BenchDatabase b(state);
  for (auto _ : state) {
    if (!b.db) break;
    for (int i = 0; i < kSingleRowTransactions; ++i) {
      auto written = b.db->transaction([&] { return b.insertRow(i); });
      if (!written) {
        b.fail(state, written.error());
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kSingleRowTransactions);
}
BENCHMARK(BM_InsertInSingleRowTransactions)->Unit(benchmark::kMillisecond);

void BM_SelectAllRows(benchmark::State& state) {
  BenchDatabase b(state);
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
    benchmark::DoNotOptimize(rows->data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_SelectAllRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // A fresh process hands the memory of each large result back to the
  // kernel and faults it in again on the next read, which would measure the
  // kernel instead of this layer; a long-running application keeps its heap.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
