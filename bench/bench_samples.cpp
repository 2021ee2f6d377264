// Seeding the sample projects into a library on disk: the novel into an
// empty library, and the novel again over its first copy (the delete of the
// earlier copy, the rows, the counts and the demo pages, in one transaction).
// Goal: under 2 s each. Then all six writing samples in a row. The seeding runs on the UI thread; its wall time is
// the time the window waits (the tile ignores taps meanwhile).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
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

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
