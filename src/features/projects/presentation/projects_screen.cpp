/*
 * Turns the states of the projects bloc into one view widget at a time, plus message bars for
 * errors and finished operations. Control runs in a circle: a user's choice becomes an event
 * through send(), the bloc answers on its stream, and onState() swaps or updates the view. view_
 * and stateView_ tell whether the widget on screen can be kept, and lastLoaded_ decides whether an
 * error may take over the screen. Undo and creating a series write through a repository directly,
 * then send an event so the bloc catches up. Dialog, menu and timer callbacks hold a QPointer,
 * since they can run after the screen is gone.
 */
#include "features/projects/presentation/projects_screen.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "core/theme/apply_theme.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/add_to_series_dialog.h"
#include "features/projects/presentation/create_project_dialog.h"
#include "core/widgets/home_form_dialogs.h"
#include "core/widgets/home_popup_menu.h"
#include "core/widgets/home_style.h"
#include "features/projects/presentation/notebook_lines_background.h"
#include "core/widgets/painted_illustrations.h"
#include "features/projects/presentation/penbrook_divider.h"
#include "features/projects/presentation/project_card.h"
#include "features/projects/presentation/unified_project_grid.h"
#include "features/projects/presentation/writing_quote.h"
#include "features/series/data/repositories/series_repository.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::projects {

namespace {

constexpr char kSortModeKey[] = "project_sort_mode";
constexpr char kLegacyGroupBySeriesKey[] = "group_by_series";
// Two back presses less than this far apart leave the application; see handleBackRequest().
constexpr qint64 kBackPressWindowMs = 2000;

// Accepts a real boolean only: a missing key, the text "true" or the number 1 all give nullopt, so
// callers can tell "not set" from false.
std::optional<bool> metaBool(const std::optional<QVariantMap>& metadata, const QString& key) {
  if (!metadata) return std::nullopt;
  const auto it = metadata->find(key);
  if (it == metadata->end() || it->typeId() != QMetaType::Bool) return std::nullopt;
  return it->toBool();
}

}  // namespace

QString ProjectsScreen::filterLabel(ProjectFilter filter) {
  switch (filter) {
    case ProjectFilter::all: return QStringLiteral("All Projects");
    case ProjectFilter::active: return QStringLiteral("Active");
    case ProjectFilter::archived: return QStringLiteral("Archived");
    case ProjectFilter::completed: return QStringLiteral("Completed");
  }
  // Reached only by a value outside the enum, such as one cast from an int. With no default case
  // in the switch, a compiler can warn when a new filter lacks a label.
  return {};
}

QString ProjectsScreen::sortLabel(ProjectSortMode mode) {
  switch (mode) {
    case ProjectSortMode::manual: return QStringLiteral("Manual");
    case ProjectSortMode::lastModified: return QStringLiteral("Last Modified");
    case ProjectSortMode::lastOpened: return QStringLiteral("Last Opened");
    case ProjectSortMode::alphabetical: return QStringLiteral("Alphabetical");
    case ProjectSortMode::dateCreated: return QStringLiteral("Date Created");
  }
  return {};
}

// theme_ is read through deps_.theme, not the parameter, which has already been moved from. This
// relies on deps_ being declared before theme_ in the class.
ProjectsScreen::ProjectsScreen(ProjectsScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), theme_(currentAppTheme(deps_.theme)) {
  if (!deps_.clock) deps_.clock = [] { return DateTime::now(); };
  setAccessibleName(QStringLiteral("Projects"));
  // The old grouping preference is dropped at each construction; the result is ignored because
  // nothing here depends on it.
  if (deps_.preferences) (void)deps_.preferences->remove(kLegacyGroupBySeriesKey);
  // The chrome comes before the subscription because onState() uses the search field, the state
  // layout and the status label at once.
  buildChrome();
  applyChromeTheme();
  if (deps_.bloc) {
    stateSubscription_ = deps_.bloc->stream().listen([this](const ProjectsState& state) { onState(state); });
    // The current state is handled by hand so that the screen has a view without waiting for the
    // bloc's next change.
    onState(deps_.bloc->state());
  }
}

