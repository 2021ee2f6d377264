#pragma once

// The kinds of project, with the texts the projects table stores and the
// labels shown.

#include <string>
#include <string_view>

namespace tellwick::projects {

enum class ProjectType { novel, shortStory, screenplay, research, general, ttrpgModule };

// "short_story", not the value's name.
std::string projectTypeStoredName(ProjectType type);
std::string projectTypeLabel(ProjectType type);
// Exact match of a stored text; anything else, "general" included, is general.
ProjectType projectTypeFromString(std::string_view text);

}  // namespace tellwick::projects
