#pragma once

// A project's active design theme and the custom themes saved in it, each
// kept as JSON text in the preference store ("design_theme_<projectId>",
// "design_themes_custom_<projectId>"). Holds no state of its own. A stored
// active theme that cannot be read is logged and read as absent, and stays
// until a theme is saved over it. A custom theme that cannot be read is
// skipped (logged by its index) and written back unchanged in its place by
// every save; a custom value that is no list at all is kept under
// "<key>.unreadable" before the first write over it.

#include <cstddef>
#include <map>
#include <string>
#include <vector>
#include <optional>

#include "features/workspace/domain/entities/design_theme.h"
#include "features/workspace/domain/repositories/active_design_themes.h"
#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
struct PreferenceError;
}  // namespace tellwick

namespace tellwick::workspace {

std::string activeDesignThemeKey(const std::string& projectId);
std::string customDesignThemesKey(const std::string& projectId);

class DesignThemeRepository final : public ActiveDesignThemes {
 public:
  explicit DesignThemeRepository(PreferenceStore& preferences) : preferences_(preferences) {}

  std::optional<DesignTheme> getActiveTheme(const std::string& projectId) const override;
  Result<void, PreferenceError> saveActiveTheme(const std::string& projectId, const DesignTheme& theme) override;

  // The themes that read, in stored order.
  std::vector<DesignTheme> getCustomThemes(const std::string& projectId) const;
  // The whole list as one JSON array, in one write (with the stored elements
  // that do not read, in their places).
  Result<void, PreferenceError> saveCustomThemes(const std::string& projectId, const std::vector<DesignTheme>& themes);
  // Appends without looking for the same id.
  Result<void, PreferenceError> addCustomTheme(const std::string& projectId, const DesignTheme& theme);
  // Removes every theme with the id and writes the rest back, also when none matched.
  Result<void, PreferenceError> deleteCustomTheme(const std::string& projectId, const QString& id);

 private:
  struct StoredCustomThemes {
    std::vector<DesignTheme> themes;
    std::map<std::size_t, Json> unreadable;  // by index in the stored list
    std::size_t storedSize = 0;
    bool notAList = false;  // something is stored, but no JSON list
  };
  StoredCustomThemes readCustomThemes(const std::string& projectId, bool logFailure) const;
  Result<void, PreferenceError> writeCustomThemes(const std::string& projectId, const StoredCustomThemes& stored,
                                                  const std::vector<DesignTheme>& themes);

  PreferenceStore& preferences_;
};

}  // namespace tellwick::workspace
