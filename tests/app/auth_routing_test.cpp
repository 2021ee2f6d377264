// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Routing over the real account state holder: what the backend client
// reports moves the router, and a sign-in return's code is exchanged once.

#include "app/auth_routing.h"

#include <gtest/gtest.h>

#include "core/router/app_router.h"
#include "core/router/navigation_memory.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/router/router.h"
#include "platform/router/router_view.h"
#include "support/test_support.h"

namespace tellwick::app {
namespace {

// A reachable backend whose auth events the test makes.
class ReportingAuthService final : public auth::AuthService {
 public:
  bool isBackendAvailable() const override { return true; }
  std::optional<auth::AuthUser> currentUser() const override {
    if (!session) return std::nullopt;
    return auth::AuthUser{session->user.id, session->user.email};
  }
  std::optional<Stream<tellwick::AuthEvent>> authStateChanges() const override { return events.stream(); }
  QFuture<void> exchangeOAuthCode(const QString& code) override {
    exchanged << code;
    return QtFuture::makeReadyFuture();
  }
  void report(AuthEventKind kind, bool withUser) {
    session.reset();
    if (withUser) session = AuthSession{"a", "r", std::nullopt, tellwick::AuthUser{"u1", "ann@example.test"}};
    events.add(tellwick::AuthEvent{kind, session});
  }

  std::optional<AuthSession> session;
  QStringList exchanged;
  ReplayStreamController<tellwick::AuthEvent> events;
};

class AuthRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override { NavigationMemory::init(std::make_shared<InMemoryPreferenceStore>()); }
  void TearDown() override {
    view.reset();
    router.reset();
    routing.reset();
    NavigationMemory::init(nullptr);
  }
  router::Router& start(const QString& location) {
    bloc = std::make_shared<auth::AuthBloc>(service);
    routing = std::make_unique<AuthRouting>(service, bloc);
    router = createAppRouter(AppRouterOptions{.initialLocation = location, .auth = routing->routerAuth()});
    view = std::make_unique<router::RouterView>(router->router());
    return router->router();
  }

  std::shared_ptr<ReportingAuthService> service = std::make_shared<ReportingAuthService>();
  std::shared_ptr<auth::AuthBloc> bloc;
  std::unique_ptr<AuthRouting> routing;
  std::unique_ptr<AppRouter> router;
  std::unique_ptr<router::RouterView> view;
};

TEST_F(AuthRoutingTest, TheBackendsReportsMoveTheRouter) {
  service->report(AuthEventKind::initialSession, false);
  router::Router& r = start(QStringLiteral("/auth/sign-in"));
  EXPECT_EQ(bloc->state(), auth::AuthBlocState(auth::AuthUnauthenticated{}));
  EXPECT_EQ(r.location(), QStringLiteral("/auth/sign-in"));

  // A sign-in made elsewhere takes the sign-in screen to the projects.
  service->report(AuthEventKind::signedIn, true);
  EXPECT_EQ(r.location(), QStringLiteral("/app"));
  for (const QString& path : {QStringLiteral("/auth"), QStringLiteral("/auth/reset-password")}) {
    r.go(path);
    EXPECT_EQ(r.location(), QStringLiteral("/app")) << path.toStdString();
  }
  r.go(QStringLiteral("/shared/0123456789abcdef0123456789abcdef"));
  EXPECT_EQ(r.location(), QStringLiteral("/shared/0123456789abcdef0123456789abcdef"));

  // A session the backend ended shows as signed out: the sign-in screens open again.
  service->report(AuthEventKind::sessionExpired, false);
  EXPECT_EQ(bloc->state(), auth::AuthBlocState(auth::AuthUnauthenticated{}));
  r.go(QStringLiteral("/auth/sign-in"));
  EXPECT_EQ(r.location(), QStringLiteral("/auth/sign-in"));
}

TEST_F(AuthRoutingTest, ASignInReturnExchangesItsCodeOnceAndWaitsForTheSignIn) {
  service->report(AuthEventKind::initialSession, false);
  router::Router& r = start(QStringLiteral("tellwick://login-callback?code=abc"));
  EXPECT_EQ(r.location(), QStringLiteral("/auth"));
  ASSERT_TRUE(testing::waitUntil([&] { return service->exchanged.size() == 1; }));
  r.go(QStringLiteral("tellwick://login-callback?code=abc"));
  QCoreApplication::processEvents();
  EXPECT_EQ(service->exchanged, QStringList{"abc"});
  EXPECT_EQ(r.location(), QStringLiteral("/auth"));

  // The exchange's sign-in report arrives through the backend's events.
  service->report(AuthEventKind::signedIn, true);
  EXPECT_TRUE(testing::waitUntil([&] { return r.location() == QStringLiteral("/app"); }));
}

}  // namespace
}  // namespace tellwick::app
