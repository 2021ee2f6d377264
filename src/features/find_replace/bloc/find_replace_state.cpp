/*
 * Derives new find states from old ones and reads the active match and the bar's count text out of
 * them.
 */
#include "features/find_replace/bloc/find_replace_state.h"

namespace tellwick::find_replace {

// An optional that is present counts even when its value is empty, false or -1, which is how the
// handlers clear the matches.
FindReplaceState FindReplaceState::copyWith(const Changes& changes) const {
  FindReplaceState next = *this;
  if (changes.isOpen) next.isOpen = *changes.isOpen;
  if (changes.replaceMode) next.replaceMode = *changes.replaceMode;
  if (changes.query) next.query = *changes.query;
  if (changes.caseSensitive) next.caseSensitive = *changes.caseSensitive;
  if (changes.wholeWord) next.wholeWord = *changes.wholeWord;
  if (changes.matches) next.matches = *changes.matches;
  if (changes.activeMatchIndex) next.activeMatchIndex = *changes.activeMatchIndex;
  return next;
}

// The pointer leads into this state's own list and must not outlive it.
const FindMatch* FindReplaceState::activeMatch() const {
  if (activeMatchIndex < 0 || activeMatchIndex >= matches.size()) return nullptr;
  return &matches[activeMatchIndex];
}

QString FindReplaceState::matchCountLabel() const {
  if (matches.isEmpty()) return QStringLiteral("No results");
  return QStringLiteral("%1 of %2").arg(activeMatchIndex + 1).arg(matches.size());
}

}  // namespace tellwick::find_replace
