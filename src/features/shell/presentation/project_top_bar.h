#pragma once

// The bar above every page of a project: the way back, the sidebar toggle,
// the project title with the game-system chip of a tabletop project, and the
// actions of the mode the window width calls for (full, compact, mobile). It
// holds no navigation of its own: every choice leaves as a signal.

#include <QString>
#include <QWidget>

#include <optional>

#include "core/theme/theme_data.h"
#include "features/projects/presentation/project_destination.h"
#include "features/shell/presentation/shell_services.h"
#include "features/quick_insert/domain/entities/stat_block_template.h"

class QAbstractButton;
class QMenu;

namespace tellwick {
class IconButton;
}

namespace tellwick::notifications {
class NotificationBell;
}

namespace tellwick::projects {

// The rows of the compact mode's overflow menu, in their order.
enum class OverflowAction { notifications, share, feedback };

// Where the compact overflow menu opens (global coordinates): under the
// button with its end on the button's end, inside the window (above the
// button when the window is too short below it).
QPoint overflowMenuPosition(const QRect& button, const QRect& window, const QSize& menu);

class ProjectTopBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 48;

  ProjectTopBar(const QString& projectId, const ThemeData& theme, QWidget* parent = nullptr);
  ~ProjectTopBar() override;

  void setTitle(const QString& title);
  QString title() const;
  void setTabletopModule(bool tabletop);
  void setGameSystem(std::optional<quick_insert::StatBlockSystem> system);
  void setMode(ProjectTopBarMode mode);
  ProjectTopBarMode mode() const { return mode_; }
  // Without a toggle no button shows; with one its look follows `sidebarVisible`.
  void setSidebarToggle(bool available, bool sidebarVisible);
  void setOpenNavigationAvailable(bool available);
  // Picks the back button's target ("Back to Design" on layout locations).
  void setLocation(const QString& location);
  void setSyncState(const SyncIndicatorState& state);
  void setShareAvailable(bool available);
  void setFeedbackAvailable(bool available);
  void setUnreadCount(int count);
  // Signed out there are no notifications: no bell and no menu row.
  void setNotificationsAvailable(bool available);
  void setTheme(const ThemeData& theme);

  // For screen readers and tests: the parts as they are shown now.
  QAbstractButton* backButton() const;
  QAbstractButton* openNavigationButton() const;
  QAbstractButton* sidebarToggleButton() const;
  QAbstractButton* gameSystemChip() const;
  QAbstractButton* notificationsButton() const;
  QAbstractButton* shareButton() const;
  QAbstractButton* feedbackButton() const;
  QAbstractButton* overflowButton() const;
  QAbstractButton* settingsButton() const;
  // The cloud-off button of the sync status, when it is shown.
  QAbstractButton* cloudOffButton() const;
  QWidget* syncStatus() const;
  // The overflow menu once opened, else null.
  QMenu* overflowMenu() const { return overflowMenu_; }
  void openOverflowMenu();

 signals:
  void goRequested(const QString& location);
  void pushRequested(const QString& location);
  void gameSystemRequested();
  void notificationsRequested();
  void openNavigationRequested();
  void toggleSidebarRequested();
  void shareRequested();
  void feedbackRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class GameSystemChip;
  class SyncStatusSlot;
  class TitleText;

  void refresh();
  void triggerOverflow(OverflowAction action);

  QString projectId_;
  ThemeData theme_;
  ProjectTopBarMode mode_ = ProjectTopBarMode::full;
  QString location_;
  bool tabletop_ = false;
  std::optional<quick_insert::StatBlockSystem> gameSystem_;
  bool toggleAvailable_ = false;
  bool sidebarVisible_ = true;
  bool openNavigationAvailable_ = false;
  bool shareAvailable_ = true;
  bool feedbackAvailable_ = true;
  bool notificationsAvailable_ = true;

  IconButton* back_ = nullptr;
  IconButton* openNavigation_ = nullptr;
  IconButton* toggle_ = nullptr;
  QString titleText_;
  QWidget* title_ = nullptr;
  GameSystemChip* chip_ = nullptr;
  SyncStatusSlot* sync_ = nullptr;
  notifications::NotificationBell* bell_ = nullptr;
  IconButton* share_ = nullptr;
  IconButton* feedback_ = nullptr;
  IconButton* overflow_ = nullptr;
  IconButton* settings_ = nullptr;
  QMenu* overflowMenu_ = nullptr;
};

}  // namespace tellwick::projects
