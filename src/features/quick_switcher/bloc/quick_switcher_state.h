/*
 * Holds one immutable-style snapshot of the switcher, compared by value and replaced through
 * copyWith, which lays the given parts over a copy of the old state.
 */
#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "features/quick_switcher/domain/quick_switcher_result.h"

namespace tellwick::quick_switcher {

struct QuickSwitcherState {
  QString query;
  std::vector<QuickSwitcherResult> results;
  bool isLoading = false;
  bool isOpen = false;

  // isOpen always stays.
  QuickSwitcherState copyWith(std::optional<QString> newQuery, std::optional<std::vector<QuickSwitcherResult>> newResults,
                              std::optional<bool> loading) const {
    // An unset argument keeps the old value; a set but empty one overwrites it, so a cleared query
    // or an empty hit list gets through.
    QuickSwitcherState next = *this;
    if (newQuery) next.query = std::move(*newQuery);
    if (newResults) next.results = std::move(*newResults);
    if (loading) next.isLoading = *loading;
    return next;
  }

  friend bool operator==(const QuickSwitcherState&, const QuickSwitcherState&) = default;
};

}  // namespace tellwick::quick_switcher
