// The assistant's document tools over an encrypted library of 2,000
// documents of about 20 KB each (40 MB):
//   1. BM_ListDocuments: "list_documents" with its word estimates (goal:
//      under 2 s wall time), and the longest gap between the ticks of a 1 ms
//      timer on the UI thread during the call (goal: under 50 ms);
//   2. BM_UndoPlan: the undo of one plan of 10 content updates and 20 field
//      changes (goal: under 100 ms).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "core/database/app_database.h"
#include "core/database/migrations/migration_handler.h"
#include "core/database/operations/document_operations.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "features/binder/data/snapshot_repository.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace {

namespace ai = tellwick::ai;
namespace database = tellwick::database;
using tellwick::Json;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
constexpr int kDocuments = 2000;
constexpr std::size_t kDocumentBytes = 20 * 1024;

template <class T>
T awaitFuture(QFuture<T> future) {
  if (!future.isFinished()) {
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished()) loop.exec();
  }
  return future.result();
}

std::string chapter(std::mt19937& random) {
  static const char* const words[] = {"harbour", "lantern", "the", "storm", "of", "quiet", "salt", "and", "rope", "a"};
  Json nodes = Json::array();
  std::size_t bytes = 0;
  int n = 0;
  while (bytes < kDocumentBytes) {
    std::string text;
    for (int w = 0; w < 60; ++w) text += std::string(words[random() % 10]) + " ";
    bytes += text.size() + 80;
    nodes.push_back(Json{{"type", "paragraph"}, {"id", "p" + std::to_string(n++)}, {"text", {{"text", text}, {"spans", Json::array()}}}});
  }
  return tellwick::dumpJson(Json{{"version", 1}, {"nodes", nodes}});
}

struct Library {
  QTemporaryDir dir;
  std::unique_ptr<tellwick::sql::Database> connection;
  std::unique_ptr<database::AppDatabase> db;
  std::shared_ptr<ai::AiEditCoordinator> coordinator = std::make_shared<ai::AiEditCoordinator>();
  std::unique_ptr<ai::AiToolExecutor> executor;
  std::string error;

  Library() {
    auto opened = tellwick::sql::Database::open(dir.filePath("library.db"), kBenchKey);
    if (!opened) {
      error = opened.error().describe();
      return;
    }
    connection = std::move(opened).value();
    db = std::make_unique<database::AppDatabase>(*connection);
    for (const database::TableBase* table : db->allTables()) (void)table->createTable();
    // As the application opens its database: the indexes the reads and the word recount rely on.
    if (!database::runBeforeOpenSequence(*db)) {
      error = "the open sequence failed";
      return;
    }
    std::mt19937 random(7);
    auto filled = connection->transaction([&]() -> tellwick::Result<void, tellwick::sql::SqlError> {
      for (int i = 0; i < kDocuments; ++i) {
        database::DocumentsTableCompanion c;
        c.id = "d" + std::to_string(i);
        c.projectId = "p";
        c.title = "Chapter " + std::to_string(i);
        c.content = chapter(random);
        c.contentVersion = 1;
        c.sortOrder = i;
        if (!database::DocumentOperations(*db).insertDocument(c, database::WordCountRefresh::byCaller)) {
          error = "insert failed";
          break;
        }
      }
      return {};
    });
    if (!filled) error = "fill failed";
    ai::AiToolExecutorServices services;
    services.database = db.get();
    services.coordinator = coordinator;
    services.snapshots = std::make_shared<tellwick::binder::SnapshotRepository>(*db);
    executor = std::make_unique<ai::AiToolExecutor>(std::move(services));
  }
};

Library& library() {
  static Library shared;
  return shared;
}

void BM_ListDocuments(benchmark::State& state) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  qint64 longestStall = 0;
  for (auto _ : state) {
    QElapsedTimer gap;
    gap.start();
    qint64 stall = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      stall = std::max(stall, gap.restart());
    });
    ticks.start(1);
    const ai::AiToolResult result = awaitFuture(lib.executor->execute(
        ai::AiToolCall{.id = "c", .name = "list_documents", .arguments = Json{{"projectId", "p"}}}, false,
        std::string("p")));
    stall = std::max(stall, gap.elapsed());
    ticks.stop();
    if (!result.success) state.SkipWithError(result.content.c_str());
    longestStall = std::max(longestStall, stall);
  }
  state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
  state.SetLabel("goals: under 2 s wall, stall under 50 ms");
}

void BM_UndoPlan(benchmark::State& state) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    lib.executor->startSession("plan");
    for (int i = 0; i < 10; ++i) {
      (void)awaitFuture(lib.executor->execute(
          ai::AiToolCall{.id = "u", .name = "update_document_content",
                         .arguments = Json{{"documentId", "d" + std::to_string(i)},
                                           {"content", "# Round " + std::to_string(round) + "\n\nNew text."}}},
          false, std::string("p")));
    }
    for (int i = 10; i < 30; ++i) {
      (void)awaitFuture(lib.executor->execute(
          ai::AiToolCall{.id = "t", .name = "update_document_title",
                         .arguments = Json{{"documentId", "d" + std::to_string(i)}, {"title", "R" + std::to_string(round)}}},
          false, std::string("p")));
    }
    ai::AiSessionChanges changes = lib.executor->endSession();
    const ai::AiSessionRecord record{.planId = "plan",
                                     .projectId = "p",
                                     .timestamp = tellwick::DateTime::now(),
                                     .documentSnapshots = changes.documentSnapshots,
                                     .entitySnapshots = changes.entitySnapshots,
                                     .createdEntityIds = changes.createdEntityIds};
    ++round;
    state.ResumeTiming();
    const ai::AiUndoOutcome outcome = awaitFuture(lib.executor->undoSession(record));
    if (outcome.error) state.SkipWithError(outcome.error->c_str());
  }
  state.SetLabel("goal: under 100 ms");
}

BENCHMARK(BM_ListDocuments)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoPlan)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the listing's slices and worker answer on the loop
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
