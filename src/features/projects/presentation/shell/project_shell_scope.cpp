/*
 * Finds the shell around a page by climbing its parents, the page itself included; the result is
 * null for a null page or without a ProjectShellScreen.
 */
#include "features/projects/presentation/shell/project_shell_scope.h"

#include "features/projects/presentation/shell/project_shell_screen.h"

#include <QWidget>

namespace tellwick::projects {

ProjectShellScope* ProjectShellScope::of(const QWidget* page) {
  for (const QWidget* at = page; at != nullptr; at = at->parentWidget()) {
    if (auto* shell = qobject_cast<const ProjectShellScreen*>(at)) return &const_cast<ProjectShellScreen*>(shell)->scope();
  }
  return nullptr;
}

}  // namespace tellwick::projects
