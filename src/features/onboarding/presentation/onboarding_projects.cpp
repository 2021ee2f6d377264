/*
 * Gathers the projects an import can go into and picks one of them, and wraps the projects bloc in
 * plain functions. importTargets hands over a sorted list without repeated ids, and
 * resolveImportTarget relies on that order when it falls back to the first entry.
 */
#include "features/onboarding/presentation/onboarding_projects.h"

#include <algorithm>

#include "features/projects/bloc/projects_bloc.h"

namespace tellwick::onboarding {

namespace {

// A replaced entry keeps its place in the list, so the gathering order still settles ties in the
// later sort.
void putImportTarget(std::vector<projects::ProjectEntity>& list, const projects::ProjectEntity& project) {
  auto same = std::find_if(list.begin(), list.end(),
                           [&](const projects::ProjectEntity& p) { return p.id == project.id; });
  if (same != list.end()) {
    *same = project;
  } else {
    list.push_back(project);
  }
}

// A project opened on Monday and updated on Friday counts as Monday.
const DateTime& recency(const projects::ProjectEntity& project) {
  return project.lastOpenedAt ? *project.lastOpenedAt : project.updatedAt;
}

}  // namespace

OnboardingProjects OnboardingProjects::of(projects::ProjectsBloc& bloc) {
  OnboardingProjects result;
  result.currentState = [&bloc] { return bloc.state(); };
  result.states = bloc.stream();
  result.create = [&bloc](const projects::CreateProjectEvent& event) { bloc.add(event); };
  return result;
}

std::vector<projects::ProjectEntity> importTargets(const std::optional<projects::ProjectEntity>& created,
                                                   const projects::ProjectsState& state) {
  std::vector<projects::ProjectEntity> list;
  // The created project goes in first so that a loaded copy with the same id, put in later,
  // overwrites it.
  if (created) putImportTarget(list, *created);
  if (const auto* success = std::get_if<projects::ProjectOperationSuccess>(&state); success && success->project) {
    putImportTarget(list, *success->project);
  }
  if (const auto* loaded = std::get_if<projects::ProjectsLoaded>(&state)) {
    for (const projects::ProjectEntity& project : loaded->projects) putImportTarget(list, project);
  }
  std::stable_sort(list.begin(), list.end(), [](const projects::ProjectEntity& a, const projects::ProjectEntity& b) {
    return recency(a).isAfter(recency(b));
  });
  return list;
}

std::optional<projects::ProjectEntity> resolveImportTarget(const std::vector<projects::ProjectEntity>& targets,
                                                           const std::optional<std::string>& selectedId,
                                                           const std::optional<std::string>& createdId) {
  if (targets.empty()) return std::nullopt;
  // A selected id that is no longer among the targets falls through to the created id.
  for (const std::optional<std::string>& wanted : {selectedId, createdId}) {
    if (!wanted) continue;
    auto it = std::find_if(targets.begin(), targets.end(),
                           [&](const projects::ProjectEntity& p) { return p.id == *wanted; });
    if (it != targets.end()) return *it;
  }
  return targets.front();
}

}  // namespace tellwick::onboarding
