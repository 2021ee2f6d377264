/*
 * Registers the planning pages: scratchpad, document status, story structures, plot grid,
 * outliner, graph and idea boards. Every builder checks for its main service first and returns a
 * titled placeholder without it, then fills a services struct and moves it into the screen. Blocs
 * are passed as factories that ask the locator when the screen calls them. What belongs to the
 * surrounding project shell is found from the screen widget at call time, because a page is not
 * yet inside the shell while its builder runs.
 */
#include "app/routes/route_builders.h"

#include "core/router/app_router_extension.h"
#include "features/binder/bloc/binder_bloc.h"
#include "features/binder/bloc/binder_event.h"
#include "features/binder/bloc/status_label_cubit.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/graph_view/presentation/screens/graph_view_screen.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/idea_boards/presentation/idea_boards_wrapper.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/plotting/bloc/plot_grid_bloc.h"
#include "features/plotting/bloc/template_bloc.h"
#include "features/plotting/presentation/screens/outliner_screen.h"
#include "features/plotting/presentation/screens/plot_grid_screen.h"
#include "features/plotting/presentation/screens/scene_status_screen.h"
#include "features/plotting/presentation/screens/template_selector_screen.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/scratchpad/data/repositories/scratchpad_repository.h"
#include "features/scratchpad/presentation/screens/scratchpad_screen.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "platform/prefs/preference_store.h"
#include <QPointer>
#include <QTimer>

namespace tellwick::app {

void addScratchpadRoutes(RouteTable& table) {
  table.needs({routes::scratchpad},
              {service<scratchpad::ScratchpadRepository>(), service<projects::ProjectRepository>()});
  table.add(routes::scratchpad, [](const router::RouterState& state) -> QWidget* {
    if (!registered<scratchpad::ScratchpadRepository>()) return new PlaceholderPage(QStringLiteral("Scratchpad"));
    scratchpad::ScratchpadScreenServices services;
    services.panel = scratchpadServices(nullptr);
    services.projects = lookup<projects::ProjectRepository>();
    // The screen passes itself in, and the shell around it is searched for at each call. The
    // result is null outside a shell or when no binder is available, so the caller has to test it;
    // the pointer is borrowed from the shell, not owned.
    services.binder = [](const QWidget* screen) -> binder::BinderBloc* {
      projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
      if (!scope || !projects::ProjectShellScope::binderAvailable()) return nullptr;
      return &scope->binderBloc();
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::scratchpad);
    }
    auto* screen = new scratchpad::ScratchpadScreen(state.param(QStringLiteral("projectId")).toStdString(),
                                                    std::move(services));
    // The shell's tags are found once the page sits in the shell.
    QTimer::singleShot(0, screen, [screen] {
      // The zero timer runs this on a later pass of the event loop, after the builder has returned
      // the page. The screen is also the timer's context object, so Qt drops the call if the page
      // is destroyed first. Outside a shell the tags are left unset.
      if (projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen)) {
        screen->setTags(scope->tagsBloc());
      }
    });
    return screen;
  });
}

