// Writing analytics: a year of daily history (365 days, one to five sessions
// a day) for the shared manuscript's project in a library on disk; the
// analytics screen's two loads (the figures read and computed on a worker,
// the binder tree read and built on another) with the pacing of the
// manuscript's binder (its 43 chapters in part folders); the calendar's
// build and first paint at 52 weeks; and the pass over 100,000 sessions to
// show how it grows.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/all_tables.h"
#include "core/theme/app_theme.h"
#include "features/analytics/data/document_tree_load.h"
#include "features/analytics/domain/pacing.h"
#include "features/analytics/presentation/calendar_heatmap.h"
#include "features/goals/data/sessions/analytics_repository.h"
#include "median_reporter.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;

// Sessions are laid backwards from this fixed day and the repositories get it as their clock, so
// the figures do not depend on the date of the run. The heatmap benchmark spells the same day out
// as a literal, so the two must change together.
const QDate kToday(2024, 3, 6);

// Member order matters: destruction runs in reverse, so db goes before the connection it was built
// on, and the temporary directory with the file goes last.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<sql::Database> connection;
  std::unique_ptr<database::AppDatabase> db;
  int chapters = 0;
  int sessions = 0;

  // On failure db stays null, which is how the benchmarks can tell that there is no library.
  bool open(const QString& name) {
    auto opened = sql::Database::open(dir.filePath(name), std::nullopt);
    if (!opened.ok()) return false;
    connection = std::move(opened).value();
    db = std::make_unique<database::AppDatabase>(*connection);
    for (const database::TableBase* table : db->allTables()) (void)table->createTable();
    return true;
  }

  // Sessions spread over `days` days back from today, `perDay` (lo, hi) a day.
  void addSessions(int days, int lo, int hi) {
    // The fixed seed gives the same sessions on each run. The loop runs inside one transaction,
    // which spares a commit for each row.
    QRandomGenerator random(7);
    (void)connection->execute("BEGIN");
    // Day 0 is today itself, so 365 days reach back to 8 March 2023.
    for (int back = 0; back < days; ++back) {
      const QDate day = kToday.addDays(-back);
      // bounded() excludes its upper limit, hence the + 1: for (1, 5) it draws 0 to 4 and n is 1
      // to 5; for (5, 5) it can only draw 0 and n is 5.
      const int n = lo + int(random.bounded(hi - lo + 1));
      for (int i = 0; i < n; ++i) {
        database::WritingSession row;
        // The running count doubles as the id, so ids stay unique even if this is called again on
        // the same library.
        row.id = "s" + std::to_string(++sessions);
        row.projectId = "p";
        // Gives ch1 to ch43, the id form addManuscript uses for its chapters.
        row.documentId = "ch" + std::to_string(1 + random.bounded(43));
        // Starts are three hours apart from 6:00, so a fifth session begins in the hour of 18:00.
        // More than six a day would push the hour to 24.
        row.startTime = DateTime::utc(day.year(), day.month(), day.day(), 6 + 3 * i, int(random.bounded(60)));
        // A session lasts 10 to 89 minutes, so one started at 6:59 ends by 8:28, before the next
        // can start at 9:00.
        row.endTime = row.startTime.addSeconds(60 * (10 + random.bounded(80)));
        row.wordsWritten = 100 + random.bounded(900);
        row.wordsDeleted = random.bounded(100);
        // At least 100 words written and at most 99 deleted leave each session with a net gain of
        // 1 or more.
        row.netWords = row.wordsWritten - row.wordsDeleted;
        row.createdAt = row.endTime;
        (void)db->writingSessions().insert(row);
      }
    }
    (void)connection->execute("COMMIT");
  }

  // The shared manuscript's chapters with their word counts, ten to a part folder.
  bool addManuscript() {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    std::vector<std::int64_t> counts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      // Only a single # followed by a space starts a chapter; a line with ## is counted as text of
      // the current one.
      if (line.startsWith(QLatin1String("# "))) {
        counts.push_back(0);
        continue;
      }
      // Text ahead of the first chapter heading belongs to no chapter and is not counted.
      if (!counts.empty()) counts.back() += line.split(u' ', Qt::SkipEmptyParts).size();
    }
    database::DocumentOperations documents(*db);
    for (std::size_t i = 0; i < counts.size(); ++i) {
      const std::string part = "part" + std::to_string(i / 10 + 1);
      // The folder is inserted just before the first of its ten chapters, so the parent exists
      // when they name it. With 43 chapters, i = 40 opens part5, which holds the last three.
      if (i % 10 == 0) {
        auto folder = database::DocumentsTableCompanion::insert(part, "p", "Part " + std::to_string(i / 10 + 1));
        folder.isFolder = true;
        folder.sortOrder = std::int64_t(i / 10);
        (void)documents.insertDocument(folder, database::WordCountRefresh::byCaller);
      }
      auto c = database::DocumentsTableCompanion::insert("ch" + std::to_string(i + 1), "p",
                                                        "Chapter " + std::to_string(i + 1));
      c.parentId = part;
      c.depth = 1;
      // The order runs on through the whole book instead of restarting in each part: ch11 gets 10,
      // which still sorts correctly among its siblings.
      c.sortOrder = std::int64_t(i);
      c.wordCount = counts[i];
      (void)documents.insertDocument(c, database::WordCountRefresh::byCaller);
    }
    chapters = int(counts.size());
    return chapters > 0;
  }
};

