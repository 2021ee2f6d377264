/*
 * Drives a Router, alone or with a RouterView attached, through go, push, replace, pop and
 * refresh, and checks the state it reaches and the widgets shown for it. A location passes the
 * redirects and the route table to become the router's state, and the view builds, keeps or drops
 * pages to fit. The fixture's page builder counts builds by route name, which tells a kept page
 * from a rebuilt one. Dropped pages are deleted later through posted events, so tests flush those
 * before they expect a page to be gone. Callbacks hold references to test variables, which must
 * therefore outlive the router.
 */
#include "platform/router/page_leave_guard.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "platform/stream/stream.h"
#include "support/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

namespace tellwick::router {
namespace {

// deleteLater only posts an event, and no event loop runs between the lines of a test. Sending
// these events by hand, with nullptr for every receiver, makes dropped pages disappear at a known
// point.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Pages are labels named after their route; every build is counted.
class RouterTest : public ::testing::Test {
 protected:
  // The builder captures the fixture, so routes that use it write to the same two fields, and it
  // must not be called after the fixture is gone. The label's text is the whole location, which
  // tells two pages of one route apart.
  PageBuilder page() {
    return [this](const RouterState& state) {
      ++builds[state.name];
      lastExtra = state.extra;
      auto* label = new QLabel(state.location);
      label->setObjectName(state.name);
      return label;
    };
  }

