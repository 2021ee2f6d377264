// Today's goal and the writing sessions: the daily goal tracker taking a
// stream of 10,000 word-count reports (each one O(1): no timer is made per
// report), and the goal-row and session-row writes in an idle minute of a
// library holding the shared manuscript, after one change was saved and its
// session written. The editor's part is its feed, which reports only a
// changed count; while nothing changes it reports nothing.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <map>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"
#include "core/database/tables/all_tables.h"
#include "features/goals/bloc/daily_goal_cubit.h"
#include "features/goals/data/repositories/goal_repository.h"
#include "features/goals/data/sessions/writing_session_operations.h"
#include "features/goals/data/sessions/writing_session_recorder.h"
#include "median_reporter.h"
#include "platform/sql/database.h"

namespace {

using namespace tellwick;

// Time moves only when told; timers fire in order.
class ManualTimers final : public TimerSource {
 public:
  // Owning the handle keeps the timer pending: destroying it removes the entry from the owner's
  // map. Erasing an id that has already fired does nothing, so a handle may outlive its shot, but
  // not the ManualTimers it points to.
  class Handle final : public Timer {
   public:
    Handle(ManualTimers* owner, int id) : owner_(owner), id_(id) {}
    ~Handle() override { owner_->due_.erase(id_); }

   private:
    ManualTimers* owner_;
    int id_;
  };
  qint64 nowMs() const override { return now_; }
  std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) override {
    // Counts each start, including timers cancelled before they fire.
    ++made;
    // The deadline is absolute: started at 500 with a delay of 1000, it falls due at 1500. The
    // handle below takes the same id, and only then does next_ move on.
    due_[next_] = {now_ + ms, std::move(fire)};
    return std::make_unique<Handle>(this, next_++);
  }
  // Fires what falls due up to the new time, earliest first. With timers due at 100 and 300,
  // advance(200) from 0 fires the first and leaves the second. A timer started by a callback fires
  // in the same call if its deadline also fits.
  void advance(qint64 ms) {
    const qint64 until = now_ + ms;
    for (;;) {
      auto first = due_.end();
      for (auto it = due_.begin(); it != due_.end(); ++it) {
        // The strict comparison keeps the earlier id when two deadlines are equal, so such timers
        // fire in the order they were started.
        if (it->second.first <= until && (first == due_.end() || it->second.first < first->second.first)) first = it;
      }
      if (first == due_.end()) break;
      // The clock stands at the deadline during the callback, so a delay started there counts from
      // that moment and not from the end of the advance.
      now_ = first->second.first;
      // Taken out of the map before the call, because the callback may destroy its own handle or
      // start another timer, and both change the map.
      auto fire = std::move(first->second.second);
      due_.erase(first);
      fire();
      // Delivers what the callback posted before the next timer fires.
      QCoreApplication::processEvents();
    }
    // Time reaches the target even when nothing fired. advance(0) therefore moves no time but
    // still fires what is due now and delivers posted events.
    now_ = until;
    QCoreApplication::processEvents();
  }
  int made = 0;

 private:
  qint64 now_ = 0;
  int next_ = 0;
  std::map<int, std::pair<qint64, std::function<void()>>> due_;
};

class ManualWallClock final : public WallClock {
 public:
  explicit ManualWallClock(const ManualTimers& timers) : timers_(timers) {}
  // Wall time follows the manual timers from a fixed start of 09:00 UTC. After advancing 360,000
  // ms it reads 09:06, with milliseconds turned into microseconds.
  qint64 nowUs() const override { return DateTime::utc(2024, 3, 5, 9).microsecondsSinceEpoch() + timers_.nowMs() * 1000; }

 private:
  const ManualTimers& timers_;
};

