// Speed of the cross references on an encrypted library (synced schema,
// upload queue and all), median of repeated runs, each beside the road that
// looks every referenced id up with a query of its own:
//   1. getReferences of an organization with 300 members and 40 allied and
//      rival organizations (goal: 20 ms);
//   2. getReferences of a character named in 500 timeline events, with 50
//      relationships (goal: 20 ms).
// The run ends with the medians beside their goals.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "median_reporter.h"
#include "core/database/app_database.h"
#include "core/database/operations/database_transaction.h"
#include "core/database/tables/all_tables.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;
using cross_references::CrossReferenceEntityType;
using cross_references::CrossReferenceRepository;
using Columns = std::map<std::string, sql::Value>;

constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
// An odd number, so the median is one of the measured runs and not the mean of two.
constexpr int kRepetitions = 9;

// Builds a JSON array of numbered ids: ("o", 20, 3) gives ["o20","o21","o22"], and a count of 0
// gives []. The prefix is not escaped, so it must hold no quotes or backslashes.
std::string idList(const std::string& prefix, int from, int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? ",\"" : "\"") + prefix + std::to_string(from + i) + "\"";
  return out + "]";
}

// A temporary library that is filled once and then read. The first failure is kept in error, and
// from then on row, fill and timeReferences do no work, so a library that could not be built shows
// up as a skipped benchmark and not as a fast one.
struct Library {
  // Declared first so that it is destroyed last: the database is closed before its folder is
  // removed, and db goes before the handle it points to.
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> handle;
  std::unique_ptr<database::AppDatabase> db;
  std::string error;

  Library() {
    handle = sync::sqlCipherDatabaseFactory(sync::powerSyncSchema(), dir.filePath("library.db"), kBenchKey);
    if (auto opened = handle->initialize(); !opened) {
      error = opened.error().describe();
      // db is still null here. That is harmless to the callers because fill returns on a set error
      // before it runs the lambda that uses db.
      return;
    }
    db = database::AppDatabase::powersync(handle->connection(), handle.get());
    if (auto ready = db->ensureOpen(); !ready) error = ready.error().message();
  }

  // A complete row, as the application writes one: every required column
  // filled, `given` over the blanks.
  void row(const database::TableBase& table, const Columns& given) {
    if (!error.empty()) return;
    std::string names;
    std::string marks;
    std::vector<sql::Value> values;
    // Walks the columns of the table, not the entries of given, so a misspelt name in given is
    // dropped without an error and its column gets the blank value.
    for (const auto* column : table.columns()) {
      const std::string name(column->name());
      sql::Value value;
      if (auto it = given.find(name); it != given.end()) {
        value = it->second;
      } else if (column->nullable()) {
        // Left out of the statement altogether, so the database supplies the column's default.
        continue;
      } else if (column->kind() == database::ColumnKind::DateTime) {
        value = "2025-01-01T00:00:00.000000Z";
      } else if (column->kind() == database::ColumnKind::Text) {
        // Columns that hold lists by their name, such as "member_ids_json" or "character_ids",
        // need an empty JSON array; an empty string would not parse as JSON.
        value = name.ends_with("_json") || name.ends_with("_ids") ? "[]" : "";
      } else {
        value = 0;
      }
      // Names, marks and values grow together, one of each per column kept, so the n-th mark
      // always binds the n-th name: columns id and name give "(id, name) VALUES (?, ?)".
      names += (names.empty() ? "" : ", ") + name;
      marks += marks.empty() ? "?" : ", ?";
      values.push_back(std::move(value));
    }
    const std::string statement =
        "INSERT INTO " + std::string(table.entityName()) + " (" + names + ") VALUES (" + marks + ")";
    if (auto done = handle->connection().execute(statement, values); !done) error = done.error().describe();
  }

