/*
 * Drives the application's router as a user would, by locations, clicks and keys, and checks where
 * it ends up. The fixture builds the router with a fake authentication side, an update flag and an
 * in-memory navigation memory, then puts a view on it so that real pages exist. A location first
 * runs through the global redirects, then through those of its route, and the resulting page may
 * store its item for the next visit to that section. Sign-in returns take a longer way: their code
 * is handed to the fake exchange, and the outcome moves the router later, through the event loop
 * or a state change.
 */
#include "core/router/app_router.h"
#include "core/router/app_router_extension.h"
#include "core/router/back_navigation.h"
#include "core/router/page_leave_guard.h"
#include "core/router/placeholder_page.h"
#include "core/router/error_screen.h"
#include "core/router/navigation_memory.h"
#include "core/theme/app_theme.h"
#include "core/theme/apply_theme.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tellwick {
namespace {

using router::Route;
using router::RouterState;

// The authentication side as routing sees it, driven by the test.
struct FakeAuth {
  // Read by the redirects whenever they run, so a test may change it at any time, but nothing
  // moves until a navigation, a refresh or a state event.
  bool signedIn = false;
  // Separate from signedIn: a user can be known while the state has not yet settled, which is the
  // case the failed exchange test sets up.
  bool currentUser = false;
  // Counts the requests to clear the authentication error; the tests use it to see that a failed
  // sign-in return was handled.
  int clears = 0;
  // The codes in the order they were handed over; a repeated code would show up as a second entry.
  QStringList exchanged;
  // How an exchange ends; unset, at once and without signing in.
  std::function<QFuture<void>(const QString&)> exchange;
  StreamController<AuthRouteState> states;

  // The callbacks hold this object's address, so it must stay in place and outlive the router that
  // receives them.
  RouterAuth routerAuth() {
    return RouterAuth{
        .isSignedIn = [this] { return signedIn; },
        .states = states.stream(),
        .clearError = [this] { ++clears; },
        .hasCurrentUser = [this] { return currentUser; },
        .exchangeOAuthCode =
            [this](const QString& code) {
              // Noted before the exchange is started, so a code counts even when its exchange
              // fails or never ends.
              exchanged << code;
              return exchange ? exchange(code) : QtFuture::makeReadyFuture();
            },
    };
  }

  // The flag is set before the event goes out, because listeners rerun the redirects during the
  // event and read the flag then. The other way round they would decide by the old state.
  void become(AuthRouteState state) {
    signedIn = state == AuthRouteState::authenticated;
    states.add(state);
  }
};

// NavigationMemory is static, so each test gives it a fresh store and takes that away again at the
// end; remembered items would otherwise lead later tests to other pages.
class AppRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs = std::make_shared<InMemoryPreferenceStore>();
    NavigationMemory::init(prefs);
  }
  void TearDown() override {
    // The view works on the router that app owns, so it goes first.
    view.reset();
    app.reset();
    NavigationMemory::init(nullptr);
  }

  // With a view, so that pages are built and remember their items.
  router::Router& start(const QString& initialLocation = {}, std::vector<router::RouteNode> extra = {}) {
    // Resolves the initial location at once, so flags and remembered items that should affect it
    // must be set before the call. A test may call this repeatedly; each call replaces app, and a
    // router reference from an earlier call must not be used any more.
    app = createAppRouter(AppRouterOptions{.initialLocation = initialLocation,
                                           .isUpdateRequired = [this] { return updateRequired; },
                                           .auth = auth.routerAuth(),
                                           .extraRoutes = std::move(extra)});
    view = std::make_unique<router::RouterView>(app->router());
    return app->router();
  }

  std::shared_ptr<InMemoryPreferenceStore> prefs;
  // Declared before app and view, and so destroyed after them: the router's callbacks point into
  // this object.
  FakeAuth auth;
  bool updateRequired = false;
  std::unique_ptr<AppRouter> app;
  std::unique_ptr<router::RouterView> view;
};

