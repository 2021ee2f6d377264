/*
 * Gives a project its starting look: the preset found for the game system is saved as the active
 * theme, then the preview flag is set under a key built from the project id.
 */
#include "features/projects/bloc/tabletop_auto_theme.h"

#include <QString>

#include "features/workspace/domain/repositories/active_design_themes.h"
#include "features/workspace/domain/entities/ttrpg_theme_defaults.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::projects {

std::string designPreviewKey(const std::string& projectId) { return "design_preview_editor_" + projectId; }

Result<void, PreferenceError> applyAutoTheme(workspace::ActiveDesignThemes& themes, PreferenceStore& preferences,
                                             const std::string& projectId, std::string_view system) {
  // A string_view need not be null-terminated, so its size is passed along.
  const QString systemId = QString::fromUtf8(system.data(), static_cast<qsizetype>(system.size()));
  const workspace::DesignTheme& theme = workspace::defaultThemeForTtrpgSystem(systemId);
  // A failed save returns here, before the preview flag is touched.
  if (auto saved = themes.saveActiveTheme(projectId, theme); !saved) return saved;
  return preferences.setBool(designPreviewKey(projectId), true);
}

}  // namespace tellwick::projects
