#include "features/projects/presentation/projects_screen.h"
#include "platform/state/continue_in.h"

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
#include "core/utils/error_sanitizer.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/presentation/add_to_series_dialog.h"
#include "features/projects/presentation/create_project_dialog.h"
#include "features/projects/presentation/home_form_dialogs.h"
#include "features/projects/presentation/home_popup_menu.h"
#include "features/projects/presentation/home_style.h"
#include "features/projects/presentation/notebook_lines_background.h"
#include "features/projects/presentation/painted_illustrations.h"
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
constexpr qint64 kBackPressWindowMs = 2000;




QLabel* centredLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setFont(font);
  setForeground(label, color);
  return label;
}

std::optional<bool> metaBool(const std::optional<QVariantMap>& metadata, const QString& key) {
  if (!metadata) return std::nullopt;
  const auto it = metadata->find(key);
  if (it == metadata->end() || it->typeId() != QMetaType::Bool) return std::nullopt;
  return it->toBool();
}

// A small spinning arc.
class BusyIndicator : public QWidget {
 public:
  BusyIndicator(int size, const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(size, size);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] {
      angle_ = (angle_ + 8) % 360;
      update();
    });
    timer->start(33);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(3.0, width() / 12.0);
    painter.setPen(QPen(color_, w, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(w, w, -w, -w);
    painter.drawArc(box, -angle_ * 16, 270 * 16);
  }

 private:
  QColor color_;
  int angle_ = 0;
};

// The app bar's strip.
class AppBarStrip : public QWidget {
 public:
  explicit AppBarStrip(QWidget* parent) : QWidget(parent) {}
  void setColors(const QColor& background, const QColor& divider) {
    background_ = background;
    divider_ = divider;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), background_);
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider_);
  }

 private:
  QColor background_;
  QColor divider_;
};

}  // namespace

