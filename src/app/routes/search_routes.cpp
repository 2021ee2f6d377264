/*
 * Builds the search page for the project named in the route and turns the user's picks into
 * navigation. Documents open through the router extension, other records through a named route
 * chosen by their kind. The database is required, and without it the page is a placeholder;
 * snapshots, index, theme and tutorials can each be absent.
 */
#include "app/routes/route_builders.h"

#include "core/database/app_database.h"
#include "core/database/search/search_index.h"
#include "core/router/app_router_extension.h"
#include "features/binder/data/snapshot_repository.h"
#include "features/find_replace/presentation/project_search_screen.h"

namespace tellwick::app {

void addProjectSearchRoutes(RouteTable& table) {
  table.needs({routes::search},
              {service<database::AppDatabase>(), service<binder::SnapshotRepository>(),
               service<database::SearchIndex>()});
  table.add(routes::search, [](const router::RouterState& state) -> QWidget* {
    if (!registered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Search"));
    find_replace::ProjectSearchScreenServices services;
    services.database = getIt.get<database::AppDatabase>();
    services.snapshots = lookup<binder::SnapshotRepository>();
    services.index = lookup<database::SearchIndex>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    services.openDocument = [](const QString& projectId, const QString& documentId) {
      if (auto nav = AppRouterExtension::current()) nav->pushToEditor(projectId, documentId);
    };
    services.openRecord = [](const QString& projectId, const find_replace::TitleMatch& record) {
      router::Router* r = appRouter();
      if (!r) return;
      const QString id = QString::fromStdString(record.id);
      using Kind = find_replace::TitleMatch::Kind;
      // Each profile route expects the record's id under its own parameter name, so a new kind
      // needs both a route and a matching key.
      switch (record.kind) {
        case Kind::character:
          r->pushNamed(QLatin1String(routes::characterProfile),
                       {{QStringLiteral("projectId"), projectId}, {QStringLiteral("characterId"), id}});
          break;
        case Kind::location:
          r->pushNamed(QLatin1String(routes::locationProfile),
                       {{QStringLiteral("projectId"), projectId}, {QStringLiteral("locationId"), id}});
          break;
        case Kind::organization:
          r->pushNamed(QLatin1String(routes::organizationProfile),
                       {{QStringLiteral("projectId"), projectId}, {QStringLiteral("organizationId"), id}});
          break;
        case Kind::event:
          // The timeline takes the project alone; the id of the picked event is not passed on.
          r->pushNamed(QLatin1String(routes::timeline), {{QStringLiteral("projectId"), projectId}});
          break;
        // Documents have their own callback, openDocument, so nothing happens here. With no
        // default label, a compiler's switch warning can point out a kind that lacks a case.
        case Kind::document: break;
      }
    };
    return new find_replace::ProjectSearchScreen(state.param(QStringLiteral("projectId")), std::move(services));
  });
}

}  // namespace tellwick::app
