/*
 * Exercises the application root and the parts around it on real widgets: tab order, page
 * wrappers, sync on return to the foreground, theme, font and routing. Most root tests inject an
 * in-memory preference store and a SystemAppearance whose answer they set themselves; the later
 * ones run the real pages over a test database and drive them with clicks and keys. The service
 * locator and the application palette are shared by the whole process, so the root fixtures reset
 * the locator around each test and drop a root before the window it was built on. Results that
 * arrive through the event loop are awaited with waitUntil.
 */
#include "app/app_scope.h"
#include "app/page_wrappers.h"
#include "app/safe_reading_order_traversal_policy.h"
#include "app/tellwick_app.h"
#include "core/database/migrations/migration_handler.h"
#include "core/database/table_test_support.h"
#include "core/theme/app_theme.h"
#include "core/router/navigation_memory.h"
#include "core/router/placeholder_page.h"
#include "core/theme/system_appearance.h"
#include "features/characters/data/repositories/character_repository_impl.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/characters/presentation/screens/character_hub_wrapper.h"
#include "features/characters/presentation/screens/character_profile_screen.h"
#include "features/projects/data/services/story_template_scaffold_service.h"
#include "features/projects/bloc/projects_bloc.h"
#include "features/projects/data/repositories/project_repository.h"
#include "features/projects/data/services/project_scaffold_service.h"
#include "features/projects/presentation/series_card.h"
#include "features/series/bloc/continuity_bloc.h"
#include "features/series/bloc/series_bloc.h"
#include "features/series/data/repositories/continuity_repository.h"
#include "features/series/data/repositories/series_repository.h"
#include "features/settings/bloc/font_cubit.h"
#include "features/settings/bloc/theme_cubit.h"
#include "features/update/presentation/pwa_update_notifier.h"
#include "platform/di/service_locator.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/router/router.h"
#include "support/test_support.h"

#include <QApplication>
#include <QMainWindow>

