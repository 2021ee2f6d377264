/*
 * Builds the route table, gives it to a router::Router along with the global redirect, and makes
 * that router reachable process-wide through appRouter(). globalRedirect handles the sign-in
 * return, then old paths, then the forced update and sign-in rules. Project, editor and section
 * routes add redirects of their own that reopen what NavigationMemory holds; page builders and the
 * locationChanged handler write that memory. A sign-in return is answered at once with a path,
 * while the code exchange runs later and moves the router once the user counts as signed in.
 */
#include "core/router/app_router.h"
#include "platform/state/continue_in.h"

#include "core/router/app_router_extension.h"
#include "core/router/back_navigation.h"
#include "core/router/error_screen.h"
#include "core/router/navigation_memory.h"
#include "core/router/placeholder_page.h"
#include "core/router/route_names.h"
#include "core/theme/app_theme.h"
#include "platform/log/debug_log.h"
#include "platform/router/router.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace tellwick {

namespace {

using router::PageBuilder;
using router::Route;
using router::RouteNode;
using router::RouterState;
using router::ShellRoute;

const QString kApp = QStringLiteral("/app");
const QString kAuth = QStringLiteral("/auth");
const QString kUpdateRequired = QStringLiteral("/update-required");
// Pattern form of what projectPath() builds for a real id; the two must change together, or
// remembered locations stop matching the project routes.
const QString kProject = QStringLiteral("/app/project/:projectId");
// Counted in UTF-16 units, after control characters have been dropped.
constexpr qsizetype kReasonLogLimit = 200;

// Holds a plain pointer that owns nothing: the AppRouter constructor sets it and the destructor
// clears it. Returned by reference so that both can write it.
AppRouter*& currentAppRouter() {
  static AppRouter* instance = nullptr;
  return instance;
}

// A reason from the sign-in return ends up in a log line: no control
// characters that could forge lines, and no more than a line's worth.
QString loggableReason(const QString& reason) {
  QString clean;
  clean.reserve(std::min(reason.size(), kReasonLogLimit));
  for (const QChar c : reason) {
    // Skipped before the length check, so control characters do not use up the limit.
    if (c.category() == QChar::Other_Control) continue;
    if (clean.size() == kReasonLogLimit) break;
    clean += c;
  }
  // The cut at the limit can fall inside a surrogate pair, for instance when unit 200 is the first
  // half of an emoji. The lone half is dropped so the result stays valid UTF-16.
  if (!clean.isEmpty() && clean.back().isHighSurrogate()) clean.chop(1);
  return clean;
}

QString projectPath(const QString& projectId) { return QStringLiteral("/app/project/") + encodePathSegment(projectId); }

// Project and editor routes: reopen the remembered document.
std::optional<QString> rememberedDocument(const RouterState& state) {
  // With document "d7" remembered for project "p1" the result is
  // "/app/project/p1/editor/document/d7". This must keep matching the projectEditorDoc route in
  // routeTable().
  const QString projectId = state.param(QStringLiteral("projectId"));
  const auto documentId = NavigationMemory::get(projectId, QLatin1String(NavigationMemory::editor));
  // An empty id would give a path that ends in "/document/" with no segment for the parameter, so
  // it counts as nothing remembered and the requested route stays.
  if (!documentId || documentId->isEmpty()) return std::nullopt;
  return projectPath(projectId) + QStringLiteral("/editor/document/") + encodePathSegment(*documentId);
}

// A section route without its item: reopen the remembered item.
router::Redirect rememberedItem(const char* section, const char* childParameter) {
  // Only the two pointers are captured, not the text, so both strings must outlive the route
  // table. routeTable() passes literals and NavigationMemory constants.
  return [section, childParameter](const RouterState& state) -> std::optional<QString> {
    // A location that already names an item keeps it; otherwise opening one item could lead to the
    // remembered one instead.
    if (state.pathParameters.contains(QLatin1String(childParameter))) return std::nullopt;
    // "?list": the way back from an item to its section's list.
    if (state.queryParameters.contains(QStringLiteral("list"))) return std::nullopt;
    const QString projectId = state.param(QStringLiteral("projectId"));
    const auto id = NavigationMemory::get(projectId, QLatin1String(section));
    if (!id || id->isEmpty()) return std::nullopt;
    // Section "characters" with "c3" remembered in project "p1" gives
    // "/app/project/p1/characters/c3", the path of the item route nested under the section.
    return projectPath(projectId) + QLatin1Char('/') + QLatin1String(section) + QLatin1Char('/') +
           encodePathSegment(*id);
  };
}

// Building the page of an item remembers it for its section.
PageBuilder remembering(PageBuilder builder, const char* section, const char* parameter) {
  // The wrapper owns its copy of the builder but only points at section and parameter, so those
  // two must outlive it, as in rememberedItem().
  return [builder = std::move(builder), section, parameter](const RouterState& state) {
    NavigationMemory::save(state.param(QStringLiteral("projectId")), QLatin1String(section),
                           state.param(QLatin1String(parameter)));
    return builder(state);
  };
}

// Used when the options bring no project shell. The layout makes the navigator a child of the new
// widget, which is returned without a parent for the caller to take over.
QWidget* plainShell(const RouterState&, QWidget* navigator) {
  auto* shell = new QWidget;
  auto* layout = new QVBoxLayout(shell);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(navigator);
  return shell;
}

// Waits for the authentication state to settle after a code exchange, at
// most for the timeout; either way it deletes itself afterwards.
class SettledAuthWait : public QObject {
 public:
  // Three things can end the wait: a settled state, the end or an error of the stream, and the
  // timeout. Only a settled state runs onSettled.
  SettledAuthWait(const Stream<AuthRouteState>& states, std::chrono::milliseconds timeout,
                  std::function<void()> onSettled, QObject* parent)
      : QObject(parent), onSettled_(std::move(onSettled)) {
    // With this object as the context, the timer cannot fire into it once it has been deleted.
    QTimer::singleShot(timeout, this, [this] { finish(); });
    subscription_ = states.listen(
        [this](AuthRouteState state) {
          // Authenticated, unauthenticated and error all count as settled, so the callback has to
          // check for itself whether the user is signed in.
          if (state == AuthRouteState::other || done_) return;
          // The callback is taken into a local before finish() cancels the subscription this
          // lambda belongs to; the call afterwards no longer needs a member.
          auto settled = std::move(onSettled_);
          finish();
          settled();
        },
        [this](const std::string&) { finish(); }, [this] { finish(); });
  }

