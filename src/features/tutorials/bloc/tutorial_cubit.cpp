/*
 * Holds the seen flags and the on/off switch as one state, filled from the preference store in the
 * constructor and changed from there on. Marking a tutorial seen has two independent halves:
 * markSeenInMemory changes only the state and persistSeen only the store, so a caller needs both
 * for the flag to hold now and after a restart. The switch travels from setEnabled to state, store
 * and account, while applyFromServer leaves the account out, so a value that came from there is
 * not sent back.
 */
#include "features/tutorials/bloc/tutorial_cubit.h"

#include <QVariantMap>

#include "core/backend/user_metadata_writer.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::tutorials {

namespace {

// The flag of the status board before it was renamed.
constexpr char kLegacyDocumentStatusKey[] = "tutorial_seen_sceneStatus";

// The read has two layers, the result and the value inside it. Either one being empty counts as
// false, so a flag that cannot be read means not seen.
bool storedTrue(const PreferenceStore& store, const std::string& key) {
  auto value = store.getBool(key);
  return value && value->value_or(false);
}

}  // namespace

// An empty optional keeps the current value, which is different from an optional holding an empty
// set: the latter clears the seen tutorials, as resetAll needs.
TutorialState TutorialState::copyWith(std::optional<std::set<TutorialId>> newSeen, std::optional<bool> newIsLoading,
                                      std::optional<bool> newEnabled) const {
  TutorialState next = *this;
  if (newSeen) next.seenTutorials = std::move(*newSeen);
  if (newIsLoading) next.isLoading = *newIsLoading;
  if (newEnabled) next.tutorialsEnabled = *newEnabled;
  return next;
}

std::string TutorialCubit::seenKey(TutorialId id) { return "tutorial_seen_" + tutorialName(id).toStdString(); }

TutorialCubit::TutorialCubit(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<UserMetadataWriter> auth)
    : Cubit(TutorialState{}), preferences_(std::move(preferences)), auth_(std::move(auth)) {
  load();
}

void TutorialCubit::load() {
  const std::string documentStatusKey = seenKey(TutorialId::documentStatus);
  // Carries the old flag over to the new key. This has to come before the loop below, which reads
  // only the new key, and it writes nothing once the new flag is true.
  if (storedTrue(*preferences_, kLegacyDocumentStatusKey) && !storedTrue(*preferences_, documentStatusKey)) {
    (void)preferences_->setBool(documentStatusKey, true);
  }
  std::set<TutorialId> seen;
  for (TutorialId id : allTutorialIds()) {
    if (storedTrue(*preferences_, seenKey(id))) seen.insert(id);
  }
  // A switch stored as another type reads as the default.
  auto enabled = preferences_->getBool(kEnabledKey);
  // The only place that sets isLoading to false. The flags, the switch and the end of loading go
  // out in one state, so no listener sees them half loaded.
  emitState(TutorialState{std::move(seen), false, enabled ? enabled->value_or(true) : true});
}

bool TutorialCubit::hasBeenSeen(TutorialId id) const {
  if (state().isLoading) return true;
  return state().seenTutorials.contains(id);
}

void TutorialCubit::markSeenInMemory(TutorialId id) {
  // A repeated call emits nothing and saves copying the set.
  if (state().seenTutorials.contains(id)) return;
  std::set<TutorialId> seen = state().seenTutorials;
  seen.insert(id);
  emitState(state().copyWith(std::move(seen)));
}

void TutorialCubit::persistSeen(TutorialId id) {
  (void)preferences_->setBool(seenKey(id), true);
}

void TutorialCubit::setEnabled(bool enabled) {
  // The state changes first, so the switch takes effect even when the write after it fails.
  emitState(state().copyWith(std::nullopt, std::nullopt, enabled));
  (void)preferences_->setBool(kEnabledKey, enabled);
  if (auth_) auth_->updateUserMetadata(QVariantMap{{QString::fromLatin1(kEnabledKey), enabled}});
}

void TutorialCubit::applyFromServer(std::optional<bool> value) {
  // Loading ends in the constructor, so the stored switch can never
  // overwrite the server's value afterwards.
  if (!value) return;
  emitState(state().copyWith(std::nullopt, std::nullopt, *value));
  (void)preferences_->setBool(kEnabledKey, *value);
}

void TutorialCubit::resetAll() {
  // Memory is cleared before the store, so every tutorial counts as unseen in this run even if a
  // removal below fails. Flags not yet removed by then are read as seen again at the next load.
  emitState(state().copyWith(std::set<TutorialId>{}));
  for (TutorialId id : allTutorialIds()) {
    // The first failure stops the removals.
    if (!preferences_->remove(seenKey(id))) return;
  }
}

}  // namespace tellwick::tutorials