#include "core/router/page_leave_guard.h"
#include <QPromise>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tellwick::app {
namespace {

using tellwick::testing::waitUntil;

// Gives AARRGGBB in capitals, so 0xFF121212 becomes "FF121212" and a failed comparison shows
// colours that can be read.
std::string hex(const QColor& c) { return QString::asprintf("%08X", c.rgba()).toStdString(); }

// Two cases rule out a plain sort by top edge. The neighbour at y 5 overlaps the one at y 0 for 15
// of its 20 pixels, so it counts as the same row and its smaller x puts it first. The tall field
// covers y 0 to 60, beside both rows, and is read after the lower row's widget at x 0.
TEST(ReadingOrder, RowsFromTheTopEachFromTheLeadingEdge) {
  struct Case {
    const char* name;
    std::vector<QRect> rects;
    Qt::LayoutDirection direction;
    // Indices into rects, in the order they are read. In the first case the x values are 200, 0
    // and 100, which gives 1, 2, 0.
    std::vector<std::size_t> expected;
  };
  const Case cases[] = {
      {"one row, scrambled", {{200, 0, 50, 20}, {0, 0, 50, 20}, {100, 0, 50, 20}}, Qt::LeftToRight, {1, 2, 0}},
      {"two rows", {{100, 40, 50, 20}, {0, 40, 50, 20}, {100, 0, 50, 20}, {0, 0, 50, 20}}, Qt::LeftToRight,
       {3, 2, 1, 0}},
      {"a tall field beside two rows waits for the lower row's leading widget",
       {{0, 0, 50, 20}, {100, 0, 50, 60}, {0, 40, 50, 20}}, Qt::LeftToRight, {0, 2, 1}},
      {"slightly lower neighbour is in the same row", {{100, 0, 50, 20}, {0, 5, 50, 20}}, Qt::LeftToRight, {1, 0}},
      {"right to left", {{0, 0, 50, 20}, {100, 0, 50, 20}}, Qt::RightToLeft, {1, 0}},
      {"nothing", {}, Qt::LeftToRight, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readingOrder(c.rects, c.direction), c.expected);
  }
}

// Three buttons created in an order unlike the one they are read in.
struct ScrambledWindow {
  // Qt chains focus in creation order, so tabbing starts out as right, below, left. By position
  // the order is left at (10, 10), right at (200, 10), then below at (10, 100), so the two orders
  // cannot be confused.
  ScrambledWindow() {
    window.resize(300, 200);
    right = button("right", {200, 10});
    below = button("below", {10, 100});
    left = button("left", {10, 10});
    window.show();
  }
  QPushButton* button(const char* name, QPoint at) {
    auto* b = new QPushButton(QString::fromLatin1(name), &window);
    // Set explicitly so that the buttons can take focus by Tab whatever default the platform gives
    // them.
    b->setFocusPolicy(Qt::StrongFocus);
    b->setGeometry(QRect(at, QSize(80, 30)));
    return b;
  }
  // Owns the three buttons as their parent; the pointers below are valid only as long as this
  // window.
  QWidget window;
  QPushButton* right = nullptr;
  QPushButton* below = nullptr;
  QPushButton* left = nullptr;
};

TEST(Traversal, SortsOrKeepsTheGivenOrder) {
  struct Case {
    const char* name;
    // An empty sorter leaves the policy to its own sort by geometry; a given one takes its place.
    SafeReadingOrderTraversalPolicy::Sorter sorter;
    // False means the given order must survive. A sorter that throws, or whose answer does not
    // hold the same widgets once each, must not drop a widget from the tab chain. The duplicating
    // sorter returns three entries for three widgets, so comparing lengths alone would not notice
    // it.
    bool readingOrder;
  };
  const Case cases[] = {
      {"geometry", {}, true},
      {"sorter throws", [](const QList<QWidget*>&) -> QList<QWidget*> { throw std::runtime_error("layout gone"); },
       false},
      {"sorter loses a widget", [](const QList<QWidget*>& given) { return given.mid(1); }, false},
      {"sorter duplicates a widget",
       [](const QList<QWidget*>& given) { return QList<QWidget*>{given[0], given[0], given[1]}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrambledWindow w;
    auto* policy = new SafeReadingOrderTraversalPolicy(&w.window, c.sorter);
    const QList<QWidget*> given = policy->focusableDescendants();
    // Pins the order before apply, which is also the order the failing sorters have to leave in
    // place.
    ASSERT_EQ(given, (QList<QWidget*>{w.right, w.below, w.left}));
    policy->apply();
    const QList<QWidget*> expected =
        c.readingOrder ? QList<QWidget*>{w.left, w.right, w.below} : QList<QWidget*>{w.right, w.below, w.left};
    EXPECT_EQ(policy->focusableDescendants(), expected);
  }
}

// The policy is attached while the window is hidden and apply is not called here, so the sorted
// order has to come from the policy itself.
TEST(Traversal, ReSortsWhenTheGroupIsShown) {
  ScrambledWindow w;
  w.window.hide();
  auto* policy = new SafeReadingOrderTraversalPolicy(&w.window);
  w.window.show();
  EXPECT_TRUE(waitUntil([&] {
    return policy->focusableDescendants() == QList<QWidget*>{w.left, w.right, w.below};
  }));
}

TEST(PageWrappers, NoPageYetIsAnEmptyBoxInsideTheThreeWrappers) {
  // The test owns the outermost wrapper. The casts below walk inwards one child at a time, so they
  // check the order of nesting as well as the presence of each wrapper.
  std::unique_ptr<SyncLifecycleObserver> wrapped(wrapPage(nullptr, {}));
  auto* encryption = qobject_cast<EncryptionFallbackNotifier*>(wrapped->child());
  ASSERT_NE(encryption, nullptr);
  auto* update = qobject_cast<PwaUpdateNotifier*>(encryption->child());
  ASSERT_NE(update, nullptr);
  QWidget* page = update->page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->objectName(), QLatin1String(kEmptyPageObjectName));
  EXPECT_TRUE(page->findChildren<QWidget*>().isEmpty());
  wrapped->resize(400, 300);
  wrapped->show();
  // The wrapper is 400 by 300, yet the empty page stays at 0 by 0 because its maximum size holds
  // it there.
  EXPECT_EQ(page->size(), QSize(0, 0));
  EXPECT_EQ(page->maximumSize(), QSize(0, 0));
}

TEST(SyncLifecycle, SyncsThenRefreshesOnlyWhenComingBack) {
  using S = Qt::ApplicationState;
  struct Case {
    const char* name;
    bool available;
    // The state the observer takes as its starting point, passed in so that the result does not
    // depend on the real state of the test process.
    S atStart;
    std::vector<S> states;
    // One run is a sync followed by a refresh. Active, inactive, active, hidden, active holds two
    // returns, hence 2. Starting inactive and then becoming active counts as 0, because the
    // application had not been active before.
    int expectedRuns;
  };
  const Case cases[] = {
      {"offline", false, S::ApplicationActive, {S::ApplicationInactive, S::ApplicationActive}, 0},
      {"back to the foreground", true, S::ApplicationActive,
       {S::ApplicationInactive, S::ApplicationActive, S::ApplicationHidden, S::ApplicationActive}, 2},
      {"first activation at start is no return", true, S::ApplicationInactive, {S::ApplicationActive}, 0},
      {"staying active", true, S::ApplicationActive, {S::ApplicationActive}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> calls;
    SyncLifecycleHooks hooks;
    hooks.isSyncAvailable = [&] { return c.available; };
    hooks.syncNow = [&] {
      calls.push_back("sync");
      return QtFuture::makeReadyFuture();
    };
    hooks.refreshProjects = [&] { calls.push_back("refresh"); };
    SyncLifecycleObserver observer(nullptr, hooks, nullptr, c.atStart);
    for (S state : c.states) observer.onApplicationStateChanged(state);
    std::vector<std::string> expected;
    for (int i = 0; i < c.expectedRuns; ++i) {
      expected.push_back("sync");
      expected.push_back("refresh");
    }
    // With no runs expected this wait ends at once. The extra round of events then gives an
    // unwanted call the chance to show up before the lists are compared.
    EXPECT_TRUE(waitUntil([&] { return calls.size() >= expected.size(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, expected);
  }
}

TEST(SyncLifecycle, RefreshWaitsForTheSync) {
  // Its future stays unfinished until finish() is called below, so the observer sees a sync that
  // is still running when the application comes back.
  QPromise<void> sync;
  int refreshes = 0;
  SyncLifecycleHooks hooks{[] { return true; }, [&] { return sync.future(); }, [&] { ++refreshes; }};
  SyncLifecycleObserver observer(nullptr, hooks, nullptr, Qt::ApplicationActive);
  observer.onApplicationStateChanged(Qt::ApplicationInactive);
  observer.onApplicationStateChanged(Qt::ApplicationActive);
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 0);
  sync.start();
  sync.finish();
  EXPECT_TRUE(waitUntil([&] { return refreshes == 1; }));
}

// A root on its own window, with an in-memory store and a desktop answer
// the test decides.
class RootTest : public ::testing::Test {
 protected:
  void SetUp() override { getIt.reset(); }
  // The root goes before the window it was built on, and the locator is emptied last so that its
  // entries are still there while the root shuts down.
  void TearDown() override {
    root_.reset();
    window_.reset();
    getIt.reset();
  }

  // Builds a window and a root over the stored preferences and the desktop answer. The
  // preferences, systemAppearance, pages and encryptionResult of the given options are
  // overwritten; the other options pass through.
  TellwickApp& start(std::map<std::string, PreferenceValue> stored = {}, bool osDark = false,
                     TellwickAppOptions options = {}) {
    store_ = std::make_shared<InMemoryPreferenceStore>(std::move(stored));
    // Set before the root is built, so that its first look already uses this answer.
    appearance_.injectPrefersDark(osDark);
    options.preferences = store_;
    options.systemAppearance = &appearance_;
    // An explicit empty table keeps the real pages out. Leaving pages unset, as startRealRoot
    // does, brings them in.
    options.pages = QHash<QString, router::PageBuilder>{};
    options.encryptionResult = [] { return std::optional<sync::LocalDatabaseOpenResult>(); };
    window_ = std::make_unique<QMainWindow>();
    window_->resize(900, 600);
    root_ = std::make_unique<TellwickApp>(window_.get(), std::move(options));
    return *root_;
  }
  // The look reaches three palettes: the application's, the central widget's and the window's own.
  // They are read separately because page and frame may differ, as in sepia with E4D9BF for the
  // page and EBE5D5 for the frame.
  QColor pageColour() const { return QApplication::palette().color(QPalette::Window); }
  QColor contentColour() const { return window_->centralWidget()->palette().color(QPalette::Window); }
  QColor frameColour() const { return window_->palette().color(QPalette::Window); }

  std::shared_ptr<InMemoryPreferenceStore> store_;
  // The connection name belongs to no open bus, so no desktop can answer and the value set through
  // injectPrefersDark decides.
  SystemAppearance appearance_{QDBusConnection(QStringLiteral("no-bus"))};
  std::unique_ptr<QMainWindow> window_;
  // Declared after window_, so it is also destroyed first when the fixture goes away.
  std::unique_ptr<TellwickApp> root_;
};

// With nothing stored the expected colours are those of sepia. In system mode only the page
// follows the desktop, 121212 or FAFAFA, while the expected frame is white on both. The remaining
// modes keep their own brightness even when the desktop asks for the opposite.
TEST_F(RootTest, StoredModeAndDesktopDecideTheLook) {
  struct Case {
    const char* name;
    // nullopt leaves the key out of the store altogether, which is different from storing the word
    // "system".
    std::optional<std::string> stored;
    bool osDark;
    QRgb page;
    QRgb frame;
  };
  const Case cases[] = {
      {"nothing stored", std::nullopt, false, 0xFFE4D9BF, 0xFFEBE5D5},
      {"system on a dark desktop", "system", true, 0xFF121212, 0xFFFFFFFF},
      {"system on a light desktop", "system", false, 0xFFFAFAFA, 0xFFFFFFFF},
      {"sepia stays light on a dark desktop", "sepia", true, 0xFFE4D9BF, 0xFFEBE5D5},
      {"high contrast stays light on a dark desktop", "highContrast", true, 0xFFFFFFFF, 0xFFFFFFFF},
      {"e-ink dark stays dark on a light desktop", "einkDark", false, 0xFF000000, 0xFF000000},
      {"soft high contrast stays dark on a light desktop", "softHighContrast", false, 0xFF0A0A0A, 0xFF141414},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, PreferenceValue> stored;
    if (c.stored) stored.emplace(kAppThemeModeKey, *c.stored);
    start(stored, c.osDark);
    EXPECT_EQ(hex(pageColour()), hex(QColor::fromRgba(c.page)));
    EXPECT_EQ(hex(contentColour()), hex(QColor::fromRgba(c.page)));
    EXPECT_EQ(hex(frameColour()), hex(QColor::fromRgba(c.frame)));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("tellwick"));
    // start replaces window_ before root_, so without this the old root would outlive its window
    // on the next pass.
    root_.reset();
  }
}

// Before the root exists the desktop is asked at once, so a stored `system`
// mode on a dark desktop does not open light.
TEST(StoredTheme, FirstFrameAsksTheDesktopOnlyInSystemMode) {
  struct Case {
    const char* name;
    std::string stored;
    // The value given to TELLWICK_PREFER_DARK, which answers for the desktop here: "1" for dark,
    // "0" for light. The sepia case sets "1" and still expects the sepia page.
    const char* desktopDark;
    QRgb page;
  };
  const Case cases[] = {
      {"system on a dark desktop", "system", "1", 0xFF121212},
      {"system on a light desktop", "system", "0", 0xFFFAFAFA},
      {"sepia on a dark desktop", "sepia", "1", 0xFFE4D9BF},
  };
  const QByteArray kept = qgetenv("TELLWICK_PREFER_DARK");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qputenv("TELLWICK_PREFER_DARK", c.desktopDark);
    InMemoryPreferenceStore store({{kAppThemeModeKey, c.stored}});
    QWidget window;
    applyStoredTheme(&window, store);
    EXPECT_EQ(hex(window.palette().color(QPalette::Window)), hex(QColor::fromRgba(c.page)));
  }
  // A null array means the variable was not set before the test, so it is removed again instead of
  // being left behind as an empty value for later tests.
  if (kept.isNull()) {
    qunsetenv("TELLWICK_PREFER_DARK");
  } else {
    qputenv("TELLWICK_PREFER_DARK", kept);
  }
}

// Start-up asked the desktop already: the root shows that answer at once
// instead of asking (and waiting) again. Here nobody answers the portal
// call, so a second ask would give light.
TEST_F(RootTest, TheStartUpAnswerReachesTheRootInSystemMode) {
  const QByteArray kept = qgetenv("TELLWICK_PREFER_DARK");
  // An override left in the environment could supply the answer itself and hide whether
  // systemPrefersDark was used.
  qunsetenv("TELLWICK_PREFER_DARK");
  // Filled by hand instead of through start, which would hand in appearance_ as a second source
  // for the desktop's answer.
  TellwickAppOptions options;
  options.preferences = std::make_shared<InMemoryPreferenceStore>(
      std::map<std::string, PreferenceValue>{{kAppThemeModeKey, std::string("system")}});
  options.pages = QHash<QString, router::PageBuilder>{};
  options.encryptionResult = [] { return std::optional<sync::LocalDatabaseOpenResult>(); };
  options.systemPrefersDark = true;
  window_ = std::make_unique<QMainWindow>();
  root_ = std::make_unique<TellwickApp>(window_.get(), std::move(options));
  EXPECT_EQ(root_->currentTheme().brightness(), Brightness::dark);
  EXPECT_EQ(hex(pageColour()), hex(QColor::fromRgba(0xFF121212)));
  if (!kept.isNull()) qputenv("TELLWICK_PREFER_DARK", kept);
}

TEST_F(RootTest, SystemModeFollowsTheDesktopLive) {
  TellwickApp& root = start({{kAppThemeModeKey, std::string("system")}}, false);
  struct Case {
    bool osDark;
    QRgb page;
  };
  // Dark, light, dark: the same root has to change in both directions and more than once. The
  // colours are checked straight after the injection, so the change must be applied within that
  // call.
  for (const Case& c : {Case{true, 0xFF121212}, Case{false, 0xFFFAFAFA}, Case{true, 0xFF121212}}) {
    SCOPED_TRACE(c.osDark ? "dark" : "light");
    appearance_.injectPrefersDark(c.osDark);
    EXPECT_EQ(hex(pageColour()), hex(QColor::fromRgba(c.page)));
    EXPECT_EQ(root.currentTheme().brightness(), c.osDark ? Brightness::dark : Brightness::light);
  }
  // Following the desktop must not write the resolved look back. If "dark" were stored here, the
  // next start would no longer follow the desktop.
  EXPECT_EQ(*store_->getString(kAppThemeModeKey), std::optional<std::string>("system"));
}

TEST_F(RootTest, ChoosingAThemeRecoloursPageAndFrame) {
  TellwickApp& root = start();
  // The root starts in sepia because nothing is stored. The palettes are read with no wait in
  // between, so setTheme has to repaint before it returns.
  root.scope().themeCubit().setTheme(AppThemeMode::dark);
  EXPECT_EQ(hex(pageColour()), "FF121212");
  EXPECT_EQ(hex(contentColour()), "FF121212");
  EXPECT_EQ(hex(frameColour()), "FF1E1E1E");
  EXPECT_EQ(root.currentTheme().brightness(), Brightness::dark);
}

TEST_F(RootTest, InterfaceFontReachesEveryTextStyleAndKeepsTheRoute) {
  TellwickApp& root = start({{kAppThemeModeKey, std::string("light")}});
  // The route is changed before the font, so that a rebuild which fell back to the start page
  // would be caught by the last check.
  root.router().go(QStringLiteral("/app/settings"));
  root.scope().fontCubit().setAppFont(QStringLiteral("Lora"));
  const ThemeData& theme = root.currentTheme();
  for (const TextTheme* texts : {&theme.textTheme, &theme.primaryTextTheme}) {
    for (const TextStyle* style : {&texts->displayLarge, &texts->headlineMedium, &texts->titleSmall,
                                   &texts->bodyLarge, &texts->bodyMedium, &texts->labelSmall}) {
      EXPECT_EQ(style->fontFamily, QStringLiteral("Lora"));
    }
  }
  EXPECT_EQ(QApplication::font().family(), QStringLiteral("Lora"));
  // Giving both text themes the same family "x" removes the one expected difference. What remains
  // must equal the plain light theme, so choosing a font may not alter the other properties of a
  // style.
  EXPECT_EQ(theme.textTheme.withFontFamily(QStringLiteral("x")),
            AppTheme::lightTheme().textTheme.withFontFamily(QStringLiteral("x")));
  EXPECT_EQ(root.router().location(), QStringLiteral("/app/settings"));
}

// Closing the window asks a page with unsaved edits of its own first.
TEST_F(RootTest, ClosingTheWindowWaitsForAPageThatGuardsItsLeaving) {
  struct Guard : QWidget, PageLeaveGuard {
    using QWidget::QWidget;
    // Keeps the continuation instead of running it, like a page that is still waiting for the
    // writer's answer.
    void requestLeave(std::function<void()> proceed) override {
      ++asked;
      pending = std::move(proceed);
    }
    int asked = 0;
    std::function<void()> pending;
  };
  start();
  window_->show();
  auto* guard = new Guard(window_->centralWidget());
  guard->show();
  // close() returns false because the close was refused for now; the window stays open until the
  // page runs the continuation it was given.
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_EQ(guard->asked, 1);
  ASSERT_TRUE(guard->pending);
  // Running the continuation closes the window. The count checked afterwards stays at 1: this
  // second close must not ask the page again, or the window could never be closed.
  guard->pending();
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(guard->asked, 1);
}

TEST_F(RootTest, FullScreenShortcutIsF11Everywhere) {
  TellwickApp& root = start();
  QShortcut* shortcut = root.fullScreenShortcut();
  ASSERT_NE(shortcut, nullptr);
  EXPECT_EQ(shortcut->key(), QKeySequence(Qt::Key_F11));
  // Application-wide context makes the key work whichever of the application's windows has the
  // focus.
  EXPECT_EQ(shortcut->context(), Qt::ApplicationShortcut);
  EXPECT_TRUE(shortcut->autoRepeat());
}

TEST_F(RootTest, ScopeHandsOnLocatorHoldersAndClosesItsOwn) {
  auto shared = std::make_shared<FontCubit>(std::make_shared<InMemoryPreferenceStore>());
  // Registered before the root starts, so the scope finds this cubit and hands it on instead of
  // making one of its own.
  getIt.registerSingleton<FontCubit>(shared);
  TellwickApp& root = start();
  AppScope& scope = AppScope::current();
  EXPECT_EQ(&scope, &root.scope());
  EXPECT_EQ(&scope.fontCubit(), shared.get());
  EXPECT_EQ(scope.handOn<FontCubit>(), shared);
  ThemeCubit* theme = &scope.themeCubit();
  // A second lookup must return the same cubit; a new one for each call would leave its listeners
  // attached to different objects.
  EXPECT_EQ(&scope.themeCubit(), theme);
  EXPECT_FALSE(scope.hasProjectsBloc());
  EXPECT_EQ(scope.projectsBloc(), nullptr);  // nothing registered

  root_.reset();
  EXPECT_EQ(AppScope::currentOrNull(), nullptr);
  // The scope did not make this cubit, so it must not close it. Other holders of the locator's
  // instance can go on using it after the root is gone.
  EXPECT_FALSE(shared->isClosed());
}

// Adds a real test database to the root, so that the projects, series and character pages have
// tables to read. The locator starts out empty, and each test fills in what it needs.
class RootProjectsTest : public tellwick::testing::DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    getIt.reset();
    for (const database::TableBase* table : db().allTables()) createTable(*table);
    ASSERT_TRUE(database::createAiUsageLogTable(db()).ok());
  }
  // The root and its blocs work on repositories over db(), so they have to go before the base
  // class takes the database down.
  void TearDown() override {
    root_.reset();
    window_.reset();
    getIt.reset();
    DatabaseTest::TearDown();
  }

  // Each call builds a new bloc with its own repositories, all over the one test database. A bloc
  // made for a second root therefore sees the rows written earlier but shares no state with the
  // first bloc.
  std::shared_ptr<projects::ProjectsBloc> makeBloc() {
    auto repository = std::make_shared<projects::ProjectRepository>(db());
    return std::make_shared<projects::ProjectsBloc>(
        repository, std::make_shared<projects::ProjectScaffoldService>(db()),
        std::make_shared<series::SeriesRepository>(db()),
        std::make_shared<plotting::StoryTemplateScaffoldService>(db(), *repository), projects::InitialSyncSource{},
        std::make_shared<InMemoryPreferenceStore>());
  }

  // The root with the application's real pages over this database.
  void startRealRoot(const std::shared_ptr<InMemoryPreferenceStore>& store) {
    // A test may start the root twice, so the entries of the earlier start are cleared before the
    // same types are registered again. Anything a test registers itself has to come after this
    // call.
    getIt.reset();
    // The locator and the root's options get the same store, so a flag such as
    // onboarding_completed reads the same through either.
    getIt.registerSingleton<PreferenceStore>(store);
    getIt.registerSingleton<projects::ProjectRepository>(std::make_shared<projects::ProjectRepository>(db()));
    auto seriesRepository = std::make_shared<series::SeriesRepository>(db());
    auto continuity = std::make_shared<series::ContinuityRepository>(db());
    getIt.registerSingleton<series::SeriesRepository>(seriesRepository);
    // The blocs are registered as factories, so each lookup makes a new one. The repositories they
    // work on are captured and shared between them.
    getIt.registerFactory<series::SeriesBloc>([seriesRepository] { return std::make_shared<series::SeriesBloc>(seriesRepository); });
    getIt.registerFactory<series::ContinuityBloc>([continuity] { return std::make_shared<series::ContinuityBloc>(continuity); });
    TellwickAppOptions options;
    options.preferences = store;
    options.systemAppearance = &appearance_;
    options.projectsBloc = HolderSource<projects::ProjectsBloc>{[this] { return makeBloc(); }, true, {}};
    options.encryptionResult = [] { return std::optional<sync::LocalDatabaseOpenResult>(); };
    window_ = std::make_unique<QMainWindow>();
    window_->resize(1100, 800);
    root_ = std::make_unique<TellwickApp>(window_.get(), std::move(options));
    window_->show();
  }

  SystemAppearance appearance_{QDBusConnection(QStringLiteral("no-bus"))};
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<TellwickApp> root_;
};

TEST_F(RootProjectsTest, FirstLookupSendsExactlyOneLoad) {
  int made = 0;
  // A second owner beside the scope. It keeps the bloc alive after the root is gone, so that its
  // closed state can still be read at the end.
  std::shared_ptr<projects::ProjectsBloc> bloc;
  TellwickAppOptions options;
  options.preferences = std::make_shared<InMemoryPreferenceStore>();
  options.systemAppearance = &appearance_;
  options.pages = QHash<QString, router::PageBuilder>{};
  options.projectsBloc = HolderSource<projects::ProjectsBloc>{[&] {
                                                                 ++made;
                                                                 bloc = makeBloc();
                                                                 return bloc;
                                                               },
                                                               true,
                                                               {}};
  options.sync.isSyncAvailable = [] { return true; };
  window_ = std::make_unique<QMainWindow>();
  LogCapture log;
  root_ = std::make_unique<TellwickApp>(window_.get(), std::move(options));
  EXPECT_EQ(made, 0);  // made at the first lookup, not before

  AppScope& scope = root_->scope();
  projects::ProjectsBloc* first = scope.projectsBloc();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(scope.projectsBloc(), first);
  EXPECT_TRUE(waitUntil([&] { return std::holds_alternative<projects::ProjectsLoaded>(first->state()); }));
  EXPECT_EQ(made, 1);
  // Counts the load by its log line, so rewording that message breaks this check even when the
  // loading is right.
  EXPECT_EQ(log.lines().filter(QStringLiteral("ProjectsBloc: Loading projects...")).size(), 1);

  root_.reset();
  EXPECT_TRUE(bloc->isClosed());
}

// The real pages: a fresh installation is sent from the projects home to
// onboarding; once it is completed a new start stays on the home.
TEST_F(RootProjectsTest, AFreshStartOnboardsAndALaterOneOpensTheHome) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  auto startRoot = [&] { startRealRoot(store); };

