#pragma once

// A project's active design theme and the custom themes saved in it, each
// kept as JSON text in the preference store ("design_theme_<projectId>",
// "design_themes_custom_<projectId>"). Holds no state of its own. A stored
// text that cannot be read is logged and read as absent or empty, and stays
// as it is until a theme is saved over it.

#include <string>
#include <vector>
#include <optional>

#include "features/workspace/domain/entities/design_theme.h"
#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
struct PreferenceError;
}  // namespace tellwick

namespace tellwick::workspace {

std::string activeDesignThemeKey(const std::string& projectId);
std::string customDesignThemesKey(const std::string& projectId);

class DesignThemeRepository {
 public:
  explicit DesignThemeRepository(PreferenceStore& preferences) : preferences_(preferences) {}

  std::optional<DesignTheme> getActiveTheme(const std::string& projectId) const;
  Result<void, PreferenceError> saveActiveTheme(const std::string& projectId, const DesignTheme& theme);

  std::vector<DesignTheme> getCustomThemes(const std::string& projectId) const;
  // The whole list as one JSON array, in one write.
  Result<void, PreferenceError> saveCustomThemes(const std::string& projectId, const std::vector<DesignTheme>& themes);
  // Appends without looking for the same id.
  Result<void, PreferenceError> addCustomTheme(const std::string& projectId, const DesignTheme& theme);
  // Removes every theme with the id and writes the rest back, also when none matched.
  Result<void, PreferenceError> deleteCustomTheme(const std::string& projectId, const QString& id);

 private:
  PreferenceStore& preferences_;
};

}  // namespace tellwick::workspace