QString ProjectsScreen::filterLabel(ProjectFilter filter) {
  switch (filter) {
    case ProjectFilter::all: return QStringLiteral("All Projects");
    case ProjectFilter::active: return QStringLiteral("Active");
    case ProjectFilter::archived: return QStringLiteral("Archived");
    case ProjectFilter::completed: return QStringLiteral("Completed");
  }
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

ProjectsScreen::ProjectsScreen(ProjectsScreenDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), theme_(currentHomeTheme(deps_.theme)) {
  if (!deps_.clock) deps_.clock = [] { return DateTime::now(); };
  setAccessibleName(QStringLiteral("Projects"));
  if (deps_.preferences) (void)deps_.preferences->remove(kLegacyGroupBySeriesKey);
  buildChrome();
  applyChromeTheme();
  if (deps_.bloc) {
    stateSubscription_ = deps_.bloc->stream().listen([this](const ProjectsState& state) { onState(state); });
    onState(deps_.bloc->state());
  }
}

ProjectsScreen::~ProjectsScreen() { stateSubscription_.cancel(); }

void ProjectsScreen::buildChrome() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* bar = new AppBarStrip(this);
  appBar_ = bar;
  appBar_->setFixedHeight(64);
  auto* barRow = new QHBoxLayout(appBar_);
  barRow->setContentsMargins(16, 0, 8, 1);
  barRow->setSpacing(4);
  appIcon_ = new IconView(QStringLiteral("auto_stories"), 26, QColor(), appBar_, false);
  appIcon_->setRotation(-0.15);
  markDecorative(appIcon_);
  barRow->addWidget(appIcon_);
  barRow->addSpacing(6);
  appTitle_ = new QLabel(QStringLiteral("tellwick"), appBar_);
  appTitle_->setTextFormat(Qt::PlainText);
  barRow->addWidget(appTitle_);
  barRow->addStretch(1);
  if (deps_.syncIndicator && deps_.showSyncIndicator && deps_.showSyncIndicator()) {
    syncIndicator_ = deps_.syncIndicator(appBar_, [this] { send(std::make_shared<RefreshProjectsEvent>()); });
    if (syncIndicator_) barRow->addWidget(syncIndicator_);
  }
  recentlyDeleted_ = new HomeIconButton(QStringLiteral("delete_outline"), QStringLiteral("Recently deleted"), appBar_);
  help_ = new HomeIconButton(QStringLiteral("help_outline"), QStringLiteral("Help"), appBar_);
  settings_ = new HomeIconButton(QStringLiteral("settings"), QStringLiteral("Open settings"), appBar_);
  for (HomeIconButton* b : {recentlyDeleted_, help_, settings_}) barRow->addWidget(b);
  connect(recentlyDeleted_, &QAbstractButton::clicked, this, [this] {
    if (deps_.push) deps_.push(QStringLiteral("/app/recently-deleted"));
  });
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (deps_.showTutorial) deps_.showTutorial(this, QStringLiteral("projects"));
  });
  connect(settings_, &QAbstractButton::clicked, this, [this] {
    if (deps_.push) deps_.push(QStringLiteral("/app/settings"));
  });
  root->addWidget(appBar_);

  auto* column = new QWidget;
  auto* body = new QVBoxLayout(column);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  if (deps_.installBanner) {
    if (QWidget* banner = deps_.installBanner(column)) body->addWidget(banner);
  }

  searchRow_ = new QWidget(column);
  searchRow_->setAccessibleName(QStringLiteral("Project search and filtering controls"));
  auto* row = new QHBoxLayout(searchRow_);
  row->setContentsMargins(16, 8, 8, 9);
  row->setSpacing(4);
  search_ = new QLineEdit(searchRow_);
  search_->setAccessibleName(QStringLiteral("Search projects"));
  search_->setAccessibleDescription(QStringLiteral("Type to filter projects by title or description"));
  search_->setPlaceholderText(QStringLiteral("Search projects"));
  search_->setMinimumHeight(44);
  row->addWidget(search_, 1);
  // The field's own action icons are drawn small; the search mark is a view of its own.
  searchIcon_ = new IconView(QStringLiteral("search"), 20, QColor(), search_);
  searchIcon_->move(14, 12);
  search_->setTextMargins(30, 0, 0, 0);
  clearAction_ = new QAction(search_);
  clearAction_->setToolTip(QStringLiteral("Clear search text"));
  clearAction_->setText(QStringLiteral("Clear search text"));
  clearAction_->setVisible(false);
  search_->addAction(clearAction_, QLineEdit::TrailingPosition);
  connect(clearAction_, &QAction::triggered, this, [this] {
    search_->clear();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
    if (from == search_ || to == search_) refreshSearchRow();
  });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    refreshSearchRow();
    send(std::make_shared<SearchProjectsEvent>(text.toStdString()));
  });
  filterButton_ = new HomeIconButton(QStringLiteral("filter_list"), QStringLiteral("Filter projects"), searchRow_);
  filterButton_->setAccessibleDescription(QStringLiteral("Opens a menu with project status filters"));
  sortButton_ = new HomeIconButton(QStringLiteral("sort"), QStringLiteral("Sort projects"), searchRow_);
  sortButton_->setAccessibleDescription(QStringLiteral("Opens a menu with project sort options"));
  newSeriesButton_ = new HomeIconButton(QStringLiteral("create_new_folder"), QStringLiteral("New series"), searchRow_);
  for (HomeIconButton* b : {filterButton_, sortButton_, newSeriesButton_}) row->addWidget(b);
  connect(filterButton_, &QAbstractButton::clicked, this, &ProjectsScreen::openFilterMenu);
  connect(sortButton_, &QAbstractButton::clicked, this, &ProjectsScreen::openSortMode);
  connect(newSeriesButton_, &QAbstractButton::clicked, this, &ProjectsScreen::showCreateSeriesDialog);
  body->addWidget(searchRow_);

  stateArea_ = new QWidget(column);
  stateLayout_ = new QVBoxLayout(stateArea_);
  stateLayout_->setContentsMargins(0, 0, 0, 0);
  body->addWidget(stateArea_, 1);

  background_ = new NotebookLinesBackground(column, this);
  root->addWidget(background_, 1);

  fab_ = new QPushButton(QStringLiteral("New Project"), this);
  fab_->setAccessibleName(QStringLiteral("Create new project"));
  fab_->setAccessibleDescription(QStringLiteral("Opens a dialog to create a new writing project"));
  fab_->setCursor(Qt::PointingHandCursor);
  fab_->setAutoDefault(false);
  fab_->setMinimumHeight(56);
  connect(fab_, &QPushButton::clicked, this, &ProjectsScreen::showCreateProjectDialog);

  status_ = new QLabel(this);
  status_->setGeometry(0, 0, 1, 1);
  status_->lower();
  refreshSearchRow();
}

