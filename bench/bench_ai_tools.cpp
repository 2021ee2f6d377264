// The assistant's document tools over an encrypted library of 2,000
// documents of about 20 KB each (40 MB):
//   1. BM_ListDocuments: "list_documents" with its word estimates (goal:
//      under 2 s wall time), and the longest gap between the ticks of a 1 ms
//      timer on the UI thread during the call (goal: under 50 ms);
//   2. BM_UndoPlan: the undo of one plan of 10 content updates and 20 field
//      changes (goal: under 100 ms);
//   3. BM_SearchProject: "search_project" for a common word as a whole word,
//      the result text included (goal: under 300 ms), and once more right
//      after a write, when the engine reads the texts again;
//   4. BM_PathologicalPatterns: runaway regular expressions over one 200 KB
//      document of another project (goal: each under 1 s, stall under 50 ms);
//   5. BM_ProjectInfo: "get_project_info" with its word estimates over the
//      40 MB (goal: under 2 s, stall under 50 ms).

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

#include "app_library.h"
#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "features/ai/data/services/ai_edit_coordinator.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "core/database/search/search_index.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "features/find_replace/data/repositories/document_search_repository_impl.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace {

namespace ai = tellwick::ai;
namespace database = tellwick::database;
using tellwick::Json;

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

struct Library : tellwick::bench::AppLibrary {
  std::shared_ptr<ai::AiEditCoordinator> coordinator = std::make_shared<ai::AiEditCoordinator>();
  std::unique_ptr<ai::AiToolExecutor> executor;

  // The indexes the reads and the word recount rely on come with the open.
  Library() : AppLibrary("library.db") {
    if (!error.empty()) return;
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
    // One 200 KB document of runs of "a" that never end the way a runaway pattern wants.
    std::string runs;
    while (runs.size() < 200 * 1024) runs += std::string(60, 'a') + "!\n";
    database::DocumentsTableCompanion pathological;
    pathological.id = "runs";
    pathological.projectId = "q";
    pathological.title = "Runs";
    pathological.content = tellwick::dumpJson(Json{
        {"version", 1},
        {"nodes", Json::array({Json{{"type", "paragraph"}, {"id", "r"}, {"text", {{"text", runs}, {"spans", Json::array()}}}}})}});
    if (!database::DocumentOperations(*db).insertDocument(pathological)) error = "insert failed";
    ai::AiToolExecutorServices services;
    services.database = db.get();
    services.coordinator = coordinator;
    services.snapshots = std::make_shared<tellwick::binder::SnapshotRepository>(*db);
    // The search over the searchable-text index, as the application builds it.
    auto index = std::make_shared<database::SearchIndex>(*db, [](std::string_view content) {
      return tellwick::editor::DocumentSerializer::extractPlainText(content);
    });
    services.search = std::make_shared<tellwick::find_replace::DocumentSearchRepositoryImpl>(*db, nullptr, index);
    services.goals = std::make_shared<tellwick::goals::GoalRepositoryImpl>(*db);
    executor = std::make_unique<ai::AiToolExecutor>(std::move(services));
  }
};

Library& library() {
  static Library shared;
  return shared;
}

struct TimedCall {
  ai::AiToolResult result;
  qint64 stallMs = 0;  // the longest gap between the ticks of a 1 ms timer on this thread
};

TimedCall timedCall(Library& lib, const std::string& name, Json arguments, const std::string& project) {
  QElapsedTimer gap;
  gap.start();
  TimedCall timed;
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticks, &QTimer::timeout, [&] { timed.stallMs = std::max(timed.stallMs, gap.restart()); });
  ticks.start(1);
  timed.result = awaitFuture(
      lib.executor->execute(ai::AiToolCall{.id = "c", .name = name, .arguments = std::move(arguments)}, false, project));
  timed.stallMs = std::max(timed.stallMs, gap.elapsed());
  ticks.stop();
  return timed;
}

