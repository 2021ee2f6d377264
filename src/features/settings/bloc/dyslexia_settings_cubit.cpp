#include "features/settings/bloc/dyslexia_settings_cubit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/json/json.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::settings {

namespace {

const QString kDyslexiaLoadFailed = QStringLiteral("Failed to load dyslexia settings: ");
const QString kDyslexiaSaveFailed = QStringLiteral("Failed to save settings: ");

// A slider never sends NaN, but one must not reach the file as null.
double clampDyslexiaValue(double value, double low, double high) {
  return std::isnan(value) ? low : std::clamp(value, low, high);
}

}  // namespace

DyslexiaSettingsState DyslexiaSettingsState::copyWith(std::optional<DyslexiaSettings> newSettings,
                                                      std::optional<bool> newIsLoading,
                                                      std::optional<QString> newError, bool clearError) const {
  DyslexiaSettingsState next = *this;
  if (newSettings) next.settings = *newSettings;
  if (newIsLoading) next.isLoading = *newIsLoading;
  if (clearError) {
    next.error.reset();
  } else if (newError) {
    next.error = std::move(newError);
  }
  return next;
}

DyslexiaSettingsCubit::DyslexiaSettingsCubit(std::shared_ptr<PreferenceStore> preferences)
    : Cubit(DyslexiaSettingsState{}), preferences_(std::move(preferences)) {
  loadSettings();
}

void DyslexiaSettingsCubit::loadSettings() {
  auto failed = [this](const QString& why) {
    emitState(state().copyWith(std::nullopt, false, kDyslexiaLoadFailed + why));
  };
  auto stored = preferences_->getString(kPreferenceKey);
  if (!stored) return failed(QString::fromStdString(stored.error().message));
  if (!stored->has_value()) {
    emitState(state().copyWith(std::nullopt, false));
    return;
  }
  auto json = parseJson(std::string_view(**stored));
  if (!json) return failed(json.error().message);
  auto settings = DyslexiaSettings::fromJson(*json);
  if (!settings) return failed(settings.error());
  emitState(state().copyWith(*settings, false));
}

void DyslexiaSettingsCubit::change(const DyslexiaSettings& next) {
  emitState(state().copyWith(next, std::nullopt, std::nullopt, true));
  saveSettings();
}

void DyslexiaSettingsCubit::saveSettings() {
  auto saved = preferences_->setString(kPreferenceKey, dumpJson(state().settings.toJson()));
  if (!saved) {
    emitState(state().copyWith(std::nullopt, std::nullopt, kDyslexiaSaveFailed + QString::fromStdString(saved.error().message)));
  }
}

void DyslexiaSettingsCubit::toggleEnabled(bool enabled) { change(state().settings.copyWith(enabled)); }

void DyslexiaSettingsCubit::setFont(DyslexiaFont font) {
  change(state().settings.copyWith(std::nullopt, font));
}

void DyslexiaSettingsCubit::setFontSize(double size) {
  DyslexiaSettings next = state().settings;
  next.fontSize = clampDyslexiaValue(size, DyslexiaSettings::kMinFontSize, DyslexiaSettings::kMaxFontSize);
  change(next);
}

void DyslexiaSettingsCubit::setLetterSpacing(double spacing) {
  DyslexiaSettings next = state().settings;
  next.letterSpacing =
      clampDyslexiaValue(spacing, DyslexiaSettings::kMinLetterSpacing, DyslexiaSettings::kMaxLetterSpacing);
  change(next);
}

void DyslexiaSettingsCubit::setLineHeight(double height) {
  DyslexiaSettings next = state().settings;
  next.lineHeight = clampDyslexiaValue(height, DyslexiaSettings::kMinLineHeight, DyslexiaSettings::kMaxLineHeight);
  change(next);
}

void DyslexiaSettingsCubit::setWordSpacing(double spacing) {
  DyslexiaSettings next = state().settings;
  next.wordSpacing = clampDyslexiaValue(spacing, DyslexiaSettings::kMinWordSpacing, DyslexiaSettings::kMaxWordSpacing);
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

void DyslexiaSettingsCubit::applyRecommendedSettings() { change(DyslexiaSettings::recommended()); }

void DyslexiaSettingsCubit::resetToDefaults() { change(DyslexiaSettings::defaults()); }

}  // namespace tellwick::settings
