/*
 * Registers the writing goals and writing analytics pages. Both builders need the database and
 * show a placeholder with a working way back when it is not registered. Each makes its own
 * repository on a reference to that database and ties the two lifetimes together through the
 * shared pointer's deleter. Sign-in is optional and used by the goals page alone.
 */
#include "app/routes/route_builders.h"

#include "core/database/app_database.h"
#include "features/analytics/data/document_tree_load.h"
#include "features/analytics/presentation/analytics_wrapper.h"
#include "features/auth/data/auth_service.h"
#include "features/goals/presentation/goals_screen.h"

namespace tellwick::app {

void addGoalsRoutes(RouteTable& table) {
  table.needs({routes::goals},
              {service<database::AppDatabase>(), service<auth::AuthService>()});
  // "Writing Goals", from the shell or the editor's goal bar; its back returns where the writer came from.
  table.add(routes::goals, [](const router::RouterState& state) -> QWidget* {
    if (!registered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Writing Goals"), popOrGoHome);
    auto db = getIt.get<database::AppDatabase>();
    goals::GoalsScreenServices services;
    // The deleter's captured share keeps the database open until the repository built on it has
    // been deleted. A plain make_shared would lose that tie.
    services.repository = std::shared_ptr<goals::GoalRepository>(new goals::GoalRepositoryImpl(*db),
                                                                 [db](goals::GoalRepository* made) { delete made; });
    services.onBack = popOrGoHome;
    if (registered<auth::AuthService>()) {
      auto auth = getIt.get<auth::AuthService>();
      // Asks the auth service at each call, so signing in or out while the page is open is
      // noticed. Without an auth service the callback stays unset, which differs from a set
      // callback that finds no user.
      services.signedInUserId = [auth]() -> std::optional<std::string> {
        const auto user = auth->currentUser();
        return user ? std::optional<std::string>(user->id.toStdString()) : std::nullopt;
      };
    }
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::goals); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::goals);
    }
    return new goals::GoalsScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

void addAnalyticsRoutes(RouteTable& table) {
  table.needs({routes::analytics},
              {service<database::AppDatabase>()});
  // "Writing Analytics": its own repository over the library, not the locator's; its back returns where the writer came from.
  table.add(routes::analytics, [](const router::RouterState& state) -> QWidget* {
    if (!registered<database::AppDatabase>()) {
      return new PlaceholderPage(QStringLiteral("Writing Analytics"), popOrGoHome);
    }
    auto db = getIt.get<database::AppDatabase>();
    analytics::AnalyticsWrapperServices services;
    // Same ownership as for the goals repository: the repository goes first, then its share of the
    // database.
    services.repository = std::shared_ptr<goals::AnalyticsRepository>(
        new goals::AnalyticsRepositoryImpl(*db), [db](goals::AnalyticsRepository* made) { delete made; });
    // The callback holds the database by shared pointer, since the load is given only a reference
    // to it.
    services.loadTree = [db](const std::string& projectId) { return analytics::loadDocumentTreeInWorker(*db, projectId); };
    // Back to where the writer came from, else to the project.
    const QString projectId = state.param(QStringLiteral("projectId"));
    // Unlike popOrGoHome, the fallback here builds the project's path: with id "42" and nothing to
    // pop, the router goes to "/app/project/42". Without a router the call returns at once.
    services.screen.onBack = [projectId] {
      router::Router* r = appRouter();
      if (!r) return;
      if (r->canPop()) {
        r->pop();
      } else {
        r->go(QStringLiteral("/app/project/") + projectId);
      }
    };
    services.screen.showTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::analytics);
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.screen.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::analytics);
    }
    return new analytics::AnalyticsWrapper(projectId, std::move(services));
  });
}

}  // namespace tellwick::app
