/*
 * Adds the page of the projects home and hands its screen a struct of pointers and callbacks.
 * Repositories come from the locator, shared state holders from the application scope, and
 * navigation asks for the router at the moment of the call. The builder runs when the route is
 * shown, after the registration, so its lookups happen then and not at start-up. A part whose
 * source is absent leaves its field unset, but without a projects bloc the page is only a
 * placeholder.
 */
#include "app/routes/route_builders.h"

#include "core/router/app_router_extension.h"
#include "core/sync/sync_service.h"
#include "core/widgets/sync_indicator_widget.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/get_the_app/presentation/get_the_app_banner.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/projects_screen.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/settings/bloc/sync_settings_cubit.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::app {

void addProjectsHomeRoutes(RouteTable& table) {
  // Keep this list in step with the lookups in the builder: a service used there but not named
  // here would come back null at run time instead of being reported at the start.
  table.needs({routes::projects},
              {service<projects::ProjectRepository>(), service<series::SeriesRepository>(),
               service<PreferenceStore>()});
  table.add(routes::projects, [](const router::RouterState&) -> QWidget* {
    projects::ProjectsScreenDeps deps;
    AppScope* scope = AppScope::currentOrNull();
    deps.projects = lookup<projects::ProjectRepository>();
    deps.series = lookup<series::SeriesRepository>();
    deps.preferences = lookup<PreferenceStore>();
    if (scope) deps.bloc = scope->projectsBloc();
    // One test covers both cases, no application scope and a scope that has no projects bloc.
    if (!deps.bloc) return new PlaceholderPage(QStringLiteral("Projects"));

    if (scope) {
      // rootTheme keeps the raw scope pointer, so it is called only with a scope at hand, and the
      // theme function must not outlive that scope.
      deps.theme = rootTheme(scope);
    }
    // The id is pasted into a path as text and so has to be encoded; openSeries passes its id as a
    // named parameter instead.
    deps.openProject = [](const QString& projectId) {
      // Replaces the home by the project's shell.
      if (router::Router* r = appRouter()) r->go(QStringLiteral("/app/project/") + encodePathSegment(projectId));
    };
    deps.goToOnboarding = [] {
      if (auto nav = AppRouterExtension::current()) nav->goToOnboarding();
    };
    deps.openSeries = [](const QString& seriesId) {
      if (router::Router* r = appRouter()) r->pushNamed(QLatin1String(routes::seriesDetail), {{QStringLiteral("seriesId"), seriesId}});
    };
    deps.push = [](const QString& location) {
      if (router::Router* r = appRouter()) r->push(location);
    };

    // First run: onboarding, then the welcome and projects tutorials.
    if (deps.preferences) {
      // The closures below share ownership of the store through this copy, since deps itself is
      // moved into the screen at the end.
      std::shared_ptr<PreferenceStore> preferences = deps.preferences;
      deps.hasCompletedOnboarding = [preferences] { return onboarding::OnboardingCubit::hasCompletedOnboarding(*preferences); };
      deps.markOnboardingCompleted = [preferences] { onboarding::OnboardingCubit::markCompleted(*preferences); };
    }
    if (scope) {
      if (auto authBloc = scope->handOn<auth::AuthBloc>()) {
        // The account's metadata booleans are not read yet; a signed-in user
        // counts with an empty map.
        deps.signedInUserMetadata = [authBloc]() -> std::optional<QVariantMap> {
          // The state is read on each call, so signing in or out while the screen is open changes
          // the answer.
          if (std::holds_alternative<auth::AuthAuthenticated>(authBloc->state())) return QVariantMap();
          return std::nullopt;
        };
      }
      const auto tutorialOf = [](const QString& id) {
        // Any id other than "welcome" gives the projects tutorial, a misspelt one included.
        return id == QLatin1String("welcome") ? tutorials::TutorialId::welcome : tutorials::TutorialId::projects;
      };
      deps.showTutorial = [tutorialOf](QWidget* context, const QString& id) {
        tutorials::showTutorial(context, tutorialOf(id));
      };
      // showTutorial takes no cubit and is set with any scope; these two work on the cubit and
      // stay unset without it.
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        deps.applyTutorialsFromServer = [cubit](std::optional<bool> enabled) { cubit->applyFromServer(enabled); };
        deps.showTutorialIfNeeded = [tutorialOf, cubit](QWidget* context, const QString& id) {
          return tutorials::showTutorialIfNeeded(context, cubit, tutorialOf(id));
        };
      }
    }
    // The sync button of the app bar, while cloud sync is on and configured.
    if (scope) {
      if (auto syncSettings = scope->handOn<settings::SyncSettingsCubit>()) {
        // Both flags must hold: sync switched on without credentials still answers false.
        deps.showSyncIndicator = [syncSettings] {
          const settings::SyncSettingsState& state = syncSettings->state();
          return state.cloudSyncEnabled && state.credentialsConfigured;
        };
        deps.syncIndicator = [](QWidget* parent, std::function<void()> onTap) -> QWidget* {
          return new SyncIndicatorWidget(SyncIndicatorSource::of(sync::SyncService::instance()), std::move(onTap), 22,
                                         {}, {}, parent);
        };
      }
    }
    // The get-the-app banner at the top of the body.
    const std::function<ThemeData()> bannerTheme = deps.theme;
    // Captures the copy of the theme function, because deps has been moved away by the time this
    // runs. Without a scope the copy is empty and is passed on as such.
    deps.installBanner = [bannerTheme](QWidget* parent) -> QWidget* {
      return new get_the_app::GetTheAppBanner(currentAppTheme(bannerTheme), [] {
        if (router::Router* r = appRouter()) r->push(QStringLiteral("/app/get-the-app"));
      }, parent);
    };
    return new projects::ProjectsScreen(std::move(deps));
  });
}

}  // namespace tellwick::app
