#pragma once

// First-run onboarding: the completion flag "onboarding_completed" and the
// state of one onboarding screen. The flag helpers are class-level, so the
// projects home and the settings screen use them without a screen.

#include <memory>
#include <optional>

#include "platform/state/cubit.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::onboarding {

// A plain record: no two states compare equal, so every emitted state is
// announced.
struct OnboardingState {
  bool isComplete = false;
  bool isCreatingProject = false;

  OnboardingState copyWith(std::optional<bool> isComplete = std::nullopt,
                           std::optional<bool> isCreatingProject = std::nullopt) const;

  friend bool operator==(const OnboardingState&, const OnboardingState&) { return false; }
};

class OnboardingCubit : public Cubit<OnboardingState> {
 public:
  static constexpr char kCompletedKey[] = "onboarding_completed";

  // False when the flag is missing or unreadable.
  static bool hasCompletedOnboarding(const PreferenceStore& preferences);
  // Failures to store are ignored: the flag in memory still changes.
  static void markCompleted(PreferenceStore& preferences);
  static void resetOnboarding(PreferenceStore& preferences);

  // `preferences` must not be null.
  explicit OnboardingCubit(std::shared_ptr<PreferenceStore> preferences);

  // Stores the flag, then emits isComplete.
  void complete();
  void skip();
  void setCreatingProject(bool creating);

 private:
  std::shared_ptr<PreferenceStore> preferences_;
};

}  // namespace tellwick::onboarding
