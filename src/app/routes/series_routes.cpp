/*
 * Builds the detail page of one series. The screen gets factories for its two blocs and ready
 * pointers for the repositories, while the projects bloc, the theme and the help come from the
 * application scope and are left out without one.
 */
#include "app/routes/route_builders.h"

#include "core/router/app_router_extension.h"
#include "core/router/back_navigation.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/bloc/series_bloc.h"
#include "features/projects/presentation/series/series_detail_route_screen.h"
#include "features/timeline/data/repositories/timeline_repository.h"

namespace tellwick::app {

void addSeriesDetailRoutes(RouteTable& table) {
  table.needs({routes::seriesDetail},
              {service<series::SeriesBloc>(), service<series::ContinuityBloc>(), service<projects::ProjectRepository>(),
               service<characters::CharacterRepository>(), service<timeline::TimelineRepository>()});
  table.add(routes::seriesDetail, [](const router::RouterState& state) -> QWidget* {
    series::SeriesDetailServices services;
    // The locator is asked when the screen calls the factory. Neither factory tests for a
    // registration first, so both rely on the two blocs being in the needs list above.
    services.makeSeriesBloc = [] { return getIt.get<series::SeriesBloc>(); };
    services.makeContinuityBloc = [] { return getIt.get<series::ContinuityBloc>(); };
    services.projects = lookup<projects::ProjectRepository>();
    if (registered<characters::CharacterRepository>()) {
      services.characters = getIt.get<characters::CharacterRepository>();
    }
    services.timeline = lookup<timeline::TimelineRepository>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.projectsBloc = scope->projectsBloc();
      services.theme = rootTheme(scope);
      services.showHelp = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::seriesBible); };
    }
    services.goBack = [] {
      router::Router* r = appRouter();
      // Here the pop itself is the test: a false result is taken to mean that there was no page to
      // return to, and the projects home is shown instead. popOrGoHome asks canPop first.
      if (r && !r->pop()) r->go(QStringLiteral("/app"));
    };
    services.openProject = [](const QString& projectId) {
      if (auto nav = AppRouterExtension::current()) nav->goToProject(projectId);
    };
    services.openTimeline = [](const QString& projectId) {
      // Goes to the timeline where the search page pushes the same route.
      if (router::Router* r = appRouter()) r->goNamed(QLatin1String(routes::timeline), {{QStringLiteral("projectId"), projectId}});
    };
    return new series::SeriesDetailRouteScreen(state.param(QStringLiteral("seriesId")), std::move(services));
  });
}

}  // namespace tellwick::app
