#pragma once

// Holds the chosen look and keeps it in the preference "app_theme_mode" by
// its name. The stored mode is read at construction: the store serves reads
// from memory, so the first state anyone sees is already the stored one.

#include "core/theme/app_theme_mode.h"
#include "platform/state/cubit.h"

#include <memory>
#include <optional>

namespace tellwick {

class PreferenceStore;

inline constexpr char kAppThemeModeKey[] = "app_theme_mode";

struct ThemeState {
  AppThemeMode themeMode = AppThemeMode::sepia;
  bool isLoading = true;

  ThemeState copyWith(std::optional<AppThemeMode> themeMode = std::nullopt,
                      std::optional<bool> isLoading = std::nullopt) const;

  friend bool operator==(const ThemeState&, const ThemeState&) = default;
};

// The state after reading the store: the named mode, sepia when the key is
// absent or names no mode exactly; when the store cannot give a text, only
// loading ends.
ThemeState loadedThemeState(const PreferenceStore& store);

class ThemeCubit : public Cubit<ThemeState> {
 public:
  // `store` must be loaded already.
  explicit ThemeCubit(std::shared_ptr<PreferenceStore> store);

  // Shows the mode at once, then stores it; a failed write keeps the mode
  // for this run only.
  void setTheme(AppThemeMode mode);

 private:
  void loadTheme();

  std::shared_ptr<PreferenceStore> store_;
};

}  // namespace tellwick
