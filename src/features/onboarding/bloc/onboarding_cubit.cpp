/*
 * Keeps the completion flag in the preference store and the screen's state in the cubit.
 * complete() writes the flag first and then emits the new state, while the static helpers touch
 * the store alone.
 */
#include "features/onboarding/bloc/onboarding_cubit.h"

#include "platform/prefs/preference_store.h"

namespace tellwick::onboarding {

OnboardingState OnboardingState::copyWith(std::optional<bool> newIsComplete,
                                          std::optional<bool> newIsCreatingProject) const {
  OnboardingState next = *this;
  if (newIsComplete) next.isComplete = *newIsComplete;
  if (newIsCreatingProject) next.isCreatingProject = *newIsCreatingProject;
  return next;
}

bool OnboardingCubit::hasCompletedOnboarding(const PreferenceStore& preferences) {
  auto stored = preferences.getBool(kCompletedKey);
  // The first test covers a failed read, value_or() a flag that was never stored.
  return stored && stored->value_or(false);
}

void OnboardingCubit::markCompleted(PreferenceStore& preferences) {
  (void)preferences.setBool(kCompletedKey, true);
}

void OnboardingCubit::resetOnboarding(PreferenceStore& preferences) { (void)preferences.remove(kCompletedKey); }

OnboardingCubit::OnboardingCubit(std::shared_ptr<PreferenceStore> preferences)
    : Cubit(OnboardingState{}), preferences_(std::move(preferences)) {}

void OnboardingCubit::complete() {
  markCompleted(*preferences_);
  emitState(state().copyWith(true));
}

void OnboardingCubit::skip() { complete(); }

void OnboardingCubit::setCreatingProject(bool creating) {
  // nullopt leaves isComplete as it was, so a finished state stays finished.
  emitState(state().copyWith(std::nullopt, creating));
}

}  // namespace tellwick::onboarding
