#pragma once

// The process-wide holder of the reading-guide settings, shared by the
// settings screen and the editor's guide overlay. It loads
// "reading_guide_settings" when made, and every change is emitted first and
// then written whole; a failed load or save is kept in the state's error
// until the next change, never thrown. Stored text that fails to read is left
// as it is until a change writes over it.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

#include "features/settings/domain/reading_guide_settings.h"
#include "platform/state/cubit.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::settings {

// A plain record: no two states compare equal, so every emitted state is
// announced, also one that repeats the settings.
struct ReadingGuideState {
  ReadingGuideSettings settings;
  bool isLoading = true;
  std::optional<QString> error;

  // The new error is none with clearError, else the given one, else the old.
  ReadingGuideState copyWith(std::optional<ReadingGuideSettings> settings = std::nullopt,
                             std::optional<bool> isLoading = std::nullopt,
                             std::optional<QString> error = std::nullopt, bool clearError = false) const;

  friend bool operator==(const ReadingGuideState&, const ReadingGuideState&) { return false; }
};

class ReadingGuideSettingsCubit : public Cubit<ReadingGuideState> {
 public:
  static constexpr char kPreferenceKey[] = "reading_guide_settings";

  // Loads the stored settings before it returns: the store serves reads from
  // memory. `preferences` must not be null.
  explicit ReadingGuideSettingsCubit(std::shared_ptr<PreferenceStore> preferences);

  // Each sets the new value (not a flip), clamping to the limits of
  // ReadingGuideSettings, and has been written when it returns.
  void setMode(ReadingGuideMode mode);
  void setGuideColor(std::uint32_t argb);
  void setGuideOpacity(double opacity);
  void setGuideThickness(double thickness);
  void setFocusDimAmount(double amount);
  void toggleAnimateTransitions(bool animate);
  // Both replace every field; the defaults turn the guide off.
  void applyRecommendedSettings();
  void resetToDefaults();

 private:
  void loadSettings();
  void change(const ReadingGuideSettings& next);
  void saveSettings();

  std::shared_ptr<PreferenceStore> preferences_;
};

}  // namespace tellwick::settings
