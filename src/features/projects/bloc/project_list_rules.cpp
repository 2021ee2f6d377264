/*
 * Sorts and filters project lists and joins books to their series, holding no state between calls.
 * The map from buildProjectSeriesMap is what lets applyFilter find a project by its series' name.
 * The sorts are stable, so projects with equal keys keep the order they came in.
 */
#include "features/projects/bloc/project_list_rules.h"

#include <QString>

#include <algorithm>
#include <unordered_map>

namespace tellwick::projects {

namespace {

// Lower-casing goes through QString so that letters beyond ASCII are folded too.
QString lowered(const std::string& text) { return QString::fromStdString(text).toLower(); }

bool contains(const std::optional<std::string>& text, const QString& query) {
  // An absent text never matches.
  return text && lowered(*text).contains(query);
}

bool passesStatus(const ProjectEntity& p, ProjectFilter filter) {
  switch (filter) {
    case ProjectFilter::all:
      return true;
    case ProjectFilter::active:
      return p.status == ProjectStatus::active;
    case ProjectFilter::archived:
      return p.status == ProjectStatus::archived;
    case ProjectFilter::completed:
      return p.status == ProjectStatus::completed;
  }
  // Reached only by a value outside the enumerators, which lets the project through.
  return true;
}

// Newest first by the instant `key` gives.
template <class Key>
void sortNewestFirst(std::vector<ProjectEntity>& projects, Key key) {
  std::stable_sort(projects.begin(), projects.end(), [&key](const ProjectEntity& a, const ProjectEntity& b) {
    return key(a).isAfter(key(b));
  });
}

}  // namespace

std::vector<ProjectEntity> applySortMode(std::vector<ProjectEntity> projects, ProjectSortMode mode) {
  switch (mode) {
    case ProjectSortMode::manual:
      std::stable_sort(projects.begin(), projects.end(),
                       [](const ProjectEntity& a, const ProjectEntity& b) { return a.sortOrder < b.sortOrder; });
      break;
    case ProjectSortMode::lastModified:
      sortNewestFirst(projects, [](const ProjectEntity& p) { return p.updatedAt; });
      break;
    case ProjectSortMode::lastOpened:
      // A project that was never opened is placed by its last change instead.
      sortNewestFirst(projects, [](const ProjectEntity& p) { return p.lastOpenedAt.value_or(p.updatedAt); });
      break;
    case ProjectSortMode::dateCreated:
      sortNewestFirst(projects, [](const ProjectEntity& p) { return p.createdAt; });
      break;
    case ProjectSortMode::alphabetical: {
      // Lower-cased once per project, not once per comparison.
      std::vector<std::pair<QString, ProjectEntity>> keyed;
      keyed.reserve(projects.size());
      // The key is complete before emplace_back moves the project, whichever argument is evaluated
      // first, since std::move alone moves nothing.
      for (auto& p : projects) keyed.emplace_back(lowered(p.title), std::move(p));
      // Compares code units, not by locale, so "é" comes after "z".
      std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      projects.clear();
      for (auto& [key, p] : keyed) projects.push_back(std::move(p));
      break;
    }
  }
  return projects;
}

std::vector<ProjectEntity> applyFilter(const std::vector<ProjectEntity>& projects, ProjectFilter filter,
                                       const std::string& query, const ProjectSeriesMap& seriesMap) {
  const QString q = lowered(query);
  std::vector<ProjectEntity> out;
  for (const auto& p : projects) {
    if (!passesStatus(p, filter)) continue;
    // An empty query leaves only the status test.
    if (!q.isEmpty()) {
      const auto inSeries = seriesMap.find(p.id);
      const bool found = lowered(p.title).contains(q) || contains(p.description, q) || contains(p.author, q) ||
                         (inSeries != seriesMap.end() && lowered(inSeries->second.seriesName).contains(q));
      if (!found) continue;
    }
    out.push_back(p);
  }
  return out;
}

ProjectSeriesMap buildProjectSeriesMap(const std::vector<series::SeriesBookEntity>& books,
                                       const std::vector<series::SeriesEntity>& series) {
  std::unordered_map<std::string, const series::SeriesEntity*> byId;
  // The pointers lead into `series`, which stays unchanged during the call. For a repeated id
  // emplace keeps the first entry.
  for (const auto& s : series) byId.emplace(s.id, &s);
  ProjectSeriesMap map;
  for (const auto& book : books) {
    const auto s = byId.find(book.seriesId);
    // A book whose series is not in the list adds nothing to the map.
    if (s == byId.end()) continue;
    // Assignment overwrites, so if a project appears in several books, the last one with a known
    // series wins.
    map[book.projectId] = ProjectSeriesInfo{
        .seriesId = book.seriesId, .seriesName = s->second->name, .seriesBookId = book.id, .bookOrder = book.bookOrder};
  }
  return map;
}

}  // namespace tellwick::projects
