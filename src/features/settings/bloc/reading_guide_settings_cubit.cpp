/*
 * Changes the reading-guide settings along one path: a setter copies the current settings with a
 * single field replaced, and change() emits the copy and then saves it. Loading runs inside the
 * constructor, so setters start from the stored values, or from the initial ones when nothing
 * usable is stored. The shared helpers return the state to show rather than emit it, which leaves
 * emitting to this class.
 */
#include "features/settings/bloc/reading_guide_settings_cubit.h"

#include <utility>

#include "features/settings/bloc/stored_settings.h"

namespace tellwick::settings {

namespace {

const QString kReadingGuideLoadFailed = QStringLiteral("Failed to load reading guide settings: ");

}  // namespace

ReadingGuideState ReadingGuideState::copyWith(std::optional<ReadingGuideSettings> newSettings,
                                              std::optional<bool> newIsLoading, std::optional<QString> newError,
                                              bool clearError) const {
  return copySettingsState(*this, std::move(newSettings), newIsLoading, std::move(newError), clearError);
}

ReadingGuideSettingsCubit::ReadingGuideSettingsCubit(std::shared_ptr<PreferenceStore> preferences)
    : Cubit(ReadingGuideState{}), preferences_(std::move(preferences)) {
  loadSettings();
}

void ReadingGuideSettingsCubit::loadSettings() {
  emitState(loadStoredSettings(*preferences_, kPreferenceKey, kReadingGuideLoadFailed, state()));
}

void ReadingGuideSettingsCubit::change(const ReadingGuideSettings& next) {
  // Emitting comes before saving because saveSettings() writes whatever state() holds; the other
  // way round, the previous settings would be stored. The final true drops an earlier load or save
  // error, and a failing save then sets a new one.
  emitState(state().copyWith(next, std::nullopt, std::nullopt, true));
  saveSettings();
}

void ReadingGuideSettingsCubit::saveSettings() {
  // A failed save adds a second emission, with the same settings plus the error text.
  if (auto failed = saveStoredSettings(*preferences_, kPreferenceKey, state())) emitState(*failed);
}

void ReadingGuideSettingsCubit::setMode(ReadingGuideMode mode) { change(state().settings.copyWith(mode)); }

void ReadingGuideSettingsCubit::setGuideColor(std::uint32_t argb) {
  change(state().settings.copyWith(std::nullopt, argb));
}

void ReadingGuideSettingsCubit::setGuideOpacity(double opacity) {
  // Arguments are positional, so the two nullopts keep the mode and the colour. NaN becomes
  // kMinGuideOpacity, and a value outside the limits moves to the nearer one.
  change(state().settings.copyWith(
      std::nullopt, std::nullopt,
      clampSettingValue(opacity, ReadingGuideSettings::kMinGuideOpacity, ReadingGuideSettings::kMaxGuideOpacity)));
}

void ReadingGuideSettingsCubit::setGuideThickness(double thickness) {
  change(state().settings.copyWith(std::nullopt, std::nullopt, std::nullopt,
                                   clampSettingValue(thickness, ReadingGuideSettings::kMinGuideThickness,
                                                     ReadingGuideSettings::kMaxGuideThickness)));
}

void ReadingGuideSettingsCubit::setFocusDimAmount(double amount) {
  change(state().settings.copyWith(
      std::nullopt, std::nullopt, std::nullopt, std::nullopt,
      clampSettingValue(amount, ReadingGuideSettings::kMinFocusDimAmount, ReadingGuideSettings::kMaxFocusDimAmount)));
}

void ReadingGuideSettingsCubit::toggleAnimateTransitions(bool animate) {
  change(state().settings.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, animate));
}

void ReadingGuideSettingsCubit::applyRecommendedSettings() { change(ReadingGuideSettings::recommended()); }

void ReadingGuideSettingsCubit::resetToDefaults() { change(ReadingGuideSettings::defaults()); }

}  // namespace tellwick::settings