  // Keyed by route name. A count that stays at 1 after coming back to a page shows that the page
  // was kept.
  QMap<QString, int> builds;
  // Belongs to the latest build only; returning to a kept page does not change it.
  QVariant lastExtra;
};

// One router takes all the rows in turn, and no view is attached, so only the state is looked at.
TEST_F(RouterTest, MatchingReadsPathAndQueryParameters) {
  // Order matters in this table: /app/project/new also fits /app/project/:projectId, which is
  // listed first and wins. A child's path has no leading slash and is joined to its parent's.
  Router router(RouterConfig{
      .routes = {Route{.path = "/app", .name = "projects", .builder = page()},
                 Route{.path = "/app/settings", .name = "settings", .builder = page()},
                 Route{.path = "/app/project/:projectId",
                       .name = "project",
                       .builder = page(),
                       .routes = {Route{.path = "document/:documentId", .name = "document", .builder = page()}}},
                 Route{.path = "/app/project/new", .name = "shadowed", .builder = page()},
                 Route{.path = "/shared/:token", .name = "shared", .builder = page()}},
      .initialLocation = "/app"});

  using P = Parameters;
  struct Case {
    const char* name;
    QString location;
    QString route;  // empty: the error page
    // The pattern that matched, with its parameter names still in it.
    QString fullPath;
    P path;
    P query;
  };
  // Segments are split before they are decoded, so a%2Fb arrives as the single value a/b. In the
  // query a plus is a space and %2B a real plus, so x+y%2B reads as "x y+". A key without an
  // equals sign gets an empty value.
  const Case cases[] = {
      {"exact path", "/app", "projects", "/app", {}, {}},
      {"trailing slash", "/app/settings/", "settings", "/app/settings", {}, {}},
      {"parameter", "/app/project/p1", "project", "/app/project/:projectId", {{"projectId", "p1"}}, {}},
      {"child joins its parent and sees both parameters",
       "/app/project/p1/document/d9",
       "document",
       "/app/project/:projectId/document/:documentId",
       {{"projectId", "p1"}, {"documentId", "d9"}},
       {}},
      {"encoded slash stays inside one parameter",
       "/app/project/a%2Fb/document/x%20y",
       "document",
       "/app/project/:projectId/document/:documentId",
       {{"projectId", "a/b"}, {"documentId", "x y"}},
       {}},
      {"query is decoded, first repeat wins",
       "/app/project/p1?tab=a%20b&q=x+y%2B&flag&tab=second",
       "project",
       "/app/project/:projectId",
       {{"projectId", "p1"}},
       {{"tab", "a b"}, {"q", "x y+"}, {"flag", ""}}},
      {"earlier route wins", "/app/project/new", "project", "/app/project/:projectId", {{"projectId", "new"}}, {}},
      {"case matters", "/App", "", "", {}, {}},
      {"parameter missing", "/app/project/", "", "", {}, {}},
      {"empty parameter segment", "/shared//", "", "", {}, {}},
      {"segment beyond every route", "/app/settings/x", "", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    router.go(c.location);
    const RouterState& state = router.state();
    // The location stays as it was asked for, closing slash included, and is kept for the error
    // page too.
    EXPECT_EQ(state.location, c.location);
    EXPECT_EQ(state.isError(), c.route.isEmpty()) << state.error.toStdString();
    EXPECT_EQ(state.name, c.route);
    EXPECT_EQ(state.fullPath, c.fullPath);
    EXPECT_EQ(state.pathParameters, c.path);
    EXPECT_EQ(state.queryParameters, c.query);
  }
}

// Chains run /r/0 => /r/1 => ... => /r/<length>; steps are taken by the global
// redirect, by the route's own, or by both in turn, and all count together.
TEST_F(RouterTest, RedirectChainsStopAtTheLimit) {
  struct Case {
    const char* name;
    int length;
    bool global;
    bool route;
    // The expected result: five redirects in a row are allowed and the sixth is an error.
    bool loop;
  };
  const Case cases[] = {
      {"global, five steps", 5, true, false, false},   {"global, six steps", 6, true, false, true},
      {"route, five steps", 5, false, true, false},    {"route, six steps", 6, false, true, true},
      {"alternating, five steps", 5, true, true, false}, {"alternating, six steps", 6, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the next location of the chain, or nothing to stay. The row is captured by copy, so
    // the redirects made from this do not refer to the loop variable. Section 0 of "/r/3" is the
    // empty text before the first slash, which makes the number section 2.
    const auto step = [c](const QString& path, bool odd) -> std::optional<QString> {
      const int n = path.section('/', 2, 2).toInt();
      // With both redirects on, each moves only its own half of the numbers. The global one passes
      // odd as false and takes /r/0 to /r/1, then the route's own takes /r/1 to /r/2, and so on.
      // With one redirect on, the parity is not looked at.
      if (n >= c.length || (c.global && c.route && (n % 2 == 1) != odd)) return std::nullopt;
      return QStringLiteral("/r/%1").arg(n + 1);
    };
    RouterConfig config{.routes = {Route{.path = "/r/:n", .name = "r", .builder = page()}}, .initialLocation = "/r/0"};
    if (c.global) config.redirect = [step](const RouterState& s) { return step(s.path, false); };
    // A table entry is either a Route or a ShellRoute, so the Route has to be taken out before its
    // field can be set.
    if (c.route) std::get<Route>(config.routes[0]).redirect = [step](const RouterState& s) { return step(s.path, true); };
    // Building the router already resolves the initial location, so the whole chain runs here
    // without a go.
    Router router(std::move(config));

    if (c.loop) {
      EXPECT_TRUE(router.state().isError());
      EXPECT_TRUE(router.state().error.contains("redirect loop")) << router.state().error.toStdString();
      // A chain that is cut off leaves the location where it began, not at the last step it
      // reached.
      EXPECT_EQ(router.location(), "/r/0");
    } else {
      EXPECT_FALSE(router.state().isError()) << router.state().error.toStdString();
      EXPECT_EQ(router.location(), QStringLiteral("/r/%1").arg(c.length));
    }
  }
}

// "/a/" differs from "/a" only in its closing slash and counts as the same place. The two calls
// are one of the global redirect and one of the route's own; had either counted as a redirect, the
// round would have started over and the count would be higher.
TEST_F(RouterTest, RedirectToTheSamePlaceIsNoRedirect) {
  int calls = 0;
  const Redirect toItself = [&calls](const RouterState& s) {
    ++calls;
    return std::optional<QString>(s.location + "/");
  };
  Router router(RouterConfig{.routes = {Route{.path = "/a", .name = "a", .builder = page(), .redirect = toItself}},
                             .initialLocation = "/a",
                             .redirect = toItself});
  EXPECT_FALSE(router.state().isError()) << router.state().error.toStdString();
  EXPECT_EQ(router.location(), "/a");
  EXPECT_EQ(calls, 2);
}

// Puts redirects on the whole table, on the project and on its characters section. Each of these
// notes its name in calls, so a test can read the order in which they ran.
class RouterSectionRedirectTest : public RouterTest {
 protected:
  RouterSectionRedirectTest()
      : router(RouterConfig{
            .routes =
                {Route{.path = "/app", .name = "projects", .builder = page()},
                 Route{.path = "/old", .redirect = [](const RouterState&) { return QString("/app/project/p1/characters"); }},
                 Route{.path = "/app/project/:projectId",
                       .name = "project",
                       .builder = page(),
                       .redirect =
                           [this](const RouterState& s) -> std::optional<QString> {
                             calls << "project";
                             // This also covers locations below the project, such as
                             // /app/project/locked/characters/c1, because a parent's redirect runs
                             // for its children.
                             if (s.param("projectId") == "locked") return QString("/app");
                             return std::nullopt;
                           },
                       .routes = {Route{.path = "characters",
                                        .name = "characters",
                                        .builder = page(),
                                        .redirect =
                                            [this](const RouterState& s) -> std::optional<QString> {
                                              calls << "characters";
                                              // Without the check for characterId, the target
                                              // /characters/c7 would be sent on to itself and a
                                              // visit to /characters/c2 would end at c7.
                                              if (s.pathParameters.contains("characterId") || remembered.isEmpty()) {
                                                return std::nullopt;
                                              }
                                              return "/app/project/" + s.param("projectId") + "/characters/" + remembered;
                                            },
                                        .routes = {Route{.path = ":characterId",
                                                         .name = "characterProfile",
                                                         .builder = page()}}}}}},
            .initialLocation = "/app",
            .redirect =
                [this](const RouterState&) {
                  calls << "global";
                  return std::optional<QString>();
                }}) {}

  // Must stay declared above the router. Its constructor resolves /app and so runs the global
  // redirect, which appends here, and members are built in the order they are declared.
  QStringList calls;
  QString remembered;
  Router router;
};

TEST_F(RouterSectionRedirectTest, ParentRedirectAppliesToItsChildren) {
  // Nothing is remembered yet, so only the project's redirect can move this one.
  router.go("/app/project/locked/characters/c1");
  EXPECT_EQ(router.location(), "/app");

  // The section redirect sees its child's parameter and leaves a profile alone.
  remembered = "c7";
  router.go("/app/project/p1/characters");
  EXPECT_EQ(router.location(), "/app/project/p1/characters/c7");
  router.go("/app/project/p1/characters/c2");
  EXPECT_EQ(router.location(), "/app/project/p1/characters/c2");
}

TEST_F(RouterSectionRedirectTest, RedirectsRunGlobalFirstThenTopDownAndRestart) {
  remembered = "c7";
  // Drops the entry left by the constructor's own visit to /app.
  calls.clear();
  router.go("/old", 42);
  EXPECT_EQ(router.location(), "/app/project/p1/characters/c7");
  // The extra handed to go survives both redirects and ends up with the final location.
  EXPECT_EQ(router.state().extra, QVariant(42));
  // Three rounds. /old runs the global redirect and then its own, which notes nothing. The
  // characters section runs all three and is sent on to c7. The profile runs all three again and
  // stays, because it has a characterId.
  EXPECT_EQ(calls, QStringList({"global",                          // /old
                                "global", "project", "characters",  // .../characters
                                "global", "project", "characters"}));
}

// The stream only says when to look again; the answer comes from signedIn, which the redirect
// reads by reference. Changing the flag alone moves nothing until the next event.
TEST_F(RouterTest, RefreshRerunsRedirectsForTheCurrentLocation) {
  StreamController<int> auth;
  bool signedIn = false;
  // Held by pointer so that the test can destroy it while the stream is still there to be asked
  // about its listener.
  auto router = std::make_unique<Router>(RouterConfig{
      .routes = {Route{.path = "/app", .name = "projects", .builder = page()},
                 Route{.path = "/auth/sign-in", .name = "signIn", .builder = page()}},
      .initialLocation = "/auth/sign-in",
      .redirect = [&signedIn](const RouterState& s) -> std::optional<QString> {
        if (signedIn && s.path.startsWith("/auth")) return QString("/app");
        return std::nullopt;
      },
      .refreshListenable = refreshOn(auth.stream())});
  RouterView view(*router);
  QSignalSpy changed(router.get(), &Router::locationChanged);
  const QPointer<QWidget> signInPage = view.currentPage();

  auth.add(0);  // nothing the redirect cares about changed
  // A refresh that ends at the same place must keep the very same widget and send no signal.
  EXPECT_EQ(view.currentPage(), signInPage.data());
  EXPECT_EQ(changed.count(), 0);

  signedIn = true;
  auth.add(1);
  // Checked straight after the event, with no waiting: the refresh happens within add().
  EXPECT_EQ(router->location(), "/app");
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toString(), "/app");
  EXPECT_EQ(view.currentPage()->objectName(), "projects");

  // Destroying the router has to end its subscription to the stream. The view is not used after
  // this.
  router.reset();
  EXPECT_FALSE(auth.hasListener());
}

TEST_F(RouterTest, UnknownPathShowsTheErrorPage) {
  QString errorSeen;
  Router router(RouterConfig{.routes = {Route{.path = "/app", .name = "projects", .builder = page()}},
                             .initialLocation = "/app",
                             .errorBuilder = [&errorSeen](const RouterState& s) {
                               errorSeen = s.error;
                               auto* page = new QLabel;
                               page->setObjectName("error");
                               return page;
                             }});
  RouterView view(router);
  router.go("/nope?code=secret");
  EXPECT_EQ(view.currentPage()->objectName(), "error");
  // The message names the path without the query, so a code or token in the query does not end up
  // on the page. The location itself still keeps the full text.
  EXPECT_EQ(errorSeen, "no routes for location: /nope");
  EXPECT_EQ(router.location(), "/nope?code=secret");
  EXPECT_FALSE(router.canPop());

  // Without an error builder the text shows as it is, never as markup.
  Router plain(RouterConfig{.routes = {Route{.path = "/app", .name = "projects", .builder = page()}},
                            .initialLocation = "/<b>x</b>"});
  // No builder is given for errors here, so the view has to supply a page of its own.
  RouterView plainView(plain);
  const auto* label = qobject_cast<QLabel*>(plainView.currentPage());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "no routes for location: /<b>x</b>");
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(RouterTest, PushStacksAPageAndPopReturnsToTheOneBelow) {
  Router router(RouterConfig{.routes = {Route{.path = "/a", .name = "a", .builder = page()},
                                        Route{.path = "/b", .name = "b", .builder = page()}},
                             .initialLocation = "/a"});
  RouterView view(router);
  view.show();
  QSignalSpy changed(&router, &Router::locationChanged);
  // Turns null when the widget is deleted, so it can tell a hidden page from one that is gone.
  const QPointer<QWidget> a = view.currentPage();

  router.go("/a");  // the current location again: nothing is rebuilt
  EXPECT_EQ(view.currentPage(), a.data());
  EXPECT_EQ(changed.count(), 0);

  router.push("/b", 7);
  const QPointer<QWidget> b = view.currentPage();
  EXPECT_EQ(b->objectName(), "b");
  EXPECT_EQ(lastExtra, QVariant(7));
  EXPECT_EQ(router.state().extra, QVariant(7));
  // isVisibleTo looks only at what is hidden between the page and the view, so the result does not
  // depend on the window really being on screen. The covered page is hidden, not destroyed.
  EXPECT_TRUE(b->isVisibleTo(&view));
  EXPECT_FALSE(a->isVisibleTo(&view));
  EXPECT_TRUE(router.canPop());

  EXPECT_TRUE(router.pop());
  flushDeletes();
  EXPECT_EQ(view.currentPage(), a.data());
  EXPECT_TRUE(a->isVisibleTo(&view));
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(router.location(), "/a");
  // The extra belongs to its entry in the stack: the 7 went with /b, and /a never had one.
  EXPECT_EQ(router.state().extra, QVariant());
  // The bottom page cannot be popped, and false tells the caller so.
  EXPECT_FALSE(router.pop());
  EXPECT_EQ(builds["a"], 1);
  // One change for the push and one for the pop. The go to the current location and the refused
  // pop add none.
  EXPECT_EQ(changed.count(), 2);

  // Pushing one location twice gives two pages; go replaces them all.
  router.push("/b");
  router.push("/b");
  // A push does not compare itself with the page on top the way go does, so the stack is now /a,
  // /b, /b.
  EXPECT_EQ(view.pages().size(), 3);
  router.go("/b");
  flushDeletes();
  EXPECT_EQ(view.pages().size(), 1);
  EXPECT_TRUE(a.isNull());
  EXPECT_FALSE(router.canPop());
}

TEST_F(RouterTest, APushByNameTellsItsCallerWhenItsPageIsPopped) {
  Router router(RouterConfig{.routes = {Route{.path = "/a", .name = "a", .builder = page()},
                                        Route{.path = "/b/:id", .name = "b", .builder = page()}},
                             .initialLocation = "/a"});
  std::vector<QString> popped;
  // Notes the location as seen from inside the callback, which shows whether it runs before or
  // after the stack has changed.
  router.pushNamed("b", {{"id", "1"}}, [&] { popped.push_back(router.location()); });
  router.pushNamed("b", {{"id", "2"}}, [&] { popped.push_back("second"); });
  EXPECT_TRUE(router.pop());
  // Only the popped page's callback has run; the one for the page beneath is still waiting.
  EXPECT_EQ(popped, std::vector<QString>{"second"});
  router.refresh();  // the same place keeps its entry and its callback
  EXPECT_TRUE(router.pop());
  // Told after the stack is back on the page below.
  EXPECT_EQ(popped, (std::vector<QString>{"second", "/a"}));

  // A go replaces the stack without popping: nobody is told.
  router.pushNamed("b", {{"id", "3"}}, [&] { popped.push_back("replaced"); });
  router.go("/a");
  EXPECT_EQ(popped.size(), 2u);
}

TEST_F(RouterTest, AReplaceSwapsTheTopPageAndKeepsWhatLayBeneath) {
  Router router(RouterConfig{.routes = {Route{.path = "/a", .name = "a", .builder = page()},
                                        Route{.path = "/list", .name = "list", .builder = page()},
                                        Route{.path = "/item/:id", .name = "item", .builder = page()}},
                             .initialLocation = "/a"});
  RouterView view(router);
  std::vector<QString> popped;
  router.pushNamed("list", {}, [&] { popped.push_back(router.location()); });
  // The new page takes over the list's entry together with its waiting callback, so the stack
  // becomes /a and then the item.
  router.replaceNamed("item", {{"id", "x/1"}});
  flushDeletes();
  // The slash in the id is encoded, otherwise it would add a segment and the route would no longer
  // match.
  EXPECT_EQ(router.location(), "/item/x%2F1");
  EXPECT_EQ(view.pages().size(), 2);
  // Still the one build from the push: replacing the list must not build it again.
  EXPECT_EQ(builds["list"], 1);
  // The back step skips the replaced list and tells the list's caller.
  EXPECT_TRUE(router.pop());
  EXPECT_EQ(router.location(), "/a");
  EXPECT_EQ(popped, std::vector<QString>{"/a"});

  // At the bottom of the stack the new page is the only one.
  router.replaceNamed("item", {{"id", "2"}});
  EXPECT_EQ(router.location(), "/item/2");
  EXPECT_FALSE(router.canPop());
}

// A page holding its own leaving is asked before a pop, a go or a replace
// made by anyone takes it away; the navigation waits for its answer, happens
// once it agrees, and never when it refuses. A push and a go to the page
// shown alone leave nothing and ask nothing.
TEST_F(RouterTest, APageThatGuardsItsLeavingIsAskedBeforeItIsTakenAway) {
  // A page whose answer the test controls. With agree set it goes ahead within the request;
  // otherwise it keeps the function, so the test can drop it as a refusal or call it later as a
  // late yes.
  struct Guarded : QLabel, PageLeaveGuard {
    void requestLeave(std::function<void()> proceed) override {
      ++asked;
      if (agree) {
        proceed();
      } else {
        pending = std::move(proceed);
      }
    }
    int asked = 0;
    bool agree = false;
    std::function<void()> pending;
  };
  // Set by the builder to the newest guarded page. The view owns that page, so the pointer is good
  // only until the page is taken away.
  Guarded* guarded = nullptr;
  const PageBuilder plain = page();
  const PageBuilder guardedPage = [&](const RouterState& state) -> QWidget* {
    guarded = new Guarded;
    guarded->setText(state.location);
    return guarded;
  };
  Router router(RouterConfig{.routes = {Route{.path = "/a", .name = "a", .builder = plain},
                                        Route{.path = "/b", .name = "b", .builder = plain},
                                        Route{.path = "/edit", .name = "edit", .builder = guardedPage}},
                             .initialLocation = "/a"});
  RouterView view(router);
  view.show();

  struct Case {
    const char* name;
    std::function<void()> leave;
    QString after;
  };
  // pop returns true although the guard has not answered yet, so true does not mean that the page
  // has already gone.
  const std::vector<Case> cases{
      {"pop", [&] { EXPECT_TRUE(router.pop()); }, "/a"},
      {"go", [&] { router.go("/b"); }, "/b"},
      {"replace", [&] { router.replace("/b"); }, "/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the row before left behind. The push then puts the guarded page above /a, which
    // gives the pop somewhere to return to.
    router.go("/a");
    router.push("/edit");
    ASSERT_NE(guarded, nullptr);
    c.leave();
    // The guard was asked once and still holds the answer, so the location must not have moved.
    EXPECT_EQ(guarded->asked, 1);
    EXPECT_EQ(router.location(), "/edit");
    // Refused: the page stays, and asking again asks again.
    guarded->pending = nullptr;
    c.leave();
    EXPECT_EQ(guarded->asked, 2);
    EXPECT_EQ(router.location(), "/edit");
    // Agreed later: the navigation happens then, once.
    std::function<void()> proceed = std::move(guarded->pending);
    ASSERT_TRUE(proceed);
    // The page is about to go, and its pointer with it. The next round's builder sets it again,
    // which the assertion after the push relies on.
    guarded = nullptr;
    proceed();
    EXPECT_EQ(router.location(), c.after);
    // An answer given twice counts once: the stack must not move a second time.
    proceed();
    EXPECT_EQ(router.location(), c.after);
    flushDeletes();
  }

  // Agreed at once: the navigation happens in the same call.
  router.go("/edit");
  // Set after the go, because that go has built a new page, which starts out not agreeing.
  guarded->agree = true;
  router.push("/b");
  EXPECT_EQ(router.location(), "/b");
  // Takes away the plain /b on top; the guarded page beneath is uncovered, not left, so it is not
  // asked.
  router.pop();
  EXPECT_EQ(guarded->asked, 0);  // a push leaves nothing
  router.go("/edit");
  EXPECT_EQ(guarded->asked, 0);  // the place shown alone: its page stays
  router.go("/a");
  EXPECT_EQ(guarded->asked, 1);
  EXPECT_EQ(router.location(), "/a");
}

// Coming back to a page hands the focus to the control that had it when the
// next page was pushed, not to the page's first control.
TEST_F(RouterTest, PopGivesTheFocusBackToWhereItWas) {
  auto buttons = [](const RouterState& state) {
    auto* page = new QWidget;
    page->setObjectName(state.name);
    auto* column = new QVBoxLayout(page);
    for (const char* name : {"first", "opener"}) {
      auto* button = new QPushButton(QString::fromLatin1(name), page);
      button->setObjectName(QString::fromLatin1(name));
      // Lets a button take the focus by Tab and by click, whatever the platform would choose for
      // it.
      button->setFocusPolicy(Qt::StrongFocus);
      column->addWidget(button);
    }
    // A page that names where its work starts: its second control.
    if (state.name == QLatin1String("marked")) page->findChildren<QPushButton*>().last()->setProperty("initialFocus", true);
    return page;
  };
  Router router(RouterConfig{.routes = {Route{.path = "/a", .name = "a", .builder = buttons},
                                        Route{.path = "/b", .name = "b", .builder = buttons}},
                             .initialLocation = "/a"});
  RouterView view(router);
  view.show();
  view.activateWindow();
  // Keyboard focus settles only in an active window, so nothing below would mean anything without
  // this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  auto* opener = view.currentPage()->findChild<QPushButton*>("opener");
  opener->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(opener->hasFocus());

  router.push("/b");
  // Moves the focus into the new page, so the pop has to bring it back and cannot pass by leaving
  // it where it was.
  view.currentPage()->findChild<QPushButton*>("first")->setFocus();
  router.pop();
  flushDeletes();
  EXPECT_EQ(QApplication::focusWidget(), opener);
}

// A new page takes the keyboard at its own first control, not at the first
// button of the shell around it, where a hidden page's focus would fall.
// A new page takes the keys at the control it marks, else at its own first one.
TEST_F(RouterTest, ANewPageFocusesItsOwnFirstControl) {
  auto buttons = [](const RouterState& state) {
    auto* page = new QWidget;
    page->setObjectName(state.name);
    auto* column = new QVBoxLayout(page);
    // The route's name is part of each button's name, so the focused button also tells which page
    // it belongs to.
    for (const QString& name : {state.name + QStringLiteral("-first"), state.name + QStringLiteral("-second")}) {
      auto* button = new QPushButton(name, page);
      button->setObjectName(name);
      button->setFocusPolicy(Qt::StrongFocus);
      column->addWidget(button);
    }
    // A page that names where its work starts: its second control.
    if (state.name == QLatin1String("marked")) page->findChildren<QPushButton*>().last()->setProperty("initialFocus", true);
    return page;
  };
  Router router(RouterConfig{
      .routes = {Route{.path = "/home", .name = "home", .builder = buttons},
                 ShellRoute{.builder =
                                [](const RouterState&, QWidget* navigator) {
                                  auto* shell = new QWidget;
                                  auto* column = new QVBoxLayout(shell);
                                  // Comes before the navigator in the shell, so focus that merely
                                  // fell to the first button around the page would land here and
                                  // show up in the check.
                                  auto* back = new QPushButton(QStringLiteral("Back to Projects"), shell);
                                  back->setObjectName(QStringLiteral("back"));
                                  back->setFocusPolicy(Qt::StrongFocus);
                                  column->addWidget(back);
                                  column->addWidget(navigator);
                                  return shell;
                                },
                            .routes = {Route{.path = "/p/write", .name = "write", .builder = buttons},
                                       Route{.path = "/p/plan", .name = "plan", .builder = buttons},
                                       Route{.path = "/p/marked", .name = "marked", .builder = buttons}}}},
      .initialLocation = "/home"});
  RouterView view(router);
  view.show();
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  // Starts on the second button. If the last step brought back an old focus instead of starting a
  // new page, it would end on home-second.
  view.currentPage()->findChild<QPushButton*>("home-second")->setFocus();

  // The steps go from outside into the shell, twice between pages within it, and out again. The
  // marked page is the one that sets initialFocus on its second button, so it ends there and not
  // on its first.
  const struct {
    const char* go;
    const char* focused;
  } steps[] = {{"/p/write", "write-first"},
               {"/p/plan", "plan-first"},
               {"/p/marked", "marked-second"},
               {"/home", "home-first"}};
  for (const auto& step : steps) {
    router.go(QString::fromLatin1(step.go));
    // Deleting the old page must not pull the focus off the new one, so it is done before the
    // check.
    flushDeletes();
    // Fatal, because the next line reads the focused widget's name.
    ASSERT_NE(QApplication::focusWidget(), nullptr) << step.go;
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(step.focused)) << step.go;
  }
}

// At start-up the first page is built before its window shows it, and the
// window holds the keyboard itself: the page takes it once shown, so what the
// writer types first reaches the page and is not lost to the bare window.
TEST_F(RouterTest, TheFirstPageTakesTheKeyboardOnceItsWindowShowsIt) {
  auto buttons = [](const RouterState& state) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    for (const QString& name : {state.name + QStringLiteral("-first"), state.name + QStringLiteral("-second")}) {
      auto* button = new QPushButton(name, page);
      button->setObjectName(name);
      button->setFocusPolicy(Qt::StrongFocus);
      column->addWidget(button);
    }
    // A page that names where its work starts: its second control.
    if (state.name == QLatin1String("marked")) page->findChildren<QPushButton*>().last()->setProperty("initialFocus", true);
    return page;
  };
  Router router(RouterConfig{.routes = {Route{.path = "/home", .name = "home", .builder = buttons}},
                             .initialLocation = "/home"});
  QMainWindow window;
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Puts the keyboard on the bare window, so the page has something to take it from.
  window.setFocus();
  // The window owns the view from here on. It is declared after the router, so the window and the
  // view in it are destroyed while the router still exists.
  window.setCentralWidget(new RouterView(router));
  // Lets the events posted by adding the view run, so the page has been shown before the focus is
  // checked.
  QApplication::processEvents();
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("home-first"));
}

// Two project pages inside a shell with a sidebar, and one page outside it. The shell's key is the
// project id, so moving from p1 to p2 calls for a new shell although the routes are the same.
class RouterShellTest : public RouterTest {
 protected:
  RouterShellTest()
      : router(RouterConfig{
            .routes = {Route{.path = "/app", .name = "projects", .builder = page()},
                       ShellRoute{.builder =
                                      [this](const RouterState&, QWidget* navigator) {
                                        ++shellBuilds;
                                        auto* shell = new QWidget;
                                        auto* column = new QVBoxLayout(shell);
                                        column->addWidget(new QLabel("sidebar"));
                                        // The builder has to place the navigator itself; the
                                        // layout makes it a child of the shell, and the inner
                                        // pages appear inside it.
                                        column->addWidget(navigator);
                                        return shell;
                                      },
                                  .routes = {Route{.path = "/app/project/:projectId/editor",
                                                   .name = "editor",
                                                   .builder = page()},
                                             Route{.path = "/app/project/:projectId/outliner",
                                                   .name = "outliner",
                                                   .builder = page()}},
                                  .shellKey = [](const RouterState& s) { return s.param("projectId"); }}},
            .initialLocation = "/app/project/p1/editor"}),
        view(router) {
    view.show();
  }

