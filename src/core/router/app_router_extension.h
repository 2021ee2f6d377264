#pragma once

// Named navigation for screens, so that no screen writes a route path out.
// Ids are percent-encoded into the location; "go" makes the target the only
// page, "push" puts it over the current page so that going back returns.

#include <QString>

#include <optional>

namespace tellwick {

namespace router {
class Router;
}

class AppRouterExtension {
 public:
  explicit AppRouterExtension(router::Router& router) : router_(router) {}

  // On the process-wide router, for a view that was not handed one; none
  // while no router exists.
  static std::optional<AppRouterExtension> current();

  void goToProjects() const;
  void goToOnboarding() const;
  void goToProject(const QString& projectId) const;
  // With a node id the location carries the "scrollToNodeId" query.
  void goToEditor(const QString& projectId, const QString& documentId,
                  const std::optional<QString>& scrollToNodeId = std::nullopt) const;
  void pushToEditor(const QString& projectId, const QString& documentId) const;
  void goToCharacters(const QString& projectId) const;
  void goToCharacterProfile(const QString& projectId, const QString& characterId) const;
  void pushToCharacterProfile(const QString& projectId, const QString& characterId) const;
  void goToLocations(const QString& projectId) const;
  void goToLocationProfile(const QString& projectId, const QString& locationId) const;
  void pushToLocationProfile(const QString& projectId, const QString& locationId) const;
  void goToOrganizations(const QString& projectId) const;
  void goToOrganizationProfile(const QString& projectId, const QString& organizationId) const;
  void pushToOrganizationProfile(const QString& projectId, const QString& organizationId) const;
  void goToCompendiumProfile(const QString& projectId, const QString& documentId) const;
  void goToBoards(const QString& projectId) const;
  void goToResearchViewer(const QString& projectId, const QString& documentId) const;
  void goToCompile(const QString& projectId) const;
  void goToSearch(const QString& projectId) const;
  void goToGoals(const QString& projectId) const;
  void goToDesign(const QString& projectId) const;
  void goToImport(const QString& projectId) const;
  void goToLayoutEditor(const QString& projectId, const QString& documentId) const;
  void goToTimeline(const QString& projectId) const;
  void goToPlotGrid(const QString& projectId) const;

 private:
  void goToProjectRoute(const char* name, const QString& projectId) const;
  void goToItem(const char* name, const QString& projectId, const char* parameter, const QString& id) const;
  void pushToItem(const char* name, const QString& projectId, const char* parameter, const QString& id) const;

  router::Router& router_;
};

}  // namespace tellwick
