#pragma once

// What onboarding needs of the application's projects state holder: its
// current state, its later states and a way to ask for a new project. The
// screen holds this rather than the holder itself, so tests can answer
// creations with any state.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/projects/bloc/projects_event.h"
#include "features/projects/bloc/projects_state.h"
#include "platform/stream/stream.h"

namespace tellwick::projects {
class ProjectsBloc;
}

namespace tellwick::onboarding {

struct OnboardingProjects {
  std::function<projects::ProjectsState()> currentState;
  Stream<projects::ProjectsState> states;
  std::function<void(const projects::CreateProjectEvent&)> create;

  // Over the application's holder, which must outlive the screen.
  static OnboardingProjects of(projects::ProjectsBloc& bloc);
};

// The projects the import step offers: the created project, the project of a
// success state and every project of a loaded state, one per id (a later
// entry replaces an earlier one), newest last-opened (else updated) first.
std::vector<projects::ProjectEntity> importTargets(const std::optional<projects::ProjectEntity>& created,
                                                   const projects::ProjectsState& state);

// The selected id's project, else the created project, else the first; none
// for an empty list.
std::optional<projects::ProjectEntity> resolveImportTarget(const std::vector<projects::ProjectEntity>& targets,
                                                           const std::optional<std::string>& selectedId,
                                                           const std::optional<std::string>& createdId);

}  // namespace tellwick::onboarding
