#pragma once

// Which sidebar groups the user folded away, by group label. One list for all
// projects, kept under "sidebar_collapsed_sections"; labels of groups a
// project lacks stay in it untouched. Storage failures are ignored: the set
// then lives in memory only.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "features/projects/presentation/project_destination.h"

namespace tellwick {
class PreferenceStore;
}

namespace tellwick::projects {

class SidebarCollapseState {
 public:
  static constexpr char kPreferenceKey[] = "sidebar_collapsed_sections";

  explicit SidebarCollapseState(std::shared_ptr<PreferenceStore> store);

  // Adds the stored labels; a missing or unreadable list adds nothing.
  void load();
  bool isCollapsed(const QString& label) const { return labels_.contains(label); }
  // In the order they were collapsed.
  const QStringList& labels() const { return labels_; }

  void toggle(const QString& label);
  // Opens the first group holding `selected` when it is collapsed, and
  // stores the set; true when something changed.
  bool ensureVisible(const std::vector<NavGroup>& groups, ProjectDestination selected);

 private:
  void save() const;

  std::shared_ptr<PreferenceStore> store_;
  QStringList labels_;
};

}  // namespace tellwick::projects
