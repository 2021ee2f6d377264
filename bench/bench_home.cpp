// Speed of the projects home for a writer with a large shelf: loading the
// projects through the state holder, and building the screen's grid of cards.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "core/database/app_database.h"
#include "core/sync/sync_database.h"
#include "core/sync/sync_schema.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "features/projects/domain/services/story_template_scaffold_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/domain/services/project_scaffold_service.h"
#include "features/projects/presentation/projects_screen.h"
#include "features/projects/presentation/unified_project_grid.h"
#include "features/series/data/repositories/series_repository.h"
#include "platform/fonts/font_registry.h"
#include "platform/prefs/in_memory_preference_store.h"

namespace {

using namespace tellwick;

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
                                                 std::string("YmVuY2gtb25seS1rZXktbm90LWEtcmVhbC1zZWNyZXQ"));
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  tellwick::fonts::FontRegistry fonts(tellwick::fonts::defaultFontsDir());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
