#pragma once

// Numbered, coloured revision sets for the open screen. While the mode is on,
// edited paragraphs are stamped with the active set's index (the formatting
// bridge writes the stamp); the sets themselves live only as long as the screen.

#include <optional>
#include <vector>

#include "features/export/domain/entities/revision_set.h"
#include "platform/state/cubit.h"

namespace tellwick::editing {

using exporting::RevisionSet;

struct RevisionModeState {
  bool isActive = false;
  std::optional<int> activeRevisionIndex;
  std::vector<RevisionSet> revisionSets;  // in creation order

  // Absent arguments keep the current values; `clearActiveIndex` wins over
  // `activeRevisionIndex`.
  RevisionModeState copyWith(std::optional<int> activeIndex = std::nullopt, bool clearActiveIndex = false,
                             std::optional<bool> active = std::nullopt,
                             std::optional<std::vector<RevisionSet>> sets = std::nullopt) const;
  const RevisionSet* activeRevision() const;

  friend bool operator==(const RevisionModeState&, const RevisionModeState&) = default;
};

class RevisionModeCubit : public Cubit<RevisionModeState> {
 public:
  RevisionModeCubit() : Cubit(RevisionModeState{}) {}

  void toggleRevisionMode();
  // Locks the active set (the only way a set becomes locked) and starts the
  // next one; turns the mode on.
  void createNewRevision();
  // Only an unlocked set; leaves the on/off flag alone.
  void setActiveRevision(int index);
  void unlockRevision(int index);
};

}  // namespace tellwick::editing
