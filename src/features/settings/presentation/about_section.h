#pragma once

// "About tellwick": the version, a notice while a newer version exists and,
// in developer mode only, the about dialog.

#include <QWidget>

#include <functional>
#include <memory>

namespace tellwick::settings {

class DevModeCubit;
class SettingsTile;

class AboutSection : public QWidget {
  Q_OBJECT

 public:
  // `devMode` may be null (developer mode off).
  AboutSection(std::function<bool()> isUpdateAvailable, std::shared_ptr<DevModeCubit> devMode,
               QWidget* parent = nullptr);

  SettingsTile* tile() const { return tile_; }
  // Null unless an update is available.
  QWidget* updateChip() const { return chip_; }

 private:
  void showAboutDialog();

  std::shared_ptr<DevModeCubit> devMode_;
  SettingsTile* tile_ = nullptr;
  QWidget* chip_ = nullptr;
};

}  // namespace tellwick::settings
