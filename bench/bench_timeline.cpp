// The story timeline on an encrypted library (synced schema, upload queue and
// all): one project of 5,000 events, every JSON column filled, a third
// undated, 2,000 labelled connections, 50 plotlines. Medians, beside the goals:
//   getEvents in timeline order (60 ms), a reorder writing all 5,000 orders in
//   one transaction (500 ms), deleting an event that 100 others point to
//   (30 ms), and grouping the events into 50 coloured tracks (5 ms).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/tables/timeline_events_table.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/timeline/data/repositories/timeline_repository.h"
#include "features/timeline/domain/usecases/timeline_utils.h"
#include "median_reporter.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace {

namespace database = tellwick::database;
namespace timeline = tellwick::timeline;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
constexpr const char* kProject = "bench-project";
constexpr int kEvents = 5000;
constexpr int kPlotlines = 50;
constexpr int kLinked = 2000;
constexpr int kPointingAtOne = 100;
constexpr int kRepetitions = 7;

std::string eventId(int i) { return "event-" + std::to_string(i); }

timeline::TimelineEventEntity benchEvent(int i) {
  timeline::TimelineEventEntity e;
  e.id = eventId(i);
  e.projectId = kProject;
  e.title = "Event " + std::to_string(i);
  e.description = "What happens at this point of the story, in a sentence or two.";
  e.sortOrder = i;
  e.plotlineId = "plotline-" + std::to_string(i % kPlotlines);
  e.characterIds = {"character-" + std::to_string(i % 40), "character-" + std::to_string((i + 7) % 40)};
  e.locationIds = {"location-" + std::to_string(i % 25)};
  e.metadata = tellwick::Json{{"beat", i % 12}, {"act", i % 3}};
  if (i % 3 != 0) {
    e.year = 1200 + i % 300;
    e.month = i % 12;
    e.day = 1 + i % 28;
  }
  // The first 100 point at event 0; the rest of the linked ones at their neighbour.
  if (i > 0 && i <= kPointingAtOne) e.connections = {{eventId(0), "leads to"}};
  else if (i > kPointingAtOne && i <= kLinked) e.connections = {{eventId(i - 1), "after"}};
  e.createdAt = e.updatedAt = tellwick::DateTime::now();
  return e;
}

struct Library {
  QTemporaryDir dir;
  std::unique_ptr<tellwick::sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;
  std::string error;

  Library() {
    handle = tellwick::sync::sqlCipherDatabaseFactory(tellwick::sync::powerSyncSchema(), dir.filePath("library.db"),
                                                     kBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      error = opened.error().describe();
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) {
      error = ready.error().message();
      return;
    }
    auto filled = database::runInTransaction(*db, [&]() -> tellwick::Result<void, database::DatabaseError> {
      for (int i = 0; i < kEvents; ++i) {
        if (auto inserted = insert(benchEvent(i)); !inserted) return inserted;
      }
      return {};
    });
    if (!filled) error = filled.error().message();
    (void)handle->connection().execute("DELETE FROM ps_crud");  // the fill is not what is measured
  }

  tellwick::Result<void, database::DatabaseError> insert(const timeline::TimelineEventEntity& e) {
    auto row = database::TimelineEventsTableCompanion::insert(e.id, e.projectId, e.title, e.createdAt.toUtc(),
                                                              e.updatedAt.toUtc());
    row.description = e.description;
    row.storyDate = e.storyDate;
    row.isRequired = e.isRequired;
    row.sortOrder = e.sortOrder;
    row.plotlineId = e.plotlineId;
    row.characterIds = e.characterIdsJson();
    row.locationIds = e.locationIdsJson();
    row.connectionsJson = e.connectionsJsonString();
    row.connectedEventIds = e.connectedEventIdsJson();
    row.metadata = e.metadataJsonString();
    row.year = e.year;
    row.month = e.month;
    row.day = e.day;
    auto inserted = db->timelineEventsTable().insert(row);
    if (!inserted) return tellwick::fail(inserted.error());
    return {};
  }
};

Library& library() {
  static Library lib;
  return lib;
}

bool ready(benchmark::State& state) {
  if (library().error.empty()) return true;
  state.SkipWithError(library().error.c_str());
  return false;
}

void BM_TimelineGetEvents(benchmark::State& state) {
  if (!ready(state)) return;
  timeline::TimelineRepository repository(*library().db);
  for (auto _ : state) {
    auto events = repository.getEvents(kProject);
    if (!events) {
      state.SkipWithError(events.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(events.value());
  }
}
BENCHMARK(BM_TimelineGetEvents)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TimelineReorder(benchmark::State& state) {
  if (!ready(state)) return;
  timeline::TimelineRepository repository(*library().db);
  std::vector<std::string> ids;
  for (int i = 0; i < kEvents; ++i) ids.push_back(eventId(i));
  for (auto _ : state) {
    std::reverse(ids.begin(), ids.end());
    if (!repository.reorderEventsInOrder(kProject, ids).ok()) state.SkipWithError("the reorder failed");
  }
}
BENCHMARK(BM_TimelineReorder)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_TimelineDeleteReferenced(benchmark::State& state) {
  if (!ready(state)) return;
  timeline::TimelineRepository repository(*library().db);
  for (auto _ : state) {
    if (!repository.deleteEvent(eventId(0)).ok()) state.SkipWithError("the delete failed");
    state.PauseTiming();
    // Put the event and the links to it back for the next round.
    (void)library().insert(benchEvent(0));
    for (int i = 1; i <= kPointingAtOne; ++i) (void)repository.updateEvent(benchEvent(i));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TimelineDeleteReferenced)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

void BM_GroupEventsIntoTracks(benchmark::State& state) {
  std::vector<timeline::TimelineEventEntity> events;
  for (int i = 0; i < kEvents; ++i) events.push_back(benchEvent(i));
  const auto name = [](const std::string& id) -> std::optional<std::string> { return "Name of " + id; };
  std::unordered_map<std::string, timeline::Argb> plotlineColors;
  for (int p = 0; p < kPlotlines; p += 2) plotlineColors["plotline-" + std::to_string(p)] = 0xFF336699;
  const timeline::TimelineSchemeColors scheme;
  for (auto _ : state) {
    auto tracks = timeline::groupEventsIntoTracks(name, events, name, timeline::TimelineTrackMode::byPlotline);
    benchmark::DoNotOptimize(timeline::buildTrackColorMap(scheme, plotlineColors, tracks));
  }
}
BENCHMARK(BM_GroupEventsIntoTracks)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-28s %10s %10s\n", "timeline", "median", "goal");
  const struct {
    const char* name;
    double goalMs;
  } rows[] = {{"BM_TimelineGetEvents", 60}, {"BM_TimelineReorder", 500}, {"BM_TimelineDeleteReferenced", 30},
              {"BM_GroupEventsIntoTracks", 5}};
  for (const auto& row : rows) std::printf("%-28s %8.2fms %8.0fms\n", row.name, reporter.median(row.name) * 1e3, row.goalMs);
  benchmark::Shutdown();
  return 0;
}
