/*
 * Frames a project's page with the top bar, tabs, sidebar, lower navigation and drawer, and keeps
 * them in step with the router. A choice in the sidebar, lower bar or drawer goes through
 * selectDestination, which may ask the page first, and then to the router; the router's location
 * comes back through onLocationChanged. Two methods derive what is shown: refreshNavigation from
 * selected_ and expandedGroup_, refreshLayout from window width, location and the collapsed flag.
 * Code that changes one of these values has to call the matching method. Work outside the shell
 * goes through callbacks in ShellServices, which may be unset.
 */
#include "features/shell/presentation/project_shell_screen.h"

#include "core/router/page_leave_guard.h"

#include "core/accessibility/accessibility_utils.h"
#include "core/router/app_router.h"
#include "core/router/app_router_extension.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "features/projects/data/repositories/project_repository.h"
#include "core/widgets/modal_overlay.h"
#include "features/shell/presentation/notification_panel.h"
#include "features/shell/presentation/project_bottom_navigation.h"
#include "features/shell/presentation/project_deleted_guard.h"
#include "features/shell/presentation/project_navigation_drawer.h"
#include "features/shell/presentation/project_sidebar.h"
#include "features/shell/presentation/project_top_bar.h"
#include "core/widgets/shell_style.h"
#include "features/shell/presentation/ttrpg_system_picker_dialog.h"
#include "features/shell/presentation/workspace_tab_bar.h"
#include "platform/prefs/preference_store.h"
#include "platform/router/router.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tellwick::projects {

namespace {

const QString kHome = QStringLiteral("/app");

// The one-pixel line between the sidebar and the page.
class VerticalDivider : public QWidget {
 public:
  VerticalDivider(const ThemeData& theme, QWidget* parent) : QWidget(parent), theme_(theme) { setFixedWidth(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), resolvedScheme(theme_).outlineVariant);
  }

 private:
  // Refers to the shell's theme_, which refreshTheme assigns in place, so the line needs no
  // setTheme of its own.
  const ThemeData& theme_;
};

}  // namespace

// A router given in the services wins over the application's. The result can be null, so callers
// test it before use.
router::Router* shellRouter(const ShellServices& services) { return services.router ? services.router : appRouter(); }