// Each row starts a new router at a location and follows the redirects to their end. A required
// update comes before everything else: "/settings" with a signed-in user ends at
// "/update-required", not at "/app/settings". Old paths gain the "/app" prefix and keep their
// query.
TEST_F(AppRouterTest, GlobalRedirectsDecideWhereALocationEnds) {
  struct Case {
    const char* name;
    QString location;
    bool updateRequired;
    bool signedIn;
    QString expected;
    QString route;  // empty: the error page
  };
  const Case cases[] = {
      {"no platform route", "", false, false, "/app", "projects"},
      {"root", "/", false, false, "/app", "projects"},
      {"index page", "/index.html", false, false, "/app", "projects"},
      {"old settings keep their query", "/settings?tab=x", false, false, "/app/settings?tab=x", "settings"},
      {"old project path", "/project/p1", false, false, "/app/project/p1", "projectDetail"},
      {"old series path", "/series/s1", false, false, "/app/series/s1", "seriesDetail"},
      {"a path that only starts like /app is not old", "/application", false, false, "/application", ""},
      {"unknown path", "/nowhere/at/all", false, false, "/nowhere/at/all", ""},
      {"update required: projects", "/app", true, false, "/update-required", "forceUpdate"},
      {"update required: shared link", "/shared/abc", true, false, "/update-required", "forceUpdate"},
      {"update required: sign-in", "/auth", true, false, "/update-required", "forceUpdate"},
      {"update required: old path", "/settings", true, true, "/update-required", "forceUpdate"},
      {"update no longer required", "/update-required", false, false, "/app", "projects"},
      {"shared link signed out", "/shared/abc", false, false, "/shared/abc", "sharedViewer"},
      {"shared link signed in", "/shared/abc", false, true, "/shared/abc", "sharedViewer"},
      {"signed in leaves the sign-in pages", "/auth/sign-in", false, true, "/app", "projects"},
      {"signed out may sign in", "/auth/sign-in", false, false, "/auth/sign-in", "signIn"},
      {"no route requires sign-in", "/app/settings/ai", false, false, "/app/settings/ai", "aiSettings"},
      {"project page without memory", "/app/project/p1", false, false, "/app/project/p1", "projectDetail"},
      {"sign-in return signed out", "tellwick://login-callback?error=denied", false, false, "/auth", "auth"},
      {"sign-in return signed in", "tellwick://login-callback?error=denied", false, true, "/app", "projects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both flags have to be in place before start(), which already runs the redirects for the
    // first location.
    updateRequired = c.updateRequired;
    auth.signedIn = c.signedIn;
    router::Router& router = start(c.location);
    EXPECT_EQ(router.location(), c.expected);
    EXPECT_EQ(router.state().name, c.route);
    // An unknown location keeps its address and has no route name, so an empty expected route
    // stands for the error page.
    EXPECT_EQ(router.state().isError(), c.route.isEmpty());
  }
}

TEST_F(AppRouterTest, RedirectChainsLongerThanFiveShowTheErrorPage) {
  // loop/n leads to loop/n+1 until loop/6, which is a page.
  std::vector<router::RouteNode> loop;
  // Steps 0 to 5 redirect to their successor and step 6 does not, so the starting number sets the
  // length of the chain.
  for (int n = 0; n <= 6; ++n) {
    Route step{.path = QStringLiteral("/app/loop/%1").arg(n),
               .builder = [](const RouterState&) { return new QLabel; }};
    if (n < 6) step.redirect = [n](const RouterState&) { return QStringLiteral("/app/loop/%1").arg(n + 1); };
    loop.push_back(std::move(step));
  }
  router::Router& router = start({}, std::move(loop));

  // From 1 to 6 takes five redirects, the longest chain still followed.
  router.go(QStringLiteral("/app/loop/1"));
  EXPECT_EQ(router.location(), QStringLiteral("/app/loop/6"));
  EXPECT_FALSE(router.state().isError());

  // One step earlier makes six redirects, and the error page appears although the chain has an
  // end.
  router.go(QStringLiteral("/app/loop/0"));
  EXPECT_TRUE(router.state().isError());
}

TEST_F(AppRouterTest, ErrorPageLeadsBackToTheProjects) {
  router::Router& router = start(QStringLiteral("/nowhere"));
  // The cast gives null for any other page, so the assertion after it also proves which page was
  // built.
  auto* screen = qobject_cast<ErrorScreen*>(view->currentPage());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->title(), QStringLiteral("Error"));
  EXPECT_EQ(screen->message(), QStringLiteral("Page not found"));
  ASSERT_NE(screen->descriptionLabel(), nullptr);
  EXPECT_TRUE(screen->descriptionLabel()->text().contains(QStringLiteral("/nowhere")));
  EXPECT_EQ(screen->goToProjectsButton()->text(), QStringLiteral("Go to Projects"));

  // A real click rather than a call, so the button's connection to the router is tested too.
  QTest::mouseClick(screen->goToProjectsButton(), Qt::LeftButton);
  EXPECT_EQ(router.location(), QStringLiteral("/app"));
}

