#pragma once

// The application's route table and its redirects: every screen's path, the
// project shell, old paths moved under "/app", the forced update, the
// sign-in return and the section routes that reopen the remembered item.

#include "platform/router/route.h"
#include "platform/stream/stream.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUrl;

namespace tellwick {

struct ThemeData;

namespace router {
class Router;
}

// The authentication state as routing sees it.
enum class AuthRouteState {
  authenticated,
  unauthenticated,
  error,
  // Any state that has not settled yet (loading, for instance).
  other,
};

// What routing needs of the authentication state holder and service.
struct RouterAuth {
  // The current state is authenticated.
  std::function<bool()> isSignedIn;
  // Every state emitted from now on; each one re-runs the redirects.
  Stream<AuthRouteState> states;
  // Asks the state holder to drop its error state.
  std::function<void()> clearError;
  // The service has a current user.
  std::function<bool()> hasCurrentUser;
  // Hands a sign-in return code to the backend. A failed future is logged.
  std::function<QFuture<void>(const QString& code)> exchangeOAuthCode;
};

struct AppRouterOptions {
  // The route the platform handed the application at start; empty or "/"
  // opens "/app".
  QString initialLocation{};
  std::function<bool()> isUpdateRequired{};
  RouterAuth auth{};
  // Screens by route name; a route without one shows a placeholder page.
  QHash<QString, router::PageBuilder> pages{};
  // Wraps the project pages; unset, a plain frame around them.
  router::ShellBuilder projectShell{};
  // The look the error page is drawn in; unset, the starting look.
  std::function<ThemeData()> currentTheme{};
  // How long a sign-in return waits for the authentication state to settle.
  std::chrono::milliseconds authSettleTimeout{8000};
  // Appended after the application's own routes.
  std::vector<router::RouteNode> extraRoutes{};
};

// The new location for an old path ("/settings?tab=x" → "/app/settings?tab=x"),
// or none.
std::optional<QString> resolveLegacyRouteRedirect(const QUrl& uri);

// The forced-update and sign-in steps of the global redirect, for a path
// without its query.
std::optional<QString> resolveAppRedirect(bool updateRequired, bool signedIn, const QString& path);

// A path segment for an id: "/", "?", "#" and spaces are percent-encoded so
// the id stays one segment.
QString encodePathSegment(const QString& id);

class AppRouter : public QObject {
  Q_OBJECT

 public:
  explicit AppRouter(AppRouterOptions options, QObject* parent = nullptr);
  ~AppRouter() override;

  router::Router& router() const { return *router_; }

 private:
  std::optional<QString> globalRedirect(const router::RouterState& state);
  std::optional<QString> signInReturn(const router::RouterState& state);
  void handleOAuthCallbackCode(const QString& code);
  void afterCodeExchange();
  void goToProjectsIfSignedIn();
  bool isSignedIn() const;
  std::vector<router::RouteNode> routeTable();
  // The registered screen, else a placeholder: inside the shell a plain one,
  // elsewhere one with a back button.
  router::PageBuilder page(const QString& name, const QString& title, bool inShell) const;

  AppRouterOptions options_;
  // Digests of the codes already handed on; each goes to the backend once.
  QSet<QByteArray> handedOverCodes_;
  std::unique_ptr<router::Router> router_;
};

std::unique_ptr<AppRouter> createAppRouter(AppRouterOptions options);

// The router of the newest AppRouter still alive; null while none exists.
router::Router* appRouter();

}  // namespace tellwick