// The theme is read from services_ and not from the parameter, which has been moved from by then.
// Project data, the collapsed flag and the first location are loaded after the bars exist, because
// loading writes straight into them.
ProjectShellScreen::ProjectShellScreen(const QString& projectId, QWidget* page, ShellServices services,
                                       QWidget* parent)
    : QWidget(parent),
      projectId_(projectId),
      services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)),
      scope_(projectId),
      page_(page) {
  setObjectName(QStringLiteral("projectShellScreen"));
  // A screen, no control: a reader would meet it as a nameless focusable pane.
  setFocusPolicy(Qt::NoFocus);

  topBar_ = new ProjectTopBar(projectId_, theme_, this);
  // An unset callback removes the matching action from the bar; the handlers below test the
  // callback again before calling it.
  topBar_->setShareAvailable(static_cast<bool>(services_.showShareDialog));
  topBar_->setFeedbackAvailable(static_cast<bool>(services_.showFeedbackSheet));
  tabs_ = new WorkspaceTabBar(projectId_, theme_, this);
  sidebar_ = new ProjectSidebar(services_.preferences, theme_, this);
  auto* help = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_);
  help->setObjectName(QStringLiteral("shellHelpButton"));
  connect(help, &QAbstractButton::clicked, this, &ProjectShellScreen::openHelp);
  help->setVisible(static_cast<bool>(services_.showTutorial));
  sidebar_->setTrailing(help);
  sidebarDivider_ = new VerticalDivider(theme_, this);
  subRow_ = new SubDestinationRow(theme_, this);
  bottomNav_ = new ProjectBottomNavigation(theme_, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(topBar_);
  column->addWidget(tabs_);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(sidebar_);
  body->addWidget(sidebarDivider_);
  // The page may be null. It alone has a stretch factor, so it receives the width the sidebar
  // leaves.
  if (page_) body->addWidget(page_, 1);
  column->addLayout(body, 1);
  column->addWidget(subRow_);
  column->addWidget(bottomNav_);

  connect(topBar_, &ProjectTopBar::goRequested, this, &ProjectShellScreen::go);
  connect(topBar_, &ProjectTopBar::pushRequested, this, &ProjectShellScreen::push);
  connect(topBar_, &ProjectTopBar::gameSystemRequested, this, &ProjectShellScreen::openGameSystemPicker);
  connect(topBar_, &ProjectTopBar::notificationsRequested, this, &ProjectShellScreen::showNotificationPanel);
  connect(topBar_, &ProjectTopBar::openNavigationRequested, this, &ProjectShellScreen::openDrawer);
  connect(topBar_, &ProjectTopBar::toggleSidebarRequested, this, &ProjectShellScreen::toggleSidebar);
  connect(topBar_, &ProjectTopBar::shareRequested, this, [this] {
    if (services_.showShareDialog) services_.showShareDialog(this, projectId_);
  });
  connect(topBar_, &ProjectTopBar::feedbackRequested, this, [this] {
    if (services_.showFeedbackSheet) services_.showFeedbackSheet(this);
  });
  connect(tabs_, &WorkspaceTabBar::goRequested, this, &ProjectShellScreen::go);
  connect(sidebar_, &ProjectSidebar::destinationSelected, this, &ProjectShellScreen::selectDestination);
  connect(subRow_, &SubDestinationRow::destinationChosen, this, &ProjectShellScreen::selectDestination);
  connect(bottomNav_, &ProjectBottomNavigation::itemTapped, this, &ProjectShellScreen::onBottomItemTapped);

  // Project-wide state holders: see ProjectShellScope.
  if (services_.syncState) topBar_->setSyncState(services_.syncState());
  syncSubscription_ = services_.syncStates.listen([this](const SyncIndicatorState& state) {
    topBar_->setSyncState(state);
  });
  // Signed out there is nobody to notify.
  topBar_->setNotificationsAvailable(!services_.currentUserId || services_.currentUserId().has_value());
  if (services_.unreadCount) topBar_->setUnreadCount(services_.unreadCount());
  unreadSubscription_ = services_.unreadNotifications.listen([this](const int& count) {
    topBar_->setUnreadCount(count);
  });

  // Must come before the first location is handled: it sets tabletop_, which decides the groups
  // that a destination is looked up in.
  loadProjectMeta();
  loadSidebarCollapsed();

  // A deleted project leaves without asking: there is nothing left to save to.
  guard_ = new ProjectDeletedGuard(this, services_.projects, [this] {
    if (router::Router* router = shellRouter(services_)) router->go(kHome);
  }, projectId_);

  if (router::Router* router = shellRouter(services_)) {
    connect(router, &router::Router::locationChanged, this, &ProjectShellScreen::onLocationChanged);
    // The signal reports only later changes, so the present location is passed in by hand.
    onLocationChanged(router->location());
  } else {
    refreshNavigation();
  }
  // Needed for the case without a router; onLocationChanged has already done it otherwise.
  refreshLayout();
  // No first-visit tutorial of its own: the projects tutorial describes the
  // home and shows there; over the shell it would stand on the editor.
}

// Lists the Tab stops in reading order, sidebar first, although the top bar was created before it.
// Sections that are null or hidden are left out. The list is built anew on each call, so controls
// a page adds or hides are taken into account.
QList<QWidget*> ProjectShellScreen::tabStops() const {
  QList<QWidget*> stops;
  const QWidget* top = window();
  // A widget with a focus proxy is skipped, since focus would land on the proxy instead. One
  // without any area is skipped too, because the user could not see where the focus went.
  const auto takesTab = [top](QWidget* w) {
    return w->isEnabled() && w->isVisibleTo(top) && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) &&
           w->width() > 0 && w->height() > 0;
  };
  for (QWidget* section : std::initializer_list<QWidget*>{sidebar_, topBar_, tabs_, page_, subRow_, bottomNav_}) {
    if (!section || !section->isVisibleTo(top)) continue;
    if (takesTab(section)) stops.append(section);
    // Within a section the window's focus chain holds (it is a ring).
    QList<QWidget*> inside;
    // Follows the ring once around, from the section back to itself, and keeps only the section's
    // descendants.
    for (QWidget* w = section->nextInFocusChain(); w && w != section; w = w->nextInFocusChain()) {
      if (section->isAncestorOf(w) && takesTab(w)) inside.append(w);
    }
    // A part built later (a step's fields) joins the ring at the window's
    // end, which turns it: the section starts at its first control as laid
    // out, so the studio's bar and steps come before step 4's fields.
    if (inside.size() > 1) {
      for (QWidget* w : section->findChildren<QWidget*>()) {
        if (const qsizetype first = inside.indexOf(w); first >= 0) {
          // Rotating keeps the order within the ring and only moves its start. If the ring gives
          // C, D, A, B and A is the first stop among the section's children, the result is A, B,
          // C, D.
          std::rotate(inside.begin(), inside.begin() + first, inside.end());
          break;
        }
      }
    }
    stops += inside;
  }
  return stops;
}