// No screen outside the project shell is a dead end: a page not built yet
// has a back button that pops, or goes home when nothing is below it.
TEST_F(AppRouterTest, PlaceholderPagesOutsideTheShellLeadBack) {
  struct Case {
    const char* name;
    QString location;
    bool pushed;
    QString title;
  };
  const Case cases[] = {
      {"pushed settings", "/app/settings", true, "Settings"},
      {"pushed series", "/app/series/s1", true, "Series"},
      // Where the settings' "AI Integration" tile leads until the AI settings are built.
      {"pushed AI settings", "/app/settings/ai", true, "AI Settings"},
      {"settings reached directly", "/app/settings", false, "Settings"},
      {"get the app reached directly", "/app/get-the-app", false, "Get the App"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    router::Router& router = start();
    // A pushed page has the projects page below it and can pop. After go() nothing lies below, so
    // the same button has to navigate home. Both ways must end at "/app".
    c.pushed ? router.push(c.location) : router.go(c.location);
    auto* page = qobject_cast<PlaceholderPage*>(view->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), c.title);
    ASSERT_NE(page->backButton(), nullptr);
    EXPECT_EQ(page->backButton()->toolTip(), "Back");
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    EXPECT_EQ(router.location(), QStringLiteral("/app"));
    // Nothing may be left on the stack: going home must not put the projects page on top of the
    // page just left.
    EXPECT_FALSE(router.canPop());
  }
  // Inside the shell the shell's own navigation leads on.
  router::Router& router = start(QStringLiteral("/app/project/p1/plotgrid"));
  // The same kind of page as above, but without a back button of its own.
  auto* inShell = qobject_cast<PlaceholderPage*>(view->currentPage());
  ASSERT_NE(inShell, nullptr);
  EXPECT_EQ(inShell->backButton(), nullptr);
  EXPECT_EQ(router.location(), QStringLiteral("/app/project/p1/plotgrid"));
}

// Escape, Alt+Left and the mouse's back button leave a pushed page, unless
// something modal is open over the window: then it is that layer's to close.
TEST_F(AppRouterTest, BackKeysLeaveAPushedPageUnlessAModalLayerIsOpen) {
  using Press = std::function<void(QWidget*)>;
  // Each press is sent to the page widget, not to the window or the view, because that is where a
  // user's input would arrive.
  const std::pair<const char*, Press> presses[] = {
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"Alt+Left", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier); }},
      {"mouse back button", [](QWidget* w) { QTest::mouseClick(w, Qt::BackButton); }},
  };
  for (const auto& [name, press] : presses) {
    SCOPED_TRACE(name);
    router::Router& router = start();
    QWidget window;
    window.resize(600, 400);
    auto* layout = new QVBoxLayout(&window);
    // The layout makes the window the parent of the view, while the fixture's unique_ptr still
    // owns it. The lines at the end of the loop undo this.
    layout->addWidget(view.get());
    BackNavigation back(router, *view, &window);
    window.show();

    router.push(QStringLiteral("/app/settings"));
    QWidget* page = view->currentPage();
    auto* layer = new QWidget(&window);
    // The property alone marks the widget as a modal layer; it is an ordinary child widget
    // otherwise.
    layer->setProperty(kModalLayerProperty, true);
    layer->show();
    // The press goes to the page although the layer is open, so it is the check for the layer that
    // has to stop it.
    press(page);
    EXPECT_EQ(router.location(), QStringLiteral("/app/settings"));

    // Once the layer is gone, the same press must work again without any further notice to
    // BackNavigation.
    delete layer;
    press(page);
    EXPECT_EQ(router.location(), QStringLiteral("/app"));
    // At the bottom of the stack the keys do nothing.
    press(view->currentPage());
    EXPECT_EQ(router.location(), QStringLiteral("/app"));
    // The view must be detached before the window is destroyed, or the window would delete it as
    // its child and the unique_ptr would delete it a second time. An early return from the loop
    // body, such as a failed ASSERT, would skip this step.
    layout->removeWidget(view.get());
    view->setParent(nullptr);
  }
}

