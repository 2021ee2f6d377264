#include "app/app_pages.h"

#include "core/router/route_names.h"

namespace tellwick::app {

AppPages appPages() {
  AppPages result;
  // One block per feature, each adding its own routes' screens.
  return result;
}

}  // namespace tellwick::app
