/*
 * Registers the routes for characters, locations, organizations and the compendium. Each function
 * first declares which services its routes need, then adds builders that turn a route's state into
 * a page widget. A builder returns a placeholder when its main repository or database is not
 * registered; otherwise it fills a bundle of services and callbacks and moves it into the page's
 * wrapper. Pages navigate only through those callbacks, which ask for the router when they run and
 * do nothing if there is none. NavigationMemory holds the item a section was last on, per project,
 * and several callbacks read or clear it.
 */
#include "app/routes/route_builders.h"

#include "app/stat_block_routes.h"
#include "core/database/app_database.h"
#include "core/router/navigation_memory.h"
#include "core/sync/sync_service.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/characters/presentation/screens/character_hub_wrapper.h"
#include "features/characters/presentation/screens/character_profile_screen.h"
#include "features/cross_references/data/repositories/cross_reference_repository.h"
#include "features/cross_references/presentation/cross_reference_panel.h"
#include "features/documents/domain/project_type.h"
#include "features/editor/presentation/screens/editor_screen.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "features/locations/data/repositories/location_repository.h"
#include "features/locations/presentation/screens/location_profile_wrapper.h"
#include "features/organizations/data/repositories/organization_repository.h"
#include "features/organizations/presentation/screens/organization_profile_wrapper.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"
#include "features/ttrpg/data/services/compendium_link_service.h"
#include "features/ttrpg/presentation/screens/compendium_hub_wrapper.h"
#include "features/ttrpg/presentation/screens/compendium_profile_wrapper.h"

namespace tellwick::app {

// The registration checks and scope look-ups sit inside the builder, so they are made when a page
// is built and not when the table is filled. The page is created without a parent, so whoever
// calls the builder has to take ownership of it.
void addCharacterHubRoutes(RouteTable& table) {
  table.needs({routes::characters},
              {service<characters::CharacterRepository>(), service<characters::RelationshipRepository>()});
  table.add(routes::characters, [](const router::RouterState& state) -> QWidget* {
    if (!registered<characters::CharacterRepository>()) return new PlaceholderPage(QStringLiteral("Characters"));
    // Copied out of the state because the callbacks below outlive this call, while `state` is only
    // a reference. They capture the copy and must not capture `state`.
    const QString projectId = state.param(QStringLiteral("projectId"));
    characters::CharacterHubServices services;
    services.characters = getIt.get<characters::CharacterRepository>();
    services.relationships = getIt.get<characters::RelationshipRepository>();
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::characters); };
    services.showMapTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::relationshipMap);
    };
    // Without a scope the theme keeps its default and the two "if needed" callbacks stay unset.
    // The same holds for the callbacks when the scope has no tutorial cubit. The on-demand
    // tutorials above depend on neither.
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        // The cubit is captured by value, so the callback does not have to find the scope again
        // when the page calls it later.
        services.showTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::characters);
        };
        services.showMapTutorialIfNeeded = [cubit](QWidget* context) {
          tutorials::showTutorialIfNeeded(context, cubit, tutorials::TutorialId::relationshipMap);
        };
      }
    }
    // onPopped travels with the push, so the hub can react once the profile is gone. With no
    // router nothing is pushed and onPopped is dropped without being called.
    services.openProfile = [projectId](const QString& characterId, std::function<void()> onPopped) {
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::characterProfile),
                     {{QStringLiteral("projectId"), projectId}, {QStringLiteral("characterId"), characterId}},
                     std::move(onPopped));
      }
    };
    return new characters::CharacterHubWrapper(projectId, std::move(services));
  });
}