// The stream listener holds a plain this, so it has to be cancelled before the members it touches
// are destroyed.
ProjectsScreen::~ProjectsScreen() {
  stateSubscription_.cancel();
  disconnect(focusWatch_);
}

// Reads the bloc's present state, not lastLoaded_: while it is loading, failed or reporting a
// finished operation, the answer is the default, all. currentSortMode() works the same way with
// manual.
ProjectFilter ProjectsScreen::currentFilter() const {
  if (deps_.bloc) {
    if (const auto* loaded = std::get_if<ProjectsLoaded>(&deps_.bloc->state())) return loaded->currentFilter;
  }
  return ProjectFilter::all;
}

ProjectSortMode ProjectsScreen::currentSortMode() const {
  if (deps_.bloc) {
    if (const auto* loaded = std::get_if<ProjectsLoaded>(&deps_.bloc->state())) return loaded->sortMode;
  }
  return ProjectSortMode::manual;
}

// Without a bloc the event is dropped, so callers need no check of their own.
void ProjectsScreen::send(std::shared_ptr<const ProjectsEvent> event) {
  if (deps_.bloc) deps_.bloc->add(std::move(event));
}

// ---- states ----

void ProjectsScreen::onState(const ProjectsState& state) {
  // Each state picks its view here; the search row and the message bars follow afterwards,
  // whatever the state was.
  std::visit(
      [this](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ProjectsLoading>) {
          setStateView(View::loading, buildLoadingView(QString(), QString(), QStringLiteral("Loading projects")));
        } else if constexpr (std::is_same_v<T, ProjectsLoaded>) {
          // The holder keeps its query across visits: what filters the grid
          // must be on screen, so a new home starts with it in the field.
          if (!lastLoaded_ && search_->text() != qs(s.searchQuery)) {
            // Filling the field must not emit textChanged, or restoring the query would look like
            // the user typing a new search.
            const QSignalBlocker quiet(search_);
            search_->setText(qs(s.searchQuery));
          }
          // Stored before the view is drawn. From here on an error leaves the view alone, and
          // refreshTheme() can redraw from this copy when the bloc is in another state.
          lastLoaded_ = s;
          showLoaded(s);
        } else if constexpr (std::is_same_v<T, ProjectsError>) {
          if (!lastLoaded_) {
            // The two messages excluded below are those of a failed load or refresh. Answering
            // them with another refresh could repeat without end while the cause lasts; any other
            // failure, say of a delete, asks for the list once.
            setStateView(View::error, buildErrorView(qs(s.message)));
          } else if (s.message != "Failed to load projects" && s.message != "Failed to refresh projects") {
            // The grid stays; the holder re-reads the list once so that search,
            // filter, sort and the tile menus keep working on it.
            send(std::make_shared<RefreshProjectsEvent>());
          }
        } else if constexpr (std::is_same_v<T, ProjectOperationSuccess>) {
          // Clears the area and resets view_, so the next loaded state builds a new grid instead
          // of updating the old one.
          setStateView(View::none, nullptr);
        } else {
          setStateView(View::none, nullptr);
        }
      },
      state);
  refreshSearchRow();
  showSnackBarsFor(state);
}

void ProjectsScreen::showSnackBarsFor(const ProjectsState& state) {
  if (const auto* error = std::get_if<ProjectsError>(&state)) {
    // A refusal is shown in its own words. Other failures go through ErrorInfo, with the state's
    // message as the text for the user.
    if (error->refused) {
      showAppSnackBar(this, qs(error->message), SnackBarLevel::error, std::chrono::seconds(4), true);
    } else {
      showAppErrorSnackBar(this, ErrorInfo(qs(error->error)), qs(error->message));
    }
    return;
  }
  const auto* success = std::get_if<ProjectOperationSuccess>(&state);
  if (!success) return;
  if (success->operationType == ProjectOperationType::deleted && success->project) {
    // Copied because Undo can be tapped seconds later, when the bloc has moved on and the state
    // that held the project is gone.
    const ProjectEntity project = *success->project;
    QPointer<ProjectsScreen> self(this);
    showAppSnackBar(this, QStringLiteral("\"%1\" moved to Recently Deleted").arg(qs(project.title)),
                    SnackBarLevel::info, std::chrono::seconds(5), true,
                    SnackBarAction{QStringLiteral("Undo"), [self, project] {
                                     if (self) self->undoDelete(project);
                                   }});
    return;
  }
  showAppSnackBar(this, qs(success->message), SnackBarLevel::success);
}

