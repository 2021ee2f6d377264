#pragma once

// A project's status, stored by its name.

#include <string>
#include <string_view>

namespace tellwick::projects {

enum class ProjectStatus { active, completed, archived };

std::string projectStatusName(ProjectStatus status);
// "completed" and "archived"; any other text reads as active.
ProjectStatus projectStatusFromString(std::string_view text);

}  // namespace tellwick::projects
