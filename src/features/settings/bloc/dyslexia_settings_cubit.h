#pragma once

// The process-wide holder of the dyslexia-friendly reading settings, shared by
// the settings screen and the editor views. It loads "dyslexia_settings" when
// made, and every change is emitted first and then written whole; a failed
// load or save is kept in the state's error until the next change, never
// thrown. Stored text that fails to read is left as it is until a change
// writes over it.

#include <QString>

#include <memory>
#include <optional>

#include "features/settings/domain/dyslexia_settings.h"
#include "platform/state/cubit.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::settings {

// A plain record: no two states compare equal, so every emitted state is
// announced, also one that repeats the settings.
struct DyslexiaSettingsState {
  DyslexiaSettings settings;
  bool isLoading = true;
  std::optional<QString> error;

  // The new error is none with clearError, else the given one, else the old.
  DyslexiaSettingsState copyWith(std::optional<DyslexiaSettings> settings = std::nullopt,
                                 std::optional<bool> isLoading = std::nullopt,
                                 std::optional<QString> error = std::nullopt, bool clearError = false) const;

  friend bool operator==(const DyslexiaSettingsState&, const DyslexiaSettingsState&) { return false; }
};

class DyslexiaSettingsCubit : public Cubit<DyslexiaSettingsState> {
 public:
  static constexpr char kPreferenceKey[] = "dyslexia_settings";

  // Loads the stored settings before it returns: the store serves reads from
  // memory. `preferences` must not be null.
  explicit DyslexiaSettingsCubit(std::shared_ptr<PreferenceStore> preferences);

  // Each sets the new value (not a flip), clamping sizes to the limits of
  // DyslexiaSettings, and has been written when it returns.
  void toggleEnabled(bool enabled);
  void setFont(DyslexiaFont font);
  void setFontSize(double size);
  void setLetterSpacing(double spacing);
  void setLineHeight(double height);
  void setWordSpacing(double spacing);
  void setTintedBackground(TintedBackground tint);
  void setBionicReading(BionicReadingMode mode);
  void toggleReduceAnimations(bool reduce);
  // Both replace every field, so they also switch the mode on or off.
  void applyRecommendedSettings();
  void resetToDefaults();

 private:
  void loadSettings();
  void change(const DyslexiaSettings& next);
  void saveSettings();

  std::shared_ptr<PreferenceStore> preferences_;
};

}  // namespace tellwick::settings
