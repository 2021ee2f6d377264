/*
 * Maps sort modes to names and back, and derives a new loaded state from an existing one. Both
 * name lookups scan the same table, so a name written by one is read back by the other as the same
 * mode.
 */
#include "features/projects/bloc/projects_state.h"

#include <array>
#include <utility>

namespace tellwick::projects {

namespace {

constexpr std::array<std::pair<ProjectSortMode, std::string_view>, 5> kSortModeNames{{
    {ProjectSortMode::manual, "manual"},
    {ProjectSortMode::lastModified, "lastModified"},
    {ProjectSortMode::lastOpened, "lastOpened"},
    {ProjectSortMode::alphabetical, "alphabetical"},
    {ProjectSortMode::dateCreated, "dateCreated"},
}};

}  // namespace

std::string projectSortModeName(ProjectSortMode mode) {
  for (const auto& [m, name] : kSortModeNames) {
    if (m == mode) return std::string(name);
  }
  // Reached for a value the table does not list; the result still parses back, as manual.
  return "manual";
}

std::optional<ProjectSortMode> projectSortModeFromName(std::string_view name) {
  for (const auto& [m, n] : kSortModeNames) {
    if (n == name) return m;
  }
  return std::nullopt;
}

ProjectsLoaded ProjectsLoaded::copyWith(std::vector<ProjectEntity> newFilteredProjects,
                                        std::optional<std::vector<ProjectEntity>> newProjects,
                                        std::optional<ProjectFilter> newFilter, std::optional<std::string> newQuery,
                                        std::optional<ProjectSortMode> newSortMode) const {
  // For the optional arguments none means keep: nullopt as the query leaves "dragon" in place,
  // while an empty string clears it.
  ProjectsLoaded next = *this;
  next.filteredProjects = std::move(newFilteredProjects);
  if (newProjects) next.projects = std::move(*newProjects);
  if (newFilter) next.currentFilter = *newFilter;
  if (newQuery) next.searchQuery = std::move(*newQuery);
  if (newSortMode) next.sortMode = *newSortMode;
  return next;
}

}  // namespace tellwick::projects
