#pragma once

// GCC 12 reports -Wmaybe-uninitialized inside <variant> for the account
// states moved through Bloc::add, a false positive of its inliner; every
// builder's unit includes this header first.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The route builders: one per feature, each adding its routes' pages to the
// table and naming the locator services those pages take. The start-up check
// (missingRouteServices) runs once after configureDependencies, so a missing
// registration stops the start with the route's and the service's names
// instead of giving a screen without a part.

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <typeindex>
#include <vector>

#include "app/app_pages.h"
#include "app/app_scope.h"
#include "core/router/app_router.h"
#include "core/router/placeholder_page.h"
#include "core/router/route_names.h"
#include "core/theme/current_theme.h"
#include "core/theme/theme_data.h"
#include "features/scratchpad/presentation/scratchpad_side_panel_source.h"
#include "features/shell/presentation/shell_services.h"
#include "features/tutorials/bloc/tutorial_cubit.h"
#include "features/tutorials/presentation/show_tutorial.h"
#include "platform/di/service_locator.h"
#include "platform/router/router.h"

namespace tellwick::app {

// A locator service a route's page takes.
struct RouteService {
  std::type_index type;
  std::function<bool()> registered;
};

template <class T>
RouteService service() {
  return {typeid(T), [] { return getIt.isRegistered<T>(); }};
}

// A route and a service it takes that the locator lacks.
struct MissingRouteService {
  QString route;
  QString service;
};

class RouteTable {
 public:
  void add(const char* route, router::PageBuilder page);
  bool has(const char* route) const;
  void setProjectShell(router::ShellBuilder shell);
  // The services the pages of `routes` take from the locator.
  void needs(std::initializer_list<const char*> routes, std::initializer_list<RouteService> services);

  std::vector<MissingRouteService> missing() const;
  AppPages take() { return std::move(pages_); }

 private:
  struct Need {
    std::vector<QString> routes;
    RouteService service;
  };
  AppPages pages_;
  std::vector<Need> needs_;
};

// The service the start-up check found registered. Null only in a host that
// builds pages over a partial locator without the check (the root's tests);
// the page then goes without that part, as its field's default says.
template <class T>
std::shared_ptr<T> lookup() {
  return getIt.isRegistered<T>() ? getIt.get<T>() : nullptr;
}
template <class T>
bool registered() {
  return getIt.isRegistered<T>();
}

// "The route “x” needs the service “Y”, which is not registered." per line.
QString describeMissing(const std::vector<MissingRouteService>& missing);

// Helpers several builders share.
// A screen's "Back" where it may have been opened on its own: the screen below it, or the projects.
void popOrGoHome();
// The look the root shows: the chosen mode (for "system", whichever of light
// and dark the applied palette is) with the interface font.
std::function<ThemeData()> rootTheme(AppScope* scope);
// Shows the tutorial once, the first time it is asked for; unset without the root's tutorial holder.
std::function<void(QWidget*)> tutorialIfNeeded(AppScope* scope, tutorials::TutorialId id);
// The module export over `context`.
void openYmraExport(QWidget* context, const QString& projectId, const QString& projectTitle);
// What a scratchpad panel takes from the application, for the page or the
// editor's side panel inside `host`'s project shell.
scratchpad::ScratchpadPanelServices scratchpadServices(const QWidget* host);

// The builders, in the order app_pages.cpp lists them.
void addSharedViewerRoutes(RouteTable& table);
void addResearchViewerRoutes(RouteTable& table);
void addOnboardingRoutes(RouteTable& table);
void addProjectShellRoutes(RouteTable& table);
void addEditorRoutes(RouteTable& table, std::function<projects::ShellServices()> shellServices);
void addProjectsHomeRoutes(RouteTable& table);
void addAccountScreensRoutes(RouteTable& table);
void addGetTheAppRoutes(RouteTable& table);
void addSettingsRoutes(RouteTable& table);
void addAiSettingsRoutes(RouteTable& table);
void addSeriesDetailRoutes(RouteTable& table);
void addCompileRoutes(RouteTable& table);
void addDesignRoutes(RouteTable& table);
void addLayoutEditorRoutes(RouteTable& table);
void addImportRoutes(RouteTable& table);
void addGoalsRoutes(RouteTable& table);
void addAnalyticsRoutes(RouteTable& table);
void addScratchpadRoutes(RouteTable& table);
void addPlanningRoutes(RouteTable& table);
void addProjectSearchRoutes(RouteTable& table);
void addPlotGridRoutes(RouteTable& table);
void addOutlinerRoutes(RouteTable& table);
void addCalendarRoutes(RouteTable& table);
void addGraphViewRoutes(RouteTable& table);
void addIdeaBoardsRoutes(RouteTable& table);
void addCharacterHubRoutes(RouteTable& table);
void addTimelineRoutes(RouteTable& table);
void addLocationsRoutes(RouteTable& table);
void addCharacterProfileRoutes(RouteTable& table);
void addOrganizationsRoutes(RouteTable& table);
void addCompendiumRoutes(RouteTable& table);
void addForcedUpdateRoutes(RouteTable& table);

}  // namespace tellwick::app