// Counts the progress writes of the real repository.
class CountingGoals final : public goals::GoalRepository {
 public:
  explicit CountingGoals(database::AppDatabase& db) : inner_(db) {}
  Stream<goals::GoalList> watchGoals(const std::string& p) override { return inner_.watchGoals(p); }
  Result<goals::GoalList, database::DatabaseError> getGoals(const std::string& p) override { return inner_.getGoals(p); }
  Result<goals::GoalList, database::DatabaseError> getActiveGoals(const std::optional<std::string>& p) override {
    return inner_.getActiveGoals(p);
  }
  Result<std::optional<goals::GoalEntity>, database::DatabaseError> getGoal(const std::string& id) override {
    return inner_.getGoal(id);
  }
  Result<void, database::DatabaseError> createGoal(const goals::GoalEntity& g) override { return inner_.createGoal(g); }
  Result<void, database::DatabaseError> updateGoal(const goals::GoalEntity& g) override { return inner_.updateGoal(g); }
  Result<void, database::DatabaseError> deleteGoal(const std::string& id) override { return inner_.deleteGoal(id); }
  Result<void, database::DatabaseError> updateGoalProgress(const std::string& id, std::int64_t n) override {
    // Counted before the call is forwarded, so a write that fails counts too.
    ++writes;
    return inner_.updateGoalProgress(id, n);
  }
  Result<std::int64_t, database::DatabaseError> getProjectWordCount(const std::string& p) override {
    return inner_.getProjectWordCount(p);
  }
  Result<std::int64_t, database::DatabaseError> getProjectFinalDocCount(const std::string& p) override {
    return inner_.getProjectFinalDocCount(p);
  }
  int writes = 0;

 private:
  goals::GoalRepositoryImpl inner_;
};

// Member order matters: destruction runs backwards, so the database object goes before the
// connection it refers to, and the connection before the directory holding its file.
struct Library {
  QTemporaryDir dir;
  std::unique_ptr<sql::Database> connection;
  std::unique_ptr<database::AppDatabase> db;
  std::int64_t words = 0;

