// Speed of the projects home for a writer with a large shelf: loading the
// projects through the state holder, and building the screen's grid of cards.
// And the whole cold start to the drawn home at 0 and 1,000 projects: a new
// process of this program (started with --cold-start=FILE) takes the key
// from the key store, opens the encrypted library, runs the start's repairs
// and trigger check on a worker connection as the application does, builds
// the home and paints it; the parent times it from the process's start to
// the line it prints once the home is drawn. Beside it the start the binary
// makes (--binary-start): the application's own start-up sequence, its lock,
// window, logging, preferences, locator and root view, over a data root of
// its own, the window shown, timed to the home painted in it.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcessEnvironment>
#include <QElapsedTimer>
#include <QFuture>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/startup_sequence.h"
#include "core/accessibility/glyph_accessibility.h"
#include "core/database/app_database.h"
#include "core/security/local_database_encryption_bootstrapper.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/sync/sync_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/project_scaffold_service.h"
#include "features/projects/presentation/projects_screen.h"
#include "features/projects/presentation/unified_project_grid.h"
#include "features/series/data/repositories/series_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"

namespace {

using namespace tellwick;

// Not a real key: the bench's libraries are thrown away.
constexpr const char* kBenchKey = "YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ";
// The same library keyed with a raw key, which the database takes as it is
// instead of stretching a passphrase at every open: the start without that.
constexpr const char* kBenchRawKey = "x'62656e63682d6f6e6c792d6b65792d6e6f742d612d7265616c2d736563726574'";

// A database in a throw-away folder with `count` projects on the shelf.
struct Shelf {
  QTemporaryDir dir;
  std::unique_ptr<sync::SyncDatabase> local;
  std::unique_ptr<database::AppDatabase> db;
  std::shared_ptr<projects::ProjectRepository> projects;
  std::shared_ptr<series::SeriesRepository> series;
  std::shared_ptr<PreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();

