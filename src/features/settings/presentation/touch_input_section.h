#pragma once

// Settings → "Touch & Input": how the editor takes text ("Text input"),
// stored under "editor_text_input", and, while Qt knows a touchscreen, how
// touches edit ("Touch gestures"), stored under "editor_touch_profile",
// for the editor views to read.

#include <QWidget>
#include <functional>
#include <memory>

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::settings {

class SettingsTile;

inline const char* const kTextInputKey = "editor_text_input";
inline const char* const kTouchProfileKey = "editor_touch_profile";

class TouchInputSection : public QWidget {
  Q_OBJECT

 public:
  // `hasTouchscreen` none: whether Qt knows a touchscreen now.
  explicit TouchInputSection(std::shared_ptr<PreferenceStore> preferences, QWidget* parent = nullptr,
                             std::function<bool()> hasTouchscreen = {});
  SettingsTile* textInputTile() const { return textInput_; }
  SettingsTile* touchGesturesTile() const { return touchGestures_; }
  // The stored touch profile: "android", "iOS" or "off".
  QString currentTouchProfile() const;
  // The stored choice: "automatic", "ime" or "keyboard".
  QString current() const;

 private:
  void openTextInputSheet();
  void openTouchGesturesSheet();
  void render();

  std::shared_ptr<PreferenceStore> preferences_;
  SettingsTile* textInput_ = nullptr;
  SettingsTile* touchGestures_ = nullptr;
};

}  // namespace tellwick::settings
