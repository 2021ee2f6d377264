#pragma once

// The project's navigation column on wide windows: 240 wide with group
// headers and labels when extended, 88 wide with icon tiles and short labels
// otherwise. Extended groups fold away by their headers and remember that
// across projects. It only reports choices; the shell navigates.

#include <QWidget>

#include <memory>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/projects/presentation/project_destination.h"
#include "features/shell/presentation/sidebar_collapse_state.h"

class QScrollArea;
class QVBoxLayout;

namespace tellwick::projects {

class ProjectSidebar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kExtendedWidth = 240;
  static constexpr int kNarrowWidth = 88;

  ProjectSidebar(std::shared_ptr<PreferenceStore> preferences, const ThemeData& theme, QWidget* parent = nullptr);
  ~ProjectSidebar() override;

  void setExtended(bool extended);
  bool isExtended() const { return extended_; }
  // An empty list means the groups of a project that is not a tabletop module.
  void setGroups(std::vector<NavGroup> groups);
  const std::vector<NavGroup>& groups() const { return groups_; }
  // Opens the group of a newly selected destination.
  void setSelectedIndex(int index);
  int selectedIndex() const { return selectedIndex_; }
  // Shown under the list; the sidebar takes ownership.
  void setTrailing(QWidget* trailing);
  void setTheme(const ThemeData& theme);

  bool isGroupCollapsed(const QString& label) const { return collapse_.isCollapsed(label); }
  // Folds or opens a group as its header does.
  void toggleSection(const QString& label);

 signals:
  void destinationSelected(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class SectionHeader;
  class ExtendedNavItem;
  class NarrowNavItem;
  class GroupBody;

  void rebuild();
  void refreshSelection(bool animate);
  void applyCollapse(bool animate);
  void revealSelected();
  bool reduceMotion() const;

  ThemeData theme_;
  SidebarCollapseState collapse_;
  std::vector<NavGroup> groups_;
  bool extended_ = false;
  int selectedIndex_ = 0;
  QScrollArea* scroll_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QVBoxLayout* trailingSlot_ = nullptr;
  std::vector<SectionHeader*> headers_;
  std::vector<GroupBody*> bodies_;
};

}  // namespace tellwick::projects
