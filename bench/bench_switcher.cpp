// Speed of the quick switcher: one search (score every candidate, sort, cut
// to 50) over a binder of 10,000 documents and 2,000 cached characters,
// locations and boards, for a few typical queries; the entity cache is
// filled before the timing, as after the first search of an opening.
// Goal: 10 ms (median). The run ends with the medians beside the goal.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "features/binder/bloc/binder_state.h"
#include "features/quick_switcher/data/quick_switcher_service.h"
#include "median_reporter.h"

namespace {

using namespace tellwick;
using quick_switcher::QuickSwitcherService;

const char* const kWords[] = {"harbour", "storm", "letter", "garden", "winter", "journey", "lantern", "bridge",
                              "silence", "orchard", "tide", "ember", "market", "shadow", "river", "crown"};

// The first word changes with each number and the second with every 16th, so the 256 word pairs
// repeat and the number at the end keeps titles apart. For 35 the indexes are 3 and 2, which gives
// "garden letter 35".
std::string title(int i) {
  return std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " " + std::to_string(i);
}

// Every 20th document is a folder, which makes 500 folders named "Part" and 9,500 chapters, all in
// one project.
binder::BinderState manuscript() {
  std::vector<binder::DocumentEntity> docs;
  docs.reserve(10'000);
  for (int i = 0; i < 10'000; ++i) {
    binder::DocumentEntity d;
    d.id = "d" + std::to_string(i);
    d.title = (i % 20 == 0 ? "Part " : "Chapter ") + title(i);
    d.isFolder = i % 20 == 0;
    d.documentType = d.isFolder ? binder::DocumentType::folder : binder::DocumentType::chapter;
    docs.push_back(std::move(d));
  }
  binder::BinderLoaded loaded;
  loaded.projectId = "p";
  // The finished list is moved, not copied, into a shared constant object.
  loaded.documentList = std::make_shared<const binder::DocumentList>(std::move(docs));
  return loaded;
}

// The three sources ignore the project they are asked for and build 1,000, 800 and 200 entries,
// the 2,000 cached entities of the benchmark.
std::shared_ptr<QuickSwitcherService> service() {
  QuickSwitcherService::EntitySources sources;
  sources.characters = [](const std::string&) {
    std::vector<characters::CharacterEntity> out(1'000);
    for (int i = 0; i < 1'000; ++i) {
      out[i].id = "c" + std::to_string(i);
      // The factor spreads the numbers up to 6,993 and, being odd, still reaches all 16 first
      // words. Entry 5 becomes "Captain garden letter 35".
      out[i].name = "Captain " + title(i * 7);
    }
    return Result<std::vector<characters::CharacterEntity>, database::DatabaseError>(std::move(out));
  };
  sources.locations = [](const std::string&) {
    std::vector<locations::LocationEntity> out(800);
    for (int i = 0; i < 800; ++i) {
      out[i].id = "l" + std::to_string(i);
      out[i].name = "The " + title(i * 3);
    }
    return Result<std::vector<locations::LocationEntity>, database::DatabaseError>(std::move(out));
  };
  sources.boards = [](const std::string&) {
    std::vector<idea_boards::IdeaBoardEntity> out(200);
    for (int i = 0; i < 200; ++i) {
      out[i].id = "b" + std::to_string(i);
      out[i].title = "Board " + title(i);
    }
    return Result<std::vector<idea_boards::IdeaBoardEntity>, database::DatabaseError>(std::move(out));
  };
  return std::make_shared<QuickSwitcherService>(std::move(sources));
}

// The list mixes an empty query, the start of a word, a word with a number, letters that stand in
// order but apart in "Captain" and "Chapter", two words, and letters found in no title.
const char* const kQueries[] = {"", "harb", "storm 12", "cpt", "lantern garden", "zzz"};

void BM_SwitcherSearch(benchmark::State& state) {
  // Static, so the 10,000 documents are built once and shared by all queries and repetitions. The
  // service below is made anew for each run and needs its cache filled again.
  static const binder::BinderState binder = manuscript();
  auto switcher = service();
  const QString query = QString::fromLatin1(kQueries[state.range(0)]);
  (void)switcher->search(binder::loadedDocumentsOf(&binder), "p", QString());  // fills the entity cache
  for (auto _ : state) {
    auto results = switcher->search(binder::loadedDocumentsOf(&binder), "p", query);
    // Keeps the compiler from dropping a search whose results are not used.
    benchmark::DoNotOptimize(results);
  }
  state.SetLabel(query.isEmpty() ? "(empty)" : query.toStdString());
  state.counters["goal_ms"] = 10;
}
// The range is written out by hand and must cover the indexes of kQueries, now 0 to 5; the table
// in main takes its length from the array.
BENCHMARK(BM_SwitcherSearch)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Stops before any work if an option is left that the library did not recognise.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tellwick::bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-28s %12s %10s\n", "quick switcher search", "median", "goal");
  for (std::size_t i = 0; i < std::size(kQueries); ++i) {
    // The name is put together as the library reports it, function and argument, such as
    // "BM_SwitcherSearch/2" for the third query.
    const double median = reporter.medianOf("BM_SwitcherSearch/" + std::to_string(i));
    // Queries are quoted so that the blanks inside them show, and the empty one gets a readable
    // name.
    const std::string label = *kQueries[i] ? std::string("\"") + kQueries[i] + "\"" : std::string("(empty)");
    // Scaled by 1e3 for the printed unit, so 0.004 appears as 4.000ms.
    std::printf("%-28s %10.3fms %8.0fms\n", label.c_str(), median * 1e3, 10.0);
  }
  benchmark::Shutdown();
  return 0;
}