  Shelf(benchmark::State& state, int count) {
    // Opened the way the application opens its own: the synced schema, then
    // the migrations over it.
    local = std::make_unique<sync::SyncDatabase>(sync::powerSyncSchema(), dir.filePath("bench.db"),
                                                 std::string(kBenchKey));
    if (auto opened = local->initialize(); !opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    db = database::AppDatabase::powersync(local->connection(), local.get());
    if (auto ready = db->ensureOpen(); !ready) {
      state.SkipWithError(("the schema could not be created: " + ready.error().message()).c_str());
      return;
    }
    projects = std::make_shared<projects::ProjectRepository>(*db);
    series = std::make_shared<series::SeriesRepository>(*db);
    for (int i = 0; i < count; ++i) {
      auto created = projects->createProject("Manuscript " + std::to_string(i), "A story about number " + std::to_string(i),
                                             projects::ProjectType::novel);
      if (!created) {
        state.SkipWithError(("a project could not be created: " + created.error().message()).c_str());
        return;
      }
    }
  }

  std::shared_ptr<projects::ProjectsBloc> bloc() const {
    return std::make_shared<projects::ProjectsBloc>(
        projects, std::make_shared<projects::ProjectScaffoldService>(*db), series,
        std::make_shared<plotting::StoryTemplateScaffoldService>(*db, *projects), projects::InitialSyncSource{},
        preferences);
  }
};

bool waitFor(const std::function<bool()>& done) {
  for (int spins = 0; spins < 100000; ++spins) {
    if (done()) return true;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return done();
}

void BM_LoadProjects(benchmark::State& state) {
  Shelf shelf(state, static_cast<int>(state.range(0)));
  if (!shelf.db) return;
  for (auto _ : state) {
    auto bloc = shelf.bloc();
    bloc->add(projects::LoadProjectsEvent{});
    if (!waitFor([&] { return std::holds_alternative<projects::ProjectsLoaded>(bloc->state()); })) {
      state.SkipWithError("the projects did not load");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadProjects)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// From an empty window to every card laid out on screen.
void BM_OpenHomeGrid(benchmark::State& state) {
  Shelf shelf(state, static_cast<int>(state.range(0)));
  if (!shelf.db) return;
  const ThemeData theme = AppTheme::sepiaTheme();
  applyTheme(*qApp, theme);
  const auto expected = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    auto bloc = shelf.bloc();
    projects::ProjectsScreenDeps deps;
    deps.bloc = bloc.get();
    deps.projects = shelf.projects;
    deps.series = shelf.series;
    deps.preferences = shelf.preferences;
    deps.theme = [theme] { return theme; };
    bloc->add(projects::LoadProjectsEvent{});
    auto screen = std::make_unique<projects::ProjectsScreen>(std::move(deps));
    screen->resize(1280, 800);
    screen->show();
    if (!waitFor([&] { return screen->grid() != nullptr && screen->grid()->items().size() == expected; })) {
      state.SkipWithError("the grid did not fill");
      return;
    }
    QApplication::processEvents();
    state.PauseTiming();
    screen.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenHomeGrid)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);


// --- The whole cold start ---

// The child: one start, as the application's own does it, from the key store
// to the home painted. Prints "drawn" and the phases' milliseconds.
int coldStartChild(const QString& path, int expected, const char* key) {
  QElapsedTimer clock;
  clock.start();
  fonts::FontRegistry fonts(fonts::defaultFontsDir());
  const ThemeData theme = AppTheme::sepiaTheme();
  applyTheme(*qApp, theme);
  const qint64 ready = clock.nsecsElapsed();
  auto store = std::make_shared<InMemorySecureStore>(std::map<std::string, std::string>{
      {security::kKeyMaterialEntry, key}, {security::kKeyVersionEntry, "1"},
      {security::kKeyGeneratedAtEntry, "2024-03-01T08:30:00.000Z"}});
  auto& service = sync::SyncService::instance();
  service.bindEncryptionBootstrapper(std::make_shared<security::LocalDatabaseEncryptionBootstrapper>(
      std::make_shared<security::DatabaseEncryptionKeyManager>(store)));
  service.configureEncryptedDatabaseFactory();
  service.dbPathProvider = [path] { return path; };
  QFuture<Result<void, sync::SyncError>> opening = service.initializeLocalOnly();
  while (!opening.isFinished()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!opening.result()) return 2;
  auto handle = service.database();
  if (!handle) return 2;
  const qint64 opened = clock.nsecsElapsed();
  // The open-time repairs and trigger check on the worker connection, the UI thread's loop running.
  std::optional<Result<void, database::DatabaseError>> outcome;
  {
    std::unique_ptr<sync::SyncWorkerConnection> worker = (*handle)->takeWorkerConnection();
    std::atomic<bool> done{false};
    std::thread thread([&] {
      if (worker && worker->open()) {
        auto db = database::AppDatabase::powersync(worker->connection(), worker.get());
        outcome = db->ensureOpen();
      }
      worker.reset();
      done = true;
    });
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
    thread.join();
  }
  if (!outcome || !*outcome) return 3;
  const qint64 prepared = clock.nsecsElapsed();
  std::shared_ptr<database::AppDatabase> db =
      database::AppDatabase::powersyncOpened((*handle)->connection(), *handle, *outcome);
  auto projects = std::make_shared<projects::ProjectRepository>(*db);
  auto series = std::make_shared<series::SeriesRepository>(*db);
  std::shared_ptr<PreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  auto bloc = std::make_shared<projects::ProjectsBloc>(
      projects, std::make_shared<projects::ProjectScaffoldService>(*db), series,
      std::make_shared<plotting::StoryTemplateScaffoldService>(*db, *projects), projects::InitialSyncSource{},
      preferences);
  projects::ProjectsScreenDeps deps;
  deps.bloc = bloc.get();
  deps.projects = projects;
  deps.series = series;
  deps.preferences = preferences;
  deps.theme = [theme] { return theme; };
  bloc->add(projects::LoadProjectsEvent{});
  auto screen = std::make_unique<projects::ProjectsScreen>(std::move(deps));
  screen->resize(1280, 800);
  screen->show();
  const auto expectedItems = static_cast<std::size_t>(expected);
  // An empty shelf shows no grid, only the loaded state's empty view.
  if (!waitFor([&] {
        return std::holds_alternative<projects::ProjectsLoaded>(bloc->state()) &&
               (expected == 0 || (screen->grid() != nullptr && screen->grid()->items().size() == expectedItems));
      })) {
    return 4;
  }
  screen->repaint();
  const qint64 drawn = clock.nsecsElapsed();
  std::printf("drawn %.1f %.1f %.1f %.1f\n", ready / 1e6, (opened - ready) / 1e6, (prepared - opened) / 1e6,
              (drawn - prepared) / 1e6);
  std::fflush(stdout);
  screen.reset();
  bloc.reset();
  db.reset();
  sync::SyncService::resetForTesting();
  return 0;
}

// The child of the binary's own start: main()'s start-up sequence with the
// key in an in-memory store (the desktop's store is the only difference),
// over TELLWICK_DATA_ROOT, to the home painted in the shown window.
int binaryStartChild(int expected, const char* key) {
  QElapsedTimer clock;
  clock.start();
  QApplication::setApplicationName(QStringLiteral("tellwick"));
  installGlyphAccessibility();
  auto store = std::make_shared<InMemorySecureStore>(std::map<std::string, std::string>{
      {security::kKeyMaterialEntry, key}, {security::kKeyVersionEntry, "1"},
      {security::kKeyGeneratedAtEntry, "2024-03-01T08:30:00.000Z"}});
  app::StartupOptions options;
  options.secureStore = [store] { return store; };
  app::StartupSequence startup(std::move(options));
  startup.start();
  if (startup.isFinished()) return 2;
  const auto drawnHome = [&]() -> projects::ProjectsScreen* {
    QMainWindow* window = startup.window();
    if (!window || !window->isVisible()) return nullptr;
    auto* screen = window->findChild<projects::ProjectsScreen*>();
    if (!screen || !screen->isVisible()) return nullptr;
    // Loaded: an empty shelf shows its empty view and no grid.
    if (expected == 0) return screen->view() == projects::ProjectsScreen::View::empty ? screen : nullptr;
    if (!screen->grid() || screen->grid()->items().size() != static_cast<std::size_t>(expected)) return nullptr;
    return screen;
  };
  if (!waitFor([&] { return startup.isFinished() || drawnHome() != nullptr; }) || startup.isFinished()) return 4;
  startup.window()->repaint();
  std::printf("drawn %.1f\n", clock.nsecsElapsed() / 1e6);
  std::fflush(stdout);
  startup.close();
  return 0;
}

struct ColdStart {
  double wholeMs = 0;
  std::vector<double> phasesMs;  // in the child: look and fonts, open, repairs, home
};

std::map<std::pair<int, bool>, ColdStart> coldStarts;

// The parent: a library of `count` projects made once, then starts of new
// processes over it, each timed from its start to its "drawn" line.
// Arguments: projects, and 1 for the library under a raw key.
void BM_ColdStartToDrawnHome(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool raw = state.range(1) != 0;
  const char* key = raw ? kBenchRawKey : kBenchKey;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("tellwick_powersync.db"));
  {
    auto local = std::make_unique<sync::SyncDatabase>(sync::powerSyncSchema(), path, std::string(key));
    if (auto opened = local->initialize(); !opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    auto db = database::AppDatabase::powersync(local->connection(), local.get());
    if (auto ready = db->ensureOpen(); !ready) {
      state.SkipWithError(ready.error().message().c_str());
      return;
    }
    projects::ProjectRepository repository(*db);
    for (int i = 0; i < count; ++i) {
      if (!repository.createProject("Manuscript " + std::to_string(i), "A story", projects::ProjectType::novel)) {
        state.SkipWithError("a project could not be created");
        return;
      }
    }
    db.reset();
    local->close();
  }
  const auto once = [&](ColdStart* into) {
    QProcess child;
    QElapsedTimer clock;
    clock.start();
    child.start(QApplication::applicationFilePath(),
                {QStringLiteral("--cold-start=") + path, QStringLiteral("--cold-start-count=") + QString::number(count),
                 raw ? QStringLiteral("--raw-key") : QStringLiteral("--passphrase")});
    QByteArray line;
    while (!line.contains('\n')) {
      if (!child.waitForReadyRead(60000)) break;
      line += child.readAllStandardOutput();
    }
    const double whole = clock.nsecsElapsed() / 1e6;
    child.waitForFinished(60000);
    if (!line.startsWith("drawn ")) return false;
    if (into) {
      into->wholeMs = whole;
      into->phasesMs.clear();
      for (const QByteArray& part : line.trimmed().mid(6).split(' ')) into->phasesMs.push_back(part.toDouble());
    }
    return true;
  };
  if (!once(nullptr)) {  // the first start after the build settles the file
    state.SkipWithError("the child start failed");
    return;
  }
  std::vector<ColdStart> runs;
  for (auto _ : state) {
    ColdStart run;
    if (!once(&run)) {
      state.SkipWithError("the child start failed");
      return;
    }
    state.SetIterationTime(run.wholeMs / 1e3);
    runs.push_back(run);
  }
  std::sort(runs.begin(), runs.end(), [](const ColdStart& a, const ColdStart& b) { return a.wholeMs < b.wholeMs; });
  coldStarts[{count, raw}] = runs[runs.size() / 2];
  state.counters["goal_ms"] = 300;
}
// The parent of the binary's own start: a data root with a library of `count`
// projects made once, then new processes over it, each timed from its start
// to its "drawn" line. The first start moves the library to the form the
// application keeps (the raw form of its key) and is not timed.
void BM_BinaryStartToDrawnHome(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  QTemporaryDir root;
  QDir().mkpath(root.filePath(QStringLiteral("Documents")));
  const QString path = root.filePath(QStringLiteral("Documents/tellwick_powersync.db"));
  // A returning writer: onboarding done, so the start goes to the home at any shelf size.
  QDir().mkpath(root.filePath(QStringLiteral("config")));
  {
    QFile preferences(root.filePath(QStringLiteral("config/preferences.json")));
    if (!preferences.open(QIODevice::WriteOnly) ||
        preferences.write(R"({"onboarding_completed": {"type": "bool", "value": true},)"
                          R"( "tutorials_globally_enabled": {"type": "bool", "value": false}})") < 0) {
      state.SkipWithError("the preferences could not be written");
      return;
    }
  }
  {
    auto local = std::make_unique<sync::SyncDatabase>(sync::powerSyncSchema(), path, std::string(kBenchKey));
    if (auto opened = local->initialize(); !opened) {
      state.SkipWithError(opened.error().describe().c_str());
      return;
    }
    auto db = database::AppDatabase::powersync(local->connection(), local.get());
    if (auto ready = db->ensureOpen(); !ready) {
      state.SkipWithError(ready.error().message().c_str());
      return;
    }
    projects::ProjectRepository repository(*db);
    for (int i = 0; i < count; ++i) {
      if (!repository.createProject("Manuscript " + std::to_string(i), "A story", projects::ProjectType::novel)) {
        state.SkipWithError("a project could not be created");
        return;
      }
    }
    db.reset();
    local->close();
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TELLWICK_DATA_ROOT"), root.path());
  // As main() sets it: the accessibility tree on for the whole run.
  environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  const auto once = [&]() -> std::optional<double> {
    QProcess child;
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(QApplication::applicationFilePath(),
                {QStringLiteral("--binary-start"), QStringLiteral("--cold-start-count=") + QString::number(count)});
    QByteArray line;
    while (!line.contains('\n')) {
      if (!child.waitForReadyRead(60000)) break;
      line += child.readAllStandardOutput();
    }
    const double whole = clock.nsecsElapsed() / 1e6;
    child.waitForFinished(60000);
    if (!line.contains("drawn ")) return std::nullopt;
    return whole;
  };
  if (!once()) {
    state.SkipWithError("the child start failed");
    return;
  }
  std::vector<double> runs;
  for (auto _ : state) {
    const std::optional<double> whole = once();
    if (!whole) {
      state.SkipWithError("the child start failed");
      return;
    }
    state.SetIterationTime(*whole / 1e3);
    runs.push_back(*whole);
  }
  std::sort(runs.begin(), runs.end());
  state.counters["median_ms"] = runs[runs.size() / 2];
  state.counters["goal_ms"] = 300;
}
BENCHMARK(BM_BinaryStartToDrawnHome)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

BENCHMARK(BM_ColdStartToDrawnHome)->Args({0, 0})->Args({1000, 0})->Args({0, 1})->Args({1000, 1})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() == 3 && arguments[1] == QLatin1String("--binary-start")) {
    return binaryStartChild(arguments[2].section(QLatin1Char('='), 1).toInt(), kBenchKey);
  }
  if (arguments.size() == 4 && arguments[1].startsWith(QStringLiteral("--cold-start="))) {
    return coldStartChild(arguments[1].mid(13), arguments[2].section(QLatin1Char('='), 1).toInt(),
                          arguments[3] == QLatin1String("--raw-key") ? kBenchRawKey : kBenchKey);
  }
  tellwick::fonts::FontRegistry fonts(tellwick::fonts::defaultFontsDir());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\nThe cold start to the drawn home (medians; process start to the painted home):\n");
  for (const auto& [which, run] : coldStarts) {
    std::printf("  %d projects, %s: %.1f ms (goal: under 300 ms at 1,000)", which.first,
                which.second ? "raw key" : "stretched passphrase", run.wholeMs);
    if (run.phasesMs.size() == 4) {
      std::printf("; inside: look and fonts %.1f, key and open %.1f, repairs and triggers %.1f, home %.1f ms",
                  run.phasesMs[0], run.phasesMs[1], run.phasesMs[2], run.phasesMs[3]);
    }
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