  // The view's own list holds only the outermost pages, so a shell is one entry however many pages
  // are stacked inside it. value(0) gives null for an empty list instead of failing.
  QWidget* shell() const { return view.pages().value(0); }

  // Must stay above the view, whose constructor already builds the first shell. Initialised later,
  // the count would fall back to 0.
  int shellBuilds = 0;
  Router router;
  RouterView view;
};

TEST_F(RouterShellTest, ShellStaysWhileMovingBetweenItsChildren) {
  const QPointer<QWidget> firstShell = shell();
  const QPointer<QWidget> editor = view.currentPage();
  // currentPage gives the innermost page, not the shell around it.
  EXPECT_TRUE(firstShell->isAncestorOf(editor));
  EXPECT_TRUE(editor->isVisibleTo(&view));

  router.go("/app/project/p1/outliner");
  flushDeletes();
  EXPECT_EQ(shell(), firstShell.data());
  EXPECT_EQ(shellBuilds, 1);
  EXPECT_EQ(view.currentPage()->objectName(), "outliner");
  EXPECT_TRUE(firstShell->isAncestorOf(view.currentPage()));
  // Only the inner page is replaced and deleted; the shell pointer above is still the same.
  EXPECT_TRUE(editor.isNull());

  // A push inside the shell stacks on its own navigator.
  const QPointer<QWidget> outliner = view.currentPage();
  router.push("/app/project/p1/editor");
  EXPECT_EQ(view.pages().size(), 1);
  EXPECT_EQ(view.currentPage()->objectName(), "editor");
  EXPECT_FALSE(outliner->isVisibleTo(&view));
  router.pop();
  EXPECT_EQ(view.currentPage(), outliner.data());
  // The outliner was hidden under the push and comes back as the same widget, without a second
  // build.
  EXPECT_EQ(builds["outliner"], 1);
  EXPECT_EQ(shellBuilds, 1);
}

TEST_F(RouterShellTest, ShellIsBuiltAnewWhenEnteredAgainOrItsKeyChanges) {
  const QPointer<QWidget> firstShell = shell();
  router.go("/app/project/p2/editor");
  flushDeletes();
  // The fixture's start in p1 was the first build and the new key p2 is the second.
  EXPECT_EQ(shellBuilds, 2);
  EXPECT_TRUE(firstShell.isNull());

  const QPointer<QWidget> secondShell = shell();
  router.go("/app");
  // Back to the same project, but the go to /app has dropped the shell in between. An equal key
  // keeps a shell only while it is on the stack.
  router.go("/app/project/p2/editor");
  flushDeletes();
  EXPECT_EQ(shellBuilds, 3);
  EXPECT_TRUE(secondShell.isNull());

  // Pushed from outside, the shell comes over the page below and pops off again.
  router.go("/app");
  router.push("/app/project/p1/outliner");
  // The projects page and, above it, the shell with the outliner inside.
  EXPECT_EQ(view.pages().size(), 2);
  EXPECT_EQ(view.currentPage()->objectName(), "outliner");
  // The outliner is the shell's only page, so the shell goes with it.
  router.pop();
  EXPECT_EQ(view.currentPage()->objectName(), "projects");
}

// Builds each location from a route name, goes there, and expects the parsed parameters to equal
// the ones put in. The literal text is checked too, because encoding and decoding could be wrong
// in the same way and still agree.
TEST_F(RouterTest, NamedLocationsEncodeParametersAndRoundTrip) {
  Router router(RouterConfig{
      .routes = {Route{.path = "/app", .name = "projects", .builder = page()},
                 Route{.path = "/app/project/:projectId/editor/document/:documentId",
                       .name = "projectEditorDoc",
                       .builder = page()},
                 Route{.path = "/app/project/:projectId/characters",
                       .name = "characters",
                       .builder = page(),
                       .routes = {Route{.path = ":characterId", .name = "characterProfile", .builder = page()}}}},
      .initialLocation = "/app"});

  struct Case {
    const char* name;
    QString route;
    Parameters path;
    Parameters query;
    QString expected;
  };
  // A space becomes %20 and a slash inside a value %2F, so it cannot split a segment. In the last
  // row "v+ &#" becomes v%2B%20%26%23: left bare, the plus would be read back as a space, the
  // ampersand would start another parameter and the hash would end the query.
  const Case cases[] = {
      {"no parameters", "projects", {}, {}, "/app"},
      {"parameters encoded",
       "projectEditorDoc",
       {{"projectId", "p 1"}, {"documentId", "a/b"}},
       {},
       "/app/project/p%201/editor/document/a%2Fb"},
      {"query only when given",
       "projectEditorDoc",
       {{"projectId", "p1"}, {"documentId", "d1"}},
       {{"scrollToNodeId", "n 1"}},
       "/app/project/p1/editor/document/d1?scrollToNodeId=n%201"},
      {"child joins its parent",
       "characterProfile",
       {{"projectId", "p1"}, {"characterId", "c1"}},
       {},
       "/app/project/p1/characters/c1"},
      {"awkward text survives the trip",
       "characterProfile",
       {{"projectId", "a/b c%d?e#f+\u00e9"}, {"characterId", "x"}},
       {{"k&=", "v+ &#"}},
       "/app/project/a%2Fb%20c%25d%3Fe%23f%2B%C3%A9/characters/x?k%26%3D=v%2B%20%26%23"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(router.namedLocation(c.route, c.path, c.query), c.expected);
    router.goNamed(c.route, c.path, c.query);
    EXPECT_EQ(router.location(), c.expected);
    EXPECT_EQ(router.state().name, c.route);
    EXPECT_EQ(router.state().pathParameters, c.path);
    EXPECT_EQ(router.state().queryParameters, c.query);
  }

  // The profile needs its parent's parameter and its own. A missing one throws instead of giving a
  // location with a gap in it.
  EXPECT_THROW(router.namedLocation("characterProfile", {{"projectId", "p1"}}), std::invalid_argument);
  EXPECT_THROW(router.goNamed("nowhere"), std::invalid_argument);
}

TEST_F(RouterTest, MistakesInTheTableAreRejected) {
  struct Case {
    const char* name;
    std::vector<RouteNode> routes;
  };
  // The repeated parameter would join to /a/:id/:id, where one name stands for two values. The
  // last row has neither a builder nor a redirect; /old in the section tests also has no builder,
  // but it redirects.
  const Case cases[] = {
      {"relative top-level path", {Route{.path = "app", .builder = page()}}},
      {"absolute child path",
       {Route{.path = "/app", .builder = page(), .routes = {Route{.path = "/app/x", .builder = page()}}}}},
      {"repeated name",
       {Route{.path = "/a", .name = "same", .builder = page()}, Route{.path = "/b", .name = "same", .builder = page()}}},
      {"repeated parameter",
       {Route{.path = "/a/:id", .builder = page(), .routes = {Route{.path = ":id", .builder = page()}}}}},
      {"route that shows nothing", {Route{.path = "/a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The constructor itself has to throw, so a faulty table never becomes a router that can
    // navigate.
    EXPECT_THROW(Router(RouterConfig{.routes = c.routes}), std::invalid_argument);
  }
}

TEST_F(RouterTest, PagesAndRedirectsMayNavigateThemselves) {
  // The callbacks are written before the router exists, so they reach it through this pointer. It
  // is still null while the constructor resolves the first location, which is why the redirect
  // tests it.
  Router* self = nullptr;
  bool survivedItsOwnClick = false;
  Router router(RouterConfig{
      .routes = {Route{.path = "/a",
                       .name = "a",
                       .builder =
                           [&](const RouterState&) {
                             auto* button = new QPushButton("next");
                             // The button is captured by copy because that local variable is gone
                             // by the time of the click; the rest are variables of the test and
                             // are held by reference.
                             QObject::connect(button, &QPushButton::clicked, button, [&, button] {
                               const QPointer<QPushButton> alive(button);
                               // Replaces the page whose click handler is still running. Deleting
                               // the button at once would destroy it beneath its own signal, so it
                               // must still be alive when go returns.
                               self->go("/b");
                               survivedItsOwnClick = !alive.isNull();
                             });
                             return button;
                           }},
                 Route{.path = "/b", .name = "b", .builder = page()},
                 Route{.path = "/c", .name = "c", .builder = page()}},
      .initialLocation = "/a",
      .redirect = [&self](const RouterState& s) -> std::optional<QString> {
        // Like a sign-in return that finishes later and then moves on.
        if (self && s.path == "/c" && s.queryParameters.contains("hop")) self->go("/a");
        return std::nullopt;
      }});
  self = &router;
  RouterView view(router);
  view.show();

  QTest::mouseClick(qobject_cast<QPushButton*>(view.currentPage()), Qt::LeftButton);
  EXPECT_EQ(view.currentPage()->objectName(), "b");
  EXPECT_TRUE(survivedItsOwnClick);

  // The redirect asks for /a while /c?hop is still being resolved. That inner go is put off, so
  // the outer one finishes first and its location can be seen on the next line.
  router.go("/c?hop");
  EXPECT_EQ(router.location(), "/c?hop");
  // The delayed go needs the event loop to run, so this waits instead of checking at once.
  EXPECT_TRUE(testing::waitUntil([&] { return router.location() == "/a"; }));
}

}  // namespace
}  // namespace tellwick::router

namespace tellwick::router {
namespace {

// A page that records the locations it is handed while it stays on screen.
class RecordingRoutedPage : public QLabel, public RoutedPage {
 public:
  // Notes the location the page was built with; routeStateChanged adds the later ones, so seen
  // holds them all in the order they came.
  explicit RecordingRoutedPage(const RouterState& state) : QLabel(state.location) { seen << state.location; }
  void routeStateChanged(const RouterState& state) override { seen << state.location; }
  QStringList seen;
};

TEST(RouterPageKeyTest, RoutesWithOnePageKeyShareTheirPageAndHandItEachLocation) {
  int builds = 0;
  const PageBuilder routed = [&builds](const RouterState& state) -> QWidget* {
    ++builds;
    return new RecordingRoutedPage(state);
  };
  // The key holds the project but not the document, so /p/a/editor and /p/a/editor/doc/d1 both
  // give "editor|a" and share one page, although they are different routes.
  const auto byProject = [](const RouterState& s) { return QStringLiteral("editor|") + s.param("projectId"); };
  Router router(RouterConfig{
      .routes = {Route{.path = "/p/:projectId/editor", .name = "editor", .builder = routed, .pageKey = byProject},
                 Route{.path = "/p/:projectId/editor/doc/:documentId",
                       .name = "editorDoc",
                       .builder = routed,
                       .pageKey = byProject},
                 Route{.path = "/p/:projectId/outline", .name = "outline", .builder = routed}},
      .initialLocation = "/p/a/editor"});
  RouterView view(router);
  const QPointer<QWidget> first = view.currentPage();

  router.go("/p/a/editor/doc/d1");
  router.go("/p/a/editor/doc/d2?scrollToNodeId=Act%20Two");
  router.go("/p/a/editor/doc/d2?scrollToNodeId=Act%20Two");  // the same location again: nothing new
  flushDeletes();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(view.currentPage(), first.data());
  EXPECT_EQ(builds, 1);
  // The cast holds because the routes here all use the one builder that makes this type. Four
  // visits give three entries, since the repeated go handed nothing over.
  EXPECT_EQ(static_cast<RecordingRoutedPage*>(first.data())->seen,
            QStringList({"/p/a/editor", "/p/a/editor/doc/d1", "/p/a/editor/doc/d2?scrollToNodeId=Act%20Two"}));

  // Another key is another page; a route without a key keeps its own rule.
  router.go("/p/b/editor/doc/d1");
  flushDeletes();
  // "editor|b" is not "editor|a", so the first project's page is dropped and not handed the new
  // location.
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(builds, 2);
  router.go("/p/b/outline");
  router.go("/p/b/outline?x=1");
  // The outline has no key, so the same path with another query is a new page: the two builds so
  // far and two more make 4.
  EXPECT_EQ(builds, 4);
}

}  // namespace
}  // namespace tellwick::router