 private:
  void finish() {
    // deleteLater() leaves the object alive until the event loop gets to it, so the timer or the
    // stream can still come in here a second time.
    if (done_) return;
    done_ = true;
    subscription_.cancel();
    deleteLater();
  }

  std::function<void()> onSettled_;
  Subscription subscription_;
  bool done_ = false;
};

}  // namespace

// Encodes the id as UTF-8 percent sequences, so "a/b c" becomes "a%2Fb%20c". The output is pure
// ASCII, which is why the Latin-1 conversion loses nothing.
QString encodePathSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

std::optional<QString> resolveLegacyRouteRedirect(const QUrl& uri) {
  // The encoded form is kept on purpose: decoded, "/project/a%2Fb" would turn into two segments
  // after the move.
  const QString path = uri.path(QUrl::FullyEncoded);
  // Paths already under "/app" are left alone, so a result of this function is not prefixed again
  // when the redirects run on it.
  if (path.startsWith(kApp)) return std::nullopt;
  const auto is = [&path](const char* exact) { return path == QLatin1String(exact); };
  const auto under = [&path](const char* prefix) { return path.startsWith(QLatin1String(prefix)); };
  QString target;
  if (is("/") || is("/index.html")) {
    // The root maps to "/app" itself rather than "/app/" or "/app/index.html".
    target = kApp;
  } else if (under("/project/") || is("/settings") || under("/settings/") || under("/series/") ||
             is("/onboarding") || is("/recently-deleted")) {
    target = kApp + path;
  } else {
    return std::nullopt;
  }
  // The query moves along still encoded, as in "/settings?tab=x" to "/app/settings?tab=x". A
  // fragment is not carried over.
  const QString query = uri.query(QUrl::FullyEncoded);
  if (!query.isEmpty()) target += QLatin1Char('?') + query;
  return target;
}

std::optional<QString> resolveAppRedirect(bool updateRequired, bool signedIn, const QString& path) {
  // Comes before the other rules, so a required update also holds back "/shared/" and "/auth"
  // paths. The update page itself is exempt, or it would redirect to itself.
  if (updateRequired && path != kUpdateRequired) return kUpdateRequired;
  // Once the update is no longer required, a refresh leads away from the update page.
  if (!updateRequired && path == kUpdateRequired) return kApp;
  if (path.startsWith(QLatin1String("/shared/"))) return std::nullopt;
  // Covers the sign-in, sign-up and reset pages too, since they all lie under "/auth". A
  // signed-out user keeps the requested path.
  if (signedIn && path.startsWith(kAuth)) return kApp;
  return std::nullopt;
}