  // Runs the rows in one transaction, which spares a commit for each insert. The lambda returns
  // success in any case, because row reports its failures through error and not through the
  // transaction's result.
  void fill(const std::function<void()>& rows) {
    if (!error.empty()) return;
    auto done = database::runInTransaction(*db, [&]() -> Result<void, database::DatabaseError> {
      rows();
      return {};
    });
    if (!done) error = done.error().message();
    (void)handle->connection().execute("DELETE FROM ps_crud");  // the fill is not what is measured
  }
};

// Built on the first call and shared by both organization benchmarks and their repetitions, so the
// two ways of looking ids up read the same data. The filling happens before the timed loop begins.
Library& organizationLibrary() {
  static std::unique_ptr<Library> lib;
  if (lib) return *lib;
  lib = std::make_unique<Library>();
  lib->fill([&] {
    for (int i = 0; i < 300; ++i) {
      lib->row(lib->db->characters(), {{"id", "c" + std::to_string(i)}, {"project_id", "p"}, {"name", "Member " + std::to_string(i)}});
    }
    // o0 to o19 become the allies and o20 to o39 the rivals, so the two lists do not overlap.
    for (int i = 0; i < 40; ++i) {
      lib->row(lib->db->organizations(), {{"id", "o" + std::to_string(i)}, {"project_id", "p"}, {"name", "Order " + std::to_string(i)}});
    }
    // The leaders c0 to c2 are members as well. The expected 340 is 300 characters and 40
    // organizations, so each leader must be counted once.
    lib->row(lib->db->organizations(), {{"id", "guild"},
                                        {"project_id", "p"},
                                        {"name", "Guild"},
                                        {"leader_ids_json", idList("c", 0, 3)},
                                        {"member_ids_json", idList("c", 0, 300)},
                                        {"allied_organization_ids_json", idList("o", 0, 20)},
                                        {"rival_organization_ids_json", idList("o", 20, 20)}});
  });
  return *lib;
}

// Holds what the expected 560 links of "hero" are made of: 50 related characters, 10 locations and
// 500 timeline events. Changing a loop here means changing that number in both character
// benchmarks.
Library& characterLibrary() {
  static std::unique_ptr<Library> lib;
  if (lib) return *lib;
  lib = std::make_unique<Library>();
  lib->fill([&] {
    lib->row(lib->db->characters(), {{"id", "hero"}, {"project_id", "p"}, {"name", "Hero"}});
    for (int i = 0; i < 50; ++i) {
      const std::string other = "c" + std::to_string(i);
      lib->row(lib->db->characters(), {{"id", other}, {"project_id", "p"}, {"name", "Friend " + std::to_string(i)}});
      // The hero is character B for even i and character A for odd i, so a read that searched one
      // side only would find 25 of the 50 relationships and fail the count.
      lib->row(lib->db->relationships(), {{"id", "r" + std::to_string(i)},
                                          {"project_id", "p"},
                                          {"character_a_id", i % 2 ? "hero" : other},
                                          {"character_b_id", i % 2 ? other : "hero"},
                                          {"type", "friend"},
                                          {"intensity", 1 + i % 5}});
    }
    for (int i = 0; i < 100; ++i) {
      // Every tenth place names the hero alone, which makes 10 of the 100; the others list three
      // numbered ids and add nothing to the hero's links.
      lib->row(lib->db->locations(), {{"id", "l" + std::to_string(i)},
                                      {"project_id", "p"},
                                      {"name", "Place " + std::to_string(i)},
                                      {"character_ids_json", i % 10 ? idList("c", i % 50, 3) : "[\"hero\"]"}});
    }
    // The hero stands between two others: event 0 names c0, hero and c7. The i % 50 and (i + 7) %
    // 50 keep both neighbours among the 50 friends, so the events bring in no further characters.
    for (int i = 0; i < 500; ++i) {
      lib->row(lib->db->timelineEventsTable(),
               {{"id", "e" + std::to_string(i)},
                {"project_id", "p"},
                {"title", "Event " + std::to_string(i)},
                {"description", std::string(200, 'd')},
                {"character_ids", "[\"c" + std::to_string(i % 50) + "\",\"hero\",\"c" + std::to_string((i + 7) % 50) + "\"]"},
                {"location_ids", idList("l", i % 100, 2)}});
    }
  });
  return *lib;
}

