#pragma once

// The decisions behind the projects list as plain functions: the order of
// each sort mode, the status filter with the search, and the series
// membership of each project. No event loop needed.

#include <string>
#include <vector>

#include "features/projects/bloc/projects_state.h"
#include "features/projects/domain/project_entity.h"
#include "features/series/domain/entities/series_book_entity.h"
#include "features/series/domain/entities/series_entity.h"

namespace tellwick::projects {

// A sorted copy. One key per mode: manual by sort order; last modified,
// last opened (updatedAt when never opened) and date created newest first;
// alphabetical by lower-cased title, code unit by code unit. Ties keep
// their input order.
std::vector<ProjectEntity> applySortMode(std::vector<ProjectEntity> projects, ProjectSortMode mode);

// The status filter, then the search: the query, lower-cased but not
// trimmed, must occur in the lower-cased title, description, author or
// series name. Input order is kept.
std::vector<ProjectEntity> applyFilter(const std::vector<ProjectEntity>& projects, ProjectFilter filter,
                                       const std::string& query, const ProjectSeriesMap& seriesMap);

// Books of a series that no longer exists are skipped; when a project is a
// book of several series, the last book in the list wins.
ProjectSeriesMap buildProjectSeriesMap(const std::vector<series::SeriesBookEntity>& books,
                                       const std::vector<series::SeriesEntity>& series);

}  // namespace tellwick::projects