void ProjectsScreen::applyChromeTheme() {
  const ColorScheme s = resolvedScheme(theme_);
  const QColor barBack = theme_.appBarTheme.backgroundColor.isValid() ? theme_.appBarTheme.backgroundColor
                                                                       : theme_.scaffoldBackgroundColor;
  const QColor barFore = theme_.appBarTheme.foregroundColor.isValid() ? theme_.appBarTheme.foregroundColor : s.onSurface;
  static_cast<AppBarStrip*>(appBar_)->setColors(barBack, ruleColor(theme_));
  appIcon_->setColor(s.primary);
  appTitle_->setFont(homeFont(theme_.textTheme.titleLarge, 700));
  setForeground(appTitle_, barFore);
  const QColor actions = theme_.appBarTheme.actionsIconColor.isValid() ? theme_.appBarTheme.actionsIconColor : barFore;
  for (HomeIconButton* b : {recentlyDeleted_, help_, settings_}) {
    b->setTheme(theme_);
    b->setIconColor(actions);
  }
  for (HomeIconButton* b : {filterButton_, sortButton_, newSeriesButton_}) b->setTheme(theme_);
  background_->setColors(theme_.scaffoldBackgroundColor, withOpacity(s.primary, 0.04));
  searchRow_->setStyleSheet(QString());
  searchRow_->setAutoFillBackground(false);
  clearAction_->setIcon(homeIcon(QStringLiteral("close"), s.onSurfaceVariant, 18));
  searchIcon_->setColor(s.onSurfaceVariant);
  fab_->setIcon(homeIcon(QStringLiteral("edit"), s.onPrimaryContainer, 20));
  fab_->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: %3; border-radius: 16px; "
                                     "padding: 0px 20px; min-height: 56px; font-weight: 600; }"
                                     "QPushButton:hover { background-color: %4; }"
                                     "QPushButton:focus { border: 2px solid %5; }")
                          .arg(cssColor(s.primaryContainer), cssColor(s.onPrimaryContainer),
                               theme_.extension.isEink ? QStringLiteral("2px solid %1").arg(cssColor(s.outline))
                                                       : QStringLiteral("none"),
                               cssColor(QColor::fromRgbF(
                                   s.primaryContainer.redF() * 0.92 + s.onPrimaryContainer.redF() * 0.08,
                                   s.primaryContainer.greenF() * 0.92 + s.onPrimaryContainer.greenF() * 0.08,
                                   s.primaryContainer.blueF() * 0.92 + s.onPrimaryContainer.blueF() * 0.08)),
                               cssColor(s.primary)));
  fab_->setFont(homeFont(theme_.textTheme.labelLarge, 600));
  if (!theme_.extension.isEink) {
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(fab_->graphicsEffect());
    if (!shadow) {
      shadow = new QGraphicsDropShadowEffect(fab_);
      fab_->setGraphicsEffect(shadow);
    }
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(withOpacity(s.shadow, 0.3));
  } else {
    fab_->setGraphicsEffect(nullptr);
  }
  fab_->adjustSize();
  placeFab();
  refreshSearchRow();
}

