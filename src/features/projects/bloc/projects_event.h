/*
 * Carries the requests that ProjectsBloc handles, one struct per request, all under a common base
 * so that one queue type can hold them. Constructors just move their arguments into the fields and
 * check nothing; a bad id or a refused write shows up later, as the handler's ProjectsError or a
 * log line. Most are sent for a user's action, while RefreshProjectsEvent and
 * InitialSyncCompletedEvent are also queued by the bloc itself.
 */
#pragma once

// The events of the projects list. Each compares by value with an event of
// its own type; events of different types never compare equal.

#include <cstdint>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "features/projects/bloc/projects_state.h"
#include "features/projects/domain/project_entity.h"
#include "features/documents/domain/project_type.h"

namespace tellwick::projects {

// Id -> sort order, applied in this order.
using SortOrderChanges = std::vector<std::pair<std::string, std::int64_t>>;

// The virtual destructor makes the type polymorphic, which typeid needs to see an event's real
// type through a base reference.
struct ProjectsEvent {
  virtual ~ProjectsEvent() = default;
  // Compares types alone. The defaulted comparison of each derived event calls this for its base
  // part and then compares its fields, so two events held as ProjectsEvent references are equal
  // whenever their types match.
  friend bool operator==(const ProjectsEvent& a, const ProjectsEvent& b) { return typeid(a) == typeid(b); }
};

// Starts over: clears the filter and search, reloads the saved sort mode and restarts the watches.
struct LoadProjectsEvent final : ProjectsEvent {
  bool operator==(const LoadProjectsEvent&) const = default;
};

// Reads the tables again but keeps the sort mode, filter and search.
struct RefreshProjectsEvent final : ProjectsEvent {
  bool operator==(const RefreshProjectsEvent&) const = default;
};

// Queued once the wait for the first sync ends, whether by a signal or by the timeout.
struct InitialSyncCompletedEvent final : ProjectsEvent {
  bool operator==(const InitialSyncCompletedEvent&) const = default;
};

// An inherited virtual function rules out aggregate initialization, so this and the other events
// with fields need a constructor.
struct CreateProjectEvent final : ProjectsEvent {
  CreateProjectEvent(std::string title, std::optional<std::string> description, ProjectType projectType,
                     std::optional<std::string> formatTemplateId, std::optional<std::string> storyTemplateId,
                     bool starterContentEnabled, std::optional<std::string> ttrpgSystem = std::nullopt,
                     std::optional<std::string> seriesId = std::nullopt)
      : title(std::move(title)),
        description(std::move(description)),
        projectType(projectType),
        formatTemplateId(std::move(formatTemplateId)),
        storyTemplateId(std::move(storyTemplateId)),
        starterContentEnabled(starterContentEnabled),
        ttrpgSystem(std::move(ttrpgSystem)),
        seriesId(std::move(seriesId)) {}

  std::string title;
  std::optional<std::string> description;
  ProjectType projectType;
  // Shapes the documents only with starter content on, but is recorded in the project's metadata
  // either way.
  std::optional<std::string> formatTemplateId;
  // Ignored when starter content is off: neither recorded nor used for beats.
  std::optional<std::string> storyTemplateId;
  bool starterContentEnabled;
  // Recorded for any project type; a design theme follows only for a ttrpgModule project.
  std::optional<std::string> ttrpgSystem;
  // Failing to join this series is logged and does not fail the creation.
  std::optional<std::string> seriesId;