// Replaces Qt's own Tab order by tabStops(), wrapping at both ends. When focus is on none of these
// stops, or there are none, Qt's default applies.
bool ProjectShellScreen::focusNextPrevChild(bool next) {
  const QList<QWidget*> stops = tabStops();
  const qsizetype at = stops.indexOf(QApplication::focusWidget());
  if (stops.isEmpty() || at < 0) return QWidget::focusNextPrevChild(next);
  // Going back adds size - 1 instead of subtracting 1, so the index never turns negative: with 5
  // stops, from 0 back is (0 + 4) % 5 = 4, and from 4 forward is 5 % 5 = 0.
  const qsizetype to = (at + (next ? 1 : stops.size() - 1)) % stops.size();
  QWidget* target = stops.at(to);
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  // A stop inside a scrolled list comes into view, as QScrollArea does for its own Tab.
  for (QWidget* w = target->parentWidget(); w && w != this; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(target);
  }
  return true;
}

ProjectShellScreen::~ProjectShellScreen() {
  // Finishes an open drawer while the members of the screen still exist.
  if (drawer_) drawer_->finish();
}

// A finished overlay may still be held in drawer_. Counting it as none lets openDrawer open a new
// one.
ModalOverlay* ProjectShellScreen::drawer() const {
  return drawer_ && !drawer_->isFinished() ? drawer_.data() : nullptr;
}

// The groups depend on tabletop_, so a group index such as expandedGroup_ is meaningful only for
// the list it was taken from.
const std::vector<NavGroup>& ProjectShellScreen::navGroups() const { return projectNavGroups(tabletop_); }

// The breakpoints are measured on the whole window, not on the shell's own width.
int ProjectShellScreen::windowWidth() const {
  const QWidget* w = window();
  return w ? w->width() : width();
}

bool ProjectShellScreen::reduceMotion() const {
  return theme_.extension.reduceMotion || AccessibilityUtils::isReduceMotionEnabled(this);
}

// A failed lookup and a project that does not exist both return early and leave title, project
// kind and game system at their previous values.
void ProjectShellScreen::loadProjectMeta() {
  if (!services_.projects) return;
  auto project = services_.projects->getProjectById(projectId_.toStdString());
  if (!project || !project.value()) return;
  const ProjectEntity& p = *project.value();
  title_ = QString::fromStdString(p.title);
  // Set before navGroups() is called below, which reads it.
  tabletop_ = p.projectType == ProjectType::ttrpgModule;
  const auto stored = p.ttrpgSystem();
  gameSystem_ = quick_insert::systemFromName(stored ? std::optional<QString>(QString::fromStdString(*stored)) : std::nullopt);
  topBar_->setTitle(title_);
  topBar_->setTabletopModule(tabletop_);
  topBar_->setGameSystem(gameSystem_);
  sidebar_->setGroups(navGroups());
  bottomNav_->setGroups(navGroups(), tabletop_);
}

void ProjectShellScreen::loadSidebarCollapsed() {
  if (!services_.preferences) return;
  auto stored = services_.preferences->getBool(kSidebarCollapsedKey);
  // A failed read and a value never stored both count as not collapsed.
  sidebarCollapsed_ = stored && stored.value().value_or(false);
}

void ProjectShellScreen::toggleSidebar() {
  sidebarCollapsed_ = !sidebarCollapsed_;
  refreshLayout();
  // Stored without waiting on it; a failed write leaves the choice in memory.
  if (services_.preferences) (void)services_.preferences->setBool(kSidebarCollapsedKey, sidebarCollapsed_);
}

// The order matters: location_ is read by refreshLayout, and the selection has to be updated
// before refreshNavigation shows it.
void ProjectShellScreen::onLocationChanged(const QString& location) {
  location_ = location;
  updateSelectedIndexFromRoute(location);
  topBar_->setLocation(location);
  tabs_->setLocation(location);
  refreshNavigation();
  refreshLayout();
}

