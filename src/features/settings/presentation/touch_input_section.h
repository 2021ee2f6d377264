#pragma once

// Settings → "Touch & Input": how the editor takes text ("Text input"),
// stored under "editor_text_input" for the editor views to read.

#include <QWidget>
#include <memory>

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::settings {

class SettingsTile;

inline const char* const kTextInputKey = "editor_text_input";

class TouchInputSection : public QWidget {
  Q_OBJECT

 public:
  explicit TouchInputSection(std::shared_ptr<PreferenceStore> preferences, QWidget* parent = nullptr);
  SettingsTile* textInputTile() const { return textInput_; }
  // The stored choice: "automatic", "ime" or "keyboard".
  QString current() const;

 private:
  void openTextInputSheet();
  void render();

  std::shared_ptr<PreferenceStore> preferences_;
  SettingsTile* textInput_ = nullptr;
};

}  // namespace tellwick::settings
