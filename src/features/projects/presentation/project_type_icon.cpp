#include "features/projects/presentation/project_type_icon.h"

namespace tellwick::projects {

ProjectTypeIcon projectTypeIcon(const QString& typeLabel) {
  // The icon fonts have no rounded family; the filled book stands in for it.
  if (typeLabel == QLatin1String("Novel")) return {QStringLiteral("menu_book"), false};
  if (typeLabel == QLatin1String("Short Story")) return {QStringLiteral("article"), true};
  if (typeLabel == QLatin1String("Screenplay")) return {QStringLiteral("movie_creation"), true};
  if (typeLabel == QLatin1String("Research")) return {QStringLiteral("science"), true};
  if (typeLabel == QLatin1String("TTRPG Module")) return {QStringLiteral("castle"), true};
  return {QStringLiteral("edit_note"), true};
}

}  // namespace tellwick::projects