// A page that holds its own leaving is asked first, and the pop waits for its answer.
TEST_F(AppRouterTest, BackKeysAskAPageThatGuardsItsLeaving) {
  // Keeps the continuation instead of running it, so the test can look at the router while the
  // answer is still open.
  struct Guard : QWidget, PageLeaveGuard {
    using QWidget::QWidget;
    void requestLeave(std::function<void()> proceed) override {
      ++asked;
      pending = std::move(proceed);
    }
    int asked = 0;
    std::function<void()> pending;
  };
  router::Router& router = start();
  QWidget window;
  window.resize(600, 400);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(view.get());
  BackNavigation back(router, *view, &window);
  window.show();
  router.push(QStringLiteral("/app/settings"));
  QWidget* page = view->currentPage();
  // Made a child of the page, so it is found through the page and shares its lifetime.
  auto* guard = new Guard(page);
  guard->show();

  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_EQ(guard->asked, 1);
  // The page was asked exactly once and the pop has not happened, since nobody has called proceed
  // yet.
  EXPECT_EQ(router.location(), QStringLiteral("/app/settings"));
  // Moved out of the guard first: running it pops the page, and the guard may be destroyed with
  // it, which would take away a function still being executed.
  const std::function<void()> proceed = std::move(guard->pending);
  proceed();
  EXPECT_EQ(router.location(), QStringLiteral("/app"));
  // As in the test before, the window must not destroy a view that the fixture owns.
  layout->removeWidget(view.get());
  view->setParent(nullptr);
}

// A new look while the error page shows recolours the colours it set by hand.
TEST(ErrorPage, FollowsAChangeOfLook) {
  // The router's currentTheme callback refers to this variable, so assigning to it later changes
  // what the router is told. It is declared before the router and therefore outlives it.
  ThemeData theme = AppTheme::lightTheme();
  applyTheme(*qApp, theme);
  auto app = createAppRouter(AppRouterOptions{.initialLocation = QStringLiteral("/nowhere"),
                                              .currentTheme = [&theme] { return theme; }});
  router::RouterView view(app->router());
  view.show();
  auto* screen = qobject_cast<ErrorScreen*>(view.currentPage());
  ASSERT_NE(screen, nullptr);
  QLabel* description = screen->descriptionLabel();
  ASSERT_NE(description, nullptr);
  // Reads the palette anew on each call, so the same expression gives the colour before and after
  // the change.
  const auto colour = [description] { return description->palette().color(QPalette::WindowText).rgba(); };
  EXPECT_EQ(colour(), AppTheme::lightTheme().colorScheme.onSurface.rgba());

  theme = AppTheme::einkDarkTheme();
  // Both steps are needed for a full change: the assignment reaches those who ask the router's
  // callback, this call those who follow the application's look.
  applyTheme(*qApp, theme);
  // Lets posted events be delivered before the colour is read again.
  QCoreApplication::processEvents();
  EXPECT_EQ(colour(), AppTheme::einkDarkTheme().colorScheme.onSurface.rgba());
}

