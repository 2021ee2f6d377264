/*
 * Turns a status into its stored name and back; both functions must use the same names for a value
 * to survive the round trip.
 */
#include "features/projects/domain/project_status.h"

namespace tellwick::projects {

std::string projectStatusName(ProjectStatus status) {
  switch (status) {
    case ProjectStatus::active: return "active";
    case ProjectStatus::completed: return "completed";
    case ProjectStatus::archived: return "archived";
  }
  return "active";
}

ProjectStatus projectStatusFromString(std::string_view text) {
  // Matching is exact, so "Archived" reads as active.
  if (text == "archived") return ProjectStatus::archived;
  if (text == "completed") return ProjectStatus::completed;
  return ProjectStatus::active;
}

}  // namespace tellwick::projects