  startRoot();
  EXPECT_TRUE(waitUntil([&] { return root_->router().location() == QLatin1String("/app/onboarding"); }))
      << root_->router().location().toStdString();

  // What "Get Started" stores.
  ASSERT_TRUE(store->setBool("onboarding_completed", true).ok());
  root_.reset();
  window_.reset();
  startRoot();
  // A fixed wait, because the point is that nothing happens. The location may already be the home
  // before a late redirect arrives, and waitUntil would then succeed too early.
  QTest::qWait(300);
  EXPECT_EQ(root_->router().location(), QLatin1String("/app"));
}

// With the real route table: every way off the home and the shell to a page
// outside the shell comes back by each of the back means.
TEST_F(RootProjectsTest, EveryWayToAPageOutsideTheShellComesBackByEveryMeans) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  // Without this flag the home would redirect to onboarding and none of the ways below could
  // begin.
  ASSERT_TRUE(store->setBool("onboarding_completed", true).ok());
  auto created = projects::ProjectRepository(db()).createProject("Harbour", std::nullopt, projects::ProjectType::novel);
  ASSERT_TRUE(created.ok());
  const QString projectId = QString::fromStdString(created.value().id);
  // The home needs a series to show, or there would be no card for the "manage" way.
  ASSERT_TRUE(series::SeriesRepository(db()).createSeries("Saga", "").ok());
  startRealRoot(store);
  router::Router& router = root_->router();
  ASSERT_TRUE(waitUntil([&] { return router.location() == QLatin1String("/app"); }));

  // Returns the first visible widget that pick accepts, or null. Hidden widgets are skipped
  // because a page that is not showing may hold a match of its own.
  const auto visible = [this](auto pick) -> QWidget* {
    for (QWidget* w : window_->findChildren<QWidget*>()) {
      if (w->isVisible() && pick(w)) return w;
    }
    return nullptr;
  };
  const auto click = [](QWidget* w) {
    // A failed assertion leaves only this lambda, not the test. The test then stops at the wait
    // for the location to change, since nothing was clicked.
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton);
  };
  const QString home = QStringLiteral("/app");
  const QString shell = QStringLiteral("/app/project/") + projectId;
  struct Way {
    const char* name;
    QString from;
    std::function<void()> open;
  };
  const Way ways[] = {
      {"home's settings gear", home,
       [&] { click(visible([](QWidget* w) { return w->toolTip() == QLatin1String("Open settings"); })); }},
      {"series card's Manage", home,
       [&] {
         auto* card = static_cast<projects::SeriesCard*>(
             visible([](QWidget* w) { return qobject_cast<projects::SeriesCard*>(w) != nullptr; }));
         ASSERT_NE(card, nullptr);
         card->runMenuAction(QStringLiteral("manage"));
       }},
      {"home's get-the-app banner", home,
       [&] { click(visible([](QWidget* w) { return w->objectName() == QLatin1String("getTheAppBanner"); })); }},
      {"shell's settings gear", shell,
       [&] { click(visible([](QWidget* w) { return w->objectName() == QLatin1String("settingsButton"); })); }},
      {"shell's sync badge", shell,
       [&] { click(visible([](QWidget* w) { return w->objectName() == QLatin1String("cloudOffButton"); })); }},
  };
  // Every page outside the shell has a back button ("Back"); the keys and the
  // mouse's back button are aimed at the page around it.
  using Back = std::function<void(QWidget*)>;
  const std::pair<const char*, Back> backs[] = {
      {"back button", [](QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }},
      {"Escape", [](QWidget* button) { QTest::keyClick(button->parentWidget(), Qt::Key_Escape); }},
      {"Alt+Left", [](QWidget* button) { QTest::keyClick(button->parentWidget(), Qt::Key_Left, Qt::AltModifier); }},
      {"mouse back button", [](QWidget* button) { QTest::mouseClick(button->parentWidget(), Qt::BackButton); }},
  };
  // Five ways and four means make 20 round trips on one root. Each begins with router.go, so it
  // does not depend on where the previous trip ended.
  for (const Way& way : ways) {
    for (const auto& [backName, back] : backs) {
      SCOPED_TRACE(std::string(way.name) + ", then " + backName);
      router.go(way.from);
      ASSERT_TRUE(waitUntil([&] { return router.location() == way.from; })) << router.location().toStdString();
      QApplication::processEvents();
      way.open();
      ASSERT_TRUE(waitUntil([&] { return router.location() != way.from; }));
      QWidget* button = nullptr;
      // The location can change before the new page is on screen, so the back button is awaited
      // separately.
      ASSERT_TRUE(waitUntil([&] {
        button = visible([](QWidget* w) { return w->toolTip() == QLatin1String("Back"); });
        return button != nullptr;
      }));
      back(button);
      EXPECT_TRUE(waitUntil([&] { return router.location() == way.from; })) << router.location().toStdString();
    }
  }
}