AppRouter::AppRouter(AppRouterOptions options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  router::RouterConfig config;
  config.routes = routeTable();
  // The routes are moved out one by one, which leaves empty shells behind; the list is cleared so
  // nobody reads them later.
  for (RouteNode& extra : options_.extraRoutes) config.routes.push_back(std::move(extra));
  options_.extraRoutes.clear();
  const QString& start = options_.initialLocation;
  config.initialLocation = start.isEmpty() || start == QLatin1String("/") ? kApp : start;
  // The callbacks in this config capture this and read options_. The router is the last member
  // declared and so is destroyed first, before the options they use.
  config.redirect = [this](const RouterState& state) { return globalRedirect(state); };
  config.redirectLimit = 5;
  config.errorBuilder = [this](const RouterState& state) -> QWidget* {
    std::function<ThemeData()> theme = options_.currentTheme;
    // The look is passed on as a function, so a missing one is replaced by a function that returns
    // the sepia theme.
    if (!theme) theme = [] { return AppTheme::sepiaTheme(); };
    return new ErrorScreen(state.error, std::move(theme), [this] { AppRouterExtension(*router_).goToProjects(); });
  };
  config.refreshListenable = router::refreshOn(options_.auth.states);
  router_ = std::make_unique<router::Router>(std::move(config));
  // The editor screen stays across its document routes, so its builder does
  // not run again: each arrival at a document is remembered here.
  connect(router_.get(), &router::Router::locationChanged, this, [this] {
    const RouterState& state = router_->state();
    // Layout, research and compendium routes carry a "documentId" as well, so the route name
    // decides whether the id belongs to the editor's memory.
    if (state.name != QLatin1String(routes::projectEditorDoc) && state.name != QLatin1String(routes::editor)) return;
    const QString documentId = state.param(QStringLiteral("documentId"));
    if (!documentId.isEmpty()) {
      NavigationMemory::save(state.param(QStringLiteral("projectId")), QLatin1String(NavigationMemory::editor), documentId);
    }
  });
  // A newer AppRouter replaces an older one here; the older one does not come back when the newer
  // is destroyed.
  currentAppRouter() = this;
}

AppRouter::~AppRouter() {
  // An older router that goes away after being replaced must not clear the entry of its successor.
  if (currentAppRouter() == this) currentAppRouter() = nullptr;
}

// Without a callback the user counts as signed out.
bool AppRouter::isSignedIn() const { return options_.auth.isSignedIn && options_.auth.isSignedIn(); }

std::optional<QString> AppRouter::globalRedirect(const RouterState& state) {
  // Has to come before the old-path step: a return with the path "/" would otherwise be sent to
  // "/app" with its code in the query, and no exchange would start.
  if (state.uri.host() == QLatin1String("login-callback")) return signInReturn(state);
  if (auto legacy = resolveLegacyRouteRedirect(state.uri)) return legacy;
  const bool updateRequired = options_.isUpdateRequired && options_.isUpdateRequired();
  return resolveAppRedirect(updateRequired, isSignedIn(), state.path);
}

std::optional<QString> AppRouter::signInReturn(const RouterState& state) {
  // An empty code is treated like a missing one and takes the error branch below.
  const QString code = state.query(QStringLiteral("code")).value_or(QString());
  if (!code.isEmpty()) {
    // Redirects run again on every refresh; a code must reach the backend once.
    const QByteArray digest = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256);
    if (!handedOverCodes_.contains(digest)) {
      // Recorded before the call is queued, so a refresh in between finds the digest and does not
      // queue the code again.
      handedOverCodes_.insert(digest);
      // The redirect answers now; the exchange starts on the next turn.
      QMetaObject::invokeMethod(this, [this, code] { handleOAuthCallbackCode(code); }, Qt::QueuedConnection);
    }
  } else {
    // The description is preferred, then the bare error value; with neither, the logged reason is
    // empty.
    const QString reason = state.query(QStringLiteral("error_description"))
                               .value_or(state.query(QStringLiteral("error")).value_or(QString()));
    logDebug(QStringLiteral("OAuth callback without code: ") + loggableReason(reason));
    if (options_.auth.clearError) options_.auth.clearError();
  }
  // Answers with the sign-in state of this moment. The exchange queued above has not run yet, so a
  // new user lands on "/auth" first and afterCodeExchange() moves them on.
  return isSignedIn() ? kApp : kAuth;
}