// Restores through the repository, not the bloc, so the bloc knows nothing of it until the refresh
// event makes it read the list again. A failed restore sends no refresh.
void ProjectsScreen::undoDelete(const ProjectEntity& project) {
  if (!deps_.projects) return;
  auto restored = deps_.projects->restoreDeletedProject(project.id);
  if (!restored) {
    if (ProjectRepository::isOwnerOnlyRefusal(restored.error())) {
      showAppSnackBar(this, qs(restored.error().message()), SnackBarLevel::error, std::chrono::seconds(4), true);
      return;
    }
    showAppErrorSnackBar(this, ErrorInfo(qs(restored.error().message())), QStringLiteral("Failed to restore project"));
    return;
  }
  send(std::make_shared<RefreshProjectsEvent>());
  showAppSnackBar(this, QStringLiteral("Project restored"), SnackBarLevel::success);
}

// Counts books per series id. The series repository is the preferred source; if it is unset or its
// read fails, each entry of projectSeriesMap counts as one book instead. A series with no counted
// book has no entry in the result.
std::map<std::string, int> ProjectsScreen::bookCounts(const ProjectsLoaded& loaded) const {
  std::map<std::string, int> counts;
  std::optional<std::vector<series::SeriesBookEntity>> books;
  if (deps_.series) {
    auto all = deps_.series->getAllSeriesBooks();
    if (all) books = std::move(all).value();
  }
  if (!books) {
    for (const auto& [projectId, info] : loaded.projectSeriesMap) ++counts[info.seriesId];
    return counts;
  }
  // Books of projects in Recently Deleted do not count.
  std::set<std::string> live;
  // Only ids in the loaded list count: a series with three books, one of whose projects is not in
  // the list, gets 2.
  for (const ProjectEntity& p : loaded.projects) live.insert(p.id);
  for (const series::SeriesBookEntity& book : *books) {
    if (live.contains(book.projectId)) ++counts[book.seriesId];
  }
  return counts;
}

// Picks the view by a chain of early returns, so the order matters: an empty library is "syncing"
// until the first sync is complete, then "empty"; next comes "no results", and last the grid. The
// fixed views are built only on entering them, which avoids announcing the same text again at
// every state.
void ProjectsScreen::showLoaded(const ProjectsLoaded& loaded) {
  // A series is part of the library: the first-run invitation is for a library with neither.
  const bool libraryEmpty = loaded.projects.empty() && loaded.series.empty();
  if (libraryEmpty && !loaded.initialSyncComplete) {
    if (view_ != View::syncing) {
      setStateView(View::syncing, buildLoadingView(QStringLiteral("Syncing your projects..."),
                                                   QStringLiteral("Your manuscripts will appear shortly"),
                                                   QStringLiteral("Syncing your projects from the cloud")));
    }
    return;
  }
  if (libraryEmpty) {
    if (view_ != View::empty) setStateView(View::empty, buildEmptyView());
    return;
  }
  // No project matches a search or filter, series or not; series alone, unsearched, show on the grid.
  const bool narrowed = !loaded.searchQuery.empty() || loaded.currentFilter != ProjectFilter::all;
  // With no projects, two series and no search, this is false and the series show on the grid.
  // Typing a search makes narrowed true, and the same library gives "no results".
  if (loaded.filteredProjects.empty() && (narrowed || !loaded.projects.empty())) {
    if (view_ != View::noResults) setStateView(View::noResults, buildNoResultsView());
    return;
  }
  std::set<std::string> members;
  for (const auto& [projectId, info] : loaded.projectSeriesMap) members.insert(projectId);
  UnifiedProjectGridInput input;
  input.items = buildUnifiedGrid(loaded.filteredProjects, loaded.series, members, bookCounts(loaded), loaded.sortMode);
  input.projectSeriesMap = loaded.projectSeriesMap;
  input.series = loaded.series;
  // Taken from the full list, not filteredProjects, so loose projects hidden by a search or filter
  // are still passed to the grid. The stable sort keeps the list's order where sortOrder is equal.
  for (const ProjectEntity& p : loaded.projects) {
    if (!members.contains(p.id)) input.looseProjects.push_back(p);
  }
  std::stable_sort(input.looseProjects.begin(), input.looseProjects.end(),
                   [](const ProjectEntity& a, const ProjectEntity& b) { return a.sortOrder < b.sortOrder; });
  input.isManualSort = loaded.sortMode == ProjectSortMode::manual;
  // An existing grid takes the new input in place; it is replaced only after another view, or
  // none, has been set.
  if (auto* existing = grid(); existing && view_ == View::grid) {
    existing->setInput(std::move(input));
    return;
  }
  QPointer<ProjectsScreen> self(this);
  // Created without a parent: setStateView() adds it to the layout, which gives it one.
  auto* newGrid = new UnifiedProjectGrid(
      std::move(input),
      [this](ProjectCard* existing, const ProjectEntity& project, std::function<void()> started,
             std::function<void()> ended, QWidget* parent) {
        return buildProjectCard(existing, project, std::move(started), std::move(ended), parent);
      },
      [self](std::shared_ptr<const ProjectsEvent> event) {
        if (self) self->send(std::move(event));
      },
      [self](const QString& seriesId) {
        if (self && self->deps_.openSeries) self->deps_.openSeries(seriesId);
      },
      theme_);
  setStateView(View::grid, newGrid);
}