// A read over the whole 40 MB project, timed with its longest stall.
void projectWideRead(benchmark::State& state, const std::string& tool) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  qint64 longestStall = 0;
  for (auto _ : state) {
    const TimedCall timed = timedCall(lib, tool, Json{{"projectId", "p"}}, "p");
    if (!timed.result.success) state.SkipWithError(timed.result.content.c_str());
    longestStall = std::max(longestStall, timed.stallMs);
  }
  state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
  state.SetLabel("goals: under 2 s wall, stall under 50 ms");
}

void BM_ListDocuments(benchmark::State& state) { projectWideRead(state, "list_documents"); }

void BM_SearchProject(benchmark::State& state) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  // A common word (about one in ten of the words), and one no document holds:
  // the difference is the cost of the matches, the rest that of the reading.
  const std::string word = state.range(0) == 0 ? "storm" : "zebra";
  // The first search of a session builds the searchable-text index; its time is shown apart.
  static const qint64 firstMs = [&lib] {
    QElapsedTimer first;
    first.start();
    (void)timedCall(lib, "search_project", Json{{"projectId", "p"}, {"query", "storm"}, {"wholeWord", true}}, "p");
    return first.elapsed();
  }();
  state.counters["first_search_ms"] = static_cast<double>(firstMs);
  std::size_t answer = 0;
  qint64 longestStall = 0;
  for (auto _ : state) {
    const TimedCall timed =
        timedCall(lib, "search_project", Json{{"projectId", "p"}, {"query", word}, {"wholeWord", true}}, "p");
    if (!timed.result.success) state.SkipWithError(timed.result.content.c_str());
    answer = timed.result.content.size();
    longestStall = std::max(longestStall, timed.stallMs);
  }
  state.counters["result_bytes"] = static_cast<double>(answer);
  state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
  // The searches above reuse the texts the engine kept; after any write it
  // reads them again (the index's listing and texts, about 80 MB of pages).
  auto stored = database::DocumentOperations(*lib.db).getDocumentById("d1");
  if (stored.ok() && stored.value()) {
    (void)database::DocumentOperations(*lib.db).updateDocumentContent("d1", stored.value()->content, 1);
    QElapsedTimer afterWrite;
    afterWrite.start();
    const TimedCall timed =
        timedCall(lib, "search_project", Json{{"projectId", "p"}, {"query", word}, {"wholeWord", true}}, "p");
    state.counters["after_write_ms"] = static_cast<double>(afterWrite.elapsed());
    state.counters["after_write_stall_ms"] = static_cast<double>(timed.stallMs);
  }
  state.SetLabel("goal: under 300 ms");
}

// "(a+)+$", "(.*a){20}", "(x+x+)+y", and 5,000 alternatives (refused by the query bound before it runs).
void BM_PathologicalPatterns(benchmark::State& state) {
  Library& lib = library();
  if (!lib.error.empty()) {
    state.SkipWithError(lib.error.c_str());
    return;
  }
  std::string alternatives;
  for (int i = 0; i < 5000; ++i) alternatives += (i ? "|a" : "a") + std::to_string(i);
  const std::vector<std::string> patterns = {"(a+)+$", "(.*a){20}", "(x+x+)+y", alternatives};
  const std::string& pattern = patterns.at(static_cast<std::size_t>(state.range(0)));
  qint64 longestStall = 0;
  for (auto _ : state) {
    const TimedCall timed =
        timedCall(lib, "search_project", Json{{"projectId", "q"}, {"query", pattern}, {"useRegex", true}}, "q");
    longestStall = std::max(longestStall, timed.stallMs);
  }
  state.counters["longest_stall_ms"] = static_cast<double>(longestStall);
  state.SetLabel("goals: under 1 s, stall under 50 ms");
}

void BM_ProjectInfo(benchmark::State& state) { projectWideRead(state, "get_project_info"); }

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
BENCHMARK(BM_SearchProject)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PathologicalPatterns)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ProjectInfo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the listing's slices and worker answer on the loop
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
