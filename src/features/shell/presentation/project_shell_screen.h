#pragma once

// The frame around every page of one open project. Wide windows get the top
// bar, the workspace tabs and the sidebar beside the page; narrow ones (below
// 600) a drawer and a bottom bar with the open group's row of destinations.
// The highlighted destination follows the router's location; choosing one
// replaces the location. The shell also changes a tabletop project's game
// system, opens notifications and help, and leaves the project when it is
// deleted elsewhere.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/projects/presentation/project_destination.h"
#include "features/shell/presentation/project_shell_scope.h"
#include "features/shell/presentation/shell_services.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

namespace tellwick::projects {

class ModalOverlay;
class ProjectBottomNavigation;
class ProjectDeletedGuard;
class ProjectSidebar;
class ProjectTopBar;
class SubDestinationRow;
class WorkspaceTabBar;

class ProjectShellScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kSidebarCollapsedKey[] = "project_sidebar_collapsed";
  static constexpr int kNarrowBreakpoint = 600;
  static constexpr int kCompactBreakpoint = 900;
  static constexpr int kRailExtendedBreakpoint = 1200;

  // `page` is the host of the project's pages (the router's navigator for
  // this shell); the shell takes it into its layout.
  ProjectShellScreen(const QString& projectId, QWidget* page, ShellServices services, QWidget* parent = nullptr);
  ~ProjectShellScreen() override;

  const QString& projectId() const { return projectId_; }
  ProjectShellScope& scope() { return scope_; }

  ProjectDestination selectedDestination() const { return selected_; }
  std::optional<int> expandedGroup() const { return expandedGroup_; }
  bool isDrawerLayout() const { return drawerLayout_; }
  bool isSidebarCollapsed() const { return sidebarCollapsed_; }
  bool isTabletopModule() const { return tabletop_; }
  std::optional<quick_insert::StatBlockSystem> gameSystem() const { return gameSystem_; }
  const std::vector<NavGroup>& navGroups() const;

  ProjectTopBar* topBar() const { return topBar_; }
  WorkspaceTabBar* workspaceTabBar() const { return tabs_; }
  ProjectSidebar* sidebar() const { return sidebar_; }
  ProjectBottomNavigation* bottomNavigation() const { return bottomNav_; }
  SubDestinationRow* subDestinationRow() const { return subRow_; }
  // The drawer's layer while it is open.
  ModalOverlay* drawer() const;

  void openDrawer();
  void closeDrawer();
  // Selects a destination by its declared index and navigates to it, once a
  // page that guards its leaving agrees.
  void selectDestination(int destinationIndex);
  void toggleSidebar();
  void openGameSystemPicker();
  void showNotificationPanel();
  void openHelp();
  // The stops Tab visits, in reading order: the sidebar, the top bar, the
  // tab bar, the page, then the narrow layouts' rows below it.
  QList<QWidget*> tabStops() const;

 protected:
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void switchDestination(int destinationIndex);
  void loadProjectMeta();
  void loadSidebarCollapsed();
  void onLocationChanged(const QString& location);
  void updateSelectedIndexFromRoute(const QString& location);
  void onBottomItemTapped(int groupIndex);
  void refreshLayout();
  void refreshNavigation();
  void refreshTheme();
  void closeDrawerThen(std::function<void()> action);
  void go(const QString& location);
  void push(const QString& location);
  void handleSystemBack();
  void reportGameSystemFailure(const QString& error);
  bool reduceMotion() const;
  int windowWidth() const;

  QString projectId_;
  ShellServices services_;
  ThemeData theme_;
  ProjectShellScope scope_;
  QString location_;

  ProjectDestination selected_ = ProjectDestination::editor;
  std::optional<int> expandedGroup_;
  bool sidebarCollapsed_ = false;
  bool drawerLayout_ = false;
  QString title_;
  bool tabletop_ = false;
  std::optional<quick_insert::StatBlockSystem> gameSystem_;

  ProjectTopBar* topBar_ = nullptr;
  WorkspaceTabBar* tabs_ = nullptr;
  ProjectSidebar* sidebar_ = nullptr;
  QWidget* sidebarDivider_ = nullptr;
  QWidget* page_ = nullptr;
  SubDestinationRow* subRow_ = nullptr;
  ProjectBottomNavigation* bottomNav_ = nullptr;
  QPointer<ModalOverlay> drawer_;
  ProjectDeletedGuard* guard_ = nullptr;
  Subscription syncSubscription_;
  Subscription unreadSubscription_;
};

}  // namespace tellwick::projects
