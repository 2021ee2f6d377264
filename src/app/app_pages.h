#pragma once

// The screens behind the application's routes. Each feature adds its pages
// through its route builder (app/routes); a route without a page shows its
// placeholder.

#include "platform/router/route.h"

#include <QHash>
#include <QString>

namespace tellwick::app {

struct AppPages {
  // Screens by route name (see core/router/route_names.h).
  QHash<QString, router::PageBuilder> pages;
  // Wraps every page inside a project; unset, a plain frame.
  router::ShellBuilder projectShell;
};

AppPages appPages();

// Empty when every locator service the routes' pages take is registered;
// otherwise one line per route and missing service. Start-up runs it once
// after configureDependencies and stops on a non-empty answer.
QString missingRouteServices();

}  // namespace tellwick::app