void AppRouter::handleOAuthCallbackCode(const QString& code) {
  // With no exchange function the sign-in may still complete elsewhere, so the follow-up runs all
  // the same.
  if (!options_.auth.exchangeOAuthCode) {
    afterCodeExchange();
    return;
  }
  continueIn(this, options_.auth.exchangeOAuthCode(code), [this](QFuture<void> done) {
    try {
      // Rethrows an exception stored in the future, which is how a failed exchange reaches the
      // handlers below. Failure is only logged: both outcomes go on to afterCodeExchange(), where
      // the sign-in state decides.
      done.waitForFinished();
    } catch (const std::exception& error) {
      logDebug(QStringLiteral("OAuth callback exchange error: ") + QString::fromUtf8(error.what()));
    } catch (...) {
      logDebug(QStringLiteral("OAuth callback exchange error: unknown error"));
    }
    afterCodeExchange();
  });
}

// Goes to the projects at once if the state is already authenticated. Otherwise it waits for the
// next settled state, by default for at most 8000 ms, and stays on the current page if none comes.
void AppRouter::afterCodeExchange() {
  if (isSignedIn()) {
    router_->go(kApp);
    return;
  }
  // Subscribed before the clear, so a state it causes counts as the next one.
  new SettledAuthWait(options_.auth.states, options_.authSettleTimeout, [this] { goToProjectsIfSignedIn(); },
                      this);
  // The service has a user although the state is not authenticated, so the state holder is asked
  // to drop its error. All three conditions are needed, as each callback may be unset.
  if (options_.auth.hasCurrentUser && options_.auth.hasCurrentUser() && options_.auth.clearError) {
    options_.auth.clearError();
  }
}

void AppRouter::goToProjectsIfSignedIn() {
  // Checked again because the settled state may just as well be unauthenticated or an error.
  if (isSignedIn()) router_->go(kApp);
}

// Runs while the route table is built, so the registered screens are fixed from then on. A
// registered but empty function counts as missing.
PageBuilder AppRouter::page(const QString& name, const QString& title, bool inShell) const {
  if (const auto found = options_.pages.constFind(name); found != options_.pages.constEnd() && *found) {
    return *found;
  }
  if (inShell) return [title](const RouterState&) -> QWidget* { return new PlaceholderPage(title); };
  // Outside the shell nothing else leads away: the page has its own way back.
  return [this, title](const RouterState&) -> QWidget* {
    return new PlaceholderPage(title, [this] { goBack(*router_); });
  };
}

