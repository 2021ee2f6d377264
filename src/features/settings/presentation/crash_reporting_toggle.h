#pragma once

// "Crash Reporting": the stored opt-in, read once when the view is made,
// and its switch with the note on what a report holds.

#include <QWidget>

#include <functional>
#include <optional>

namespace tellwick::settings {

class SettingsTile;

class CrashReportingToggle : public QWidget {
  Q_OBJECT

 public:
  // The stored choice (none when it cannot be read: the switch stays off)
  // and its store; either may be unset.
  struct OptIn {
    std::function<std::optional<bool>()> read;
    std::function<void(bool)> write;
  };

  explicit CrashReportingToggle(OptIn optIn, QWidget* parent = nullptr);

  SettingsTile* tile() const { return tile_; }
  bool optedIn() const { return optedIn_; }

 private:
  void toggle(bool value);

  OptIn optIn_;
  bool optedIn_ = false;
  SettingsTile* tile_ = nullptr;
};

}  // namespace tellwick::settings
