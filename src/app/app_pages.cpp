/*
 * Builds the table of screens by passing one RouteTable through every feature's route function,
 * then gives out the result in two forms: the finished pages, or a text describing the services
 * its routes lack. Each entry point builds a fresh table, so neither depends on the other having
 * run. Only the one that hands out the pages also installs the failure reporting.
 */
#include "app/app_pages.h"

#include "app/feedback_sheet_opener.h"
#include "app/routes/route_builders.h"

namespace tellwick::app {

namespace {

// The features' route builders, in order: a later one may take over a route
// an earlier one gave a stand-in page.
RouteTable routeTable() {
  RouteTable table;
  addSharedViewerRoutes(table);
  addResearchViewerRoutes(table);
  addOnboardingRoutes(table);
  addProjectShellRoutes(table);
  addProjectsHomeRoutes(table);
  addAccountScreensRoutes(table);
  addGetTheAppRoutes(table);
  addSettingsRoutes(table);
  addAiSettingsRoutes(table);
  addSeriesDetailRoutes(table);
  addCompileRoutes(table);
  addDesignRoutes(table);
  addLayoutEditorRoutes(table);
  addImportRoutes(table);
  addGoalsRoutes(table);
  addAnalyticsRoutes(table);
  addScratchpadRoutes(table);
  addPlanningRoutes(table);
  addProjectSearchRoutes(table);
  addPlotGridRoutes(table);
  addOutlinerRoutes(table);
  addCalendarRoutes(table);
  addGraphViewRoutes(table);
  addIdeaBoardsRoutes(table);
  addCharacterHubRoutes(table);
  addTimelineRoutes(table);
  addLocationsRoutes(table);
  addCharacterProfileRoutes(table);
  addOrganizationsRoutes(table);
  addCompendiumRoutes(table);
  addForcedUpdateRoutes(table);
  return table;
}

}  // namespace

AppPages appPages() {
  // Installed before the pages are handed out, so the handler is in place when the first screen
  // reports a failure.
  installFeedbackReporting();
  return routeTable().take();
}

QString missingRouteServices() { return describeMissing(routeTable().missing()); }

}  // namespace tellwick::app
