#pragma once

// The toolbar's typewriter-sound control: a speaker face showing whether the
// sounds are on, and a menu to switch them, set the volume, pick a profile and
// switch the line-return bell. It only reports choices; the editor's state
// holder keeps the settings and gives them back through setSettings.

#include <QPointer>
#include <QMenu>
#include <QPoint>
#include <QToolButton>

#include <array>
#include <functional>
#include <optional>

#include "core/theme/theme_data.h"
#include "features/editor/domain/typewriter_sound_profile.h"

class QLabel;
class QSlider;

namespace tellwick {
class ToggleSwitch;
}

namespace tellwick::editor {

struct TypewriterSoundSettings {
  std::optional<TypewriterSoundProfile> profile;  // none: the sounds are off
  bool bellEnabled = true;
  double volume = 0.5;
  friend bool operator==(const TypewriterSoundSettings&, const TypewriterSoundSettings&) = default;
};

struct TypewriterSoundCallbacks {
  std::function<void()> onSoundToggled;
  std::function<void(TypewriterSoundProfile)> onProfileChosen;
  std::function<void()> onBellToggled;
  std::function<void(double)> onVolumeChanged;
};

// "56%" for 0.555: the volume, clamped to 0..1, as a whole percentage.
QString typewriterVolumePercent(double volume);
QString typewriterSoundTooltip(const std::optional<TypewriterSoundProfile>& profile);

class TypewriterSoundButton;

// The open menu. It keeps its own copy of the settings so it redraws at once;
// the copy lives only while the menu is open.
class TypewriterSoundMenu : public QMenu {
  Q_OBJECT

 public:
  TypewriterSoundMenu(TypewriterSoundButton* button, const ThemeData& theme);

  ToggleSwitch* soundSwitch() const { return switch_; }
  QSlider* volumeSlider() const { return slider_; }
  QLabel* volumeLabel() const { return percent_; }
  QAbstractButton* profileRow(TypewriterSoundProfile profile) const;
  QAbstractButton* bellRow() const { return bell_; }

  bool isOn() const { return on_; }
  TypewriterSoundProfile selectedProfile() const { return selected_; }
  bool bellEnabled() const { return bellOn_; }
  double volume() const { return volume_; }

 private:
  void choose(TypewriterSoundProfile profile);
  void redraw();

  TypewriterSoundButton* button_;
  ThemeData theme_;
  bool on_ = false;
  TypewriterSoundProfile selected_ = TypewriterSoundProfile::classic;
  double volume_ = 0.5;
  bool bellOn_ = true;
  QLabel* headerIcon_ = nullptr;
  ToggleSwitch* switch_ = nullptr;
  QLabel* lowIcon_ = nullptr;
  QLabel* highIcon_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* percent_ = nullptr;
  std::array<QAbstractButton*, 5> rows_{};
  QAbstractButton* bell_ = nullptr;
};

class TypewriterSoundButton : public QToolButton {
  Q_OBJECT

 public:
  TypewriterSoundButton(const ThemeData& theme, TypewriterSoundCallbacks callbacks, QWidget* parent = nullptr);

  void setSettings(const TypewriterSoundSettings& settings);
  const TypewriterSoundSettings& settings() const { return settings_; }
  const TypewriterSoundCallbacks& callbacks() const { return callbacks_; }

  // Opens the menu under the button, or with its corner at `globalPos`; it
  // deletes itself when it closes.
  TypewriterSoundMenu* showSoundMenu(std::optional<QPoint> globalPos = std::nullopt);
  TypewriterSoundMenu* openMenu() const { return menu_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ThemeData theme_;
  TypewriterSoundCallbacks callbacks_;
  TypewriterSoundSettings settings_;
  // Cleared by Qt when the menu goes, also while this button is being destroyed.
  QPointer<TypewriterSoundMenu> menu_;
};

}  // namespace tellwick::editor