TEST_F(AppRouterTest, SectionRoutesReopenTheRememberedItemEncoded) {
  // Saved before the router starts, under raw ids. The ids contain a slash, a question mark, a
  // hash and a blank, and one project id has a slash too, so a missing encoding would change the
  // path or cut it off.
  NavigationMemory::save("p1", NavigationMemory::editor, "d1");
  NavigationMemory::save("p1", NavigationMemory::characters, "c1");
  NavigationMemory::save("p1", NavigationMemory::locations, "a/b");
  NavigationMemory::save("p1", NavigationMemory::compendium, "x?y#z w");
  NavigationMemory::save("p/1", NavigationMemory::organizations, "o1");
  NavigationMemory::save("p1", NavigationMemory::boards, "b1");

  struct Case {
    const char* name;
    QString location;
    QString expected;
    QString route;
    QString item;  // the decoded id the page receives
  };
  // Trace for the compendium: the stored "x?y#z w" is encoded to "x%3Fy%23z%20w" and added to the
  // section's path. Unencoded, the question mark would start a query and the hash a fragment. The
  // boards row has a remembered item as well, yet its location must stay as it is.
  const Case cases[] = {
      {"project opens the remembered document", "/app/project/p1", "/app/project/p1/editor/document/d1",
       "projectEditorDoc", "d1"},
      {"editor opens the remembered document", "/app/project/p1/editor", "/app/project/p1/editor/document/d1",
       "projectEditorDoc", "d1"},
      {"another project has no document", "/app/project/p2", "/app/project/p2", "projectDetail", ""},
      {"characters", "/app/project/p1/characters", "/app/project/p1/characters/c1", "characterProfile", "c1"},
      {"an explicit item is kept", "/app/project/p1/characters/c7", "/app/project/p1/characters/c7",
       "characterProfile", "c7"},
      {"an id with a slash stays one segment", "/app/project/p1/locations", "/app/project/p1/locations/a%2Fb",
       "locationProfile", "a/b"},
      {"query and fragment characters are encoded", "/app/project/p1/compendium",
       "/app/project/p1/compendium/x%3Fy%23z%20w", "compendiumProfile", "x?y#z w"},
      {"an encoded project id is encoded again", "/app/project/p%2F1/organizations",
       "/app/project/p%2F1/organizations/o1", "organizationProfile", "o1"},
      {"boards reopen their board themselves", "/app/project/p1/boards", "/app/project/p1/boards", "boards", ""},
  };
  // One router serves all rows, because go() replaces the location and no row depends on the one
  // before.
  router::Router& router = start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    router.go(c.location);
    EXPECT_EQ(router.location(), c.expected);
    EXPECT_EQ(router.state().name, c.route);
    const auto& parameters = router.state().pathParameters;
    for (const char* key : {"documentId", "characterId", "locationId", "organizationId"}) {
      // A route carries at most the parameter of its own section, so the others are passed over.
      // For a route with none of these four, name and location are the whole check.
      if (parameters.contains(QLatin1String(key))) {
        EXPECT_EQ(parameters.value(QLatin1String(key)), c.item);
      }
    }
  }
}