  bool open() {
    auto opened = sql::Database::open(dir.filePath(QStringLiteral("goals.db")), std::nullopt);
    if (!opened.ok()) return false;
    connection = std::move(opened).value();
    db = std::make_unique<database::AppDatabase>(*connection);
    for (const database::TableBase* table : db->allTables()) (void)table->createTable();
    return true;
  }
  // The shared manuscript's chapters as documents, with their word counts.
  bool addManuscript() {
    QFile file(qEnvironmentVariable("TELLWICK_BENCH_NOVEL", QStringLiteral("novel.md")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    int chapter = 0;
    std::int64_t count = 0;
    // Stores the chapter collected so far. It runs at each heading and once more after the loop,
    // since no heading follows the last chapter. Text before the first heading is not stored.
    const auto flush = [&] {
      if (chapter == 0) return;
      auto c = database::DocumentsTableCompanion::insert("ch" + std::to_string(chapter), "p",
                                                        "Chapter " + std::to_string(chapter));
      c.wordCount = count;
      (void)database::DocumentOperations(*db).insertDocument(c);
      words += count;
    };
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      if (line.startsWith(QLatin1String("# "))) {
        flush();
        ++chapter;
        count = 0;
        continue;
      }
      // Runs of spaces count as one gap, so "a  b" is two words. Only lines starting with "# " are
      // headings here; "## Two" is counted as text, giving two words.
      count += line.split(u' ', Qt::SkipEmptyParts).size();
    }
    flush();
    // A file without any such heading counts as no manuscript.
    return chapter > 0;
  }
  // Call it after addManuscript when the manuscript is used, because the total it gathered becomes
  // both the starting and the current count.
  void addDailyGoal() {
    database::GoalsCompanion c;
    c.id = std::string("g");
    c.projectId = std::string("p");
    c.type = std::string("daily");
    // Far out of reach: from 100,000 words, at 10,000 per iteration, the count would need 99,990
    // iterations to get there.
    c.targetWords = 1'000'000'000;
    c.startingWords = words;
    c.currentWords = words;
    c.startDate = DateTime::utc(2024, 3, 5);
    c.createdAt = c.updatedAt = DateTime::utc(2024, 3, 5, 8);
    (void)db->goals().insert(c);
  }
};

void BM_UpdateWordCount10kReports(benchmark::State& state) {
  Library library;
  if (!library.open()) {
    state.SkipWithError("could not open the library");
    return;
  }
  library.addDailyGoal();
  auto timers = std::make_shared<ManualTimers>();
  goals::DailyGoalCubit cubit(std::make_shared<goals::GoalRepositoryImpl>(*library.db), timers);
  cubit.loadForProject("p");
  // The goal arrives through the event loop. Ten rounds at most, so a goal that never comes ends
  // in an error and not in a hang.
  for (int i = 0; i < 10 && !cubit.state().tracking(); ++i) QCoreApplication::processEvents();
  if (!cubit.state().tracking()) {
    state.SkipWithError("no goal tracked");
    return;
  }
  std::int64_t words = 100'000;
  // The first report is made before the timer count is read, so a timer it starts is not charged
  // to the measured stream.
  cubit.updateWordCount(words);
  const int madeBefore = timers->made;
  for (auto _ : state) {
    // The count rises by one each time, so no report repeats the one before.
    for (int i = 0; i < 10'000; ++i) cubit.updateWordCount(++words);
  }
  // The inverted rate is measured time divided by reports, in seconds: 2 s over 100,000,000
  // reports gives 2e-8, which is 20 ns.
  state.counters["ns_per_report"] =
      benchmark::Counter(double(state.iterations()) * 10'000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["timers_made"] = timers->made - madeBefore;
}
BENCHMARK(BM_UpdateWordCount10kReports)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The -1 values mean not measured, which main tells apart from a measured 0.
struct IdleWrites {
  int goalWrites = -1;
  int sessionRows = -1;
  std::int64_t words = 0;
};

IdleWrites idleMinute() {
  IdleWrites out;
  Library library;
  if (!library.open() || !library.addManuscript()) return out;
  library.addDailyGoal();
  out.words = library.words;
  auto timers = std::make_shared<ManualTimers>();
  auto goals = std::make_shared<CountingGoals>(*library.db);
  auto sessions = std::make_shared<goals::WritingSessionOperations>(*library.db);
  goals::DailyGoalCubit cubit(goals, timers);
  goals::WritingSessionRecorder recorder(
      {.sessions = sessions, .timers = timers, .clock = std::make_shared<ManualWallClock>(*timers)});
  cubit.loadForProject("p");
  // Delivers the loaded goal before the first word count is reported, without moving the clock.
  timers->advance(0);
  // The editor opens chapter 1 and the writer adds ten words.
  const std::int64_t chapter = 2400;
  cubit.updateWordCount(chapter);
  recorder.documentOpened("p", "ch1", chapter);
  cubit.updateWordCount(chapter + 10);
  recorder.wordCountChanged(chapter + 10);
  // The save and the session's end, then one idle minute measured.
  timers->advance(6 * 60'000);
  // The baseline is taken after six manual minutes, so writes caused by the ten added words fall
  // before it and only those of the idle minute count.
  const int goalsBefore = goals->writes;
  const auto rowsBefore = sessions->getSessionsForProject("p").value().size();
  timers->advance(60'000);
  out.goalWrites = goals->writes - goalsBefore;
  out.sessionRows = int(sessions->getSessionsForProject("p").value().size() - rowsBefore);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Runs once, outside the benchmark library, because it counts writes and measures no time.
  const IdleWrites idle = idleMinute();
  // The median is in seconds for one iteration of 10,000 reports: 0.0002 s becomes 200,000 ns, or
  // 20 ns a report.
  const double perReportNs = reporter.median("BM_UpdateWordCount10kReports") * 1e9 / 10'000;
  std::printf("\n%-44s %12s %10s\n", "goals", "ours", "goal");
  std::printf("%-44s %10.1fns %8s\n", "updateWordCount, one of 10,000 reports", perReportNs, "< 1000ns");
  if (idle.goalWrites < 0) {
    std::printf("%-44s %12s\n", "idle minute", "no manuscript: run ./dev bench (TELLWICK_BENCH_NOVEL)");
  } else {
    std::printf("%-44s %12d %10s\n", "goal-row writes, idle minute", idle.goalWrites, "0");
    std::printf("%-44s %12d %10s\n", "session-row writes, idle minute", idle.sessionRows, "0");
    std::printf("(library of the shared manuscript: %lld words)\n", static_cast<long long>(idle.words));
  }
  ::benchmark::Shutdown();
  return 0;
}