// Derives the selection from the route. A location that belongs to no destination keeps the last
// selection, and one that matches the present selection leaves the opened group as the user set
// it.
void ProjectShellScreen::updateSelectedIndexFromRoute(const QString& location) {
  const auto match = destinationForLocation(location, projectId_);
  if (!match || *match == selected_) return;
  selected_ = *match;
  const auto& groups = navGroups();
  const int section = sectionIndexForDestination(groups, selected_);
  // Only a group with two or more destinations has something to choose from in the row above the
  // bottom bar. A group of one gives no expanded group. The bound check covers a section index
  // past the end.
  const bool several = section < static_cast<int>(groups.size()) && groups[section].destinations.size() >= 2;
  expandedGroup_ = several ? std::optional<int>(section) : std::nullopt;
}

void ProjectShellScreen::selectDestination(int destinationIndex) {
  // A page with unsaved edits of its own is asked before the section changes,
  // so the selection moves only once it agrees (the router's own ask that
  // follows then finds nothing to lose).
  if (PageLeaveGuard* guard = leaveGuardOf(this)) {
    // The answer may come after the screen is gone, so the callback holds a guarded pointer.
    const QPointer<ProjectShellScreen> self(this);
    guard->requestLeave([self, destinationIndex] {
      if (self) self->switchDestination(destinationIndex);
    });
    // Sets the bars to selected_, which is still the old destination while the page has not
    // agreed.
    refreshNavigation();
    return;
  }
  switchDestination(destinationIndex);
}

// Moves the highlight at once and then asks the router. Call it through selectDestination, which
// gives the page its chance to object.
void ProjectShellScreen::switchDestination(int destinationIndex) {
  selected_ = destinationAt(destinationIndex);
  refreshNavigation();
  go(destinationLocation(projectId_, selected_));
}

// A tap on a group with several destinations does not navigate; it opens the group's row, and a
// second tap closes it. A group with one destination leads straight there, an empty one does
// nothing.
void ProjectShellScreen::onBottomItemTapped(int groupIndex) {
  const auto& groups = navGroups();
  if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size())) return;
  const NavGroup& group = groups[groupIndex];
  if (group.destinations.size() >= 2) {
    expandedGroup_ = expandedGroup_ == groupIndex ? std::nullopt : std::optional<int>(groupIndex);
    refreshNavigation();
    return;
  }
  if (group.destinations.empty()) return;
  expandedGroup_.reset();
  selectDestination(destinationIndex(group.destinations.front()));
}

void ProjectShellScreen::refreshNavigation() {
  const auto& groups = navGroups();
  sidebar_->setSelectedIndex(destinationIndex(selected_));
  // An opened group is highlighted even when the current page lies in another one; once it is
  // closed, the highlight returns to the section of selected_.
  bottomNav_->setCurrentIndex(expandedGroup_.value_or(sectionIndexForDestination(groups, selected_)));
  std::optional<NavGroup> open;
  // An index past the end of the present groups leaves the row without a group.
  if (expandedGroup_ && *expandedGroup_ < static_cast<int>(groups.size())) open = groups[*expandedGroup_];
  // The last argument is true only while the shell is visible and reduced motion is off, so it is
  // false during construction.
  subRow_->setGroup(open, selected_, isVisible() && !reduceMotion());
}

// Outside write mode neither the sidebar nor the lower bars show. In write mode a window narrower
// than kNarrowBreakpoint gets the sub row and bottom bar, and one of exactly that width or more
// gets the sidebar unless it is collapsed. Calling it repeatedly is harmless, since it computes
// the whole state each time.
void ProjectShellScreen::refreshLayout() {
  const int width = windowWidth();
  const bool writeMode = isWriteMode(location_);
  drawerLayout_ = width < kNarrowBreakpoint;
  // The collapsed flag is only read here, so a window made narrow and then wide again returns to
  // the user's choice.
  const bool sidebarShown = !drawerLayout_ && writeMode && !sidebarCollapsed_;
  topBar_->setMode(topBarModeForWidth(width));
  topBar_->setOpenNavigationAvailable(drawerLayout_);
  topBar_->setSidebarToggle(!drawerLayout_ && writeMode, writeMode && !sidebarCollapsed_);
  sidebar_->setExtended(width >= kRailExtendedBreakpoint);
  sidebar_->setVisible(sidebarShown);
  sidebarDivider_->setVisible(sidebarShown);
  subRow_->setVisible(drawerLayout_ && writeMode);
  bottomNav_->setVisible(drawerLayout_ && writeMode);
  // The drawer belongs to the narrow layout; widening the window ends it.
  if (!drawerLayout_ && drawer_) drawer_->finish();
}