// Follows the memory from the writing side: opening an item stores it, and going to the bare
// section leads back to it. Each project has its own entry for each section.
TEST_F(AppRouterTest, OpeningItemsRemembersThemPerProject) {
  router::Router& router = start();
  AppRouterExtension nav(router);

  nav.goToCharacterProfile("p1", "c1");
  // Opened after p1's character, so a memory without the project in its key would now lead p1 to
  // c9.
  nav.goToCharacterProfile("p2", "c9");
  nav.goToCharacters("p1");
  EXPECT_EQ(router.location(), QStringLiteral("/app/project/p1/characters/c1"));

  // Clears p1 alone; the visit to p2 further down still finds c9.
  NavigationMemory::clearProject("p1");
  nav.goToCharacters("p1");
  EXPECT_EQ(router.location(), QStringLiteral("/app/project/p1/characters"));
  EXPECT_EQ(router.state().name, QStringLiteral("characters"));
  nav.goToCharacters("p2");
  EXPECT_EQ(router.location(), QStringLiteral("/app/project/p2/characters/c9"));

  nav.pushToLocationProfile("p1", "a/b");
  // The memory holds the raw id. It is encoded when the location is built and decoded again for
  // the page, so "a/b" becomes "a%2Fb" in the path and "a/b" in the parameter.
  EXPECT_EQ(NavigationMemory::get("p1", NavigationMemory::locations), QStringLiteral("a/b"));
  nav.goToLocations("p1");
  EXPECT_EQ(router.location(), QStringLiteral("/app/project/p1/locations/a%2Fb"));
  EXPECT_EQ(router.state().param("locationId"), QStringLiteral("a/b"));

  // The node is a place to scroll to for this one visit; the remembered location below comes back
  // without it.
  nav.goToEditor("p1", "d 1", QStringLiteral("n1"));
  nav.goToProject("p1");
  EXPECT_EQ(router.location(), QStringLiteral("/app/project/p1/editor/document/d%201"));

  // The four editor routes of a project keep one page, so a document reached
  // while it stays is remembered too.
  QWidget* const editorPage = view->currentPage();
  nav.goToEditor("p1", "d2");
  // The same widget as before, so the second document cannot have been stored by the building of a
  // new page.
  EXPECT_EQ(view->currentPage(), editorPage);
  nav.goToProject("p1");
  EXPECT_EQ(router.location(), QStringLiteral("/app/project/p1/editor/document/d2"));
  nav.goToCharacters("p1");
  // Leaving the editor section does change the page, which shows that the comparison above can
  // tell pages apart.
  EXPECT_NE(view->currentPage(), editorPage);
}

TEST_F(AppRouterTest, NavigationOperationsBuildTheirLocations) {
  using Op = std::function<void(const AppRouterExtension&)>;
  const QString p = QStringLiteral("/app/project/a%2Fb");
  struct Case {
    const char* name;
    Op op;
    QString expected;
    bool pushed;
  };
  // Ids carry a slash and a space, which must not split or end a segment.
  const QString project = QStringLiteral("a/b");
  const QString id = QStringLiteral("x y");
  const QString e = QStringLiteral("x%20y");
  // The generic lambdas are called with a const extension, so an operation must be a const method
  // to be listed here. In the row with a node, "n/1 &" becomes "n%2F1%20%26"; a bare ampersand
  // would start a second query parameter.
  const Case cases[] = {
      {"goToProjects", [](auto& n) { n.goToProjects(); }, "/app", false},
      {"goToOnboarding", [](auto& n) { n.goToOnboarding(); }, "/app/onboarding", false},
      {"goToProject", [&](auto& n) { n.goToProject(project); }, p, false},
      {"goToEditor", [&](auto& n) { n.goToEditor(project, id); }, p + "/editor/document/" + e, false},
      {"goToEditor with node", [&](auto& n) { n.goToEditor(project, id, QStringLiteral("n/1 &")); },
       p + "/editor/document/" + e + "?scrollToNodeId=n%2F1%20%26", false},
      {"pushToEditor", [&](auto& n) { n.pushToEditor(project, id); }, p + "/editor/document/" + e, true},
      {"goToCharacters", [&](auto& n) { n.goToCharacters(project); }, p + "/characters", false},
      {"goToCharacterProfile", [&](auto& n) { n.goToCharacterProfile(project, id); }, p + "/characters/" + e, false},
      {"pushToCharacterProfile", [&](auto& n) { n.pushToCharacterProfile(project, id); }, p + "/characters/" + e,
       true},
      {"goToLocations", [&](auto& n) { n.goToLocations(project); }, p + "/locations", false},
      {"goToLocationProfile", [&](auto& n) { n.goToLocationProfile(project, id); }, p + "/locations/" + e, false},
      {"pushToLocationProfile", [&](auto& n) { n.pushToLocationProfile(project, id); }, p + "/locations/" + e, true},
      {"goToOrganizations", [&](auto& n) { n.goToOrganizations(project); }, p + "/organizations", false},
      {"goToOrganizationProfile", [&](auto& n) { n.goToOrganizationProfile(project, id); },
       p + "/organizations/" + e, false},
      {"pushToOrganizationProfile", [&](auto& n) { n.pushToOrganizationProfile(project, id); },
       p + "/organizations/" + e, true},
      {"goToCompendiumProfile", [&](auto& n) { n.goToCompendiumProfile(project, id); }, p + "/compendium/" + e,
       false},
      {"goToBoards", [&](auto& n) { n.goToBoards(project); }, p + "/boards", false},
      {"goToResearchViewer", [&](auto& n) { n.goToResearchViewer(project, id); }, p + "/research/" + e, false},
      {"goToCompile", [&](auto& n) { n.goToCompile(project); }, p + "/compile", false},
      {"goToSearch", [&](auto& n) { n.goToSearch(project); }, p + "/search", false},
      {"goToGoals", [&](auto& n) { n.goToGoals(project); }, p + "/goals", false},
      {"goToDesign", [&](auto& n) { n.goToDesign(project); }, p + "/design", false},
      {"goToImport", [&](auto& n) { n.goToImport(project); }, p + "/import", false},
      {"goToLayoutEditor", [&](auto& n) { n.goToLayoutEditor(project, id); }, p + "/layout/" + e, false},
      {"goToTimeline", [&](auto& n) { n.goToTimeline(project); }, p + "/timeline", false},
      {"goToPlotGrid", [&](auto& n) { n.goToPlotGrid(project); }, p + "/plotgrid", false},
  };
  // Without memory, so no section redirect moves the result.
  NavigationMemory::init(nullptr);
  router::Router& router = start();
  // Asked for after start(), since it depends on a router being there.
  const auto nav = AppRouterExtension::current();
  ASSERT_TRUE(nav.has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts every row on the same footing: one page, nothing below it. canPop() afterwards is true
    // exactly when the operation pushed, which tells pushToEditor from goToEditor though both give
    // the same location.
    router.go(QStringLiteral("/app/settings"));
    c.op(*nav);
    EXPECT_EQ(router.location(), c.expected);
    EXPECT_FALSE(router.state().isError());
    EXPECT_EQ(router.canPop(), c.pushed);
  }
}

