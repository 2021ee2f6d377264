// The download apply of the sync engine: 10,000 downloaded documents of
// about 2 KB of document JSON text each (as the backend holds it), applied to an encrypted library in
// slices on the UI thread (goals: the whole apply within 1.5 s, no slice
// over 16 ms). Beside it, the floor: the same rows inserted raw in one
// transaction on the same kind of file.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/database/local_only_writes.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_engine.h"
#include "core/sync/sync_schema.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace {

namespace sync = tellwick::sync;
using tellwick::Json;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ=";
constexpr int kRows = 10'000;

// A document of about 2 KB: paragraphs of prose-like text.
Json documentJson(int seed) {
  static const char* const words[] = {"the", "of", "and", "to", "a", "in", "that", "it", "was", "he", "she",
                                      "his", "her", "had", "with", "for", "as", "at", "on", "not", "be", "by"};
  Json paragraphs = Json::array();
  unsigned state = static_cast<unsigned>(seed) * 2654435761u + 1;
  std::size_t size = 0;
  while (size < 2000) {
    std::string text;
    while (text.size() < 380) {
      state = state * 1103515245u + 12345u;
      text += words[(state >> 16) % (sizeof(words) / sizeof(words[0]))];
      text += ' ';
    }
    size += text.size() + 40;
    paragraphs.push_back(Json{{"type", "paragraph"}, {"content", Json::array({Json{{"type", "text"}, {"text", text}}})}});
  }
  return Json{{"type", "doc"}, {"content", std::move(paragraphs)}};
}

std::vector<sync::DownloadedRow> downloadedDocuments() {
  std::vector<sync::DownloadedRow> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    rows.push_back(sync::DownloadedRow{sync::DownloadedRow::Kind::put,
                                       "documents",
                                       "doc-" + std::to_string(i),
                                       Json{{"project_id", "project-1"},
                                            {"title", "Scene " + std::to_string(i)},
                                            {"content", tellwick::dumpJson(documentJson(i))},
                                            {"sort_order", i},
                                            {"word_count", 350},
                                            {"is_folder", 0},
                                            {"created_at", "2025-01-01T10:00:00.000Z"},
                                            {"updated_at", "2025-01-01T10:00:00.000Z"}}});
  }
  return rows;
}

std::shared_ptr<sync::SyncDatabase> openLibrary(const QString& path) {
  std::shared_ptr<sync::SyncDatabase> handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), path, kBenchKey);
  if (!handle->initialize()) return nullptr;
  return handle;
}

void BM_SyncApplyDownload(benchmark::State& state) {
  const std::vector<sync::DownloadedRow> rows = downloadedDocuments();
  double longestSliceMs = 0;
  int slices = 0;
  int slowSlices = 0;  // over 16 ms
  double closingMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto handle = openLibrary(dir.filePath(QStringLiteral("library.db")));
    if (!handle) {
      state.SkipWithError("could not open the library");
      return;
    }
    sync::LocalSyncEngine engine(handle);
    QElapsedTimer sliceClock;
    engine.onSliceApplied = [&](std::size_t, std::size_t) {
      // From the end of one slice to the end of the next: the slice and the
      // event loop's turn between them.
      const double ms = static_cast<double>(sliceClock.nsecsElapsed()) / 1e6;
      longestSliceMs = std::max(longestSliceMs, ms);
      if (ms > 16) ++slowSlices;
      ++slices;
      sliceClock.restart();
    };
    state.ResumeTiming();
    sliceClock.start();
    auto done = engine.applyDownloaded(rows);
    while (!done.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The last slice's step also copies the download's journal into the file.
    closingMs = std::max(closingMs, static_cast<double>(sliceClock.nsecsElapsed()) / 1e6);
    if (!done.result()) state.SkipWithError("the apply failed");
    state.PauseTiming();
    engine.onSliceApplied = nullptr;
    handle->close();
    state.ResumeTiming();
  }
  state.counters["longest_slice_ms"] = longestSliceMs;
  state.counters["slow_slices"] = slowSlices / static_cast<double>(state.iterations());
  state.counters["closing_checkpoint_ms"] = closingMs;
  state.counters["slices"] = slices / static_cast<double>(state.iterations());
  state.counters["goal_ms"] = 1'500;
  state.counters["slice_goal_ms"] = 16;
}
BENCHMARK(BM_SyncApplyDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: the same rows, inserted raw in one transaction.
void BM_SyncApplyDownload_RawInsertFloor(benchmark::State& state) {
  const std::vector<sync::DownloadedRow> rows = downloadedDocuments();
  std::vector<std::string> contents;
  contents.reserve(rows.size());
  for (const auto& row : rows) contents.push_back(row.data["content"].get<std::string>());
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto handle = openLibrary(dir.filePath(QStringLiteral("library.db")));
    if (!handle) {
      state.SkipWithError("could not open the library");
      return;
    }
    tellwick::sql::Database& db = handle->connection();
    tellwick::database::LocalOnlyWriteScope quiet(handle.get());
    state.ResumeTiming();
    auto written = db.transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const Json& data = rows[i].data;
        auto inserted = db.execute(
            "INSERT INTO documents (id, project_id, title, content, sort_order, word_count, is_folder, created_at, "
            "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {rows[i].id, data["project_id"].get<std::string>(), data["title"].get<std::string>(), contents[i],
             data["sort_order"].get<std::int64_t>(), data["word_count"].get<std::int64_t>(),
             data["is_folder"].get<std::int64_t>(), data["created_at"].get<std::string>(),
             data["updated_at"].get<std::string>()});
        if (!inserted) return inserted;
      }
      return {};
    });
    if (!written) state.SkipWithError("the insert failed");
    state.PauseTiming();
    handle->close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SyncApplyDownload_RawInsertFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