void ProjectShellScreen::openDrawer() {
  if (drawer()) return;
  DrawerOptions options;
  options.groups = navGroups();
  // The drawer counts rows through its groups, while selected_ is a destination, so the value is
  // converted here and converted back when a row is chosen.
  options.selectedPosition = drawerIndexFromEnumIndex(options.groups, selected_);
  options.tabletopModule = tabletop_;
  options.gameSystemLabel = gameSystem_ ? quick_insert::statBlockSystemLabel(*gameSystem_) : QString();
  options.shareAvailable = static_cast<bool>(services_.showShareDialog);
  options.notificationsAvailable = !services_.currentUserId || services_.currentUserId().has_value();
  auto* drawer = new ProjectNavigationDrawer(options, theme_);
  // The handler keeps its own copy, so a position is decoded with the same groups the drawer was
  // built from.
  const auto groups = options.groups;
  connect(drawer, &ProjectNavigationDrawer::destinationChosen, this, [this, groups](int position) {
    closeDrawerThen([this, groups, position] {
      selectDestination(destinationIndex(enumIndexFromDrawerIndex(groups, position)));
    });
  });
  connect(drawer, &ProjectNavigationDrawer::notificationsChosen, this,
          [this] { closeDrawerThen([this] { showNotificationPanel(); }); });
  connect(drawer, &ProjectNavigationDrawer::shareChosen, this, [this] {
    closeDrawerThen([this] {
      if (services_.showShareDialog) services_.showShareDialog(this, projectId_);
    });
  });
  connect(drawer, &ProjectNavigationDrawer::gameSystemChosen, this,
          [this] { closeDrawerThen([this] { openGameSystemPicker(); }); });
  connect(drawer, &ProjectNavigationDrawer::backChosen, this, [this] { closeDrawerThen([this] { go(kHome); }); });
  connect(drawer, &ProjectNavigationDrawer::settingsChosen, this,
          [this] { closeDrawerThen([this] { push(QStringLiteral("/app/settings")); }); });
  connect(drawer, &ProjectNavigationDrawer::helpChosen, this, [this] { closeDrawerThen([this] { openHelp(); }); });
  drawer_ = new ModalOverlay(this, drawer, ModalOverlay::Placement::start, theme_);
}

void ProjectShellScreen::closeDrawer() {
  if (drawer_) drawer_->finish();
}

// Finishes the drawer and runs the action on a later turn of the event loop. The click that led
// here comes from a row inside the drawer, and its signal handling has to unwind before a dialog
// opens or the page is replaced. With this as context, the timer does not fire once the screen is
// destroyed.
void ProjectShellScreen::closeDrawerThen(std::function<void()> action) {
  closeDrawer();
  QPointer<ProjectShellScreen> self(this);
  QTimer::singleShot(0, this, [self, action = std::move(action)] {
    if (self) action();
  });
}

// Starts from the current system, or qob if none is set. The choice is stored first and shown only
// after the write succeeds, so the top bar does not name a system that was not saved.
void ProjectShellScreen::openGameSystemPicker() {
  QPointer<ProjectShellScreen> self(this);
  showTtrpgSystemPickerDialog(this, gameSystem_.value_or(quick_insert::StatBlockSystem::qob), theme_,
                              [self](std::optional<quick_insert::StatBlockSystem> choice) {
                                // Ends quietly when nothing was chosen, the screen is gone or
                                // there is no repository.
                                if (!choice || !self || !self->services_.projects) return;
                                auto& repository = *self->services_.projects;
                                // Reads the project afresh, so the change is applied to the
                                // metadata as stored now and the other keys are kept.
                                auto project = repository.getProjectById(self->projectId_.toStdString());
                                if (!project) {
                                  self->reportGameSystemFailure(QString::fromStdString(project.error().message()));
                                  return;
                                }
                                // The lookup worked but found no project; unlike an error, this is
                                // not reported.
                                if (!project.value()) return;
                                Json metadata = project.value()->metadata.value_or(Json::object());
                                // A named key needs an object, so metadata of another kind, such
                                // as an array, is replaced by an empty one.
                                if (!metadata.is_object()) metadata = Json::object();
                                metadata["ttrpgSystem"] = quick_insert::statBlockSystemName(*choice).toStdString();
                                auto updated = repository.updateProject(project.value()->copyWith(std::nullopt, metadata));
                                if (!updated) {
                                  self->reportGameSystemFailure(QString::fromStdString(updated.error().message()));
                                  return;
                                }
                                self->gameSystem_ = choice;
                                self->topBar_->setGameSystem(choice);
                                showAppSnackBar(self, QStringLiteral("Game system set to ") +
                                                          quick_insert::statBlockSystemLabel(*choice));
                              });
}

