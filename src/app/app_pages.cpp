#include "app/app_pages.h"

#include "core/router/route_names.h"

// --- onboarding: includes ---
#include "app/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/auth_service.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/preference_store.h"

#include <QApplication>
#include <QPalette>
// --- end onboarding: includes ---

// --- project shell: includes ---
#include "app/app_scope.h"
#include "core/router/placeholder_page.h"
#include "core/theme/app_theme.h"
#include "features/auth/data/auth_service.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/shell/project_destination.h"
#include "features/projects/presentation/shell/project_shell_screen.h"
#include "features/projects/presentation/shell/recently_deleted_screen.h"
#include "features/projects/presentation/shell/shell_services.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/preference_store.h"

#include <QApplication>
#include <QPalette>
// --- end project shell: includes ---

// --- forced update: includes ---
#include "core/versioning/version_check_repository.h"
#include "features/update/force_update_screen.h"
// --- end forced update: includes ---

// --- projects home: includes ---
#include "app/app_scope.h"
#include "core/router/app_router.h"
#include "core/router/app_router_extension.h"
#include "core/router/placeholder_page.h"
#include "core/theme/app_theme.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/projects_screen.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/di/service_locator.h"
#include "platform/prefs/preference_store.h"
#include "platform/router/router.h"

#include <QApplication>
#include <QPalette>
// --- end projects home: includes ---

