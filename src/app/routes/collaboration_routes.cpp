/*
 * Fills the route table with the builder for the shared viewer page. The services are looked up
 * inside the builder, when a page is made, and not while the table is being filled. They are
 * gathered in one struct, which is moved into the new screen along with the token taken from the
 * route.
 */
#include "app/routes/route_builders.h"

#include "core/database/app_database.h"
#include "core/router/back_navigation.h"
#include "features/collaboration/data/share_repository.h"
#include "features/collaboration/presentation/screens/shared_viewer_screen.h"
#include "features/comments/bloc/comments_cubit.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::app {

void addSharedViewerRoutes(RouteTable& table) {
  table.needs({routes::sharedViewer},
              {service<collaboration::ShareRepository>(), service<database::AppDatabase>(),
               service<comments::CommentsCubit>(), service<PreferenceStore>()});
  table.add(routes::sharedViewer, [](const router::RouterState& state) -> QWidget* {
    collaboration::SharedViewerServices services;
    services.shares = lookup<collaboration::ShareRepository>();
    services.database = lookup<database::AppDatabase>();
    services.theme = currentAppTheme();
    // Left unset when no cubit is registered. Otherwise the locator is asked at each call, not
    // once here.
    if (registered<comments::CommentsCubit>())
      services.createCommentsCubit = [] { return getIt.get<comments::CommentsCubit>(); };
    services.preferences = lookup<PreferenceStore>();
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::sharedViewer); };
    // The router is fetched when the user goes back, so nothing happens if there is none by then.
    services.back = [] {
      if (router::Router* r = appRouter()) goBack(*r);
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::sharedViewer);
    }
    return new collaboration::SharedViewerScreen(state.param(QStringLiteral("token")), std::move(services));
  });
}

}  // namespace tellwick::app