// Null whenever the state area holds another view or nothing.
UnifiedProjectGrid* ProjectsScreen::grid() const { return qobject_cast<UnifiedProjectGrid*>(stateView_.data()); }

// Takes over the widget and retires the one before it; a null widget leaves the area blank.
void ProjectsScreen::setStateView(View view, QWidget* widget) {
  if (stateView_) {
    stateView_->hide();
    // Deferred, because the change can start in a handler of a widget inside the old view, which
    // must survive until that handler returns.
    stateView_->deleteLater();
  }
  stateView_ = widget;
  view_ = view;
  if (widget) {
    stateLayout_->addWidget(widget);
    widget->show();
    announce(widget->accessibleName());
  }
  // Keeps the floating button above the view just added.
  if (fab_) fab_->raise();
}

// Speaks through the status label: the name is set first, so that a screen reader reacting to the
// NameChanged event reads the new text. Empty text leaves the last announcement in place.
void ProjectsScreen::announce(const QString& text) {
  if (text.isEmpty()) return;
  status_->setAccessibleName(text);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void ProjectsScreen::showCreateProjectDialog() {
  QPointer<ProjectsScreen> self(this);
  // The namespace is spelled out because the member of the same name hides the free function;
  // unqualified, the call would not find it.
  projects::showCreateProjectDialog(this, theme_, [self](const CreateProjectEvent& event) {
    if (self) self->send(std::make_shared<CreateProjectEvent>(event));
  });
}

void ProjectsScreen::showCreateSeriesDialog() {
  QPointer<ProjectsScreen> self(this);
  projects::showCreateSeriesDialog(this, theme_, [self](const QString& name, const std::optional<QString>& description) {
    if (!self) return;
    // An absent description stays nullopt and is not turned into an empty string.
    self->send(std::make_shared<CreateSeriesFromHomeEvent>(
        name.toStdString(), description ? std::optional<std::string>(description->toStdString()) : std::nullopt));
  });
}

void ProjectsScreen::confirmDeleteProject(const ProjectEntity& project) {
  QPointer<ProjectsScreen> self(this);
  // The id is copied because the dialog is answered later, when the list that the reference points
  // into may have been replaced.
  const std::string id = project.id;
  showDeleteProjectDialog(this, theme_, qs(project.title), [self, id] {
    if (self) self->send(std::make_shared<DeleteProjectEvent>(id));
  });
}

// Needs the loaded state for its list of series; in any other state no dialog opens.
void ProjectsScreen::showAddToSeriesDialog(const QString& projectId) {
  if (!deps_.bloc) return;
  const auto* loaded = std::get_if<ProjectsLoaded>(&deps_.bloc->state());
  if (!loaded) return;
  QPointer<ProjectsScreen> self(this);
  const std::string id = projectId.toStdString();
  projects::showAddToSeriesDialog(
      this, theme_, loaded->series,
      [self, id](const QString& seriesId) {
        if (self) self->send(std::make_shared<AddProjectToSeriesEvent>(id, seriesId.toStdString()));
      },
      [self, id](const QString& name, const QString& description) {
        if (!self || !self->deps_.series) return;
        // Created directly rather than by an event, because the new series' id is needed for the
        // event that adds the project.
        auto created = self->deps_.series->createSeries(name.toStdString(), description.toStdString());
        if (!self) return;
        if (!created) {
          const ErrorInfo error(qs(created.error().message()));
          if (self->deps_.onReport) {
            showReportableErrorSnackBar(self, error, QStringLiteral("Failed to create series"), self->deps_.onReport);
          } else {
            showAppErrorSnackBar(self, error, QStringLiteral("Failed to create series"));
          }
          return;
        }
        self->send(std::make_shared<AddProjectToSeriesEvent>(id, created.value().id));
        showAppSnackBar(self, QStringLiteral("Series \"%1\" created and project added").arg(name),
                        SnackBarLevel::success);
      });
}

void ProjectsScreen::openFilterMenu() {
  const ProjectFilter current = currentFilter();
  std::vector<PopupMenuEntry> entries;
  for (ProjectFilter f : {ProjectFilter::all, ProjectFilter::active, ProjectFilter::archived, ProjectFilter::completed}) {
    // The enum's number travels as the entry's id and is cast back when chosen, so the ids must
    // come from the enum itself. The last argument marks the filter now in force.
    entries.push_back(PopupMenuEntry::item(QString::number(static_cast<int>(f)), filterLabel(f), {}, true, false,
                                           f == current));
  }
  QPointer<ProjectsScreen> self(this);
  showPopupMenu(filterButton_, std::move(entries), theme_, true, [self](const QString& value) {
    if (self) self->chooseFilter(static_cast<ProjectFilter>(value.toInt()));
  });
}

void ProjectsScreen::openSortMode() {
  const ProjectSortMode current = currentSortMode();
  std::vector<PopupMenuEntry> entries;
  for (ProjectSortMode m : {ProjectSortMode::manual, ProjectSortMode::lastModified, ProjectSortMode::lastOpened,
                            ProjectSortMode::alphabetical, ProjectSortMode::dateCreated}) {
    entries.push_back(PopupMenuEntry::item(QString::number(static_cast<int>(m)), sortLabel(m), {}, true, false,
                                           m == current));
  }
  QPointer<ProjectsScreen> self(this);
  showPopupMenu(sortButton_, std::move(entries), theme_, true, [self](const QString& value) {
    if (self) self->chooseSortMode(static_cast<ProjectSortMode>(value.toInt()));
  });
}

void ProjectsScreen::chooseFilter(ProjectFilter filter) { send(std::make_shared<FilterProjectsEvent>(filter)); }

void ProjectsScreen::chooseSortMode(ProjectSortMode mode) {
  // The bloc re-sorts at once; the preference only remembers the choice, so a failed write does
  // not disturb the current order.
  send(std::make_shared<ChangeSortModeEvent>(mode));
  if (deps_.preferences) (void)deps_.preferences->setString(kSortModeKey, projectSortModeName(mode));
}

void ProjectsScreen::handleBackRequest() {
  const QDateTime now = QDateTime::currentDateTime();
  // A second press 1999 ms after the first leaves the application; at 2000 ms it counts as a first
  // press again and renews the hint.
  if (!lastBackPress_ || lastBackPress_->msecsTo(now) >= kBackPressWindowMs) {
    lastBackPress_ = now;
    showAppSnackBar(this, QStringLiteral("Press back again to exit"), SnackBarLevel::info);
    return;
  }
  if (deps_.closeApplication) deps_.closeApplication();
  else QCoreApplication::quit();
}

// ---- first run ----

void ProjectsScreen::runFirstRunChecks() {
  QPointer<ProjectsScreen> self(this);
  const std::optional<QVariantMap> metadata =
      deps_.signedInUserMetadata ? deps_.signedInUserMetadata() : std::optional<QVariantMap>();
  if (metadata && deps_.applyTutorialsFromServer) {
    deps_.applyTutorialsFromServer(metaBool(metadata, QStringLiteral("tutorials_globally_enabled")));
  }
  // The callbacks above belong to the application and may have closed this screen.
  if (!self) return;
  // Without an onboarding source the user counts as onboarded.
  const bool local = deps_.hasCompletedOnboarding ? deps_.hasCompletedOnboarding() : true;
  const bool remote = metaBool(metadata, QStringLiteral("onboarding_completed")).value_or(false);
  // Either record is enough. Local false and remote true marks the local one completed and goes
  // on; both false leaves for onboarding, with no tutorial.
  if (!local && !remote) {
    if (deps_.goToOnboarding) deps_.goToOnboarding();
    return;
  }
  if (remote && !local && deps_.markOnboardingCompleted) deps_.markOnboardingCompleted();
  if (!deps_.showTutorialIfNeeded) return;
  // One tutorial a visit: the home's own waits for a visit the welcome did
  // not take (a finished future: the welcome was not shown).
  if (deps_.showTutorialIfNeeded(this, QStringLiteral("welcome")).isFinished()) {
    deps_.showTutorialIfNeeded(this, QStringLiteral("projects"));
  }
}

// ---- events ----

void ProjectsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeFab();
  refreshSyncIndicator();
  if (!firstRunStarted_) {
    // Set before the timer fires, so hiding and showing the screen again does not repeat the
    // checks.
    firstRunStarted_ = true;
    QPointer<ProjectsScreen> self(this);
    // Left to the event loop because the checks can navigate away, which should not happen inside
    // the show event.
    QTimer::singleShot(0, this, [self] {
      if (self) self->runFirstRunChecks();
    });
  }
}

void ProjectsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
}

// Puts the button 16 pixels from the right and bottom edges, at least 120 by 56. In a 400 by 800
// screen, a hint of 140 by 40 gives 140 by 56 at (244, 728). It is placed by hand, so each resize
// has to repeat this.
void ProjectsScreen::placeFab() {
  if (!fab_) return;
  const QSize size = fab_->sizeHint().expandedTo(QSize(120, 56));
  fab_->resize(size);
  fab_->move(width() - size.width() - 16, height() - size.height() - 16);
  fab_->raise();
}

void ProjectsScreen::refreshTheme() {
  const ThemeData next = currentAppTheme(deps_.theme);
  // Several style and palette events can arrive for one change; after the first has been handled,
  // the rest find an equal theme and stop here.
  if (next == theme_) return;
  theme_ = next;
  applyChromeTheme();
  // The views are rebuilt in the new look.
  view_ = View::none;
  if (deps_.bloc) {
    const ProjectsState& state = deps_.bloc->state();
    if (std::holds_alternative<ProjectsLoaded>(state)) {
      // Removing the old grid first makes showLoaded() build one with the new theme; otherwise it
      // would only pass new input to the old one.
      setStateView(View::none, nullptr);
      showLoaded(std::get<ProjectsLoaded>(state));
    } else if (lastLoaded_) {
      setStateView(View::none, nullptr);
      showLoaded(*lastLoaded_);
    } else if (const auto* error = std::get_if<ProjectsError>(&state)) {
      setStateView(View::error, buildErrorView(qs(error->message)));
    }
  }
}

bool ProjectsScreen::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange: {
      const bool handled = QWidget::event(event);
      QPointer<ProjectsScreen> self(this);
      // Delayed until the event has been delivered, because refreshTheme() replaces child widgets
      // that the same change may still be reaching.
      QTimer::singleShot(0, this, [self] {
        if (self) self->refreshTheme();
      });
      return handled;
    }
    default: break;
  }
  return QWidget::event(event);
}

void ProjectsScreen::keyPressEvent(QKeyEvent* event) {
  // The system back key, as on Android. Accepting it keeps it from passing on to the parent
  // widget; the mouse's back button is treated the same way below.
  if (event->key() == Qt::Key_Back) {
    handleBackRequest();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ProjectsScreen::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    handleBackRequest();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace tellwick::projects