// The Characters section reopens the character last seen; that profile has
// nothing beneath it, and leaving it by its back arrow shows the cast.
TEST_F(RootProjectsTest, ARememberedCharacterLeadsBackToTheCast) {
  auto store = std::make_shared<InMemoryPreferenceStore>();
  ASSERT_TRUE(store->setBool("onboarding_completed", true).ok());
  auto created = projects::ProjectRepository(db()).createProject("Harbour", std::nullopt, projects::ProjectType::novel);
  ASSERT_TRUE(created.ok());
  const QString projectId = QString::fromStdString(created.value().id);
  auto cast = std::make_shared<characters::CharacterRepositoryImpl>(db());
  characters::CharacterEntity mara;
  mara.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  mara.projectId = created.value().id;
  mara.name = "Mara";
  mara.createdAt = mara.updatedAt = DateTime::now();
  ASSERT_TRUE(cast->createCharacter(mara).ok());
  startRealRoot(store);
  // These come after startRealRoot because that function empties the locator first.
  getIt.registerSingleton<characters::CharacterRepository>(cast);
  getIt.registerSingleton<characters::RelationshipRepository>(
      std::make_shared<characters::RelationshipRepositoryImpl>(db()));
  NavigationMemory::init(store);
  NavigationMemory::save(projectId, QLatin1String(NavigationMemory::characters), QString::fromStdString(mara.id));
  router::Router& router = root_->router();
  ASSERT_TRUE(waitUntil([&] { return router.location() == QLatin1String("/app"); }));

  const QString section = QStringLiteral("/app/project/") + projectId + QStringLiteral("/characters");
  router.go(section);
  // Only the section was asked for; the character's id at the end of the location comes from the
  // memory saved above.
  ASSERT_TRUE(waitUntil([&] { return router.location() == section + QLatin1Char('/') + QString::fromStdString(mara.id); }))
      << router.location().toStdString();
  QWidget* back = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* profile : window_->findChildren<characters::CharacterProfileScreen*>()) {
      // The search stays within the profile screen, so another page's "Back" button cannot be
      // clicked by mistake.
      for (QWidget* w : profile->findChildren<QWidget*>()) {
        if (w->isVisible() && w->toolTip() == QLatin1String("Back")) back = w;
      }
    }
    return back != nullptr;
  }));
  QTest::mouseClick(back, Qt::LeftButton);
  // The bare section path would reopen the remembered character, as it did above. The cast is
  // therefore reached with a query after the path, and the prefix test leaves the content of that
  // query open.
  EXPECT_TRUE(waitUntil([&] { return router.location().startsWith(section + QLatin1Char('?')); }))
      << router.location().toStdString();
  EXPECT_TRUE(waitUntil([&] {
    for (auto* hub : window_->findChildren<characters::CharacterHubWrapper*>()) {
      if (hub->isVisible()) return true;
    }
    return false;
  }));
  // The memory is static and would otherwise carry this test's store into the tests that follow.
  NavigationMemory::init(nullptr);
}

}  // namespace
}  // namespace tellwick::app
