/*
 * Builds the research viewer for one document of a project and gives it the database, the file
 * storage and callbacks for going back and for its tutorial.
 */
#include "app/routes/route_builders.h"

#include "core/database/app_database.h"
#include "core/router/back_navigation.h"
#include "features/research/data/research_file_storage.h"
#include "features/research/presentation/research_viewer_screen.h"

namespace tellwick::app {

void addResearchViewerRoutes(RouteTable& table) {
  table.needs({routes::researchViewer},
              {service<database::AppDatabase>(), service<research::ResearchFileStorage>()});
  table.add(routes::researchViewer, [](const router::RouterState& state) -> QWidget* {
    research::ResearchViewerDeps deps;
    deps.database = lookup<database::AppDatabase>();
    deps.storage = lookup<research::ResearchFileStorage>();
    // The router is looked up when the user goes back, so the page holds no pointer to it.
    deps.back = [] {
      if (router::Router* r = appRouter()) goBack(*r);
    };
    deps.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::research); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      // This may still be an empty function: tutorialIfNeeded returns one when the scope has no
      // tutorial cubit.
      deps.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::research);
    }
    return new research::ResearchViewerScreen(state.param(QStringLiteral("projectId")),
                                              state.param(QStringLiteral("documentId")), std::move(deps));
  });
}

}  // namespace tellwick::app