namespace tellwick::app {

namespace {

// The look the root shows: the chosen mode (for "system", whichever of light
// and dark the applied palette is) with the interface font.
std::function<ThemeData()> rootTheme(AppScope* scope) {
  return [scope] {
    const bool dark = QApplication::palette().color(QPalette::Window).lightness() < 128;
    return AppTheme::themeFor(scope->themeCubit().state().themeMode, dark)
        .withFontFamily(scope->fontCubit().state().appFontFamily);
  };
}

}  // namespace

AppPages appPages() {
  AppPages result;
  // One block per feature, each adding its own routes' screens.

  // --- onboarding ---
  result.pages.insert(QLatin1String(routes::onboarding), [](const router::RouterState&) -> QWidget* {
    onboarding::OnboardingScreenDependencies deps;
    deps.preferences = getIt.get<PreferenceStore>();
    if (getIt.isRegistered<auth::AuthService>()) deps.auth = getIt.get<auth::AuthService>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (projects::ProjectsBloc* bloc = scope->projectsBloc()) deps.projects = onboarding::OnboardingProjects::of(*bloc);
      deps.theme = rootTheme(scope);
    }
    return new onboarding::OnboardingScreen(std::move(deps));
  });
  // --- end onboarding ---
  // --- project shell ---
  {
    // What the shell and the Recently Deleted screen take from the rest of
    // the application, looked up when a screen is built.
    const auto shellServices = []() -> projects::ShellServices {
      projects::ShellServices services;
      if (getIt.isRegistered<projects::ProjectRepository>()) services.projects = getIt.get<projects::ProjectRepository>();
      if (getIt.isRegistered<PreferenceStore>()) services.preferences = getIt.get<PreferenceStore>();
      if (getIt.isRegistered<auth::AuthService>()) {
        auto auth = getIt.get<auth::AuthService>();
        services.currentUserId = [auth]() -> std::optional<QString> {
          const auto user = auth->currentUser();
          return user ? std::optional<QString>(user->id) : std::nullopt;
        };
      }
      if (AppScope* scope = AppScope::currentOrNull()) {
        services.theme = rootTheme(scope);
        const auto tutorial = [](const QString& id) {
          return id == QLatin1String(projects::kRecentlyDeletedTutorial) ? tutorials::TutorialId::recentlyDeleted
                                                                         : tutorials::TutorialId::projects;
        };
        services.showTutorial = [tutorial](QWidget* context, const QString& id) {
          tutorials::showTutorial(context, tutorial(id));
        };
        if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
          services.showTutorialIfNeeded = [tutorial, cubit](QWidget* context, const QString& id) {
            tutorials::showTutorialIfNeeded(context, cubit, tutorial(id));
          };
        }
      }
      return services;
    };
    result.projectShell = [shellServices](const router::RouterState& state, QWidget* navigator) -> QWidget* {
      return new projects::ProjectShellScreen(state.param(QStringLiteral("projectId")), navigator, shellServices());
    };
    result.pages.insert(QLatin1String(routes::recentlyDeleted), [shellServices](const router::RouterState&) -> QWidget* {
      return new projects::RecentlyDeletedScreen(shellServices());
    });
    // Destinations whose screens are not built yet show their own title; the
    // router's placeholders name two of them differently. A feature that
    // registers its screen takes the route over.
    for (const auto& [name, destination] : {std::pair{routes::templates, projects::ProjectDestination::templates},
                                            std::pair{routes::boards, projects::ProjectDestination::boards}}) {
      if (result.pages.contains(QLatin1String(name))) continue;
      result.pages.insert(QLatin1String(name), [title = projects::destinationLabel(destination)](const router::RouterState&)
                                                   -> QWidget* { return new PlaceholderPage(title); });
    }
  }
  // --- end project shell ---
  // --- projects home ---
  result.pages.insert(QLatin1String(routes::projects), [](const router::RouterState&) -> QWidget* {
    projects::ProjectsScreenDeps deps;
    AppScope* scope = AppScope::currentOrNull();
    if (getIt.isRegistered<projects::ProjectRepository>()) deps.projects = getIt.get<projects::ProjectRepository>();
    if (getIt.isRegistered<series::SeriesRepository>()) deps.series = getIt.get<series::SeriesRepository>();
    if (getIt.isRegistered<PreferenceStore>()) deps.preferences = getIt.get<PreferenceStore>();
    if (scope) deps.bloc = scope->projectsBloc();
    if (!deps.bloc) return new PlaceholderPage(QStringLiteral("Projects"));

    if (scope) {
      deps.theme = rootTheme(scope);
    }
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
      std::shared_ptr<PreferenceStore> preferences = deps.preferences;
      deps.hasCompletedOnboarding = [preferences] { return onboarding::OnboardingCubit::hasCompletedOnboarding(*preferences); };
      deps.markOnboardingCompleted = [preferences] { onboarding::OnboardingCubit::markCompleted(*preferences); };
    }
    if (scope) {
      if (auto authBloc = scope->handOn<auth::AuthBloc>()) {
        // The account's metadata booleans are not read yet; a signed-in user
        // counts with an empty map.
        deps.signedInUserMetadata = [authBloc]() -> std::optional<QVariantMap> {
          if (std::holds_alternative<auth::AuthAuthenticated>(authBloc->state())) return QVariantMap();
          return std::nullopt;
        };
      }
      const auto tutorialOf = [](const QString& id) {
        return id == QLatin1String("welcome") ? tutorials::TutorialId::welcome : tutorials::TutorialId::projects;
      };
      deps.showTutorial = [tutorialOf](QWidget* context, const QString& id) {
        tutorials::showTutorial(context, tutorialOf(id));
      };
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        deps.applyTutorialsFromServer = [cubit](std::optional<bool> enabled) { cubit->applyFromServer(enabled); };
        deps.showTutorialIfNeeded = [tutorialOf, cubit](QWidget* context, const QString& id) {
          return tutorials::showTutorialIfNeeded(context, cubit, tutorialOf(id));
        };
      }
    }
    return new projects::ProjectsScreen(std::move(deps));
  });
  // --- end projects home ---
  // --- forced update ---
  result.pages.insert(QLatin1String(routes::forceUpdate), [](const router::RouterState&) -> QWidget* {
    if (!getIt.isRegistered<VersionCheckRepository>()) return new PlaceholderPage(QStringLiteral("Update Required"));
    // The repository is a locator singleton: it outlives every page.
    std::shared_ptr<VersionCheckRepository> versions = getIt.get<VersionCheckRepository>();
    AppScope* scope = AppScope::currentOrNull();
    ThemeData theme = AppTheme::sepiaTheme();
    ForceUpdateTutorial tutorial;
    if (scope) {
      theme = rootTheme(scope)();
      tutorial.show = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::forceUpdate); };
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        tutorial.showIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::forceUpdate);
        };
      }
    }
    return new ForceUpdateScreen(*versions, theme, std::move(tutorial));
  });
  // --- end forced update ---
  return result;
}

}  // namespace tellwick::app