Library& yearLibrary() {
  // Built on the first call and then shared, so the cost of filling it is paid once. It is
  // returned even when a step failed, with db null or chapters at 0.
  static const std::unique_ptr<Library> library = [] {
    auto l = std::make_unique<Library>();
    if (l->open(QStringLiteral("year.db"))) {
      l->addSessions(365, 1, 5);
      l->addManuscript();
    }
    return l;
  }();
  return *library;
}

// Read and compute on the worker, as the screen does, then the pacing.
void BM_AnalyticsYearAndPacing(benchmark::State& state) {
  Library& library = yearLibrary();
  if (!library.db || library.chapters == 0) {
    state.SkipWithError("no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
    return;
  }
  goals::AnalyticsRepositoryImpl repository(*library.db, [] { return kToday; });
  std::size_t lines = 0;
  for (auto _ : state) {
    // The screen's two loads side by side, then the pacing of the tree.
    auto analytics = repository.loadAnalytics("p");
    // Started before either wait, so the two loads can overlap and an iteration need not cost
    // their sum.
    auto tree = analytics::loadDocumentTreeInWorker(*library.db, "p");
    analytics.waitForFinished();
    tree.waitForFinished();
    lines = analytics::buildPacingEntries(tree.result().value()).size();
    benchmark::DoNotOptimize(analytics.result().value().currentStreak);
  }
  state.counters["sessions"] = library.sessions;
  state.counters["pacing_lines"] = double(lines);
}
BENCHMARK(BM_AnalyticsYearAndPacing)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_PacingEntriesManuscript(benchmark::State& state) {
  Library& library = yearLibrary();
  // Loaded once ahead of the loop, so only the building of the entries is timed.
  auto tree = analytics::loadDocumentTree(*library.db, "p");
  if (!tree || library.chapters == 0) {
    state.SkipWithError("no manuscript");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(analytics::buildPacingEntries(tree.value()));
}
BENCHMARK(BM_PacingEntriesManuscript)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_HeatmapBuildAndFirstPaint52Weeks(benchmark::State& state) {
  Library& library = yearLibrary();
  goals::AnalyticsRepositoryImpl repository(*library.db, [] { return kToday; });
  // The read stays outside the timing; the loop measures the widget alone.
  const auto analytics = repository.getAnalytics("p");
  if (!analytics) {
    state.SkipWithError("no library");
    return;
  }
  const ThemeData look = AppTheme::lightTheme();
  for (auto _ : state) {
    // A new widget in each iteration keeps construction in the figure and makes each paint a first
    // one.
    analytics::CalendarHeatmap heatmap(look);
    heatmap.resize(760, 130);
    heatmap.setData(analytics.value().dailyStats, 52, DateTime::local(2024, 3, 6, 18));
    QImage image(heatmap.size(), QImage::Format_ARGB32_Premultiplied);
    // Paints into the image without the widget ever being shown.
    heatmap.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_HeatmapBuildAndFirstPaint52Weeks)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_Analytics100kSessions(benchmark::State& state) {
  // Static because the benchmark library calls this function again for each repetition and while
  // it settles the iteration count.
  static const std::unique_ptr<Library> made = [] {
    auto l = std::make_unique<Library>();
    // 20,000 days of exactly five sessions make the 100,000, reaching back to June 1969.
    if (l->open(QStringLiteral("large.db"))) l->addSessions(20000, 5, 5);
    return l;
  }();
  Library& library = *made;
  if (!library.db) {
    state.SkipWithError("could not open the library");
    return;
  }
  goals::AnalyticsRepositoryImpl repository(*library.db, [] { return kToday; });
  for (auto _ : state) {
    auto analytics = repository.loadAnalytics("p");
    analytics.waitForFinished();
    benchmark::DoNotOptimize(analytics.result().value().totalWords);
  }
  state.counters["sessions"] = library.sessions;
}
BENCHMARK(BM_Analytics100kSessions)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the heatmap benchmark creates its widget.
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the registered functions. The factors turn seconds into milliseconds, and
  // into microseconds for the pacing.
  const double pass = reporter.median("BM_AnalyticsYearAndPacing") * 1e3;
  const double pacing = reporter.median("BM_PacingEntriesManuscript") * 1e6;
  const double heatmap = reporter.median("BM_HeatmapBuildAndFirstPaint52Weeks") * 1e3;
  const double large = reporter.median("BM_Analytics100kSessions") * 1e3;
  std::printf("\n%-58s %12s %10s\n", "analytics", "ours", "goal");
  // A median of 0 stands for a benchmark that gave no time, as when the manuscript was not found.
  if (pass > 0) {
    std::printf("%-58s %10.2fms %10s\n", "a year of history (read, compute) + the screen's tree + pacing", pass,
                "< 50ms");
    std::printf("%-58s %10.1fus %10s\n", "buildPacingEntries, the shared manuscript's binder", pacing, "");
    std::printf("(%d sessions over 365 days; %d chapters in part folders)\n", yearLibrary().sessions,
                yearLibrary().chapters);
  } else {
    std::printf("%-58s %12s\n", "a year of history + pacing", "no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
  }
  std::printf("%-58s %10.2fms %10s\n", "the calendar at 52 weeks, build and first paint", heatmap, "< 16ms");
  std::printf("%-58s %10.2fms %10s\n", "100,000 sessions (read, compute)", large, "none");
  ::benchmark::Shutdown();
  return 0;
}
