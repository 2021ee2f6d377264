#pragma once

// The editor actions the writer pinned to the editor's app bar, the same in
// every project and after a restart. One holder serves the whole run.

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "platform/state/cubit.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::editing {

struct PinnedToolbarState {
  std::vector<QString> pinnedActions;  // in display order
  bool isLoading = true;

  PinnedToolbarState copyWith(std::vector<QString> pinned, std::optional<bool> loading = std::nullopt) const {
    return PinnedToolbarState{std::move(pinned), loading.value_or(isLoading)};
  }
  friend bool operator==(const PinnedToolbarState&, const PinnedToolbarState&) = default;
};

class PinnedToolbarCubit : public Cubit<PinnedToolbarState> {
 public:
  static constexpr char kPreferenceKey[] = "editor_pinned_toolbar";
  static constexpr std::size_t kMaxPinned = 6;

  // Reads the stored list before it returns: the store serves reads from
  // memory. `preferences` must not be null.
  explicit PinnedToolbarCubit(std::shared_ptr<PreferenceStore> preferences);

  // Keeps the first six ids, unchecked against the action table, and stores
  // them; a failed write leaves the list in effect for this run only.
  void setPinnedActions(const std::vector<QString>& actionIds);

 private:
  void load();
  void persist(const std::vector<QString>& actionIds);

  std::shared_ptr<PreferenceStore> preferences_;
};

}  // namespace tellwick::editing