// Takes the reporter from the services if there is one and the app's error snack bar otherwise,
// with the same message for both.
void ProjectShellScreen::reportGameSystemFailure(const QString& error) {
  const QString message = QStringLiteral("Failed to update game system");
  if (services_.showReportableError) {
    services_.showReportableError(this, ErrorInfo(error), message);
  } else {
    showAppErrorSnackBar(this, ErrorInfo(error), message);
  }
}

void ProjectShellScreen::showNotificationPanel() {
  QPointer<ProjectShellScreen> self(this);
  projects::showNotificationPanel(this, theme_, services_.notificationList, [self](const QString& documentId) {
    if (!self) return;
    // The document opens in its own project; one this device does not have
    // opens nothing (the tap has marked it read).
    QString projectId = self->projectId_;
    // Without this lookup the document is opened in the current project.
    if (self->services_.documentProject) {
      const std::optional<QString> owner = self->services_.documentProject(documentId);
      if (!owner) return;
      projectId = *owner;
    }
    if (router::Router* router = shellRouter(self->services_)) {
      AppRouterExtension(*router).goToEditor(projectId, documentId);
    }
  });
}

void ProjectShellScreen::openHelp() {
  if (services_.showTutorial) services_.showTutorial(this, QString::fromLatin1(kProjectsTutorial));
}

void ProjectShellScreen::go(const QString& location) {
  // The shell's ways out (the top bar's back arrow, the workspace tabs, the
  // drawer) replace the page: the router asks one with unsaved edits first.
  if (router::Router* router = shellRouter(services_)) router->go(location);
}

void ProjectShellScreen::push(const QString& location) {
  if (router::Router* router = shellRouter(services_)) router->push(location);
}

// The back key and the mouse's back button both lead home, whatever was visited before, and take
// the same way through go() as the bars.
void ProjectShellScreen::handleSystemBack() { go(kHome); }

// Returns early when the theme is unchanged, so palette events without a visible effect cause no
// repaint. Otherwise theme_ is replaced first and then passed on to the bars.
void ProjectShellScreen::refreshTheme() {
  const ThemeData next = currentAppTheme(services_.theme);
  if (next == theme_) return;
  theme_ = next;
  topBar_->setTheme(theme_);
  tabs_->setTheme(theme_);
  sidebar_->setTheme(theme_);
  subRow_->setTheme(theme_);
  bottomNav_->setTheme(theme_);
  // Buttons placed inside the sidebar are given the theme here one by one, in addition to the
  // sidebar itself.
  for (IconButton* button : sidebar_->findChildren<IconButton*>()) button->setTheme(theme_);
  update();
}

// The constructor may run before the shell sits in its final window, so the first resize also
// corrects the layout chosen there.
void ProjectShellScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refreshLayout();
}

void ProjectShellScreen::changeEvent(QEvent* event) {
  // Reacts to a palette change of the application as well as of this widget; refreshTheme decides
  // whether anything differs.
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange) refreshTheme();
  QWidget::changeEvent(event);
}

void ProjectShellScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Back) {
    handleSystemBack();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ProjectShellScreen::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    handleSystemBack();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// Fills the whole area behind the bars and the page. A theme without a valid scaffold colour falls
// back to the scheme's surface.
void ProjectShellScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), theme_.scaffoldBackgroundColor.isValid() ? theme_.scaffoldBackgroundColor
                                                                    : resolvedScheme(theme_).surface);
}

}  // namespace tellwick::projects
