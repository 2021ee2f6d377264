#pragma once

// The Tutorials section: the switch that lets tutorials show by themselves,
// "Reset all tutorials" and "Show onboarding".

#include <QWidget>

#include <functional>
#include <memory>

#include "platform/stream/stream.h"

class QPushButton;

namespace tellwick {
class PreferenceStore;
namespace auth {
class AuthService;
}
namespace tutorials {
class TutorialCubit;
struct TutorialState;
}  // namespace tutorials
}  // namespace tellwick

namespace tellwick::settings {

class SettingsTile;

class TutorialSection : public QWidget {
  Q_OBJECT

 public:
  // `auth` may be null (the onboarding flag then stays on this computer).
  TutorialSection(std::shared_ptr<tutorials::TutorialCubit> cubit, std::shared_ptr<PreferenceStore> preferences,
                  std::shared_ptr<auth::AuthService> auth, QWidget* parent = nullptr);

  SettingsTile* enabledTile() const { return enabled_; }
  QPushButton* resetButton() const { return reset_; }
  QPushButton* onboardingButton() const { return onboarding_; }

 private:
  void render(const tutorials::TutorialState& state);
  void showOnboarding();

  std::shared_ptr<tutorials::TutorialCubit> cubit_;
  std::shared_ptr<PreferenceStore> preferences_;
  std::shared_ptr<auth::AuthService> auth_;
  SettingsTile* enabled_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* onboarding_ = nullptr;
  Subscription subscription_;
};

}  // namespace tellwick::settings
