/*
 * Turns navigation calls from screens into named routes with path parameters on one
 * router::Router. The public methods pick a route name and parameter and mostly pass through three
 * private helpers: one for pages that need just a project, one that goes to an item and one that
 * pushes it. Nothing is stored but a reference to the router, so an instance is cheap to create on
 * the spot and must not outlive that router.
 */
#include "core/router/app_router_extension.h"

#include "core/router/app_router.h"
#include "core/router/route_names.h"
#include "platform/router/router.h"

namespace tellwick {

namespace {

// Has to be spelled like the ":projectId" placeholder in the project routes.
const QString kProjectId = QStringLiteral("projectId");

// Builds the two path parameters of an item route. The parameter name must equal the route's
// placeholder without its colon, such as "characterId" for ":characterId".
router::Parameters item(const QString& projectId, const char* parameter, const QString& id) {
  return {{kProjectId, projectId}, {QLatin1String(parameter), id}};
}

}  // namespace

// Looks the router up anew on each call, so the result is best used right away and not kept.
std::optional<AppRouterExtension> AppRouterExtension::current() {
  router::Router* router = appRouter();
  if (!router) return std::nullopt;
  return AppRouterExtension(*router);
}

// Suits only routes whose single placeholder is the project id.
void AppRouterExtension::goToProjectRoute(const char* name, const QString& projectId) const {
  router_.goNamed(QLatin1String(name), {{kProjectId, projectId}});
}

// Raw ids go in here; callers must not percent-encode them beforehand, or they would be encoded
// twice.
void AppRouterExtension::goToItem(const char* name, const QString& projectId, const char* parameter,
                                  const QString& id) const {
  router_.goNamed(QLatin1String(name), item(projectId, parameter, id));
}

// Same parameters as goToItem(), but the current page stays underneath for going back.
void AppRouterExtension::pushToItem(const char* name, const QString& projectId, const char* parameter,
                                    const QString& id) const {
  router_.pushNamed(QLatin1String(name), item(projectId, parameter, id));
}

void AppRouterExtension::goToProjects() const { router_.goNamed(QLatin1String(routes::projects)); }

void AppRouterExtension::goToOnboarding() const { router_.goNamed(QLatin1String(routes::onboarding)); }

// The project route redirects to the remembered document if there is one, so this may end in the
// editor on that document.
void AppRouterExtension::goToProject(const QString& projectId) const {
  goToProjectRoute(routes::projectDetail, projectId);
}

void AppRouterExtension::goToEditor(const QString& projectId, const QString& documentId,
                                    const std::optional<QString>& scrollToNodeId) const {
  router::Parameters query;
  // The query is left out altogether without a node id, rather than sent empty.
  if (scrollToNodeId) query.insert(QLatin1String(routes::scrollToNodeIdParameter), *scrollToNodeId);
  router_.goNamed(QLatin1String(routes::projectEditorDoc), item(projectId, "documentId", documentId), query);
}

// Takes no node id, so the location pushed has no scroll target.
void AppRouterExtension::pushToEditor(const QString& projectId, const QString& documentId) const {
  pushToItem(routes::projectEditorDoc, projectId, "documentId", documentId);
}

// Opens the section without the "list" query, so its redirect may lead on to the remembered
// character. Locations and organizations behave the same way.
void AppRouterExtension::goToCharacters(const QString& projectId) const {
  goToProjectRoute(routes::characters, projectId);
}

// Building the profile page also remembers this character for its section, and so changes where
// goToCharacters() leads next.
void AppRouterExtension::goToCharacterProfile(const QString& projectId, const QString& characterId) const {
  goToItem(routes::characterProfile, projectId, "characterId", characterId);
}

void AppRouterExtension::pushToCharacterProfile(const QString& projectId, const QString& characterId) const {
  pushToItem(routes::characterProfile, projectId, "characterId", characterId);
}

void AppRouterExtension::goToLocations(const QString& projectId) const {
  goToProjectRoute(routes::locations, projectId);
}

void AppRouterExtension::goToLocationProfile(const QString& projectId, const QString& locationId) const {
  goToItem(routes::locationProfile, projectId, "locationId", locationId);
}

void AppRouterExtension::pushToLocationProfile(const QString& projectId, const QString& locationId) const {
  pushToItem(routes::locationProfile, projectId, "locationId", locationId);
}

void AppRouterExtension::goToOrganizations(const QString& projectId) const {
  goToProjectRoute(routes::organizations, projectId);
}

void AppRouterExtension::goToOrganizationProfile(const QString& projectId, const QString& organizationId) const {
  goToItem(routes::organizationProfile, projectId, "organizationId", organizationId);
}

void AppRouterExtension::pushToOrganizationProfile(const QString& projectId,
                                                   const QString& organizationId) const {
  pushToItem(routes::organizationProfile, projectId, "organizationId", organizationId);
}

// Compendium entries use "documentId" as their placeholder, unlike the other sections, whose
// parameter is named after the item.
void AppRouterExtension::goToCompendiumProfile(const QString& projectId, const QString& documentId) const {
  goToItem(routes::compendiumProfile, projectId, "documentId", documentId);
}

void AppRouterExtension::goToBoards(const QString& projectId) const { goToProjectRoute(routes::boards, projectId); }

// A plain project route: the document shown here is not remembered, so the editor's own document
// stays as it was.
void AppRouterExtension::goToResearchViewer(const QString& projectId, const QString& documentId) const {
  goToItem(routes::researchViewer, projectId, "documentId", documentId);
}

void AppRouterExtension::goToCompile(const QString& projectId) const {
  goToProjectRoute(routes::compile, projectId);
}

void AppRouterExtension::goToSearch(const QString& projectId) const { goToProjectRoute(routes::search, projectId); }

void AppRouterExtension::goToGoals(const QString& projectId) const { goToProjectRoute(routes::goals, projectId); }

void AppRouterExtension::goToDesign(const QString& projectId) const { goToProjectRoute(routes::design, projectId); }

void AppRouterExtension::goToImport(const QString& projectId) const {
  goToProjectRoute(routes::importDocx, projectId);
}

// Shares the "documentId" name with the editor but has a route name of its own, so this does not
// change the document the editor reopens.
void AppRouterExtension::goToLayoutEditor(const QString& projectId, const QString& documentId) const {
  goToItem(routes::layoutEditor, projectId, "documentId", documentId);
}

void AppRouterExtension::goToTimeline(const QString& projectId) const {
  goToProjectRoute(routes::timeline, projectId);
}

void AppRouterExtension::goToPlotGrid(const QString& projectId) const {
  goToProjectRoute(routes::plotGrid, projectId);
}

}  // namespace tellwick