// The one timed body behind the four benchmarks, so a pair differs in its lookups argument alone.
// Opening and filling the library and making the repository stay outside the loop.
void timeReferences(benchmark::State& state, Library& lib, const char* id, CrossReferenceEntityType type,
                    CrossReferenceRepository::Lookups lookups, std::size_t expected) {
  if (!lib.error.empty()) return state.SkipWithError(lib.error.c_str());
  CrossReferenceRepository repository(*lib.db, lookups);
  for (auto _ : state) {
    auto result = repository.getReferences(id, type, "p");
    if (!result) return state.SkipWithError(result.error().message().c_str());
    const auto& r = result.value();
    const std::size_t found = r.characters.size() + r.locations.size() + r.organizations.size() + r.timelineEvents.size();
    // Checked in each iteration, so a road that is quick because it misses links ends as an error.
    // After SkipWithError the loop must be left at once, hence the return.
    if (found != expected) return state.SkipWithError("the read did not give the links the library holds");
    benchmark::DoNotOptimize(result);
  }
}

void BM_OrganizationReferences(benchmark::State& state) {
  timeReferences(state, organizationLibrary(), "guild", CrossReferenceEntityType::organization,
                 CrossReferenceRepository::Lookups::batched, 340);
}
void BM_OrganizationReferencesOnePerId(benchmark::State& state) {
  timeReferences(state, organizationLibrary(), "guild", CrossReferenceEntityType::organization,
                 CrossReferenceRepository::Lookups::onePerId, 340);
}
void BM_CharacterReferences(benchmark::State& state) {
  timeReferences(state, characterLibrary(), "hero", CrossReferenceEntityType::character,
                 CrossReferenceRepository::Lookups::batched, 560);
}
void BM_CharacterReferencesOnePerId(benchmark::State& state) {
  timeReferences(state, characterLibrary(), "hero", CrossReferenceEntityType::character,
                 CrossReferenceRepository::Lookups::onePerId, 560);
}

// The function's name becomes the name of the benchmark, and printSummary looks the median up by
// that text; a rename has to be made in its table too.
BENCHMARK(BM_OrganizationReferences)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_OrganizationReferencesOnePerId)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CharacterReferences)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_CharacterReferencesOnePerId)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Prints the medians beside the goals, the unbatched road beside each.
class SummaryReporter final : public tellwick::bench::MedianReporter {
 public:
  // Has to be called after the run, when the reporter has been given its results. Only the batched
  // figure is held against the goal; the other is printed for comparison.
  void printSummary() const {
    std::printf("\nMedian wall time per call\n%-52s %12s %14s %8s\n", "getReferences", "batched", "one per id", "goal");
    const struct {
      const char* label;
      const char* batched;
      const char* single;
      double goalMs;
    } rows[] = {{"organization: 300 members, 40 allies and rivals", "BM_OrganizationReferences",
                 "BM_OrganizationReferencesOnePerId", 20},
                {"character: 500 events, 50 relationships", "BM_CharacterReferences", "BM_CharacterReferencesOnePerId",
                 20}};
    for (const auto& row : rows) {
      const double ours = median(row.batched) * 1e3;
      const double single = median(row.single) * 1e3;
      if (ours <= 0) continue;  // filtered out of this run
      // The widths follow the heading line: 10 digits and "ms" fill its 12 columns, 12 and "ms"
      // its 14, 6 and "ms" its 8. A median equal to the goal counts as within.
      std::printf("%-52s %10.3fms %12.3fms %6.0fms %s\n", row.label, ours, single, row.goalMs,
                  ours <= row.goalMs ? "within" : "OVER");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Initialize has taken its own flags out of argv by now, so what is left is a mistake; the
  // program stops before it builds a library.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printSummary();
  benchmark::Shutdown();
  return 0;
}
