/*
 * Switches revision mode on and off and keeps the sets that the active index refers to. That index
 * is matched against each set's own number, not its place in the list. Switching off clears the
 * active index but keeps the sets, so switching on again resumes with the last one.
 */
#include "features/editor/bloc/revision_mode_cubit.h"

#include <algorithm>

namespace tellwick::editing {

namespace {

std::vector<RevisionSet>::const_iterator revisionModeFind(const std::vector<RevisionSet>& sets, int index) {
  return std::find_if(sets.begin(), sets.end(), [index](const RevisionSet& s) { return s.index == index; });
}

}  // namespace

RevisionModeState RevisionModeState::copyWith(std::optional<int> activeIndex, bool clearActiveIndex,
                                              std::optional<bool> active,
                                              std::optional<std::vector<RevisionSet>> sets) const {
  RevisionModeState copy = *this;
  if (clearActiveIndex) {
    copy.activeRevisionIndex.reset();
  } else if (activeIndex) {
    copy.activeRevisionIndex = activeIndex;
  }
  if (active) copy.isActive = *active;
  if (sets) copy.revisionSets = std::move(*sets);
  return copy;
}

// The pointer leads into this state's own list, so it must not be kept longer than the state.
const RevisionSet* RevisionModeState::activeRevision() const {
  if (!activeRevisionIndex) return nullptr;
  auto found = revisionModeFind(revisionSets, *activeRevisionIndex);
  return found == revisionSets.end() ? nullptr : &*found;
}

void RevisionModeCubit::toggleRevisionMode() {
  const RevisionModeState& current = state();
  if (current.isActive) {
    emitState(current.copyWith(std::nullopt, true, false));
  } else if (current.revisionSets.empty()) {
    emitState(current.copyWith(1, false, true, std::vector<RevisionSet>{RevisionSet::create(1)}));
  } else {
    // Takes the last set even if an earlier one was active before. Locking is followed at once by
    // appending a set, so the last is not one locked here.
    emitState(current.copyWith(current.revisionSets.back().index, false, true));
  }
}

void RevisionModeCubit::createNewRevision() {
  const RevisionModeState& current = state();
  std::vector<RevisionSet> sets = current.revisionSets;
  // With the mode off there is no active index: nothing is locked, yet a new set is still added.
  if (current.activeRevisionIndex) {
    for (RevisionSet& set : sets) {
      if (set.index == *current.activeRevisionIndex && !set.isLocked) set = set.lock();
    }
  }
  // One above the highest number in use: sets 1 and 2 give 3, an empty list gives 1.
  int next = 1;
  for (const RevisionSet& set : sets) next = std::max(next, set.index + 1);
  sets.push_back(RevisionSet::create(next));
  emitState(current.copyWith(next, false, true, std::move(sets)));
}

void RevisionModeCubit::setActiveRevision(int index) {
  const RevisionModeState& current = state();
  auto found = revisionModeFind(current.revisionSets, index);
  if (found == current.revisionSets.end() || found->isLocked) return;
  emitState(current.copyWith(index));
}

void RevisionModeCubit::unlockRevision(int index) {
  const RevisionModeState& current = state();
  if (revisionModeFind(current.revisionSets, index) == current.revisionSets.end()) return;
  std::vector<RevisionSet> sets = current.revisionSets;
  for (RevisionSet& set : sets) {
    if (set.index == index) set = set.unlock();
  }
  // The unlocked set does not become active; that takes a separate setActiveRevision call.
  emitState(current.copyWith(std::nullopt, false, std::nullopt, std::move(sets)));
}

}  // namespace tellwick::editing
