#pragma once

// The load and save steps the reading-comfort state holders share. Their
// states carry `settings`, `isLoading` and the last failure text `error`, and
// the settings live as one JSON object under a preference key. Loading never
// writes: stored text that fails to read stays as it is until a change
// overwrites it. Included only by the holders' sources.

#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/json.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::settings {

// A slider never sends NaN, but one must not reach the file as null.
inline double clampSettingValue(double value, double low, double high) {
  return std::isnan(value) ? low : std::clamp(value, low, high);
}

// The new error is none with clearError, else the given one, else the old.
template <class State, class Settings>
State copySettingsState(State next, std::optional<Settings> settings, std::optional<bool> isLoading,
                        std::optional<QString> error, bool clearError) {
  if (settings) next.settings = std::move(*settings);
  if (isLoading) next.isLoading = *isLoading;
  if (clearError) {
    next.error.reset();
  } else if (error) {
    next.error = std::move(error);
  }
  return next;
}

// The state after the first load: the stored settings, or the current ones
// when nothing is stored or the text fails to read (then with
// `failurePrefix` and the reason as the error); never loading.
template <class State>
State loadStoredSettings(const PreferenceStore& store, const char* key, const QString& failurePrefix,
                         const State& current) {
  using Settings = decltype(current.settings);
  auto failed = [&](const QString& why) { return current.copyWith(std::nullopt, false, failurePrefix + why); };
  auto stored = store.getString(key);
  if (!stored) return failed(QString::fromStdString(stored.error().message));
  if (!stored->has_value()) return current.copyWith(std::nullopt, false);
  auto json = parseJson(std::string_view(**stored));
  if (!json) return failed(json.error().message);
  auto settings = Settings::fromJson(*json);
  if (!settings) return failed(settings.error());
  return current.copyWith(*settings, false);
}

// Writes the settings of `current` whole; on a failure, the state to emit
// with the save error (the settings in memory stay).
template <class State>
std::optional<State> saveStoredSettings(PreferenceStore& store, const char* key, const State& current) {
  auto saved = store.setString(key, dumpJson(current.settings.toJson()));
  if (saved) return std::nullopt;
  return current.copyWith(std::nullopt, std::nullopt,
                          QStringLiteral("Failed to save settings: ") + QString::fromStdString(saved.error().message));
}

}  // namespace tellwick::settings