void ProjectsScreen::refreshSearchRow() {
  const bool hasText = !search_->text().isEmpty();
  clearAction_->setVisible(hasText);
  // The label reads until the field is focused; then the italic hint.
  const bool focused = search_->hasFocus();
  search_->setPlaceholderText(focused ? QStringLiteral("Search your manuscripts...") : QStringLiteral("Search projects"));
  QFont font = homeFont(theme_.textTheme.bodyLarge);
  font.setItalic(!hasText && focused);
  search_->setFont(font);
  const QString filter = filterLabel(currentFilter());
  filterButton_->setToolTip(QStringLiteral("Filter projects: ") + filter);
  setAccessibleValue(filterButton_, filter);
  const QString sort = sortLabel(currentSortMode());
  sortButton_->setToolTip(QStringLiteral("Sort projects: ") + sort);
  setAccessibleValue(sortButton_, sort);
}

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

void ProjectsScreen::send(std::shared_ptr<const ProjectsEvent> event) {
  if (deps_.bloc) deps_.bloc->add(std::move(event));
}

// ---- states ----

void ProjectsScreen::onState(const ProjectsState& state) {
  std::visit(
      [this](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ProjectsLoading>) {
          setStateView(View::loading, buildLoadingView(QString(), QString(), QStringLiteral("Loading projects")));
        } else if constexpr (std::is_same_v<T, ProjectsLoaded>) {
          // The holder keeps its query across visits: what filters the grid
          // must be on screen, so a new home starts with it in the field.
          if (!lastLoaded_ && search_->text() != qs(s.searchQuery)) {
            const QSignalBlocker quiet(search_);
            search_->setText(qs(s.searchQuery));
          }
          lastLoaded_ = s;
          showLoaded(s);
        } else if constexpr (std::is_same_v<T, ProjectsError>) {
          if (!lastLoaded_) {
            setStateView(View::error, buildErrorView(qs(s.message)));
          } else if (s.message != "Failed to load projects" && s.message != "Failed to refresh projects") {
            // The grid stays; the holder re-reads the list once so that search,
            // filter, sort and the tile menus keep working on it.
            send(std::make_shared<RefreshProjectsEvent>());
          }
        } else if constexpr (std::is_same_v<T, ProjectOperationSuccess>) {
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
    showAppErrorSnackBar(this, ErrorInfo(qs(error->error)), qs(error->message));
    return;
  }
  const auto* success = std::get_if<ProjectOperationSuccess>(&state);
  if (!success) return;
  if (success->operationType == ProjectOperationType::deleted && success->project) {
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

void ProjectsScreen::undoDelete(const ProjectEntity& project) {
  if (!deps_.projects) return;
  auto restored = deps_.projects->restoreDeletedProject(project.id);
  if (!restored) {
    showAppErrorSnackBar(this, ErrorInfo(qs(restored.error().message())), QStringLiteral("Failed to restore project"));
    return;
  }
  send(std::make_shared<RefreshProjectsEvent>());
  showAppSnackBar(this, QStringLiteral("Project restored"), SnackBarLevel::success);
}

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
  for (const ProjectEntity& p : loaded.projects) live.insert(p.id);
  for (const series::SeriesBookEntity& book : *books) {
    if (live.contains(book.projectId)) ++counts[book.seriesId];
  }
  return counts;
}

void ProjectsScreen::showLoaded(const ProjectsLoaded& loaded) {
  if (loaded.projects.empty() && !loaded.initialSyncComplete) {
    if (view_ != View::syncing) {
      setStateView(View::syncing, buildLoadingView(QStringLiteral("Syncing your projects..."),
                                                   QStringLiteral("Your manuscripts will appear shortly"),
                                                   QStringLiteral("Syncing your projects from the cloud")));
    }
    return;
  }
  if (loaded.projects.empty()) {
    if (view_ != View::empty) setStateView(View::empty, buildEmptyView());
    return;
  }
  if (loaded.filteredProjects.empty()) {
    if (view_ != View::noResults) setStateView(View::noResults, buildNoResultsView());
    return;
  }
  std::set<std::string> members;
  for (const auto& [projectId, info] : loaded.projectSeriesMap) members.insert(projectId);
  UnifiedProjectGridInput input;
  input.items = buildUnifiedGrid(loaded.filteredProjects, loaded.series, members, bookCounts(loaded), loaded.sortMode);
  input.projectSeriesMap = loaded.projectSeriesMap;
  input.series = loaded.series;
  for (const ProjectEntity& p : loaded.projects) {
    if (!members.contains(p.id)) input.looseProjects.push_back(p);
  }
  std::stable_sort(input.looseProjects.begin(), input.looseProjects.end(),
                   [](const ProjectEntity& a, const ProjectEntity& b) { return a.sortOrder < b.sortOrder; });
  input.isManualSort = loaded.sortMode == ProjectSortMode::manual;
  if (auto* existing = grid(); existing && view_ == View::grid) {
    existing->setInput(std::move(input));
    return;
  }
  QPointer<ProjectsScreen> self(this);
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

UnifiedProjectGrid* ProjectsScreen::grid() const { return qobject_cast<UnifiedProjectGrid*>(stateView_.data()); }

void ProjectsScreen::setStateView(View view, QWidget* widget) {
  if (stateView_) {
    stateView_->hide();
    stateView_->deleteLater();
  }
  stateView_ = widget;
  view_ = view;
  if (widget) {
    stateLayout_->addWidget(widget);
    widget->show();
    announce(widget->accessibleName());
  }
  if (fab_) fab_->raise();
}

void ProjectsScreen::announce(const QString& text) {
  if (text.isEmpty()) return;
  status_->setAccessibleName(text);
  if (QAccessible::isActive()) {
    QAccessibleEvent event(status_, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
}

QWidget* ProjectsScreen::buildLoadingView(const QString& line, const QString& subline, const QString& announcement) {
  const ColorScheme s = resolvedScheme(theme_);
  auto* view = new QWidget;
  view->setAccessibleName(announcement);
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  column->addWidget(new BusyIndicator(line.isEmpty() ? 40 : 28, s.primary, view), 0, Qt::AlignHCenter);
  if (!line.isEmpty()) {
    column->addSpacing(16);
    column->addWidget(centredLabel(line, homeFont(theme_.textTheme.titleMedium), s.onSurface, view));
    column->addSpacing(4);
    column->addWidget(centredLabel(subline, homeFont(theme_.textTheme.bodyMedium), s.onSurfaceVariant, view));
  }
  column->addStretch(1);
  return view;
}

QWidget* ProjectsScreen::buildEmptyView() {
  const ColorScheme s = resolvedScheme(theme_);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAccessibleName(QStringLiteral("Welcome to tellwick. Create your first project to get started."));
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 32, 24, 96);
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new ManuscriptIllustration(150, s.primary, content), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  column->addWidget(centredLabel(QStringLiteral("Your story begins here"), homeFont(theme_.textTheme.headlineSmall, 600),
                                 s.onSurface, content));
  column->addSpacing(24);
  auto* begin = new QPushButton(QStringLiteral("Begin Your First Manuscript"), content);
  begin->setProperty(kButtonVariantProperty, QStringLiteral("filled"));
  begin->setIcon(homeIcon(QStringLiteral("edit"), theme_.filledButtonTheme.foregroundColor.isValid()
                                                       ? theme_.filledButtonTheme.foregroundColor
                                                       : s.onPrimary,
                          18));
  begin->setMinimumHeight(48);
  begin->setAutoDefault(false);
  begin->setCursor(Qt::PointingHandCursor);
  connect(begin, &QPushButton::clicked, this, &ProjectsScreen::showCreateProjectDialog);
  column->addWidget(begin, 0, Qt::AlignHCenter);
  column->addSpacing(28);
  auto* divider = new PenbrookDivider(content);
  divider->setColor(ruleColor(theme_));
  divider->setFixedWidth(440);
  column->addWidget(divider, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  auto* quote = new WritingQuote(content);
  quote->setStyle(homeFont(theme_.textTheme.bodyMedium), homeFont(theme_.textTheme.labelSmall), s.onSurface);
  column->addWidget(quote, 0, Qt::AlignHCenter);
  column->addStretch(1);
  scroll->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget switches it on
  return scroll;
}

QWidget* ProjectsScreen::buildNoResultsView() {
  const ColorScheme s = resolvedScheme(theme_);
  auto* view = new QWidget;
  view->setAccessibleName(QStringLiteral("No projects found. Try adjusting your search or filter."));
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  column->addWidget(new QuillPenIllustration(100, withOpacity(s.primary, 0.4), view), 0, Qt::AlignHCenter);
  column->addSpacing(16);
  column->addWidget(centredLabel(QStringLiteral("No manuscripts found"), homeFont(theme_.textTheme.titleMedium, 600),
                                 s.onSurface, view));
  column->addSpacing(6);
  column->addWidget(centredLabel(QStringLiteral("Try adjusting your search or filter"),
                                 homeFont(theme_.textTheme.bodyMedium, 0, true), s.onSurfaceVariant, view));
  column->addStretch(2);
  return view;
}

QWidget* ProjectsScreen::buildErrorView(const QString& message) {
  const ColorScheme s = resolvedScheme(theme_);
  auto* view = new QWidget;
  view->setAccessibleName(QStringLiteral("Error loading projects: %1. Retry button available.").arg(message));
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  auto* icon = new IconView(QStringLiteral("error_outline"), 64, s.error, view);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  column->addWidget(centredLabel(message, homeFont(theme_.textTheme.bodyLarge), s.onSurface, view));
  column->addSpacing(16);
  auto* retry = new QPushButton(QStringLiteral("Retry"), view);
  retry->setAccessibleName(QStringLiteral("Retry loading projects"));
  retry->setMinimumSize(96, 48);
  retry->setAutoDefault(false);
  connect(retry, &QPushButton::clicked, this, [this] { send(std::make_shared<LoadProjectsEvent>()); });
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return view;
}

// ---- tiles ----

ProjectCard* ProjectsScreen::buildProjectCard(ProjectCard* existing, const ProjectEntity& project,
                                              std::function<void()> dragStarted, std::function<void()> dragEnded,
                                              QWidget* parent) {
  std::optional<ProjectSeriesInfo> info;
  bool manual = true;
  if (lastLoaded_) {
    if (auto it = lastLoaded_->projectSeriesMap.find(project.id); it != lastLoaded_->projectSeriesMap.end()) {
      info = it->second;
    }
    manual = lastLoaded_->sortMode == ProjectSortMode::manual;
  }
  const std::string id = project.id;
  const QString title = qs(project.title);
  const QString description = project.description ? qs(*project.description) : QString();
  const bool archived = project.status == ProjectStatus::archived;
  QPointer<ProjectsScreen> self(this);
  ProjectCardCallbacks callbacks;
  callbacks.onTap = [self, id] {
    if (!self) return;
    self->send(std::make_shared<OpenProjectEvent>(id));
    if (self->deps_.openProject) self->deps_.openProject(qs(id));
  };
  callbacks.onEdit = [self, id, title, description] {
    if (!self) return;
    showEditProjectDialog(self, self->theme_, title, description,
                          [self, id](const QString& newTitle, const std::optional<QString>& newDescription) {
                            if (!self) return;
                            self->send(std::make_shared<EditProjectDetailsEvent>(
                                id, newTitle.toStdString(),
                                newDescription ? std::optional<std::string>(newDescription->toStdString())
                                               : std::nullopt));
                          });
  };
  // "Restore" of an archived tile makes it active again.
  callbacks.onArchive = [self, id, archived] {
    if (!self) return;
    if (archived) self->send(std::make_shared<RestoreProjectEvent>(id));
    else self->send(std::make_shared<ArchiveProjectEvent>(id));
  };
  callbacks.onDelete = [self, project] {
    if (self) self->confirmDeleteProject(project);
  };
  callbacks.onAddToSeries = [self, id] {
    if (self) self->showAddToSeriesDialog(qs(id));
  };
  callbacks.onRemoveFromSeries = [self, id] {
    if (!self || !self->lastLoaded_) return;
    const auto it = self->lastLoaded_->projectSeriesMap.find(id);
    if (it == self->lastLoaded_->projectSeriesMap.end()) return;
    self->send(std::make_shared<RemoveProjectFromSeriesEvent>(id, it->second.seriesBookId));
  };
  callbacks.onDragStarted = std::move(dragStarted);
  callbacks.onDragEnded = std::move(dragEnded);
  ProjectCard* card = existing;
  if (card) {
    card->setProject(project, info);
    card->setCallbacks(std::move(callbacks));
  } else {
    card = new ProjectCard(project, info, std::move(callbacks), theme_, parent, deps_.clock);
  }
  card->setDragSource(manual, qs(id));
  return card;
}

// ---- actions ----

void ProjectsScreen::showCreateProjectDialog() {
  QPointer<ProjectsScreen> self(this);
  projects::showCreateProjectDialog(this, theme_, [self](const CreateProjectEvent& event) {
    if (self) self->send(std::make_shared<CreateProjectEvent>(event));
  });
}

void ProjectsScreen::showCreateSeriesDialog() {
  QPointer<ProjectsScreen> self(this);
  projects::showCreateSeriesDialog(this, theme_, [self](const QString& name, const std::optional<QString>& description) {
    if (!self) return;
    self->send(std::make_shared<CreateSeriesFromHomeEvent>(
        name.toStdString(), description ? std::optional<std::string>(description->toStdString()) : std::nullopt));
  });
}

void ProjectsScreen::confirmDeleteProject(const ProjectEntity& project) {
  QPointer<ProjectsScreen> self(this);
  const std::string id = project.id;
  showDeleteProjectDialog(this, theme_, qs(project.title), [self, id] {
    if (self) self->send(std::make_shared<DeleteProjectEvent>(id));
  });
}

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
  send(std::make_shared<ChangeSortModeEvent>(mode));
  if (deps_.preferences) (void)deps_.preferences->setString(kSortModeKey, projectSortModeName(mode));
}

void ProjectsScreen::handleBackRequest() {
  const QDateTime now = QDateTime::currentDateTime();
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
  if (!self) return;
  // Without an onboarding source the user counts as onboarded.
  const bool local = deps_.hasCompletedOnboarding ? deps_.hasCompletedOnboarding() : true;
  const bool remote = metaBool(metadata, QStringLiteral("onboarding_completed")).value_or(false);
  if (!local && !remote) {
    if (deps_.goToOnboarding) deps_.goToOnboarding();
    return;
  }
  if (remote && !local && deps_.markOnboardingCompleted) deps_.markOnboardingCompleted();
  if (!deps_.showTutorialIfNeeded) return;
  continueIn(this, deps_.showTutorialIfNeeded(this, QStringLiteral("welcome")), [self] {
    if (self && self->deps_.showTutorialIfNeeded) self->deps_.showTutorialIfNeeded(self, QStringLiteral("projects"));
  });
}

// ---- events ----

void ProjectsScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeFab();
  if (!firstRunStarted_) {
    firstRunStarted_ = true;
    QPointer<ProjectsScreen> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->runFirstRunChecks();
    });
  }
}

void ProjectsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
}

void ProjectsScreen::placeFab() {
  if (!fab_) return;
  const QSize size = fab_->sizeHint().expandedTo(QSize(120, 56));
  fab_->resize(size);
  fab_->move(width() - size.width() - 16, height() - size.height() - 16);
  fab_->raise();
}

void ProjectsScreen::refreshTheme() {
  const ThemeData next = currentHomeTheme(deps_.theme);
  if (next == theme_) return;
  theme_ = next;
  applyChromeTheme();
  // The views are rebuilt in the new look.
  view_ = View::none;
  if (deps_.bloc) {
    const ProjectsState& state = deps_.bloc->state();
    if (std::holds_alternative<ProjectsLoaded>(state)) {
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
