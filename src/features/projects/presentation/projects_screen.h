#pragma once

// The projects home at "/app": every series and every loose project that
// passes the filter and search in one grid, with search, filter and sort,
// the create-project and new-series dialogs, project edit, archive and
// delete (with Undo), putting projects into series, and the first-run
// checks. It reads and drives the application-wide ProjectsBloc; it sends
// LoadProjectsEvent only from its retry button.
//
// A failed operation keeps the view on screen (the grid, say) and shows the
// failure message bar; only a failure with nothing loaded yet shows the
// error view with its retry button.

#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/theme/theme_data.h"
#include "core/utils/app_error_snack_bar.h"
#include "features/projects/bloc/projects_state.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tellwick {
class PreferenceStore;
namespace series {
class SeriesRepository;
}
}  // namespace tellwick

namespace tellwick {
class IconButton;
}

namespace tellwick::projects {

class NotebookLinesBackground;
class ProjectCard;
class ProjectRepository;
class ProjectsBloc;
class UnifiedProjectGrid;

// What the screen needs of the rest of the application. Only the state
// holder is required; an unset member leaves its feature out (no tutorials,
// no banner, no navigation) or takes the default named.
struct ProjectsScreenDeps {
  ProjectsBloc* bloc = nullptr;  // not owned; outlives the screen
  // Whatever must live as long as the screen (a state holder made for it).
  std::shared_ptr<void> keepAlive;
  // Undo of a deletion.
  std::shared_ptr<ProjectRepository> projects;
  // "Create & Add" of the add-to-series dialog, and the books on series cards.
  std::shared_ptr<series::SeriesRepository> series;
  // "project_sort_mode" is written here; "group_by_series" removed.
  std::shared_ptr<PreferenceStore> preferences;
  // The look; unset, the one the application palette carries.
  std::function<ThemeData()> theme;
  // Local now, for the tiles' "Last modified".
  std::function<DateTime()> clock;

  std::function<void(const QString& projectId)> openProject;  // the project shell
  std::function<void(const QString& seriesId)> openSeries;    // the series detail screen
  std::function<void(const QString& location)> push;          // "/app/settings" and the like
  std::function<void()> goToOnboarding;
  // Two back presses within 2 seconds; unset, the application quits.
  std::function<void()> closeApplication;

  // First-run checks, after the first frame. `signedInUserMetadata` gives the
  // account's metadata booleans, or none when nobody is signed in.
  std::function<std::optional<QVariantMap>()> signedInUserMetadata;
  std::function<void(std::optional<bool> enabled)> applyTutorialsFromServer;
  std::function<bool()> hasCompletedOnboarding;
  std::function<void()> markOnboardingCompleted;
  std::function<QFuture<void>(QWidget* context, const QString& tutorialId)> showTutorialIfNeeded;  // "welcome", "projects"
  std::function<void(QWidget* context, const QString& tutorialId)> showTutorial;                   // "Help"

  // The install banner above the search row, and the sync indicator of the
  // app bar (only while cloud sync is on and configured); unset, none.
  std::function<QWidget*(QWidget* parent)> installBanner;
  std::function<bool()> showSyncIndicator;
  std::function<QWidget*(QWidget* parent, std::function<void()> onTap)> syncIndicator;
  // The "Report" action of reportable failures.
  ReportErrorHandler onReport;
};

class ProjectsScreen : public QWidget {
  Q_OBJECT

 public:
  enum class View { none, loading, syncing, empty, noResults, error, grid };

  explicit ProjectsScreen(ProjectsScreenDeps deps, QWidget* parent = nullptr);
  ~ProjectsScreen() override;

  View view() const { return view_; }
  UnifiedProjectGrid* grid() const;
  QLineEdit* searchField() const { return search_; }
  IconButton* filterButton() const { return filterButton_; }
  IconButton* sortButton() const { return sortButton_; }
  IconButton* newSeriesButton() const { return newSeriesButton_; }
  QPushButton* newProjectButton() const { return fab_; }
  // The state area's current view widget.
  QWidget* stateView() const { return stateView_; }
  // The app bar's sync button; null while sync is off or not configured.
  QWidget* syncIndicator() const { return syncIndicator_; }

  // As the user's actions do them.
  void showCreateProjectDialog();
  void showCreateSeriesDialog();
  void openFilterMenu();
  void openSortMode();
  void chooseFilter(ProjectFilter filter);
  void chooseSortMode(ProjectSortMode mode);
  void handleBackRequest();
  void confirmDeleteProject(const ProjectEntity& project);
  void showAddToSeriesDialog(const QString& projectId);

  static QString filterLabel(ProjectFilter filter);
  static QString sortLabel(ProjectSortMode mode);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildChrome();
  void refreshSyncIndicator();
  void applyChromeTheme();
  void onState(const ProjectsState& state);
  void showSnackBarsFor(const ProjectsState& state);
  void showLoaded(const ProjectsLoaded& loaded);
  void setStateView(View view, QWidget* widget);
  QWidget* buildLoadingView(const QString& line, const QString& subline, const QString& announcement);
  QWidget* buildEmptyView();
  QWidget* buildNoResultsView();
  QWidget* buildErrorView(const QString& message);
  ProjectCard* buildProjectCard(ProjectCard* existing, const ProjectEntity& project, std::function<void()> dragStarted,
                                std::function<void()> dragEnded, QWidget* parent);
  std::map<std::string, int> bookCounts(const ProjectsLoaded& loaded) const;
  void announce(const QString& text);
  void undoDelete(const ProjectEntity& project);
  void runFirstRunChecks();
  void refreshTheme();
  void refreshSearchRow();
  void placeFab();
  void send(std::shared_ptr<const struct ProjectsEvent> event);
  ProjectFilter currentFilter() const;
  ProjectSortMode currentSortMode() const;

  ProjectsScreenDeps deps_;
  ThemeData theme_;
  Subscription stateSubscription_;
  QMetaObject::Connection focusWatch_;
  std::optional<ProjectsLoaded> lastLoaded_;
  View view_ = View::none;
  bool firstRunStarted_ = false;
  std::optional<QDateTime> lastBackPress_;

  QWidget* appBar_ = nullptr;
  QLabel* appTitle_ = nullptr;
  class IconView* appIcon_ = nullptr;
  QPointer<QWidget> syncIndicator_;
  IconButton* recentlyDeleted_ = nullptr;
  IconButton* help_ = nullptr;
  IconButton* settings_ = nullptr;
  NotebookLinesBackground* background_ = nullptr;
  QWidget* searchRow_ = nullptr;
  QLineEdit* search_ = nullptr;
  class IconView* searchIcon_ = nullptr;
  class QAction* clearAction_ = nullptr;
  IconButton* filterButton_ = nullptr;
  IconButton* sortButton_ = nullptr;
  IconButton* newSeriesButton_ = nullptr;
  QWidget* stateArea_ = nullptr;
  QVBoxLayout* stateLayout_ = nullptr;
  QPointer<QWidget> stateView_;
  QPushButton* fab_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace tellwick::projects
