#pragma once

// The screens behind the application's routes. Each feature adds its pages
// in app_pages.cpp; a route without a page shows its placeholder.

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

}  // namespace tellwick::app
