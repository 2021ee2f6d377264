/*
 * Converts a project kind to its stored text and its shown label, and reads the stored text back.
 * The two functions for the stored text must agree kind by kind: a kind that projectTypeFromString
 * lacks would be written under its name and come back as general. Labels are not read back here.
 */
#include "features/documents/domain/project_type.h"

namespace tellwick::projects {

std::string projectTypeStoredName(ProjectType type) {
  switch (type) {
    case ProjectType::novel: return "novel";
    case ProjectType::shortStory: return "short_story";
    case ProjectType::screenplay: return "screenplay";
    case ProjectType::research: return "research";
    case ProjectType::general: return "general";
    case ProjectType::ttrpgModule: return "ttrpg_module";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "general";
}

std::string projectTypeLabel(ProjectType type) {
  switch (type) {
    case ProjectType::novel: return "Novel";
    case ProjectType::shortStory: return "Short Story";
    case ProjectType::screenplay: return "Screenplay";
    case ProjectType::research: return "Research";
    case ProjectType::general: return "General";
    case ProjectType::ttrpgModule: return "TTRPG Module";
  }
  return "General";
}

ProjectType projectTypeFromString(std::string_view text) {
  if (text == "novel") return ProjectType::novel;
  if (text == "short_story") return ProjectType::shortStory;
  if (text == "screenplay") return ProjectType::screenplay;
  if (text == "research") return ProjectType::research;
  if (text == "ttrpg_module") return ProjectType::ttrpgModule;
  return ProjectType::general;
}

}  // namespace tellwick::projects
