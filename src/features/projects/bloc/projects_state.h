#pragma once

// The states of the projects list, the series membership each tile shows,
// and the sort, filter and operation kinds that travel with them. Every
// state compares by value.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "features/projects/domain/project_entity.h"
#include "features/series/domain/entities/series_entity.h"

namespace tellwick::projects {

enum class ProjectSortMode { manual, lastModified, lastOpened, alphabetical, dateCreated };
enum class ProjectFilter { all, active, archived, completed };
enum class ProjectOperationType { deleted, restored, other };

// The value's name ("lastOpened"); the "project_sort_mode" preference holds it.
std::string projectSortModeName(ProjectSortMode mode);
// Exact name; none for any other text.
std::optional<ProjectSortMode> projectSortModeFromName(std::string_view name);

// A project's place in a series, as its tile shows it ("Book <bookOrder + 1> · <seriesName>").
struct ProjectSeriesInfo {
  std::string seriesId;
  std::string seriesName;
  std::string seriesBookId;  // the link row
  std::int64_t bookOrder = 0;

  friend bool operator==(const ProjectSeriesInfo&, const ProjectSeriesInfo&) = default;
};

// Project id -> its series membership.
using ProjectSeriesMap = std::map<std::string, ProjectSeriesInfo>;

struct ProjectsInitial {
  friend bool operator==(const ProjectsInitial&, const ProjectsInitial&) = default;
};

struct ProjectsLoading {
  friend bool operator==(const ProjectsLoading&, const ProjectsLoading&) = default;
};

struct ProjectsLoaded {
  std::vector<ProjectEntity> projects;          // every live project, in the sort mode's order
  std::vector<ProjectEntity> filteredProjects;  // after the status filter and the search, same order
  ProjectFilter currentFilter = ProjectFilter::all;
  std::string searchQuery;
  ProjectSeriesMap projectSeriesMap;
  std::vector<series::SeriesEntity> series;
  ProjectSortMode sortMode = ProjectSortMode::manual;
  bool initialSyncComplete = true;

  // The series map, the series and the sync flag carry over.
  ProjectsLoaded copyWith(std::vector<ProjectEntity> newFilteredProjects,
                          std::optional<std::vector<ProjectEntity>> newProjects = std::nullopt,
                          std::optional<ProjectFilter> newFilter = std::nullopt,
                          std::optional<std::string> newQuery = std::nullopt,
                          std::optional<ProjectSortMode> newSortMode = std::nullopt) const;

  friend bool operator==(const ProjectsLoaded&, const ProjectsLoaded&) = default;
};

struct ProjectsError {
  std::string message;  // the fixed text of the failed operation
  std::string error;    // the failure's own text
  // A refusal that trying again will not change (a project another writer
  // owns): the message is shown as it is, with no "Please try again".
  bool refused = false;
  friend bool operator==(const ProjectsError&, const ProjectsError&) = default;
};

struct ProjectOperationSuccess {
  std::string message;
  std::optional<ProjectEntity> project;
  ProjectOperationType operationType = ProjectOperationType::other;
  friend bool operator==(const ProjectOperationSuccess&, const ProjectOperationSuccess&) = default;
};

using ProjectsState =
    std::variant<ProjectsInitial, ProjectsLoading, ProjectsLoaded, ProjectsError, ProjectOperationSuccess>;

}  // namespace tellwick::projects