  bool operator==(const CreateProjectEvent&) const = default;
};

// Writes the whole record back.
struct UpdateProjectEvent final : ProjectsEvent {
  explicit UpdateProjectEvent(ProjectEntity project) : project(std::move(project)) {}
  // Should start from a current entity: an outdated copy would put its old values back.
  ProjectEntity project;
  bool operator==(const UpdateProjectEvent&) const = default;
};

// Into Recently Deleted.
struct DeleteProjectEvent final : ProjectsEvent {
  explicit DeleteProjectEvent(std::string projectId) : projectId(std::move(projectId)) {}
  std::string projectId;
  bool operator==(const DeleteProjectEvent&) const = default;
};

// Needs only the id, and the success state that follows names no project.
struct ArchiveProjectEvent final : ProjectsEvent {
  explicit ArchiveProjectEvent(std::string projectId) : projectId(std::move(projectId)) {}
  std::string projectId;
  bool operator==(const ArchiveProjectEvent&) const = default;
};

// An archived project back to active.
struct RestoreProjectEvent final : ProjectsEvent {
  explicit RestoreProjectEvent(std::string projectId) : projectId(std::move(projectId)) {}
  std::string projectId;
  bool operator==(const RestoreProjectEvent&) const = default;
};

// Stamps the time of opening and emits no state, not even on failure.
struct OpenProjectEvent final : ProjectsEvent {
  explicit OpenProjectEvent(std::string projectId) : projectId(std::move(projectId)) {}
  std::string projectId;
  bool operator==(const OpenProjectEvent&) const = default;
};

// Has an effect only while a loaded list is showing.
struct FilterProjectsEvent final : ProjectsEvent {
  explicit FilterProjectsEvent(ProjectFilter filter) : filter(filter) {}
  ProjectFilter filter;
  bool operator==(const FilterProjectsEvent&) const = default;
};

struct SearchProjectsEvent final : ProjectsEvent {
  explicit SearchProjectsEvent(std::string query) : query(std::move(query)) {}
  // Kept as typed, spaces included: "war " does not match the title "War" but does match "War
  // Diary".
  std::string query;
  bool operator==(const SearchProjectsEvent&) const = default;
};

// A project can be in several series, but the list shows one membership for it, the last in the
// books read.
struct AddProjectToSeriesEvent final : ProjectsEvent {
  AddProjectToSeriesEvent(std::string projectId, std::string seriesId)
      : projectId(std::move(projectId)), seriesId(std::move(seriesId)) {}
  std::string projectId;
  std::string seriesId;
  bool operator==(const AddProjectToSeriesEvent&) const = default;
};

struct RemoveProjectFromSeriesEvent final : ProjectsEvent {
  RemoveProjectFromSeriesEvent(std::string projectId, std::string seriesBookId)
      : projectId(std::move(projectId)), seriesBookId(std::move(seriesBookId)) {}
  std::string projectId;  // not used: the link id names the row
  // The id of the link between project and series, not of either one.
  std::string seriesBookId;
  bool operator==(const RemoveProjectFromSeriesEvent&) const = default;
};

struct ReorderProjectEvent final : ProjectsEvent {
  ReorderProjectEvent(std::string projectId, std::int64_t sortOrder)
      : projectId(std::move(projectId)), sortOrder(sortOrder) {}
  std::string projectId;
  std::int64_t sortOrder;
  bool operator==(const ReorderProjectEvent&) const = default;
};

// Moves many projects with one write and one refresh; five single ReorderProjectEvents would queue
// five refreshes.
struct BatchReorderProjectsEvent final : ProjectsEvent {
  explicit BatchReorderProjectsEvent(SortOrderChanges sortOrders) : sortOrders(std::move(sortOrders)) {}
  SortOrderChanges sortOrders;
  bool operator==(const BatchReorderProjectsEvent&) const = default;
};

// The series' books get the orders 0, 1, 2, ... in the list's order.
struct ReorderBookInSeriesEvent final : ProjectsEvent {
  ReorderBookInSeriesEvent(std::string seriesId, std::vector<std::string> seriesBookIds)
      : seriesId(std::move(seriesId)), seriesBookIds(std::move(seriesBookIds)) {}
  std::string seriesId;
  // Link ids, not project ids: "c", "a", "b" puts c at 0, a at 1 and b at 2.
  std::vector<std::string> seriesBookIds;
  bool operator==(const ReorderBookInSeriesEvent&) const = default;
};

struct CreateSeriesFromHomeEvent final : ProjectsEvent {
  CreateSeriesFromHomeEvent(std::string name, std::optional<std::string> description)
      : name(std::move(name)), description(std::move(description)) {}
  std::string name;
  // Reaches the catalog as empty text when absent.
  std::optional<std::string> description;
  bool operator==(const CreateSeriesFromHomeEvent&) const = default;
};

// The projects in it stay listed; a book whose series is gone is left out of the membership map.
struct DeleteSeriesFromHomeEvent final : ProjectsEvent {
  explicit DeleteSeriesFromHomeEvent(std::string seriesId) : seriesId(std::move(seriesId)) {}
  std::string seriesId;
  bool operator==(const DeleteSeriesFromHomeEvent&) const = default;
};

// Changes the two texts without needing the whole entity that UpdateProjectEvent carries.
struct EditProjectDetailsEvent final : ProjectsEvent {
  EditProjectDetailsEvent(std::string projectId, std::string title, std::optional<std::string> description)
      : projectId(std::move(projectId)), title(std::move(title)), description(std::move(description)) {}
  std::string projectId;
  std::string title;
  std::optional<std::string> description;
  bool operator==(const EditProjectDetailsEvent&) const = default;
};

struct EditSeriesDetailsEvent final : ProjectsEvent {
  EditSeriesDetailsEvent(std::string seriesId, std::string name, std::string description)
      : seriesId(std::move(seriesId)), name(std::move(name)), description(std::move(description)) {}
  std::string seriesId;
  std::string name;
  // Required here, unlike at creation, so callers that change only the name must pass the present
  // description along.
  std::string description;
  bool operator==(const EditSeriesDetailsEvent&) const = default;
};

// Sorts the list already loaded, without a read, and is ignored while none is showing.
struct ChangeSortModeEvent final : ProjectsEvent {
  explicit ChangeSortModeEvent(ProjectSortMode sortMode) : sortMode(sortMode) {}
  ProjectSortMode sortMode;
  bool operator==(const ChangeSortModeEvent&) const = default;
};

struct ReorderSeriesEvent final : ProjectsEvent {
  ReorderSeriesEvent(std::string seriesId, std::int64_t sortOrder)
      : seriesId(std::move(seriesId)), sortOrder(sortOrder) {}
  std::string seriesId;
  std::int64_t sortOrder;
  bool operator==(const ReorderSeriesEvent&) const = default;
};

// The series counterpart of BatchReorderProjectsEvent: one catalog call, one refresh.
struct BatchReorderSeriesEvent final : ProjectsEvent {
  explicit BatchReorderSeriesEvent(SortOrderChanges sortOrders) : sortOrders(std::move(sortOrders)) {}
  SortOrderChanges sortOrders;
  bool operator==(const BatchReorderSeriesEvent&) const = default;
};

}  // namespace tellwick::projects