void addPlanningRoutes(RouteTable& table) {
  table.needs({routes::documentStatus, routes::templates},
              {service<binder::BinderBloc>(), service<binder::StatusLabelCubit>(), service<plotting::TemplateBloc>()});
  table.add(routes::documentStatus, [](const router::RouterState& state) -> QWidget* {
    // Only the binder bloc is checked. The status label cubit is fetched when its factory is
    // called, so it has to be registered by then.
    if (!registered<binder::BinderBloc>()) return new PlaceholderPage(QStringLiteral("Document Status"));
    plotting::SceneStatusServices services;
    services.createBinderBloc = [] { return getIt.get<binder::BinderBloc>(); };
    services.createStatusLabelCubit = [] { return getIt.get<binder::StatusLabelCubit>(); };
    // A second source of a binder beside the factory above: this one gives the bloc the shell
    // already runs, or null when there is none to share. The screen must not delete it.
    services.hostBinder = [](const QWidget* screen) -> binder::BinderBloc* {
      projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
      if (!scope || !projects::ProjectShellScope::binderAvailable()) return nullptr;
      return &scope->binderBloc();
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    return new plotting::SceneStatusScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
  table.add(routes::templates, [](const router::RouterState& state) -> QWidget* {
    // Checked apart from the status page, so one of the two pages can show its placeholder while
    // the other works.
    if (!registered<plotting::TemplateBloc>()) return new PlaceholderPage(QStringLiteral("Story Structures"));
    plotting::TemplateSelectorServices services;
    services.createTemplateBloc = [] { return getIt.get<plotting::TemplateBloc>(); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    return new plotting::TemplateSelectorScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

void addPlotGridRoutes(RouteTable& table) {
  table.needs({routes::plotGrid},
              {service<plotting::PlotGridBloc>()});
  table.add(routes::plotGrid, [](const router::RouterState& state) -> QWidget* {
    if (!registered<plotting::PlotGridBloc>()) return new PlaceholderPage(QStringLiteral("Plot Grid"));
    plotting::PlotGridScreenServices services;
    // The grid's bloc comes from the locator when the screen calls this, not when the page is
    // built.
    services.createBloc = [] { return getIt.get<plotting::PlotGridBloc>(); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    // Takes both ids because the editor route needs the project as well as the scene's document.
    services.openScene = [](const QString& projectId, const QString& documentId) {
      if (auto nav = AppRouterExtension::current()) nav->goToEditor(projectId, documentId);
    };
    // Scenes dropped in another folder move through the shell's binder, undoable there.
    services.sceneMover = [](QWidget* screen) -> plotting::SceneMover {
      // The shell is searched for once, when the screen asks for a mover, so the screen should ask
      // only after it has been placed in the shell. An empty mover means there is no binder to
      // move scenes in, and it must be tested before it is called.
      projects::ProjectShellScope* scope = projects::ProjectShellScope::of(screen);
      if (!scope || !projects::ProjectShellScope::binderAvailable()) return {};
      // The shell scope is kept as a plain pointer that cannot tell when its target is gone. The
      // QPointer turns null once the screen is destroyed, and a move arriving after that is
      // dropped without touching the scope.
      const QPointer<QWidget> alive(screen);
      return [scope, alive](const std::string& id, const std::optional<std::string>& parent, std::int64_t order) {
        // The move is handed over as an event, and nothing is returned, so the caller learns of
        // the outcome only through the binder's state.
        if (alive) scope->binderBloc().add(binder::MoveDocumentEvent(id, parent, order));
      };
    };
    return new plotting::PlotGridScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

void addOutlinerRoutes(RouteTable& table) {
  table.needs({routes::outliner},
              {service<binder::BinderBloc>(), service<PreferenceStore>()});
  table.add(routes::outliner, [](const router::RouterState& state) -> QWidget* {
    if (!registered<binder::BinderBloc>()) return new PlaceholderPage(QStringLiteral("Outliner"));
    plotting::OutlinerScreenServices services;
    services.createBinderBloc = [] { return getIt.get<binder::BinderBloc>(); };
    // Unlike the binder bloc, the preferences are not checked before the page is built; whatever
    // the lookup gives is passed on.
    services.preferences = lookup<PreferenceStore>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    return new plotting::OutlinerScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

void addGraphViewRoutes(RouteTable& table) {
  table.needs({routes::graph},
              {service<graph_view::GraphBloc>()});
  table.add(routes::graph, [](const router::RouterState& state) -> QWidget* {
    if (!registered<graph_view::GraphBloc>()) return new PlaceholderPage(QStringLiteral("Graph"));
    graph_view::GraphViewScreenServices services;
    services.createBloc = [] { return getIt.get<graph_view::GraphBloc>(); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    // The node's type picks the page and its id is passed on unchanged: a character "c7" in
    // project "p1" opens goToCharacterProfile("p1", "c7").
    services.openEntity = [](graph_view::GraphNodeType type, const QString& projectId, const QString& id) {
      auto nav = AppRouterExtension::current();
      if (!nav) return;
      switch (type) {
        case graph_view::GraphNodeType::document: nav->goToEditor(projectId, id); break;
        case graph_view::GraphNodeType::character: nav->goToCharacterProfile(projectId, id); break;
        case graph_view::GraphNodeType::location: nav->goToLocationProfile(projectId, id); break;
        case graph_view::GraphNodeType::organization: nav->goToOrganizationProfile(projectId, id); break;
        // Node types without a page of their own do nothing when opened. A new type falls in here
        // silently until it gets a case above.
        default: break;
      }
    };
    return new graph_view::GraphViewScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

void addIdeaBoardsRoutes(RouteTable& table) {
  table.needs({routes::boards},
              {service<idea_boards::IdeaBoardRepository>(), service<characters::CharacterRepository>(),
               service<locations::LocationRepository>()});
  table.add(routes::boards, [](const router::RouterState& state) -> QWidget* {
    if (!registered<idea_boards::IdeaBoardRepository>()) return new PlaceholderPage(QStringLiteral("Boards"));
    idea_boards::IdeaBoardsServices services;
    services.boards = getIt.get<idea_boards::IdeaBoardRepository>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::ideaBoards); };
    // Shared by characters and locations: it takes the read as a callable and uses only the id and
    // name of each row, so any repository whose rows have both will fit. A failed read gives no
    // value, while a successful read with no rows gives an empty list, and the two should be kept
    // apart.
    const auto names = [](auto&& read) -> std::optional<std::vector<idea_boards::LinkableEntity>> {
      auto rows = read();
      if (!rows.ok()) return std::nullopt;
      std::vector<idea_boards::LinkableEntity> out;
      for (const auto& row : rows.value()) out.push_back({row.id, row.name});
      return out;
    };
    if (registered<characters::CharacterRepository>()) {
      // Both captures are copies, so the callback works after the builder has returned. Without
      // the repository it stays unset, and the boards page still opens.
      services.characters = [names, repo = getIt.get<characters::CharacterRepository>()](const std::string& id) {
        // Capturing by reference is enough here because names runs the read before it returns and
        // does not store it.
        return names([&] { return repo->getCharacters(id); });
      };
    }
    // Tested separately from the characters, so a missing repository takes away only its own kind
    // of link.
    if (registered<locations::LocationRepository>()) {
      services.locations = [names, repo = getIt.get<locations::LocationRepository>()](const std::string& id) {
        return names([&] { return repo->getLocations(id); });
      };
    }
    return new idea_boards::IdeaBoardsWrapper(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

}  // namespace tellwick::app