// Called once, by the constructor, which appends the extra routes after this table.
std::vector<RouteNode> AppRouter::routeTable() {
  namespace r = routes;
  const auto route = [this](const QString& path, const char* name, const char* title, bool inShell = false) {
    return Route{.path = path,
                 .name = QLatin1String(name),
                 .builder = page(QLatin1String(name), QLatin1String(title), inShell),
                 .routes = {}};
  };
  const auto projectRoute = [&route](const char* suffix, const char* name, const char* title) {
    // The suffix follows the project pattern: "/goals" becomes "/app/project/:projectId/goals".
    return route(kProject + QLatin1String(suffix), name, title, true);
  };
  // Builds a section page with its item page nested below it. For characters the item path is
  // ":characterId" under ".../characters"; opening an item stores its id, and the section's
  // redirect reads it back.
  const auto section = [&](const char* suffix, const char* name, const char* title, const char* memory,
                           const char* child, const char* childName, const char* childTitle) {
    Route hub = projectRoute(suffix, name, title);
    hub.redirect = rememberedItem(memory, child);
    Route item = route(QStringLiteral(":") + QLatin1String(child), childName, childTitle, true);
    item.builder = remembering(item.builder, memory, child);
    hub.routes.push_back(std::move(item));
    return hub;
  };

  Route projectDetail = route(kProject, r::projectDetail, "Editor");
  projectDetail.redirect = rememberedDocument;
  Route projectEditor = projectRoute("/editor", r::projectEditor, "Editor");
  projectEditor.redirect = rememberedDocument;
  Route projectEditorDoc = projectRoute("/editor/document/:documentId", r::projectEditorDoc, "Editor");
  projectEditorDoc.builder = remembering(projectEditorDoc.builder, NavigationMemory::editor, "documentId");
  Route editor = projectRoute("/document/:documentId", r::editor, "Editor");
  editor.builder = remembering(editor.builder, NavigationMemory::editor, "documentId");
  // The editor routes of one project share one screen, which follows the route.
  const auto editorPageKey = [](const RouterState& state) {
    return QStringLiteral("editor|") + state.param(QStringLiteral("projectId"));
  };
  // Documents "d1" and "d7" of project "p1" both get the key "editor|p1". Must happen before the
  // routes are moved into the shell below.
  for (Route* shared : {&projectDetail, &projectEditor, &projectEditorDoc, &editor}) shared->pageKey = editorPageKey;

  ShellRoute shell;
  shell.builder = options_.projectShell ? options_.projectShell : router::ShellBuilder(plainShell);
  // Another project gets a shell of its own.
  shell.shellKey = [](const RouterState& state) { return state.param(QStringLiteral("projectId")); };
  shell.routes = {
      std::move(projectDetail),
      std::move(projectEditor),
      std::move(projectEditorDoc),
      std::move(editor),
      projectRoute("/plotgrid", r::plotGrid, "Plot Grid"),
      projectRoute("/templates", r::templates, "Templates"),
      projectRoute("/document-status", r::documentStatus, "Document Status"),
      projectRoute("/outliner", r::outliner, "Outliner"),
      section("/characters", r::characters, "Characters", NavigationMemory::characters, "characterId",
              r::characterProfile, "Character"),
      section("/locations", r::locations, "Locations", NavigationMemory::locations, "locationId",
              r::locationProfile, "Location"),
      section("/organizations", r::organizations, "Organizations", NavigationMemory::organizations,
              "organizationId", r::organizationProfile, "Organization"),
      projectRoute("/boards", r::boards, "Idea Boards"),
      projectRoute("/search", r::search, "Search"),
      projectRoute("/scratchpad", r::scratchpad, "Scratchpad"),
      projectRoute("/goals", r::goals, "Goals"),
      projectRoute("/analytics", r::analytics, "Analytics"),
      projectRoute("/compile", r::compile, "Compile"),
      projectRoute("/design", r::design, "Design"),
      projectRoute("/layout/:documentId", r::layoutEditor, "Layout"),
      projectRoute("/import", r::importDocx, "Import"),
      projectRoute("/research/:documentId", r::researchViewer, "Research"),
      projectRoute("/timeline", r::timeline, "Timeline"),
      projectRoute("/calendar", r::calendar, "Calendar"),
      section("/compendium", r::compendium, "Compendium", NavigationMemory::compendium, "documentId",
              r::compendiumProfile, "Compendium Entry"),
      projectRoute("/graph", r::graph, "Graph"),
  };

  std::vector<RouteNode> table;
  table.push_back(route(kApp, r::projects, "Projects"));
  table.push_back(route(QStringLiteral("/app/settings"), r::settings, "Settings"));
  table.push_back(route(QStringLiteral("/app/settings/ai"), r::aiSettings, "AI Settings"));
  // The redirects lead to this path, "/app" and "/auth" by their constants, so these three routes
  // have to stay in the table.
  table.push_back(route(kUpdateRequired, r::forceUpdate, "Update Required"));
  table.push_back(route(kAuth, r::auth, "Account"));
  table.push_back(route(QStringLiteral("/auth/sign-in"), r::signIn, "Sign In"));
  table.push_back(route(QStringLiteral("/auth/sign-up"), r::signUp, "Sign Up"));
  table.push_back(route(QStringLiteral("/auth/reset-password"), r::resetPassword, "Reset Password"));
  table.push_back(route(QStringLiteral("/app/series/:seriesId"), r::seriesDetail, "Series"));
  table.push_back(route(QStringLiteral("/app/onboarding"), r::onboarding, "Onboarding"));
  table.push_back(route(QStringLiteral("/app/recently-deleted"), r::recentlyDeleted, "Recently Deleted"));
  table.push_back(route(QStringLiteral("/app/get-the-app"), r::getTheApp, "Get the App"));
  table.push_back(route(QStringLiteral("/shared/:token"), r::sharedViewer, "Shared Document"));
  table.push_back(std::move(shell));
  return table;
}

// No parent is set, which leaves the returned pointer as the only owner.
std::unique_ptr<AppRouter> createAppRouter(AppRouterOptions options) {
  return std::make_unique<AppRouter>(std::move(options));
}

// The caller does not own the result and must not keep it beyond the life of its AppRouter.
router::Router* appRouter() {
  AppRouter* current = currentAppRouter();
  return current ? &current->router() : nullptr;
}

}  // namespace tellwick
