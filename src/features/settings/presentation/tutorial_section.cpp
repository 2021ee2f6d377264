/*
 * Connects a switch and two buttons to the tutorial cubit, the preferences and the auth service.
 * Clicks go out as requests to those services, while render() sets the switch, the subtitle and
 * the reset button from the cubit's states. Each service may be null and is checked before use;
 * without a cubit there is no render, and the switch stays as it was built.
 */
#include "features/settings/presentation/tutorial_section.h"

#include "core/utils/app_snack_bar.h"
#include "features/auth/data/auth_service.h"
#include "features/onboarding/bloc/onboarding_cubit.h"
#include "core/widgets/home_style.h"
#include "features/settings/presentation/settings_widgets.h"
#include "features/tutorials/bloc/tutorial_cubit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tellwick::settings {

TutorialSection::TutorialSection(std::shared_ptr<tutorials::TutorialCubit> cubit,
                                 std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<auth::AuthService> auth,
                                 QWidget* parent)
    : QWidget(parent), cubit_(std::move(cubit)), preferences_(std::move(preferences)), auth_(std::move(auth)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  enabled_ = new SettingsTile(QStringLiteral("school"), QStringLiteral("Show tutorials"), this);
  // Runs when the user flips the switch; render() silences this signal while it sets the switch
  // itself.
  connect(enabled_->makeSwitch(true), &QAbstractButton::toggled, this, [this](bool on) {
    if (cubit_) cubit_->setEnabled(on);
  });
  layout->addWidget(enabled_);

  auto* buttons = new QWidget(this);
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(8);
  reset_ = settingsOutlinedButton(QStringLiteral("restart_alt"), QStringLiteral("Reset all tutorials"), buttons);
  onboarding_ = settingsOutlinedButton(QStringLiteral("waving_hand"), QStringLiteral("Show onboarding"), buttons);
  row->addWidget(reset_);
  row->addWidget(onboarding_);
  row->addStretch();
  layout->addWidget(buttons);

  // Leaves the button's own state alone: render() disables it once a state with no seen tutorials
  // arrives.
  connect(reset_, &QPushButton::clicked, this, [this] {
    if (cubit_) cubit_->resetAll();
    showAppSnackBar(this, QStringLiteral("All tutorials reset. They will show again when you visit each screen."),
                    SnackBarLevel::success, std::chrono::seconds(3));
  });
  connect(onboarding_, &QPushButton::clicked, this, &TutorialSection::showOnboarding);

  // Has to follow the creation of the widgets, because render() uses the switch and the reset
  // button at once.
  if (cubit_) {
    render(cubit_->state());
    subscription_ = cubit_->stream().listen([this](const tutorials::TutorialState& state) { render(state); });
  }
}

void TutorialSection::render(const tutorials::TutorialState& state) {
  {
    // Without the blocker, setChecked() would emit toggled and send the cubit's own state back to
    // it as a new request. The inner scope lifts the block as soon as the switch is set.
    const QSignalBlocker quiet(enabled_->switchButton());
    enabled_->switchButton()->setChecked(state.tutorialsEnabled);
  }
  enabled_->setSubtitle(state.tutorialsEnabled ? QStringLiteral("%1 of %2 seen")
                                                     .arg(state.seenTutorials.size())
                                                     .arg(tutorials::kTutorialCount)
                                               : QStringLiteral("Auto-show disabled"));
  projects::setShown(reset_, state.tutorialsEnabled);
  // With nothing seen there is nothing to reset, so the button is greyed out even when tutorials
  // are on.
  reset_->setEnabled(!state.seenTutorials.empty());
}

// Completion is recorded both in the local preferences and in the user's metadata, so both are
// reset. Each step is skipped on its own when its service is null.
void TutorialSection::showOnboarding() {
  if (preferences_) onboarding::OnboardingCubit::resetOnboarding(*preferences_);
  if (auth_) auth_->updateUserMetadata({{QStringLiteral("onboarding_completed"), false}});
  showAppSnackBar(this, QStringLiteral("Onboarding reset. It opens now."), SnackBarLevel::success,
                  std::chrono::seconds(3));
}

}  // namespace tellwick::settings
