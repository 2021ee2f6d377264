#pragma once

// The in-document find's state: whether the bar shows (and its replace row),
// the query with its two switches, and every match with the active one.

#include <QString>

#include <optional>

#include "features/find_replace/domain/entities/find_match.h"

namespace tellwick::find_replace {

struct FindReplaceState {
  bool isOpen = false;
  bool replaceMode = false;
  QString query;
  bool caseSensitive = false;
  bool wholeWord = false;
  FindMatchList matches;
  int activeMatchIndex = -1;  // -1: none

  // The fields copyWith may replace; an absent one keeps its value.
  struct Changes {
    std::optional<bool> isOpen{};
    std::optional<bool> replaceMode{};
    std::optional<QString> query{};
    std::optional<bool> caseSensitive{};
    std::optional<bool> wholeWord{};
    std::optional<FindMatchList> matches{};
    std::optional<int> activeMatchIndex{};
  };
  FindReplaceState copyWith(const Changes& changes) const;

  // None unless the index lies inside the matches.
  const FindMatch* activeMatch() const;
  // "No results", or "3 of 12" for the third of twelve.
  QString matchCountLabel() const;

  friend bool operator==(const FindReplaceState&, const FindReplaceState&) = default;
};

}  // namespace tellwick::find_replace
