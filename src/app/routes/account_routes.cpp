/*
 * Registers the page builders for onboarding, the account screens, the app download page and the
 * forced update. Each builder runs when its route is shown: it collects what the page needs from
 * the service locator and the current AppScope, then returns a new widget. The scope may be null,
 * and then whatever it would have supplied keeps its default. Pages receive navigation as
 * callbacks, so they do not handle the router themselves.
 */
#include "app/routes/route_builders.h"

#include "core/backend/supabase_service.h"
#include "core/theme/app_theme.h"
#include "core/versioning/version_check_repository.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/presentation/screens/auth_screen.h"
#include "features/auth/presentation/screens/reset_password_screen.h"
#include "features/auth/presentation/screens/sign_in_screen.h"
#include "features/auth/presentation/screens/sign_up_screen.h"
#include "features/get_the_app/presentation/get_the_app_page.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/update/presentation/force_update_screen.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::app {

void addOnboardingRoutes(RouteTable& table) {
  table.needs({routes::onboarding},
              {service<PreferenceStore>(), service<auth::AuthService>()});
  table.add(routes::onboarding, [](const router::RouterState&) -> QWidget* {
    onboarding::OnboardingScreenDependencies deps;
    deps.preferences = getIt.get<PreferenceStore>();
    deps.auth = lookup<auth::AuthService>();
    if (AppScope* scope = AppScope::currentOrNull()) {
      // The projects bloc can be missing even when a scope exists; `deps.projects` then keeps its
      // default.
      if (projects::ProjectsBloc* bloc = scope->projectsBloc()) deps.projects = onboarding::OnboardingProjects::of(*bloc);
      deps.theme = rootTheme(scope);
    }
    return new onboarding::OnboardingScreen(std::move(deps));
  });
}

void addAccountScreensRoutes(RouteTable& table) {
  table.needs({routes::resetPassword, routes::signIn, routes::signUp, routes::auth},
              {service<auth::AuthService>()});
  // Each account page's way back: the page below it, else the sign-in screen.
  const auto goTo = [](const QString& location) {
    // The router is looked up on each call instead of being captured, and without one the
    // navigation does nothing.
    if (router::Router* r = appRouter()) r->go(location);
  };
  // Sign-up pushed from the sign-in page pops back to it; the same page reached with nothing
  // beneath it has nothing to pop and goes to /auth/sign-in instead.
  const auto backOrSignIn = [goTo] {
    router::Router* r = appRouter();
    if (r && r->canPop()) {
      r->pop();
    } else {
      goTo(QStringLiteral("/auth/sign-in"));
    }
  };
  // Both helpers are captured by value: they are locals of this function, and the builder and the
  // page's callbacks run after it has returned.
  table.add(routes::resetPassword, [goTo, backOrSignIn](const router::RouterState&) -> QWidget* {
    auth::ResetPasswordDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.back = backOrSignIn;
    deps.goToSignIn = [goTo] { goTo(QStringLiteral("/auth/sign-in")); };
    return new auth::ResetPasswordScreen(std::move(deps));
  });
  table.add(routes::signIn, [goTo](const router::RouterState&) -> QWidget* {
    auth::SignInScreenDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    // Pushed, not gone to, so the sign-in page stays beneath and backOrSignIn on the reset page
    // can pop to it. The sign-up callback below relies on the same.
    deps.pushResetPassword = [] {
      if (router::Router* r = appRouter()) r->push(QStringLiteral("/auth/reset-password"));
    };
    deps.pushSignUp = [] {
      if (router::Router* r = appRouter()) r->push(QStringLiteral("/auth/sign-up"));
    };
    // Uses go, unlike the two pushes above, since the account pages are not meant to lie beneath
    // the projects.
    deps.goToProjects = [goTo] { goTo(QStringLiteral("/app")); };
    return new auth::SignInScreen(std::move(deps));
  });
  table.add(routes::signUp, [goTo, backOrSignIn](const router::RouterState&) -> QWidget* {
    auth::SignUpScreenDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.back = backOrSignIn;
    deps.goToSignIn = [goTo] { goTo(QStringLiteral("/auth/sign-in")); };
    return new auth::SignUpScreen(std::move(deps));
  });
  // This page gets the auth service itself and no navigation callbacks, unlike the three account
  // pages above.
  table.add(routes::auth, [](const router::RouterState&) -> QWidget* {
    auth::AuthScreenDeps deps;
    if (AppScope* scope = AppScope::currentOrNull()) {
      deps.bloc = scope->handOn<auth::AuthBloc>();
      deps.tutorials = scope->handOn<tutorials::TutorialCubit>();
    }
    deps.service = lookup<auth::AuthService>();
    return new auth::AuthScreen(std::move(deps));
  });
}

void addGetTheAppRoutes(RouteTable& table) {
  table.add(routes::getTheApp, [](const router::RouterState&) -> QWidget* {
    get_the_app::GetTheAppPageDeps deps;
    // Passes on the theme callable itself, not a theme value, so the page can call it whenever it
    // needs the theme.
    if (AppScope* scope = AppScope::currentOrNull()) deps.theme = rootTheme(scope);
    // The environment has to be loaded before the value below is read from it; this happens on
    // each build of the page.
    SupabaseService::loadEnv();
    deps.downloadsBaseUrl = SupabaseService::readConfigValue(QStringLiteral("DOWNLOADS_BASE_URL"));
    deps.back = popOrGoHome;
    return new get_the_app::GetTheAppPage(std::move(deps));
  });
}

void addForcedUpdateRoutes(RouteTable& table) {
  table.needs({routes::forceUpdate},
              {service<VersionCheckRepository>()});
  table.add(routes::forceUpdate, [](const router::RouterState&) -> QWidget* {
    // Checked first because the repository is dereferenced below; without it a placeholder page
    // stands in for the update screen.
    if (!registered<VersionCheckRepository>()) return new PlaceholderPage(QStringLiteral("Update Required"));
    // The repository is a locator singleton: it outlives every page.
    std::shared_ptr<VersionCheckRepository> versions = getIt.get<VersionCheckRepository>();
    AppScope* scope = AppScope::currentOrNull();
    // The sepia theme is the fallback for a missing scope; with one, it is replaced below.
    ThemeData theme = AppTheme::sepiaTheme();
    ForceUpdateTutorial tutorial;
    if (scope) {
      // The callable is invoked here, so the screen receives the theme as it is at build time,
      // whereas the onboarding and download pages get the callable.
      theme = rootTheme(scope)();
      // Captures nothing and takes its widget when called, while `showIfNeeded` is built from the
      // scope. Without a scope both members keep their defaults.
      tutorial.show = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::forceUpdate); };
      tutorial.showIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::forceUpdate);
    }
    return new ForceUpdateScreen(*versions, theme, std::move(tutorial));
  });
}

}  // namespace tellwick::app
