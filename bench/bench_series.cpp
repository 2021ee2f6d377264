// Speed of the continuity check: 2,000 facts of one category, every pair
// compared. Once on the facts alone, and once as the tracker runs it: read
// the facts, find the pairs, write the new flags, read them again.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/continuity_facts_table.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/data/repositories/continuity_repository.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;

// Statements about a cast of 150 people, so that many pairs share a subject
// and some of them disagree.
std::string benchStatement(int i) {
  static const char* const kTraits[] = {"blue eyes", "green eyes", "a scar on the left hand", "a limp",
                                        "red hair",  "a silver ring", "a fear of deep water", "grey eyes"};
  static const char* const kPlaces[] = {"Eldoria", "Varn", "the northern marches", "the drowned library"};
  // The people repeat every 150 statements, so 2,000 facts give each of them 13 or 14.
  const std::string person = "Person" + std::to_string(i % 150);
  // 150 is a multiple of 3, so a person gets either places or traits, never both. Statement 0 puts
  // Person0 in Eldoria and statement 150 puts the same person in the northern marches, as 50 % 4
  // is 2.
  if (i % 3 == 0) return person + " lives in " + kPlaces[(i / 3) % 4];
  return person + " has " + kTraits[(i / 7) % 8];
}

// The facts share one series and one category, so none is set apart by either: 2,000 facts make
// 1,999,000 pairs.
std::vector<series::ContinuityFactEntity> benchFacts(int count) {
  std::vector<series::ContinuityFactEntity> facts;
  for (int i = 0; i < count; ++i) {
    series::ContinuityFactEntity f;
    f.id = "f" + std::to_string(i);
    f.seriesId = "s1";
    f.statement = benchStatement(i);
    f.category = series::ContinuityCategory::characters;
    facts.push_back(std::move(f));
  }
  return facts;
}

void BM_FindContradictions(benchmark::State& state) {
  const auto facts = benchFacts(static_cast<int>(state.range(0)));
  std::size_t pairs = 0;
  for (auto _ : state) {
    // The list of pairs is built and thrown away within the timing; its size alone is kept for the
    // counter.
    pairs = series::findContinuityContradictionIndexes(facts).size();
    benchmark::DoNotOptimize(pairs);
  }
  state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_FindContradictions)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_RunContradictionCheck(benchmark::State& state) {
  // Declared first and so destroyed last, after the connection to the file inside it has closed.
  QTemporaryDir dir;
  auto opened = sql::Database::open(dir.filePath("bench.db"), "bench-only-key-not-a-real-secret");
  if (!opened) {
    state.SkipWithError(opened.error().describe().c_str());
    return;
  }
  std::unique_ptr<sql::Database> connection = std::move(opened).value();
  database::AppDatabase db(*connection);
  if (!db.continuityFactsTable().createTable()) {
    state.SkipWithError("the facts table could not be created");
    return;
  }
  auto repository = std::make_shared<series::ContinuityRepository>(db);
  const int count = static_cast<int>(state.range(0));
  // The facts go in through the repository, one at a time and before the timed loop, so the cost
  // of adding them is not in the figure.
  for (int i = 0; i < count; ++i) {
    if (!repository->addFact("s1", benchStatement(i), series::ContinuityCategory::characters)) {
      state.SkipWithError("a fact could not be added");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Every run starts from unflagged facts, so each writes its flags.
    (void)connection->execute("UPDATE continuity_facts SET has_contradiction = 0, contradiction_note = NULL", {});
    // A new bloc for each run, so no state is carried over from the last check. Making it is not
    // timed.
    series::ContinuityBloc bloc(repository);
    state.ResumeTiming();
    bloc.add(series::RunContradictionCheck{"s1"});
    // The state is read straight after add, so the check must have finished by the time add
    // returns. With any other state the pointer is null and the benchmark ends with an error.
    const auto* loaded = std::get_if<series::ContinuityLoaded>(&bloc.state());
    if (!loaded) {
      state.SkipWithError("the check did not finish with a loaded state");
      return;
    }
    state.counters["flagged"] = loaded->contradictionCount;
  }
}
// A fixed count of five, since each iteration also needs an untimed reset of the whole table.
BENCHMARK(BM_RunContradictionCheck)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
