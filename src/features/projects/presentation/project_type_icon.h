#pragma once

// The icon of a project type, looked up by the type's display label as the
// project card shows it.

#include <QString>

namespace tellwick::projects {

struct ProjectTypeIcon {
  QString name;  // ligature name in the icon fonts
  bool outlined = true;
  friend bool operator==(const ProjectTypeIcon&, const ProjectTypeIcon&) = default;
};

// "Novel" → menu_book, "TTRPG Module" → castle, …; any other label, the
// empty one included, → edit_note.
ProjectTypeIcon projectTypeIcon(const QString& typeLabel);

}  // namespace tellwick::projects