// The list and the profile share one builder, added under both route names. What the wrapper shows
// depends on whether it receives a location id, so a change to the builder affects both routes.
void addLocationsRoutes(RouteTable& table) {
  table.needs({routes::locations, routes::locationProfile},
              {service<locations::LocationRepository>(), service<projects::ProjectRepository>(),
               service<idea_boards::IdeaBoardRepository>(), service<cross_references::CrossReferenceRepository>()});
  const auto locationsPage = [](const router::RouterState& state) -> QWidget* {
    if (!registered<locations::LocationRepository>()) return new PlaceholderPage(QStringLiteral("Locations"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    // Stays nullopt when the path has no locationId. The test is for presence, so the wrapper can
    // tell "no location chosen" from an id that was given.
    std::optional<QString> locationId;
    if (state.pathParameters.contains(QStringLiteral("locationId"))) locationId = state.param(QStringLiteral("locationId"));
    locations::LocationWrapperServices services;
    services.section.locations = getIt.get<locations::LocationRepository>();
    services.reportConflict = [](const ConflictInfo& conflict) {
      sync::SyncService::instance().conflictResolver().report(conflict);
    };
    if (registered<projects::ProjectRepository>()) {
      std::shared_ptr<projects::ProjectRepository> projects = getIt.get<projects::ProjectRepository>();
      // Keeps three outcomes apart: a failed read is passed on as an error with its message, a
      // project that does not exist counts as false, and one that does is true only for the
      // ttrpgModule type. The lambda holds a shared pointer, so the repository lives as long as
      // the callback.
      services.section.readTabletop = [projects](const std::string& id) -> Result<bool, std::string> {
        auto project = projects->getProjectById(id);
        if (!project) return fail(project.error().message());
        return project->has_value() && (*project)->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    services.boards = lookup<idea_boards::IdeaBoardRepository>();
    services.showTutorial = [](QWidget* context) { tutorials::showTutorial(context, tutorials::TutorialId::locationProfile); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::locationProfile);
    }
    // Both ways to another location use this helper, so they always name the project this page was
    // opened for. It also turns the std::string id of the location code into the QString the
    // router takes.
    const auto params = [projectId](const std::string& id) {
      return router::Parameters{{QStringLiteral("projectId"), projectId},
                                {QStringLiteral("locationId"), QString::fromStdString(id)}};
    };
    services.routing.open = [params](const std::string& id) {
      if (router::Router* r = appRouter()) r->pushNamed(QLatin1String(routes::locationProfile), params(id));
    };
    // Takes the place of the current page where `open` puts a new one on top, so going back
    // afterwards does not return to the location that was replaced.
    services.routing.replaceWith = [params](const std::string& id) {
      if (router::Router* r = appRouter()) r->replaceNamed(QLatin1String(routes::locationProfile), params(id));
    };
    // The pop happens inside the condition: when it succeeds nothing more is done, and only a
    // refused pop leads to goNamed. The remembered location is left alone here, which is why the
    // fallback passes list=1 to ask for the list itself.
    services.routing.pop = [projectId] {
      router::Router* r = appRouter();
      // Opened from the sidebar there is nothing beneath: the list then.
      if (r && !r->pop()) {
        r->goNamed(QLatin1String(routes::locations), {{QStringLiteral("projectId"), projectId}},
                   {{QStringLiteral("list"), QStringLiteral("1")}});
      }
    };
    // The Cross-References tab: what refers to this location.
    if (registered<cross_references::CrossReferenceRepository>()) {
      // The repository is held by the callback, while the theme is read each time a panel is made,
      // so a panel opened after a theme change gets the current one. Without a registered
      // repository the callback stays unset.
      services.crossReferences = [projectId, repository = getIt.get<cross_references::CrossReferenceRepository>()](
                                     const std::string& locationId, QWidget* parent) -> QWidget* {
        return new cross_references::CrossReferencePanel(locationId, cross_references::CrossReferenceEntityType::location,
                                                         projectId.toStdString(), repository, currentAppTheme(), {},
                                                         parent);
      };
    }
    services.showCrossReferenceTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::crossReferencePanel);
    };
    // Both callbacks are tied to this project's entry for the locations section, so forgetting
    // here leaves other projects and other sections as they were.
    services.routing.remembered = [projectId] { return NavigationMemory::get(projectId, NavigationMemory::locations); };
    services.routing.forget = [projectId] { NavigationMemory::clear(projectId, NavigationMemory::locations); };
    return new locations::LocationProfileWrapper(projectId, locationId, std::move(services));
  };
  table.add(routes::locations, locationsPage);
  table.add(routes::locationProfile, locationsPage);
}

// Only the character repository is required for a page. The cross-reference and relationship
// repositories are checked on their own, and a missing one leaves its field unset instead of
// turning the whole profile into a placeholder.
void addCharacterProfileRoutes(RouteTable& table) {
  table.needs({routes::characterProfile},
              {service<characters::CharacterRepository>(), service<cross_references::CrossReferenceRepository>(),
               service<projects::ProjectRepository>(), service<idea_boards::IdeaBoardRepository>(),
               service<characters::RelationshipRepository>()});
  table.add(routes::characterProfile, [](const router::RouterState& state) -> QWidget* {
    if (!registered<characters::CharacterRepository>()) return new PlaceholderPage(QStringLiteral("Character"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    characters::CharacterProfileServices services;
    services.characters = getIt.get<characters::CharacterRepository>();
    // The Cross-References tab: what refers to this character.
    if (registered<cross_references::CrossReferenceRepository>()) {
      services.crossReferences = [projectId, repository = getIt.get<cross_references::CrossReferenceRepository>()](
                                     const QString& characterId, QWidget* parent) -> QWidget* {
        return new cross_references::CrossReferencePanel(characterId.toStdString(),
                                                         cross_references::CrossReferenceEntityType::character,
                                                         projectId.toStdString(), repository, currentAppTheme(), {},
                                                         parent);
      };
    }
    services.projects = lookup<projects::ProjectRepository>();
    services.boards = lookup<idea_boards::IdeaBoardRepository>();
    if (registered<characters::RelationshipRepository>())
      services.relationships = getIt.get<characters::RelationshipRepository>();
    services.showTutorial = [](QWidget* context) {
      tutorials::showTutorial(context, tutorials::TutorialId::characterProfile);
    };
    if (AppScope* scope = AppScope::currentOrNull()) {
      services.theme = rootTheme(scope);
      services.showTutorialIfNeeded = tutorialIfNeeded(scope, tutorials::TutorialId::characterProfile);
    }
    // Has to come after the scope block, because the dialog is made from services.theme. Moved
    // above it, the dialog would be built from the default theme even when a scope exists.
    services.statBlockDialog = makeProfileStatBlockDialog(services.theme);
    // Does not touch the section's memory; clearing that is left to forgetRemembered. Since the
    // character may still be remembered, the fallback asks for the list with list=1.
    services.close = [projectId] {
      router::Router* r = appRouter();
      // Reopened from the section's memory there is nothing beneath: the list then.
      if (r && !r->pop()) {
        r->goNamed(QLatin1String(routes::characters), {{QStringLiteral("projectId"), projectId}},
                   {{QStringLiteral("list"), QStringLiteral("1")}});
      }
    };
    // Clears the memory only if it still names this character. If "c2" is remembered and the page
    // asks to forget "c1", the values differ and "c2" stays remembered.
    services.forgetRemembered = [projectId](const QString& characterId) {
      const QString section = QLatin1String(NavigationMemory::characters);
      if (NavigationMemory::get(projectId, section) == characterId) NavigationMemory::clear(projectId, section);
    };
    services.reportConflict = [](const ConflictInfo& conflict) {
      sync::SyncService::instance().conflictResolver().report(conflict);
    };
    return new characters::CharacterProfileWrapper(projectId, state.param(QStringLiteral("characterId")),
                                                   std::move(services));
  });
}

// The shared builder takes an extra flag, so it does not fit the table directly. Each route wraps
// it in a small lambda that fixes the flag: false for the list, true for the profile.
void addOrganizationsRoutes(RouteTable& table) {
  table.needs({routes::organizations, routes::organizationProfile},
              {service<organizations::OrganizationRepository>(), service<projects::ProjectRepository>(),
               service<cross_references::CrossReferenceRepository>()});
  // One page for both routes; only the profile's route names the organization
  // (the list's page lies under the profile's and is handed the same state).
  const auto organizationsPage = [](const router::RouterState& state, bool chosen) -> QWidget* {
    if (!registered<organizations::OrganizationRepository>()) {
      return new PlaceholderPage(QStringLiteral("Organizations"));
    }
    const QString projectId = state.param(QStringLiteral("projectId"));
    // The flag decides and not the state, because the list's page can be handed a state that
    // already carries an organizationId. Reading the parameter without the flag would make the
    // list open as a profile.
    const QString organizationId = chosen ? state.param(QStringLiteral("organizationId")) : QString();
    organizations::OrganizationProfileWrapperServices services;
    services.organizations = getIt.get<organizations::OrganizationRepository>();
    services.reportConflict = [](const ConflictInfo& conflict) {
      sync::SyncService::instance().conflictResolver().report(conflict);
    };
    if (registered<projects::ProjectRepository>()) {
      std::shared_ptr<projects::ProjectRepository> projectsRepo = getIt.get<projects::ProjectRepository>();
      // nullopt means the project could not be read, so the page can tell "unknown" from "no". A
      // read that succeeds but finds no project gives false, as does a project of another type.
      services.isTabletopProject = [projectsRepo](const std::string& id) -> std::optional<bool> {
        auto project = projectsRepo->getProjectById(id);
        if (!project) return std::nullopt;
        return project.value() && project.value()->projectType == projects::ProjectType::ttrpgModule;
      };
    }
    if (AppScope* scope = AppScope::currentOrNull()) services.theme = rootTheme(scope);
    services.openOrganization = [projectId](const std::string& id) {
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::organizationProfile),
                     {{QStringLiteral("projectId"), projectId},
                      {QStringLiteral("organizationId"), QString::fromStdString(id)}});
      }
    };
    // The Cross-References tab: what refers to this organization.
    if (registered<cross_references::CrossReferenceRepository>()) {
      // The panel is given the organization as its target and the project as its range. It is
      // created with the parent passed in, so the usual Qt parent ownership applies to it.
      services.crossReferences = [projectId, repository = getIt.get<cross_references::CrossReferenceRepository>()](
                                     const std::string& organizationId, QWidget* parent) -> QWidget* {
        return new cross_references::CrossReferencePanel(organizationId,
                                                         cross_references::CrossReferenceEntityType::organization,
                                                         projectId.toStdString(), repository, currentAppTheme(), {},
                                                         parent);
      };
    }
    // Leaving a profile closes the section's item, so the list does not send
    // straight back to it; one reached by a link of its own has nothing below
    // it: back is the list.
    services.leave = [projectId] {
      // Cleared before any navigation, so a list that appears as a result already finds the memory
      // empty.
      NavigationMemory::clear(projectId, QLatin1String(NavigationMemory::organizations));
      router::Router* r = appRouter();
      // No list=1 is needed here, unlike in the other sections' ways back: the memory that could
      // lead from the list to a profile was cleared just above.
      if (r && !r->pop()) r->goNamed(QLatin1String(routes::organizations), {{QStringLiteral("projectId"), projectId}});
    };
    // An empty id becomes nullopt, so the list route and a profile route whose id is empty both
    // reach the wrapper as "no organization chosen".
    return new organizations::OrganizationProfileWrapper(
        projectId, organizationId.isEmpty() ? std::nullopt : std::optional<QString>(organizationId),
        std::move(services));
  };
  table.add(routes::organizations,
                      [organizationsPage](const router::RouterState& state) { return organizationsPage(state, false); });
  table.add(routes::organizationProfile,
                      [organizationsPage](const router::RouterState& state) { return organizationsPage(state, true); });
}