// Redirects may run many times for one sign-in return, but a code must be exchanged only once. The
// sequence repeats abc after a refresh, directly, and again after def, so remembering just the
// latest code would not be enough.
TEST_F(AppRouterTest, SignInReturnHandsEachCodeOnOnce) {
  router::Router& router = start();
  router.go(QStringLiteral("tellwick://login-callback?code=abc"));
  router.refresh();
  router.go(QStringLiteral("tellwick://login-callback?code=abc"));
  router.go(QStringLiteral("tellwick://login-callback?code=def"));
  router.go(QStringLiteral("tellwick://login-callback?code=abc"));
  EXPECT_EQ(router.location(), QStringLiteral("/auth"));
  // The exchanges are looked at only after the event loop has run, so they may be started later
  // than the redirect itself.
  QCoreApplication::processEvents();
  EXPECT_EQ(auth.exchanged, (QStringList{"abc", "def"}));
  // An exchange that ends without an error leaves the authentication error alone, even when nobody
  // is signed in afterwards.
  EXPECT_EQ(auth.clears, 0);
}

TEST_F(AppRouterTest, SignInReturnGoesToProjectsOnceTheExchangeSignsIn) {
  auth.exchange = [this](const QString&) {
    // Changes the flag without sending a state event, so the move to the projects has to come from
    // the end of the exchange.
    auth.signedIn = true;
    return QtFuture::makeReadyFuture();
  };
  router::Router& router = start(QStringLiteral("tellwick://login-callback?code=abc"));
  // Right after the start the user is still on the sign-in page: the redirect does not wait for
  // the exchange.
  EXPECT_EQ(router.location(), QStringLiteral("/auth"));
  EXPECT_TRUE(testing::waitUntil([&] { return router.location() == QStringLiteral("/app"); }));
}

