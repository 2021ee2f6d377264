// Seeding the sample projects into a library on disk: the novel into an
// empty library, and the novel again over its first copy (the delete of the
// earlier copy, the rows, the counts and the demo pages, in one transaction).
// Goal: under 2 s each. Then all six writing samples in a row. The seeding runs on the UI thread; its wall time is
// the time the window waits (the tile ignores taps meanwhile).
// Then the eleven game-system samples one after another ("Seed All"), into an
// empty library and into one already holding 100 projects and 10,000
// documents. Each seeding runs without returning to the event loop, so the
// longest seeding is the longest stall of the loop. Goals: the longest stall
// under 200 ms, the total under 3 s on the large library.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/projects_table.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/writing_samples.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace {

using namespace tellwick;

struct Library {
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> local;
  std::unique_ptr<database::AppDatabase> db;
  std::shared_ptr<PreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();

  explicit Library(benchmark::State& state) {
    // Encrypted and migrated, as the application opens its own.
    local = std::make_unique<sync::SyncDatabase>(sync::powerSyncSchema(), dir.filePath("bench.db"),
                                                 std::string("YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ"));
    if (auto opened = local->initialize(); !opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    db = database::AppDatabase::powersync(local->connection(), local.get());
    if (auto ready = db->ensureOpen(); !ready) state.SkipWithError(ready.error().message().c_str());
  }

  bool seed(benchmark::State& state, const QString& user) {
    auto seeded = samples::createWritingSeedProject(*db, preferences, user, QStringLiteral("novel"));
    if (!seeded) state.SkipWithError(seeded.error().message.toStdString().c_str());
    return seeded.ok();
  }
};

// Each iteration seeds for a new user, so the library holds no copy yet.
void BM_SeedNovel(benchmark::State& state) {
  Library library(state);
  if (!library.db) return;
  int user = 0;
  for (auto _ : state) {
    if (!library.seed(state, QStringLiteral("bench-user-%1").arg(++user))) return;
  }
}
BENCHMARK(BM_SeedNovel)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration replaces the copy the previous one wrote.
void BM_ReseedNovel(benchmark::State& state) {
  Library library(state);
  if (!library.db || !library.seed(state, QStringLiteral("bench-user"))) return;
  for (auto _ : state) {
    if (!library.seed(state, QStringLiteral("bench-user"))) return;
  }
}
BENCHMARK(BM_ReseedNovel)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Seed All Writing Types": the six samples one after another. Goal: under 10 s.
void BM_SeedAllWritingTypes(benchmark::State& state) {
  Library library(state);
  if (!library.db) return;
  for (auto _ : state) {
    for (const QString& type : samples::availableWritingSeedKeys()) {
      auto seeded = samples::createWritingSeedProject(*library.db, library.preferences, QStringLiteral("bench-user"), type);
      if (!seeded) {
        state.SkipWithError(seeded.error().message.toStdString().c_str());
        return;
      }
    }
  }
}
BENCHMARK(BM_SeedAllWritingTypes)->Unit(benchmark::kMillisecond)->UseRealTime();

// 100 projects of 100 documents each, as a writer's long-used library holds.
bool fillLibrary(benchmark::State& state, database::AppDatabase& db) {
  const DateTime now = DateTime::now();
  auto filled = database::runInTransaction(db, [&]() -> Result<void, database::DatabaseError> {
    for (int p = 0; p < 100; ++p) {
      const std::string projectId = "bench-project-" + std::to_string(p);
      database::ProjectsTableCompanion project;
      project.id = projectId;
      project.userId = std::string("bench-user");
      project.title = "Project " + std::to_string(p);
      project.projectType = std::string("novel");
      project.createdAt = now;
      project.updatedAt = now;
      if (auto done = db.projectsTable().upsert(project); !done) return fail(done.error());
      for (int d = 0; d < 100; ++d) {
        database::DocumentsTableCompanion doc;
        doc.id = projectId + "-doc-" + std::to_string(d);
        doc.projectId = projectId;
        doc.title = "Chapter " + std::to_string(d);
        doc.content = std::string(R"({"version":1,"nodes":[{"type":"paragraph","id":"n1","text":"Words."}]})");
        doc.sortOrder = std::int64_t{d};
        doc.createdAt = now;
        doc.updatedAt = now;
        if (auto done = database::DocumentOperations(db).upsertDocument(doc); !done) return done;
      }
    }
    return {};
  });
  if (!filled) state.SkipWithError(filled.error().message().c_str());
  return filled.ok();
}

// Arg 0: an empty library; arg 1: the large one.
void BM_SeedAllSystems(benchmark::State& state) {
  Library library(state);
  if (!library.db) return;
  if (state.range(0) == 1 && !fillLibrary(state, *library.db)) return;
  double longest = 0;
  for (auto _ : state) {
    for (const QString& key : samples::availableSeedSystemKeys()) {
      QElapsedTimer one;
      one.start();
      auto seeded = samples::createSystemTestProject(*library.db, library.preferences, key, QStringLiteral("bench-user"));
      longest = std::max(longest, static_cast<double>(one.nsecsElapsed()) / 1e6);
      if (!seeded) {
        state.SkipWithError(seeded.error().message.toStdString().c_str());
        return;
      }
    }
  }
  state.counters["longest_stall_ms"] = longest;
  state.SetLabel(state.range(0) == 1 ? "100 projects, 10000 documents" : "empty library");
}
BENCHMARK(BM_SeedAllSystems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
