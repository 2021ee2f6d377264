/*
 * Keeps the folded labels as an ordered list without duplicates and mirrors it to the preference
 * store. load() merges stored labels into memory; toggle() and ensureVisible() change the list
 * first, then write all of it back. Without a store the same calls work in memory alone.
 */
#include "features/shell/presentation/sidebar_collapse_state.h"

#include "platform/prefs/preference_store.h"

#include <algorithm>

namespace tellwick::projects {

SidebarCollapseState::SidebarCollapseState(std::shared_ptr<PreferenceStore> store) : store_(std::move(store)) {}

void SidebarCollapseState::load() {
  if (!store_) return;
  auto stored = store_->getStringList(kPreferenceKey);
  if (!stored || !stored.value()) return;
  for (const std::string& label : *stored.value()) {
    const QString text = QString::fromStdString(label);
    if (!labels_.contains(text)) labels_.append(text);
  }
}

void SidebarCollapseState::toggle(const QString& label) {
  // removeOne() tells whether the label was there. With A, B folded, toggling A leaves B, and
  // toggling it again gives B, A.
  if (!labels_.removeOne(label)) labels_.append(label);
  save();
}

bool SidebarCollapseState::ensureVisible(const std::vector<NavGroup>& groups, ProjectDestination selected) {
  const auto holder = std::find_if(groups.begin(), groups.end(), [selected](const NavGroup& group) {
    return std::find(group.destinations.begin(), group.destinations.end(), selected) != group.destinations.end();
  });
  // A group that is already open returns false and writes nothing.
  if (holder == groups.end() || !labels_.removeOne(holder->label)) return false;
  save();
  return true;
}

void SidebarCollapseState::save() const {
  if (!store_) return;
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(labels_.size()));
  for (const QString& label : labels_) out.push_back(label.toStdString());
  // A failed write leaves the set in memory; the next change tries again.
  (void)store_->setStringList(kPreferenceKey, std::move(out));
}

}  // namespace tellwick::projects