// Both pages depend on the database and show a placeholder without it. The other services are
// optional: each is checked or looked up where it is used. The two lambdas defined first are
// shared by the hub and the profile and are copied into their builders.
void addCompendiumRoutes(RouteTable& table) {
  table.needs({routes::compendium, routes::compendiumProfile},
              {service<projects::ProjectRepository>(), service<database::AppDatabase>(),
               service<ttrpg::CompendiumLinkService>(), service<characters::CharacterRepository>(),
               service<locations::LocationRepository>(), service<organizations::OrganizationRepository>()});
  // Writes its results through the two references, so it must run before the services are moved
  // into a wrapper. onDemand is set in every case; ifNeeded is left as it was when there is no
  // scope or no tutorial cubit.
  const auto compendiumTutorials = [](tutorials::TutorialId id, std::function<void(QWidget*)>& onDemand,
                                      std::function<void(QWidget*)>& ifNeeded) {
    onDemand = [id](QWidget* context) { tutorials::showTutorial(context, id); };
    if (AppScope* scope = AppScope::currentOrNull()) {
      if (auto cubit = scope->handOn<tutorials::TutorialCubit>()) {
        ifNeeded = [id, cubit](QWidget* context) { tutorials::showTutorialIfNeeded(context, cubit, id); };
      }
    }
  };
  // Folds three cases into nullopt: no project repository, a failed read and a project that does
  // not exist. Callers therefore cannot tell an error from a missing project. The repository is
  // fetched on each call, so nothing is held between calls.
  const auto compendiumProject = [](const std::string& projectId) -> std::optional<projects::ProjectEntity> {
    if (!registered<projects::ProjectRepository>()) return std::nullopt;
    auto project = getIt.get<projects::ProjectRepository>()->getProjectById(projectId);
    if (!project || !project.value()) return std::nullopt;
    return *project.value();
  };
  table.add(routes::compendium, [compendiumTutorials, compendiumProject](
                                                             const router::RouterState& state) -> QWidget* {
    if (!registered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Compendium"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    ttrpg::CompendiumHubServices services;
    // This is a bare pointer, as is the link service below, and it keeps nothing alive. Both
    // objects have to outlive the page that uses them.
    services.db = getIt.get<database::AppDatabase>().get();
    if (registered<ttrpg::CompendiumLinkService>()) services.link = getIt.get<ttrpg::CompendiumLinkService>().get();
    services.readProject = [compendiumProject](const std::string& id) -> std::optional<ttrpg::CompendiumProjectMeta> {
      const auto project = compendiumProject(id);
      if (!project) return std::nullopt;
      // The system is stored as an optional std::string, while systemFromName takes an optional
      // QString, hence the conversion. A project without a system passes nullopt on and leaves the
      // answer to systemFromName.
      const auto system = quick_insert::systemFromName(project->ttrpgSystem() ? std::optional<QString>(QString::fromStdString(*project->ttrpgSystem())) : std::nullopt);
      return ttrpg::CompendiumProjectMeta{ttrpg::projectModuleId(project->metadata),
                                          system == quick_insert::StatBlockSystem::qob};
    };
    // Pushed on top of the hub, so the profile's way back can simply pop and find the hub as it
    // was left.
    services.openEntry = [projectId](const std::string& documentId) {
      if (router::Router* r = appRouter()) {
        r->pushNamed(QLatin1String(routes::compendiumProfile),
                     {{QStringLiteral("projectId"), projectId},
                      {QStringLiteral("documentId"), QString::fromStdString(documentId)}});
      }
    };
    // Fills two fields of `services`, so it has to stay above the line that moves them into the
    // wrapper.
    compendiumTutorials(tutorials::TutorialId::compendiumHub, services.showTutorial, services.showTutorialIfNeeded);
    return new ttrpg::CompendiumHubWrapper(projectId, std::move(services));
  });
  table.add(routes::compendiumProfile, [compendiumTutorials, compendiumProject](
                                                                    const router::RouterState& state) -> QWidget* {
    if (!registered<database::AppDatabase>()) return new PlaceholderPage(QStringLiteral("Compendium Entry"));
    const QString projectId = state.param(QStringLiteral("projectId"));
    ttrpg::CompendiumProfileServices services;
    services.db = getIt.get<database::AppDatabase>().get();
    if (registered<ttrpg::CompendiumLinkService>()) services.link = getIt.get<ttrpg::CompendiumLinkService>().get();
    // The entity search skips a source that is not registered.
    services.characters = lookup<characters::CharacterRepository>();
    services.locations = lookup<locations::LocationRepository>();
    // Three answers: nullopt when the project cannot be had, true for the qob system and false for
    // any other. The project is read again on each call, so a system changed in the meantime is
    // seen.
    services.readQobSystem = [compendiumProject](const std::string& id) -> std::optional<bool> {
      const auto project = compendiumProject(id);
      if (!project) return std::nullopt;
      const auto system = quick_insert::systemFromName(project->ttrpgSystem() ? std::optional<QString>(QString::fromStdString(*project->ttrpgSystem())) : std::nullopt);
      return system == quick_insert::StatBlockSystem::qob;
    };
    // Finds the organization a compendium document belongs to and gives its id. nullopt covers a
    // missing repository, a failed look-up and a document without an organization alike.
    services.organizationOfDocument = [](const std::string& documentId) -> std::optional<std::string> {
      if (!registered<organizations::OrganizationRepository>()) return std::nullopt;
      auto found = getIt.get<organizations::OrganizationRepository>()->getOrganizationByDocumentId(documentId);
      if (!found || !found.value()) return std::nullopt;
      return found.value()->id;
    };
    // Uses goNamed where the entry links in this function push, since this leaves the compendium
    // for another section.
    services.goToOrganizationProfile = [projectId](const std::string& organizationId) {
      if (router::Router* r = appRouter()) {
        r->goNamed(QLatin1String(routes::organizationProfile),
                   {{QStringLiteral("projectId"), projectId},
                    {QStringLiteral("organizationId"), QString::fromStdString(organizationId)}});
      }
    };
    services.goToOrganizations = [projectId] {
      if (router::Router* r = appRouter()) r->goNamed(QLatin1String(routes::organizations), {{QStringLiteral("projectId"), projectId}});
    };
    // The hub below stays the hub ("?list"); the section still remembers the entry for the sidebar.
    const auto toHub = [projectId] {
      router::Router* r = appRouter();
      if (r && !r->pop()) {
        r->goNamed(QLatin1String(routes::compendium), {{QStringLiteral("projectId"), projectId}},
                   {{QStringLiteral("list"), QStringLiteral("1")}});
      }
    };
    services.back = toHub;
    // The memory is cleared first, and only if it names the deleted document; otherwise the
    // sidebar would lead back to an entry that is gone. With "d2" remembered and "d1" deleted,
    // "d2" is kept. The page then leaves in the same way as plain back.
    services.leaveDeleted = [projectId, toHub](const std::string& documentId) {
      const auto remembered = NavigationMemory::get(projectId, QLatin1String(NavigationMemory::compendium));
      if (remembered && remembered->toStdString() == documentId) {
        NavigationMemory::clear(projectId, QLatin1String(NavigationMemory::compendium));
      }
      toHub();
    };
    compendiumTutorials(tutorials::TutorialId::compendiumProfile, services.showTutorial, services.showTutorialIfNeeded);
    return new ttrpg::CompendiumProfileWrapper(projectId, state.param(QStringLiteral("documentId")), std::move(services));
  });
}

}  // namespace tellwick::app