TEST_F(AppRouterTest, FailedExchangeIsLoggedAndWaitsForTheStateToSettle) {
  // Lets the test decide when and how the exchange ends; until finish() is called it stays
  // pending.
  QPromise<void> promise;
  auth.exchange = [&](const QString&) { return promise.future(); };
  // With a user present, the failure does not settle things at once, and the router waits for the
  // next authentication state.
  auth.currentUser = true;
  LogCapture log;
  router::Router& router = start(QStringLiteral("tellwick://login-callback?code=abc"));
  // Gives the exchange the chance to start; the assertion after it makes sure there is one to
  // fail.
  QCoreApplication::processEvents();
  ASSERT_EQ(auth.exchanged.size(), 1);

  promise.start();
  // The exception has to be stored between start() and finish(), so that the future ends with it
  // and not as a success.
  promise.setException(std::make_exception_ptr(std::runtime_error("backend unreachable")));
  promise.finish();
  // The clearing follows from the failed future through the event loop, so the test waits for it
  // and does not expect it at once.
  EXPECT_TRUE(testing::waitUntil([&] { return auth.clears == 1; }));
  EXPECT_TRUE(log.contains(QStringLiteral("OAuth callback exchange error: backend unreachable")));
  EXPECT_EQ(router.location(), QStringLiteral("/auth"));

  // Elsewhere by now, where the redirects alone would leave the user. A state
  // that has not settled does not end the wait; the next settled one does.
  router.go(QStringLiteral("/app/settings"));
  // This state must leave the wait in place. If it ended it, the authenticated state after it
  // would keep the user at "/app/settings", which is open to signed-in users.
  auth.states.add(AuthRouteState::other);
  auth.become(AuthRouteState::authenticated);
  EXPECT_EQ(router.location(), QStringLiteral("/app"));
}

// The reason comes from the link and may hold anything, so it is decoded, stripped of control
// characters and cut before it is logged. "bad%0A%0DFAKE%09line%1B" loses line feed, carriage
// return, tab and escape and becomes "badFAKEline". The description wins over the error code when
// both are given.
TEST_F(AppRouterTest, SignInReturnWithoutCodeLogsACleanReason) {
  const QString longReason(300, QLatin1Char('r'));
  struct Case {
    const char* name;
    QString query;
    QString logged;
  };
  const Case cases[] = {
      {"description before error", "error=denied&error_description=User%20said%20no", "User said no"},
      {"error when there is no description", "error=access_denied", "access_denied"},
      {"empty code counts as none", "code=&error=denied", "denied"},
      {"control characters cannot forge a log line", "error=bad%0A%0DFAKE%09line%1B", "badFAKEline"},
      {"cut to 200 characters", "error=" + longReason, longReason.left(200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake lives as long as the test, so the count is reset for each row, while the log
    // capture is new each time.
    auth.clears = 0;
    LogCapture log;
    router::Router& router = start();
    router.go("tellwick://login-callback?" + c.query);
    EXPECT_EQ(router.location(), QStringLiteral("/auth"));
    // Without a code there is nothing to exchange, so the error is cleared during the navigation
    // itself, before any events are processed.
    EXPECT_EQ(auth.clears, 1);
    ASSERT_FALSE(log.lines().isEmpty());
    // Compares the end of the line, so text left over after the reason, such as a character beyond
    // the 200, fails too.
    EXPECT_TRUE(log.lines().last().endsWith(QStringLiteral("OAuth callback without code: ") + c.logged))
        << log.lines().last().toStdString();
    QCoreApplication::processEvents();
    // Checked after the event loop has run, because an exchange started late would not be visible
    // before.
    EXPECT_TRUE(auth.exchanged.isEmpty());
  }
}

// No navigation and no refresh follow the state event, so the event alone has to make the router
// leave the sign-in page, and within the call, as no events are processed here.
TEST_F(AppRouterTest, AuthenticationChangesRerunTheRedirects) {
  router::Router& router = start(QStringLiteral("/auth/sign-in"));
  auth.become(AuthRouteState::authenticated);
  EXPECT_EQ(router.location(), QStringLiteral("/app"));
}

}  // namespace
}  // namespace tellwick
