/*
 * Drives the whole project shell in a window, through clicks, keys, accessible actions and router
 * calls, and checks what the user would then see. A typical test adds a project, opens its
 * location at a chosen width, acts, lets the event loop settle and compares the router's location
 * with the state of the sidebar, bars and stored preferences. The shell is usually fetched anew
 * through shell() after opening or resizing, and a test that changes the application's theme puts
 * it back. Two tests need no project: one shows the game system picker on a bare host widget, the
 * other computes the overflow menu's position from plain rectangles.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "core/router/page_leave_guard.h"
#include "core/widgets/enter_key_activation.h"
#include "core/widgets/modal_overlay.h"
#include "features/shell/presentation/project_bottom_navigation.h"
#include "features/shell/presentation/project_navigation_drawer.h"
#include "features/shell/presentation/project_sidebar.h"
#include "features/shell/presentation/project_top_bar.h"
#include "features/shell/presentation/ttrpg_system_picker_dialog.h"
#include "features/shell/presentation/workspace_tab_bar.h"
#include "ui/project_shell/shell_test_support.h"

namespace tellwick::projects {
namespace {

using testing::ShellUiTest;
using testing::SnackBarRecorder;
using tellwick::testing::waitUntil;

class ProjectShellTest : public ShellUiTest {
 protected:
  // Builds on projectBasePath, so an expected location escapes the project id just as the
  // navigation code does. The suffix is appended as it stands and has to bring its own leading
  // slash; an empty one gives the editor's location.
  QString projectPath(const std::string& id, const char* suffix = "") {
    return projectBasePath(QString::fromStdString(id)) + QLatin1String(suffix);
  }
};

TEST_F(ProjectShellTest, LayoutFollowsTheWindowWidth) {
  const std::string id = addProject("Layouts");
  struct Case {
    int width;
    bool drawer;
    ProjectTopBarMode mode;
    int sidebarWidth;  // 0: no sidebar
  };
  // The sidebar's width and the bar's mode change at different limits: at 900 the bar is already
  // full while the sidebar is still narrow, and it extends by 1200. At 599 the sidebar gives way
  // to the drawer and the bottom navigation.
  const std::vector<Case> cases = {
      {599, true, ProjectTopBarMode::mobile, 0},
      {600, false, ProjectTopBarMode::compact, ProjectSidebar::kNarrowWidth},
      {900, false, ProjectTopBarMode::full, ProjectSidebar::kNarrowWidth},
      {1200, false, ProjectTopBarMode::full, ProjectSidebar::kExtendedWidth},
  };
  // Opened once and then resized, so the layout has to follow a live change of width and not just
  // the width at opening.
  open(projectPath(id), 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    resize(c.width);
    ProjectShellScreen* s = shell();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->isDrawerLayout(), c.drawer);
    EXPECT_EQ(s->topBar()->mode(), c.mode);
    // A control that the current mode does not offer is null rather than hidden, so callers must
    // test these pointers before use.
    EXPECT_EQ(s->topBar()->openNavigationButton() != nullptr, c.drawer);
    EXPECT_EQ(s->bottomNavigation()->isVisible(), c.drawer);
    EXPECT_EQ(s->sidebar()->isVisible(), c.sidebarWidth > 0);
    if (c.sidebarWidth > 0) {
      EXPECT_EQ(s->sidebar()->width(), c.sidebarWidth);
    }
    // The compact bar folds notifications, sharing and feedback into its menu.
    EXPECT_EQ(s->topBar()->overflowButton() != nullptr, c.mode == ProjectTopBarMode::compact);
    EXPECT_EQ(s->topBar()->notificationsButton() != nullptr, c.mode == ProjectTopBarMode::full);
  }
  // The loop ended at 1200, where there is no drawer button, so the window has to be narrowed
  // again first.
  resize(599);
  click(shell()->topBar()->openNavigationButton());
  ASSERT_NE(shell()->drawer(), nullptr);
  auto* drawer = qobject_cast<ProjectNavigationDrawer*>(shell()->drawer()->content());
  ASSERT_NE(drawer, nullptr);
  click(drawer->entry(QStringLiteral("Timeline")));
  // The location may change some time after the click returns, hence the wait. By then the drawer
  // must be gone as well.
  EXPECT_TRUE(waitUntil([&] { return router().location() == projectPath(id, "/timeline"); }));
  EXPECT_EQ(shell()->drawer(), nullptr);
}

// The projects tutorial describes the home and shows only there: opening a
// project asks for none over the shell, while Recently Deleted asks for its own.
TEST_F(ProjectShellTest, OnlyAScreensOwnTutorialIsAskedForOnItsFirstVisit) {
  const std::string id = addProject("Tutorials");
  open(projectPath(id), 1000);
  settle();
  EXPECT_FALSE(tutorialsAskedFor.contains(QString::fromLatin1(kProjectsTutorial))) << tutorialsAskedFor.join(", ").toStdString();
  // Emptied so that the exact comparison below sees just the requests made by the second screen.
  tutorialsAskedFor.clear();
  open(QStringLiteral("/app/recently-deleted"), 1000);
  settle();
  EXPECT_EQ(tutorialsAskedFor, QStringList{QString::fromLatin1(kRecentlyDeletedTutorial)});
}

TEST_F(ProjectShellTest, TabletopProjectChoosesItsGameSystem) {
  const std::string id = addProject("Dungeon", ProjectType::ttrpgModule);
  SnackBarRecorder bars;
  open(projectPath(id), 1200);
  ProjectShellScreen* s = shell();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(buttonNamed(s->sidebar(), QStringLiteral("Compendium")), nullptr) << "the compendium group header";
  EXPECT_EQ(s->sidebar()->groups().size(), 5u);
  QAbstractButton* chip = s->topBar()->gameSystemChip();
  ASSERT_NE(chip, nullptr);
  // A tabletop project added without a chosen system already shows one on its chip, and the picker
  // below must open with that same row checked.
  EXPECT_EQ(chip->accessibleName(), QStringLiteral("Game system: Quests of Brightmoor"));

  click(chip);
  auto* picker = window->findChild<TtrpgSystemPickerDialog*>();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->rowFor(quick_insert::StatBlockSystem::qob)->isChecked());
  click(picker->rowFor(quick_insert::StatBlockSystem::pathfinder2e));
  click(picker->saveButton());

  EXPECT_EQ(bars.count(QStringLiteral("Game system set to Pathfinder 2e")), 1);
  // The chip pointer fetched before the dialog is read again, so saving has to update that button
  // in place and not replace it.
  EXPECT_EQ(chip->accessibleName(), QStringLiteral("Game system: Pathfinder 2e"));
  // Reads the stored row itself, since the message and the chip could change without the choice
  // being saved. The system is kept by its name inside the metadata text.
  const auto row = rawRow("SELECT metadata FROM projects WHERE id = ?", {id});
  EXPECT_NE(row["metadata"].asText().find("\"ttrpgSystem\":\"pathfinder2e\""), std::string::npos)
      << row["metadata"].asText();

  resize(599);
  EXPECT_EQ(shell()->topBar()->gameSystemChip(), nullptr) << "never in the mobile bar";
}

TEST_F(ProjectShellTest, GameSystemPickerReportsOnlyASavedChoice) {
  struct Case {
    const char* name;
    std::optional<quick_insert::StatBlockSystem> choose;
    const char* finish;  // "save", "cancel", "escape", "outside"
    std::optional<quick_insert::StatBlockSystem> expected;
  };
  // An empty expectation means that the callback still runs, but with no system. Saving without
  // touching a row reports the initial one, so pathfinder2e comes back in the first case.
  const std::vector<Case> cases = {
      {"save at once keeps the initial system", std::nullopt, "save", quick_insert::StatBlockSystem::pathfinder2e},
      {"save a new choice", quick_insert::StatBlockSystem::osr, "save", quick_insert::StatBlockSystem::osr},
      {"cancel after choosing", quick_insert::StatBlockSystem::osr, "cancel", std::nullopt},
      {"escape", quick_insert::StatBlockSystem::osr, "escape", std::nullopt},
      {"press outside", std::nullopt, "outside", std::nullopt},
  };
  QWidget host;
  host.resize(800, 700);
  host.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    // Starts at a system that no case expects. A cancelled dialog therefore has to overwrite it
    // with an empty value; leaving it alone would fail the comparison.
    std::optional<quick_insert::StatBlockSystem> result = quick_insert::StatBlockSystem::qob;
    QPointer<ModalOverlay> overlay = showTtrpgSystemPickerDialog(
        &host, quick_insert::StatBlockSystem::pathfinder2e, AppTheme::sepiaTheme(), [&](std::optional<quick_insert::StatBlockSystem> r) {
          ++calls;
          result = r;
        });
    auto* picker = qobject_cast<TtrpgSystemPickerDialog*>(overlay->content());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->rowFor(quick_insert::StatBlockSystem::pathfinder2e)->isChecked());
    if (c.choose) click(picker->rowFor(*c.choose));
    // Copied into a std::string because comparing two const char pointers with == compares
    // addresses, not text.
    const std::string finish = c.finish;
    if (finish == "save") click(picker->saveButton());
    if (finish == "cancel") click(picker->cancelButton());
    if (finish == "escape") QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The press goes to the overlay itself, close to its top left corner, where the dialog's
    // content does not reach.
    if (finish == "outside") QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(4, 4));
    // Deferred deletions wait for the event loop, which does not run here. Sending them by hand
    // lets the QPointer turn null if the overlay asked to be deleted, so the last check of the
    // case can see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, c.expected);
    EXPECT_TRUE(overlay.isNull());
  }
}

TEST_F(ProjectShellTest, NavigatingIntoACollapsedGroupOpensIt) {
  const std::string id = addProject("Folding");
  open(projectPath(id), 1280);
  ProjectSidebar* sidebar = shell()->sidebar();
  ASSERT_TRUE(sidebar->isExtended());
  click(buttonNamed(sidebar, QStringLiteral("Planning")));
  EXPECT_TRUE(sidebar->isGroupCollapsed(QStringLiteral("Planning")));
  // The entries may outlast the click that folds their group, while the collapsed flag and the
  // stored label are expected at once.
  EXPECT_TRUE(waitUntil([&] { return buttonNamed(sidebar, QStringLiteral("Outliner")) == nullptr; }));
  EXPECT_EQ(preferences->getStringList(SidebarCollapseState::kPreferenceKey).value(),
            std::vector<std::string>{"Planning"});

  // Goes through the router and not the sidebar, so the group has to open because the location
  // changed. Opening it this way is stored too: the preference list must end up empty.
  router().go(projectPath(id, "/outliner"));
  settle();
  EXPECT_EQ(shell()->selectedDestination(), ProjectDestination::outliner);
  EXPECT_FALSE(sidebar->isGroupCollapsed(QStringLiteral("Planning")));
  EXPECT_EQ(preferences->getStringList(SidebarCollapseState::kPreferenceKey).value(), std::vector<std::string>{});
  ASSERT_TRUE(waitUntil([&] { return buttonNamed(sidebar, QStringLiteral("Outliner")) != nullptr; }));
  EXPECT_TRUE(buttonNamed(sidebar, QStringLiteral("Outliner"))->isChecked());

  // Choosing an item replaces the location; the editor goes to the base path.
  click(buttonNamed(sidebar, QStringLiteral("Editor")));
  EXPECT_EQ(router().location(), projectPath(id));
  // Nothing to pop means that the destinations were not stacked on one another, so going back does
  // not walk through the sections visited.
  EXPECT_FALSE(router().canPop());
}

// A page holding unsaved edits is asked before another destination opens;
// the section changes only once it agrees.
TEST_F(ProjectShellTest, ADestinationWaitsForAPageThatGuardsItsLeaving) {
  struct Guard : QWidget, PageLeaveGuard {
    using QWidget::QWidget;
    // Gives no answer of its own: the request is parked until the test runs it, which makes the
    // moment between asking and leaving observable.
    void requestLeave(std::function<void()> proceed) override { pending = std::move(proceed); }
    std::function<void()> pending;
  };
  const std::string id = addProject("Guarded");
  open(projectPath(id), 1280);
  // The guard becomes a child of the shell, standing in for a page with unsaved edits that the
  // shell has to find before it navigates.
  auto* guard = new Guard(shell());
  guard->show();
  click(buttonNamed(shell()->sidebar(), QStringLiteral("Outliner")));
  settle();
  EXPECT_EQ(router().location(), projectPath(id));
  ASSERT_TRUE(guard->pending);
  // The guard has agreed: it no longer holds anything.
  std::function<void()> proceed = std::move(guard->pending);
  delete guard;
  proceed();
  settle();
  EXPECT_EQ(router().location(), projectPath(id, "/outliner"));

  // The top bar's back arrow replaces the page too: it waits as well.
  auto* again = new Guard(shell());
  again->show();
  click(shell()->topBar()->backButton());
  settle();
  EXPECT_EQ(router().location(), projectPath(id, "/outliner"));
  ASSERT_TRUE(again->pending);
  proceed = std::move(again->pending);
  delete again;
  proceed();
  settle();
  EXPECT_EQ(router().location(), QStringLiteral("/app"));
}

// Enter, like Space, opens the focused destination.
TEST_F(ProjectShellTest, EnterOnAFocusedSidebarDestinationOpensIt) {
  // Has to live for the length of the test, as it covers both key presses below.
  EnterKeyActivation enter;
  const std::string id = addProject("Keys");
  open(projectPath(id), 1280);
  QAbstractButton* outliner = buttonNamed(shell()->sidebar(), QStringLiteral("Outliner"));
  ASSERT_NE(outliner, nullptr);
  outliner->setFocus(Qt::TabFocusReason);
  QTest::keyClick(outliner, Qt::Key_Return);
  settle();
  EXPECT_EQ(router().location(), projectPath(id, "/outliner"));
  QAbstractButton* editor = buttonNamed(shell()->sidebar(), QStringLiteral("Editor"));
  ASSERT_NE(editor, nullptr);
  editor->setFocus(Qt::TabFocusReason);
  // The keypad's Enter has a key code of its own, different from Return, so both are tried.
  QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
  settle();
  EXPECT_EQ(router().location(), projectPath(id));
}

// Tab walks the shell as a reader scans it: the sidebar, the top bar, the
// tab bar, then the page; every stop is a control on screen, and the walk
// comes round to where it began (Shift+Tab walks back).
TEST_F(ProjectShellTest, TabMovesThroughTheShellInReadingOrder) {
  const std::string id = addProject("Order");
  open(projectPath(id, "/outliner"), 1280);
  ProjectShellScreen* s = shell();
  struct Section {
    const char* name;
    QWidget* root;
    QString firstStop;  // accessible name; empty: not checked
  };
  const Section sections[] = {
      {"sidebar", s->sidebar(), QStringLiteral("Writing")},  // the first group's header
      {"top bar", s->topBar(), QStringLiteral("Back to Projects")},
      {"tab bar", s->workspaceTabBar(), QStringLiteral("Write")},
      {"page", s, QString()},
  };
  // The page's root is the shell, which is also an ancestor of the three bars. Testing it like the
  // others would claim their controls too, so a widget outside the first three counts as page,
  // section 3.
  const auto sectionOf = [&](QWidget* w) {
    for (int i = 0; i < 3; ++i) {
      if (sections[i].root->isAncestorOf(w)) return i;
    }
    return 3;
  };
  const QList<QWidget*> stops = s->tabStops();
  ASSERT_GE(stops.size(), 6);
  stops.first()->setFocus(Qt::TabFocusReason);
  std::vector<int> visited;
  std::vector<QWidget*> firstOf(4, nullptr);
  // Tab is pressed after each stop has been recorded. With n stops that makes n presses, and the
  // last one must bring the focus back to the first stop.
  for (qsizetype i = 0; i < stops.size(); ++i) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    SCOPED_TRACE(focused->accessibleName().toStdString());
    EXPECT_TRUE(focused->isVisible());
    // A widget can count as visible and still be scrolled or clipped out of sight. A visible
    // region that is not empty shows that focus brought the control into view.
    EXPECT_FALSE(focused->visibleRegion().isEmpty());
    const int section = sectionOf(focused);
    if (!firstOf[section]) firstOf[section] = focused;
    visited.push_back(section);
    QTest::keyClick(focused, Qt::Key_Tab);
  }
  EXPECT_EQ(QApplication::focusWidget(), stops.first());
  // Sorted section numbers mean that no section is entered twice: 0, 0, 1, 2, 3 passes, while 0,
  // 1, 0 fails because the walk returned to the sidebar.
  EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(sections[i].name);
    ASSERT_NE(firstOf[i], nullptr);
    EXPECT_EQ(firstOf[i]->accessibleName(), sections[i].firstStop);
  }
  QTest::keyClick(stops.first(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), stops.last());
}

// Every stop Tab reaches draws a mark while it has the keyboard focus, in
// the light, dark, sepia, high-contrast and e-ink looks alike.
// A part of a page built after the page (the compile studio's step fields)
// joins the window's focus ring at its end, which turns the page's ring:
// Tab still enters the page at its first control as laid out.
TEST_F(ProjectShellTest, TabEntersThePageAtItsFirstControlHoweverItsRingTurned) {
  const std::string id = addProject("Order");
  // Set before open(), so that the router is built with this small page in place of the outliner.
  // Its three buttons give a known order from top to bottom.
  configureRouter = [](AppRouterOptions& options) {
    options.pages.insert(QLatin1String(routes::outliner), [](const router::RouterState&) -> QWidget* {
      auto* page = new QWidget;
      auto* column = new QVBoxLayout(page);
      for (const char* name : {"Title", "Author", "Export"}) column->addWidget(new QPushButton(QString::fromLatin1(name), page));
      return page;
    });
  };
  open(projectPath(id, "/outliner"), 1280);
  ProjectShellScreen* s = shell();
  // Filters the shell's stops down to those outside the three bars, keeping the order in which
  // tabStops() gives them.
  const auto pageStops = [&] {
    QList<QWidget*> inPage;
    for (QWidget* w : s->tabStops()) {
      if (!s->sidebar()->isAncestorOf(w) && !s->topBar()->isAncestorOf(w) && !s->workspaceTabBar()->isAncestorOf(w)) {
        inPage << w;
      }
    }
    return inPage;
  };
  const QList<QWidget*> before = pageStops();
  ASSERT_GE(before.size(), 2);
  // The page's first control moves to the end of its ring, as a late one would.
  QWidget::setTabOrder(before.last(), before.first());
  // With Title, Author and Export on the page, the call above puts Title after Export, so the
  // page's ring reads Author, Export, Title. The stops must still begin with Title.
  const QList<QWidget*> after = pageStops();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.first(), before.first());
}

TEST_F(ProjectShellTest, EveryTabStopShowsAFocusMarkInEveryLook) {
  const std::string id = addProject("Marks");
  struct Case {
    const char* name;
    ThemeData theme;
  };
  const Case cases[] = {
      {"sepia", AppTheme::sepiaTheme()},       {"light", AppTheme::lightTheme()},
      {"dark", AppTheme::darkTheme()},         {"high contrast", AppTheme::highContrastTheme()},
      {"e-ink light", AppTheme::einkLightTheme()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Applied before the shell is opened, so its widgets are built under the look being tested.
    applyTheme(*qApp, c.theme);
    open(projectPath(id, "/outliner"), 1280);
    const QList<QWidget*> stops = shell()->tabStops();
    ASSERT_FALSE(stops.isEmpty());
    // Starting from the last stop makes the first Tab land on the first one, so the loop reaches
    // each stop by a real key press and not by a direct call.
    stops.last()->setFocus(Qt::TabFocusReason);
    for (QWidget* stop : stops) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      ASSERT_EQ(QApplication::focusWidget(), stop);
      SCOPED_TRACE((stop->accessibleName() + QLatin1Char(' ') + QLatin1String(stop->metaObject()->className()) + QLatin1Char(' ') + stop->objectName()).toStdString());
      // The same widget is drawn with and without focus, and any difference in pixels counts as a
      // mark. Focus is then given back, because the next Tab is sent to whichever widget holds it.
      const QImage focused = stop->grab().toImage();
      stop->clearFocus();
      const QImage unfocused = stop->grab().toImage();
      stop->setFocus(Qt::TabFocusReason);
      EXPECT_NE(focused, unfocused);
    }
  }
  // The theme belongs to the application object that later tests share, so the sepia look is
  // restored.
  applyTheme(*qApp, AppTheme::sepiaTheme());
}

// A rail taller than the window fades out above its help button while more
// destinations lie below, and the fade goes once the list is at its end.
TEST_F(ProjectShellTest, TheRailFadesWhereItsListGoesOn) {
  const std::string id = addProject("Rail");
  // 900 is wide enough for a sidebar but still gives the narrow rail, and a height of 520 is too
  // low for the list. The check on the scroll bar's maximum confirms that there is something to
  // scroll.
  open(projectPath(id, "/outliner"), 900, 520);
  ProjectSidebar* rail = shell()->sidebar();
  ASSERT_EQ(rail->width(), ProjectSidebar::kNarrowWidth);
  auto* fade = rail->findChild<QWidget*>(QStringLiteral("sidebarListFade"));
  auto* list = rail->findChild<QScrollArea*>();
  ASSERT_NE(fade, nullptr);
  ASSERT_NE(list, nullptr);
  list->verticalScrollBar()->setValue(0);
  settle();
  ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
  EXPECT_TRUE(fade->isVisible());
  // The fade lies on the list's lower edge, above the help button. Placed at the bottom of the
  // rail it would cover that button.
  EXPECT_EQ(fade->geometry().bottom(), list->geometry().bottom());
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  settle();
  EXPECT_FALSE(fade->isVisible());
}

// The compact bar's overflow menu opens inside the window, whatever its size.
TEST(OverflowMenuPosition, StaysInsideTheWindow) {
  struct Case {
    const char* name;
    QRect button;
    QSize menu;
    QPoint expected;
  };
  // The origin is not zero, so a position computed relative to the window would fail. The right
  // edge is at 740 and the bottom at 530.
  const QRect window(100, 50, 640, 480);
  // First case: the button ends at 648, so x is 648 - 200 = 448, and y is 50 + 48 = 98. Second:
  // 158 - 200 = -42 lies left of the window, so x becomes 100. Third: 488 + 150 = 638 passes the
  // bottom at 530, so the menu goes above, at 440 - 150 = 290.
  const Case cases[] = {
      {"under the button, end on its end", QRect(600, 50, 48, 48), QSize(200, 150), QPoint(448, 98)},
      {"wider than the room before the button", QRect(110, 50, 48, 48), QSize(200, 150), QPoint(100, 98)},
      {"no room below: above the button", QRect(600, 440, 48, 48), QSize(200, 150), QPoint(448, 290)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint at = overflowMenuPosition(c.button, window, c.menu);
    EXPECT_EQ(at, c.expected);
    EXPECT_TRUE(window.contains(QRect(at, c.menu)));
  }
}

TEST_F(ProjectShellTest, BottomBarOpensGroupsAndNavigatesSingleOnes) {
  const std::string id = addProject("Narrow", ProjectType::ttrpgModule);
  open(projectPath(id, "/goals"), 560);
  ProjectShellScreen* s = shell();
  // The group of the opened location starts out expanded, with no click needed.
  EXPECT_EQ(s->expandedGroup(), 4) << "Tools holds Goals";
  EXPECT_EQ(s->bottomNavigation()->currentIndex(), 4);
  const auto items = s->bottomNavigation()->items();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[2]->text(), QStringLiteral("World"));
  EXPECT_EQ(items[2]->toolTip(), QStringLiteral("World & Connections"));

  // Group 1 is Planning, whose five destinations become chips. A second click on the same item
  // folds it again.
  click(items[1]);
  EXPECT_EQ(s->expandedGroup(), 1);
  EXPECT_EQ(s->subDestinationRow()->chips().size(), 5);
  EXPECT_EQ(router().location(), projectPath(id, "/goals")) << "opening a group does not navigate";
  click(items[1]);
  EXPECT_EQ(s->expandedGroup(), std::nullopt);

  // The compendium group has a single destination, so its item navigates straight there and leaves
  // no group expanded.
  click(items[3]);
  EXPECT_EQ(router().location(), projectPath(id, "/compendium"));
  EXPECT_EQ(s->expandedGroup(), std::nullopt);
  EXPECT_EQ(s->bottomNavigation()->currentIndex(), 3);
}

TEST_F(ProjectShellTest, WorkspacesOutsideWritingHideTheNavigation) {
  const std::string id = addProject("Design");
  struct Case {
    const char* suffix;
    bool write;
    const char* backTooltip;
  };
  const std::vector<Case> cases = {
      {"/compile", false, "Back to Projects"},
      {"/design", false, "Back to Projects"},
      {"/layout/d1", false, "Back to Design"},
      {"/characters/c1", true, "Back to Projects"},
  };
  // One width on each side of 600, because the navigation to be hidden differs: the bottom bar
  // below it, the sidebar and its toggle from there on.
  for (int width : {560, 1000}) {
    open(projectPath(id), width);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(width) + c.suffix);
      router().go(projectPath(id, c.suffix));
      settle();
      ProjectShellScreen* s = shell();
      EXPECT_EQ(s->sidebar()->isVisible(), c.write && width >= 600);
      EXPECT_EQ(s->topBar()->sidebarToggleButton() != nullptr, c.write && width >= 600);
      EXPECT_EQ(s->bottomNavigation()->isVisible(), c.write && width < 600);
      EXPECT_TRUE(s->workspaceTabBar()->isVisible());
      if (width >= 600) {
        EXPECT_EQ(s->topBar()->backButton()->toolTip(), QLatin1String(c.backTooltip));
      }
    }
    // The last case left the shell on /characters/c1, so a profile's location must select the
    // section it belongs to. This also puts the back button below in the writing workspace, from
    // where it leads to the home.
    EXPECT_EQ(shell()->selectedDestination(), ProjectDestination::characters);
  }
  click(shell()->topBar()->backButton());
  EXPECT_EQ(router().location(), QStringLiteral("/app"));
}

// A reader's action on a workspace tab switches the page and marks that tab
// alone, as a click does.
TEST_F(ProjectShellTest, AWorkspaceTabsAccessibleActionSwitchesThePage) {
  const std::string id = addProject("Tabs");
  open(projectPath(id), 1000);
  WorkspaceTabBar* tabs = shell()->workspaceTabBar();
  // Write comes last because the project opens there: placed first, its press would change nothing
  // and prove nothing.
  const struct {
    WorkspaceTab tab;
    const char* suffix;
  } cases[] = {{WorkspaceTab::compile, "/compile"}, {WorkspaceTab::design, "/design"}, {WorkspaceTab::write, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suffix);
    // Qt owns and caches the returned interface, so the test must not delete it.
    QAccessibleInterface* tab = QAccessible::queryAccessibleInterface(tabs->tabButton(c.tab));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    ASSERT_NE(tab->actionInterface(), nullptr);
    // Press is the single action expected. A checkable button would by default offer a toggle as
    // well, which does not suit a tab.
    EXPECT_EQ(tab->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    EXPECT_EQ(router().location(), projectPath(id, c.suffix));
    int selected = 0;
    for (WorkspaceTab other : {WorkspaceTab::write, WorkspaceTab::design, WorkspaceTab::compile}) {
      // Counts over the three tabs, so a tab that stays selected after the switch is caught, not
      // just a new one that fails to be.
      if (QAccessible::queryAccessibleInterface(tabs->tabButton(other))->state().selected) ++selected;
    }
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(tab->state().selected);
  }
}

// A reader hears the sidebar's destinations as page tabs: pressing one opens
// it, and only the open one is selected, on the wide list and the rail alike.
TEST_F(ProjectShellTest, ASidebarDestinationsAccessiblePressOpensIt) {
  const std::string id = addProject("Reader");
  const struct {
    const char* name;
    const char* suffix;
  } destinations[] = {{"Plot Grid", "/plotgrid"}, {"Search", "/search"}, {"Editor", ""}};
  for (int width : {1280, 900}) {
    SCOPED_TRACE(width);
    open(projectPath(id), width);
    ProjectSidebar* sidebar = shell()->sidebar();
    // Confirms that the two widths really give the two forms of the sidebar; otherwise the same
    // form might be tested twice.
    ASSERT_EQ(sidebar->isExtended(), width == 1280);
    for (const auto& d : destinations) {
      SCOPED_TRACE(d.name);
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(buttonNamed(sidebar, QString::fromLatin1(d.name)));
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->role(), QAccessible::PageTab);
      EXPECT_EQ(item->text(QAccessible::Name), QString::fromLatin1(d.name));
      ASSERT_NE(item->actionInterface(), nullptr);
      EXPECT_EQ(item->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
      item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
      settle();
      EXPECT_EQ(router().location(), projectPath(id, d.suffix));
      QStringList selected;
      for (QAbstractButton* button : sidebar->findChildren<QAbstractButton*>(QStringLiteral("navItem"))) {
        QAccessibleInterface* other = QAccessible::queryAccessibleInterface(button);
        // The buttons themselves can be checked, as the folding test reads through isChecked(),
        // but a reader must be told of a selected tab and not of a check box.
        EXPECT_FALSE(other->state().checkable);
        if (other->state().selected) selected << other->text(QAccessible::Name);
      }
      EXPECT_EQ(selected, QStringList{QString::fromLatin1(d.name)});
    }
  }
}

TEST_F(ProjectShellTest, SidebarToggleIsRemembered) {
  const std::string id = addProject("Toggle");
  open(projectPath(id), 1000);
  click(shell()->topBar()->sidebarToggleButton());
  EXPECT_FALSE(shell()->sidebar()->isVisible());
  EXPECT_EQ(shell()->topBar()->sidebarToggleButton()->toolTip(), QStringLiteral("Show sidebar"));
  EXPECT_EQ(preferences->getBool(ProjectShellScreen::kSidebarCollapsedKey).value(), true);

  // Destroys the window and its shell while the fixture's preferences live on, so the stored value
  // is the one thing that carries over. At 1000 the width alone would show the sidebar.
  window.reset();
  open(QStringLiteral("/app"), 1000);
  router().go(projectPath(id, "/search"));
  settle();
  EXPECT_FALSE(shell()->sidebar()->isVisible()) << "a new shell reads the stored choice";
}

TEST_F(ProjectShellTest, ProjectDeletedElsewhereLeavesOnce) {
  const std::string id = addProject("Doomed");
  SnackBarRecorder bars;
  open(projectPath(id, "/outliner"), 1000);
  ASSERT_TRUE(waitUntil([&] { return shell() && shell()->topBar()->title() == QStringLiteral("Doomed"); }));
  // Let the shell's watch see the project alive first.
  for (int i = 0; i < 10; ++i) settle();

  // Written straight to the database, past the app's own delete action, so the shell can learn of
  // it just by watching the project.
  ASSERT_TRUE(connection().execute("UPDATE projects SET deleted_at = ? WHERE id = ?",
                                   {std::string("2025-03-05T10:00:00.000Z"), id}));
  // A second change to the row that is already deleted gives the watch another reason to fire. The
  // message must still appear once, and the further settling below gives a duplicate time to show
  // up.
  ASSERT_TRUE(connection().execute("UPDATE projects SET title = 'Still doomed' WHERE id = ?", {id}));
  ASSERT_TRUE(waitUntil([&] { return router().location() == QStringLiteral("/app"); }));
  for (int i = 0; i < 10; ++i) settle();
  EXPECT_EQ(bars.count(QStringLiteral("This project was moved to Recently Deleted")), 1);
}

TEST_F(ProjectShellTest, MissingProjectIsNeverReportedAsDeleted) {
  SnackBarRecorder bars;
  open(QStringLiteral("/app/project/nobody"), 1000);
  // The expected outcome is that nothing happens, so there is no condition to wait for; the
  // repeated settling gives a wrong message or redirect its chance. A project that was never seen
  // alive must not be taken for one that was deleted.
  for (int i = 0; i < 10; ++i) settle();
  EXPECT_EQ(router().location(), QStringLiteral("/app/project/nobody"));
  EXPECT_EQ(shell()->topBar()->title(), QString());
  EXPECT_TRUE(bars.shown().isEmpty());
}

}  // namespace
}  // namespace tellwick::projects
