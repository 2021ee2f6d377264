#include "features/settings/bloc/reading_guide_settings_cubit.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/json/json.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::settings {

namespace {

const QString kGuideLoadFailed = QStringLiteral("Failed to load reading guide settings: ");
const QString kGuideSaveFailed = QStringLiteral("Failed to save settings: ");

// A slider never sends NaN, but one must not reach the file as null.
double clampGuideValue(double value, double low, double high) {
  return std::isnan(value) ? low : std::clamp(value, low, high);
}

}  // namespace

ReadingGuideState ReadingGuideState::copyWith(std::optional<ReadingGuideSettings> newSettings,
                                              std::optional<bool> newIsLoading, std::optional<QString> newError,
                                              bool clearError) const {
  ReadingGuideState next = *this;
  if (newSettings) next.settings = *newSettings;
  if (newIsLoading) next.isLoading = *newIsLoading;
  if (clearError) {
    next.error.reset();
  } else if (newError) {
    next.error = std::move(newError);
  }
  return next;
}

ReadingGuideSettingsCubit::ReadingGuideSettingsCubit(std::shared_ptr<PreferenceStore> preferences)
    : Cubit(ReadingGuideState{}), preferences_(std::move(preferences)) {
  loadSettings();
}

void ReadingGuideSettingsCubit::loadSettings() {
  auto failed = [this](const QString& why) {
    emitState(state().copyWith(std::nullopt, false, kGuideLoadFailed + why));
  };
  auto stored = preferences_->getString(kPreferenceKey);
  if (!stored) return failed(QString::fromStdString(stored.error().message));
  if (!stored->has_value()) {
    emitState(state().copyWith(std::nullopt, false));
    return;
  }
  auto json = parseJson(std::string_view(**stored));
  if (!json) return failed(json.error().message);
  auto settings = ReadingGuideSettings::fromJson(*json);
  if (!settings) return failed(settings.error());
  emitState(state().copyWith(*settings, false));
}

void ReadingGuideSettingsCubit::change(const ReadingGuideSettings& next) {
  emitState(state().copyWith(next, std::nullopt, std::nullopt, true));
  saveSettings();
}

void ReadingGuideSettingsCubit::saveSettings() {
  auto saved = preferences_->setString(kPreferenceKey, dumpJson(state().settings.toJson()));
  if (!saved) {
    emitState(state().copyWith(std::nullopt, std::nullopt,
                               kGuideSaveFailed + QString::fromStdString(saved.error().message)));
  }
}

void ReadingGuideSettingsCubit::setMode(ReadingGuideMode mode) { change(state().settings.copyWith(mode)); }

void ReadingGuideSettingsCubit::setGuideColor(std::uint32_t argb) {
  change(state().settings.copyWith(std::nullopt, argb));
}

void ReadingGuideSettingsCubit::setGuideOpacity(double opacity) {
  change(state().settings.copyWith(
      std::nullopt, std::nullopt,
      clampGuideValue(opacity, ReadingGuideSettings::kMinGuideOpacity, ReadingGuideSettings::kMaxGuideOpacity)));
}

void ReadingGuideSettingsCubit::setGuideThickness(double thickness) {
  change(state().settings.copyWith(std::nullopt, std::nullopt, std::nullopt,
                                   clampGuideValue(thickness, ReadingGuideSettings::kMinGuideThickness,
                                                   ReadingGuideSettings::kMaxGuideThickness)));
}

void ReadingGuideSettingsCubit::setFocusDimAmount(double amount) {
  change(state().settings.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   clampGuideValue(amount, ReadingGuideSettings::kMinFocusDimAmount,
                                                   ReadingGuideSettings::kMaxFocusDimAmount)));
}

void ReadingGuideSettingsCubit::toggleAnimateTransitions(bool animate) {
  change(state().settings.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, animate));
}

void ReadingGuideSettingsCubit::applyRecommendedSettings() { change(ReadingGuideSettings::recommended()); }

void ReadingGuideSettingsCubit::resetToDefaults() { change(ReadingGuideSettings::defaults()); }

}  // namespace tellwick::settings
