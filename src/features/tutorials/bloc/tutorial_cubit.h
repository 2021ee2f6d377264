#pragma once

// Which tutorials were seen (one preference flag each) and whether they show
// by themselves at all. The switch also goes to the signed-in user's account
// metadata, and comes back from there through applyFromServer. Preference
// failures are ignored: the state in memory still changes.

#include <memory>
#include <optional>
#include <set>

#include "features/tutorials/domain/tutorial_id.h"
#include "platform/state/cubit.h"

namespace tellwick {
class PreferenceStore;
class UserMetadataWriter;
}

namespace tellwick::tutorials {

struct TutorialState {
  std::set<TutorialId> seenTutorials;
  bool isLoading = true;
  bool tutorialsEnabled = true;

  TutorialState copyWith(std::optional<std::set<TutorialId>> seenTutorials = std::nullopt,
                         std::optional<bool> isLoading = std::nullopt,
                         std::optional<bool> tutorialsEnabled = std::nullopt) const;

  friend bool operator==(const TutorialState&, const TutorialState&) = default;
};

class TutorialCubit : public Cubit<TutorialState> {
 public:
  static constexpr char kEnabledKey[] = "tutorials_globally_enabled";
  // The key a tutorial's flag is stored under: "tutorial_seen_<name>".
  static std::string seenKey(TutorialId id);

  // Loads the flags before it returns (the store serves reads from memory).
  // `preferences` must not be null; `auth` may be, and the switch then stays
  // on this computer.
  TutorialCubit(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<UserMetadataWriter> auth);

  // True while loading, so that nothing shows before the flags are known.
  bool hasBeenSeen(TutorialId id) const;
  void markSeenInMemory(TutorialId id);
  void persistSeen(TutorialId id);
  void setEnabled(bool enabled);
  // None does nothing; a value wins over the stored switch and is stored.
  void applyFromServer(std::optional<bool> value);
  void resetAll();

 private:
  void load();

  std::shared_ptr<PreferenceStore> preferences_;
  std::shared_ptr<UserMetadataWriter> auth_;
};

}  // namespace tellwick::tutorials
