/*
 * Reads the theme mode once at construction and writes it on each setTheme call, while the emitted
 * state is the mode in use. Reading sits in loadedThemeState, which needs a store but no cubit. A
 * null store is accepted: loading ends with the initial mode, and setTheme changes the state
 * without writing.
 */
#include "features/settings/bloc/theme_cubit.h"

#include "platform/log/debug_log.h"
#include "platform/prefs/preference_store.h"

namespace tellwick {

ThemeState ThemeState::copyWith(std::optional<AppThemeMode> mode, std::optional<bool> loading) const {
  return ThemeState{mode.value_or(themeMode), loading.value_or(isLoading)};
}

ThemeState loadedThemeState(const PreferenceStore& store) {
  const auto stored = store.getString(kAppThemeModeKey);
  if (!stored) {
    logDebug(QStringLiteral("ThemeCubit"),
             QStringLiteral("Failed to load theme: ") + QString::fromStdString(stored.error().message));
    return ThemeState{}.copyWith(std::nullopt, false);
  }
  AppThemeMode mode = AppThemeMode::sepia;
  if (const auto& name = *stored) {
    mode = appThemeModeFromName(QString::fromStdString(*name)).value_or(AppThemeMode::sepia);
  }
  return ThemeState{mode, false};
}

ThemeCubit::ThemeCubit(std::shared_ptr<PreferenceStore> store) : Cubit(ThemeState{}), store_(std::move(store)) {
  loadTheme();
}

void ThemeCubit::loadTheme() {
  if (!store_) {
    emitState(state().copyWith(std::nullopt, false));
    return;
  }
  emitState(loadedThemeState(*store_));
}

void ThemeCubit::setTheme(AppThemeMode mode) {
  // Emitted ahead of the store check and the write, so neither a missing store nor a failed write
  // holds back the new look.
  emitState(state().copyWith(mode));
  if (!store_) return;
  if (auto written = store_->setString(kAppThemeModeKey, appThemeModeName(mode).toStdString()); !written) {
    logDebug(QStringLiteral("ThemeCubit"),
             QStringLiteral("Failed to save theme: ") + QString::fromStdString(written.error().message));
  }
}

}  // namespace tellwick
