/*
 * Holds the reading settings as cubit state and keeps the stored copy in step with it.
 * Construction loads once; after that every setter builds a full settings value from the current
 * state and hands it to change, which emits it and then saves. Loading, saving and clamping go
 * through the shared stored-settings helpers, and failures come back as states to emit, not as
 * exceptions.
 */
#include "features/settings/bloc/dyslexia_settings_cubit.h"

#include <utility>

#include "features/settings/bloc/stored_settings.h"

namespace tellwick::settings {

namespace {

const QString kDyslexiaLoadFailed = QStringLiteral("Failed to load dyslexia settings: ");

}  // namespace

DyslexiaSettingsState DyslexiaSettingsState::copyWith(std::optional<DyslexiaSettings> newSettings,
                                                      std::optional<bool> newIsLoading, std::optional<QString> newError,
                                                      bool clearError) const {
  return copySettingsState(*this, std::move(newSettings), newIsLoading, std::move(newError), clearError);
}

DyslexiaSettingsCubit::DyslexiaSettingsCubit(std::shared_ptr<PreferenceStore> preferences)
    : Cubit(DyslexiaSettingsState{}), preferences_(std::move(preferences)) {
  // Runs last, when preferences_ has been set, because loading dereferences it.
  loadSettings();
}

void DyslexiaSettingsCubit::loadSettings() {
  // The current state is passed in as the base for the loaded one.
  emitState(loadStoredSettings(*preferences_, kPreferenceKey, kDyslexiaLoadFailed, state()));
}

void DyslexiaSettingsCubit::change(const DyslexiaSettings& next) {
  // The emit must come first, because saveSettings writes whatever state() holds; the other way
  // round the old settings would be stored. The last argument drops the error of an earlier load
  // or save.
  emitState(state().copyWith(next, std::nullopt, std::nullopt, true));
  saveSettings();
}

void DyslexiaSettingsCubit::saveSettings() {
  // A result means the save failed and carries the state to show, so listeners get a second state
  // after the one from change; a successful save emits nothing more.
  if (auto failed = saveStoredSettings(*preferences_, kPreferenceKey, state())) emitState(*failed);
}

void DyslexiaSettingsCubit::toggleEnabled(bool enabled) { change(state().settings.copyWith(enabled)); }

// Arguments go by position: the empty first one stands for the enabled flag, which is not being
// given here.
void DyslexiaSettingsCubit::setFont(DyslexiaFont font) { change(state().settings.copyWith(std::nullopt, font)); }

void DyslexiaSettingsCubit::setFontSize(double size) {
  // Setters edit a copy, so listeners hear of the new value only through the emit in change.
  DyslexiaSettings next = state().settings;
  next.fontSize = clampSettingValue(size, DyslexiaSettings::kMinFontSize, DyslexiaSettings::kMaxFontSize);
  change(next);
}

void DyslexiaSettingsCubit::setLetterSpacing(double spacing) {
  DyslexiaSettings next = state().settings;
  // Limits are applied here because change stores what it is given without checking it.
  next.letterSpacing =
      clampSettingValue(spacing, DyslexiaSettings::kMinLetterSpacing, DyslexiaSettings::kMaxLetterSpacing);
  change(next);
}

void DyslexiaSettingsCubit::setLineHeight(double height) {
  DyslexiaSettings next = state().settings;
  next.lineHeight = clampSettingValue(height, DyslexiaSettings::kMinLineHeight, DyslexiaSettings::kMaxLineHeight);
  change(next);
}

void DyslexiaSettingsCubit::setWordSpacing(double spacing) {
  DyslexiaSettings next = state().settings;
  next.wordSpacing = clampSettingValue(spacing, DyslexiaSettings::kMinWordSpacing, DyslexiaSettings::kMaxWordSpacing);
  change(next);
}

void DyslexiaSettingsCubit::setTintedBackground(TintedBackground tint) {
  DyslexiaSettings next = state().settings;
  next.tintedBackground = tint;
  change(next);
}

void DyslexiaSettingsCubit::setBionicReading(BionicReadingMode mode) {
  DyslexiaSettings next = state().settings;
  next.bionicReading = mode;
  change(next);
}

void DyslexiaSettingsCubit::toggleReduceAnimations(bool reduce) {
  DyslexiaSettings next = state().settings;
  next.reduceAnimations = reduce;
  change(next);
}

// Takes a complete settings value and keeps nothing of the current one, so earlier choices of
// font, sizes and tint are replaced too.
void DyslexiaSettingsCubit::applyRecommendedSettings() { change(DyslexiaSettings::recommended()); }

void DyslexiaSettingsCubit::resetToDefaults() { change(DyslexiaSettings::defaults()); }

}  // namespace tellwick::settings
