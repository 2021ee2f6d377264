/*
 * Compiles a route table into a tree and keeps a stack of resolved locations, from which pages()
 * derives the pages to show. Going, pushing, replacing and refreshing all pass through resolve(),
 * which follows redirects and matches the path, and gives either a chain of matched routes or an
 * entry with an error and no chain. The constructor puts the first entry on the stack and later
 * changes keep at least one, which location() and state() rely on. Navigation asked for while a
 * location is being resolved is queued for the event loop.
 */
#include "platform/router/router.h"

#include "platform/router/router_page.h"

#include <QMetaObject>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace tellwick::router {

namespace detail {

// The route table with every pattern joined and split once.
struct CompiledRoute {
  // Exactly one of the two is set, except on the root, which has neither.
  const Route* route = nullptr;
  const ShellRoute* shell = nullptr;
  // For a shell, the path of the route it sits in.
  QString fullPath;
  // The full path split at '/', with the enclosing routes' segments included: "/app/:id" gives
  // "app" and ":id". A shell repeats those of the route it sits in.
  QStringList segments;
  // Position in the table ("2.0.1"), part of the page keys.
  QString id;
  // Held by pointer so that a node keeps its address when the vector grows; the name map and the
  // matched chains point at nodes.
  std::vector<std::unique_ptr<CompiledRoute>> children;
};

struct MatchedRoute {
  const CompiledRoute* route = nullptr;
  RouterState state;
};

struct StackEntry {
  // Set when the entry goes on the stack, and kept by a refresh that stays at the same place. It
  // goes into a pushed page's key, so the same location pushed twice gives two pages.
  quint64 id = 0;
  bool pushed = false;
  PoppedCallback onPopped;
  // Top route first; empty for the error page.
  std::vector<MatchedRoute> chain;
  RouterState state;
};

}  // namespace detail

namespace {

using detail::CompiledRoute;

[[noreturn]] void throwTableError(const QString& what) {
  throw std::invalid_argument(what.toStdString());
}

bool isParameter(const QString& segment) { return segment.startsWith(QLatin1Char(':')); }

// An empty base or "/" adds no second slash: "/" and "app" give "/app", while "/app" and ":id"
// give "/app/:id".
QString joinRoutePath(const QString& base, const QString& relative) {
  if (base.isEmpty() || base == QLatin1String("/")) return QLatin1Char('/') + relative;
  return base + QLatin1Char('/') + relative;
}

QString trimTrailingSlashes(QString path) {
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
  return path;
}

// Walks the table depth first and throws std::invalid_argument at the first bad route. The
// compiled nodes point into the given vectors, so the table must neither move nor change while
// they are in use.
void compileRoutes(CompiledRoute& parent, const std::vector<RouteNode>& nodes,
                   QMap<QString, const CompiledRoute*>& names) {
  // Only the root has neither pointer. Children of a top-level shell therefore do not count as
  // under the root and may have relative paths, which join to its empty path: "app" becomes
  // "/app".
  const bool underRoot = !parent.route && !parent.shell;
  int index = 0;
  for (const RouteNode& node : nodes) {
    auto compiled = std::make_unique<CompiledRoute>();
    compiled->id = (parent.id.isEmpty() ? QString() : parent.id + QLatin1Char('.')) + QString::number(index++);
    if (const auto* shell = std::get_if<ShellRoute>(&node)) {
      if (!shell->builder) throwTableError(QStringLiteral("a shell route needs a builder"));
      compiled->shell = shell;
      compiled->fullPath = parent.fullPath;
      compiled->segments = parent.segments;
      compileRoutes(*compiled, shell->routes, names);
      parent.children.push_back(std::move(compiled));
      continue;
    }

    const Route& route = std::get<Route>(node);
    const QString& path = route.path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    if (path.isEmpty()) throwTableError(QStringLiteral("a route needs a path"));
    if (underRoot && !absolute) throwTableError(QStringLiteral("top-level route path must be absolute: ") + path);
    if (parent.route && absolute) throwTableError(QStringLiteral("child route path must be relative: ") + path);
    compiled->route = &route;
    compiled->fullPath = trimTrailingSlashes(absolute ? path : joinRoutePath(parent.fullPath, path));
    compiled->segments = compiled->fullPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Matching walks down from the enclosing route, so a path under it must extend its path.
    if (compiled->segments.mid(0, parent.segments.size()) != parent.segments) {
      throwTableError(QStringLiteral("route path must extend its parent's: ") + path);
    }
    // The segments include those of the enclosing routes, so ":id" under another ":id" is refused
    // too. Both would write to the same entry of the parameter map.
    QStringList parameters;
    for (const QString& segment : compiled->segments) {
      if (!isParameter(segment)) continue;
      const QString name = segment.mid(1);
      if (name.isEmpty() || parameters.contains(name)) {
        throwTableError(QStringLiteral("bad or repeated path parameter in: ") + compiled->fullPath);
      }
      parameters << name;
    }
    if (!route.builder && !route.redirect && route.routes.empty()) {
      throwTableError(QStringLiteral("route has no builder, redirect or children: ") + path);
    }
    if (!route.name.isEmpty()) {
      if (names.contains(route.name)) throwTableError(QStringLiteral("repeated route name: ") + route.name);
      // The node's address stays good after the move below, which moves only the owning pointer.
      names.insert(route.name, compiled.get());
    }
    compileRoutes(*compiled, route.routes, names);
    parent.children.push_back(std::move(compiled));
  }
}

// The encoded segments of a location's path: "/a/b/" gives a, b.
QStringList locationSegments(const QString& encodedPath) {
  // At most one empty part is dropped at each end, so "/" gives no segments and matches the route
  // "/". An inner empty part stays: "/a//b" gives three segments, and the empty one matches no
  // parameter.
  QStringList parts = encodedPath.split(QLatin1Char('/'));
  if (!parts.isEmpty() && parts.first().isEmpty()) parts.removeFirst();
  if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  return parts;
}

QString decodePercent(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

QString decodeQueryPart(QString part) {
  // This must come before decoding: "a+b%2Bc" becomes "a b+c", while the other order would turn
  // the encoded plus into a space as well.
  part.replace(QLatin1Char('+'), QLatin1Char(' '));
  return decodePercent(part);
}

Parameters parseQuery(const QString& encodedQuery) {
  Parameters out;
  for (const QString& pair : encodedQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString key = decodeQueryPart(eq < 0 ? pair : pair.left(eq));
    // The first of repeated keys wins, so "a=1&a=2" gives 1. Only the first '=' separates, so
    // "a=b=c" gives the value "b=c", and a key without '=' gets an empty value.
    if (!out.contains(key)) out.insert(key, eq < 0 ? QString() : decodeQueryPart(pair.mid(eq + 1)));
  }
  return out;
}

// Encodes '/' as well, so a parameter value such as "a/b" becomes "a%2Fb" and stays one segment of
// the path.
QString encodeComponent(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

RouterState locationState(const QString& location, const QVariant& extra) {
  RouterState state;
  state.location = location;
  state.uri = QUrl(location);
  // The path stays encoded here, because it is split into segments before they are decoded;
  // otherwise "%2F" inside a value would split it.
  state.path = state.uri.path(QUrl::FullyEncoded);
  state.queryParameters = parseQuery(state.uri.query(QUrl::FullyEncoded));
  state.extra = extra;
  return state;
}

// Two spellings of one place compare equal ("/app/" and "/app").
QString placeOf(const QString& location) {
  const QUrl uri(location);
  QString place = uri.scheme() + QLatin1Char('|') + uri.authority(QUrl::FullyEncoded) + QLatin1Char('|') +
                  trimTrailingSlashes(uri.path(QUrl::FullyEncoded));
  // The trimming above leaves a lone "/" in place; dropping it here makes "/" equal to an empty
  // path. The fragment is left out of the comparison, while the query counts as written, order
  // included.
  if (place.endsWith(QLatin1Char('/'))) place.chop(1);
  if (uri.hasQuery()) place += QLatin1Char('?') + uri.query(QUrl::FullyEncoded);
  return place;
}

// Error texts reach the screen; a query may carry a sign-in code or a token.
QString withoutQuery(const QString& location) {
  const auto end = std::find_if(location.cbegin(), location.cend(),
                                [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char('#'); });
  return location.left(end - location.cbegin());
}

bool prefixMatches(const QStringList& pattern, const QStringList& decoded) {
  if (pattern.size() > decoded.size()) return false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    // A parameter takes any text but the empty one. A fixed segment is compared with the decoded
    // text and must be equal, case included.
    if (isParameter(pattern[i]) ? decoded[i].isEmpty() : pattern[i] != decoded[i]) return false;
  }
  return true;
}

// Depth first in declaration order; a route that matches the whole path wins
// over its children, a shell matches when one of its children does.
bool matchRoutes(const CompiledRoute& parent, const QStringList& decoded, std::vector<const CompiledRoute*>& out) {
  for (const auto& child : parent.children) {
    if (child->shell) {
      out.push_back(child.get());
      // The vector holds the trail from the outermost route inwards, and each failed branch takes
      // its own node off again. Because a shell matches only through a child, the last node of a
      // successful match is a route, not a shell.
      if (matchRoutes(*child, decoded, out)) return true;
      out.pop_back();
      continue;
    }
    if (!prefixMatches(child->segments, decoded)) continue;
    out.push_back(child.get());
    // When no child fits the rest of the path, the search goes on with the next sibling. So a
    // parent whose prefix matches does not block a later route from taking the longer location.
    if (child->segments.size() == decoded.size() || matchRoutes(*child, decoded, out)) return true;
    out.pop_back();
  }
  return false;
}

const Redirect& redirectOf(const CompiledRoute& route) {
  return route.route ? route.route->redirect : route.shell->redirect;
}

}  // namespace

Router::Router(RouterConfig config, QObject* parent)
    : QObject(parent), config_(std::move(config)), root_(std::make_unique<detail::CompiledRoute>()) {
  if (config_.redirectLimit < 0) throwTableError(QStringLiteral("redirect limit must not be negative"));
  // The compiled nodes point into config_.routes, so this has to run on the stored member and not
  // on the constructor's parameter.
  compileRoutes(*root_, config_.routes, byName_);
  detail::StackEntry first = resolve(config_.initialLocation, {});
  first.id = nextEntryId_++;
  stack_.push_back(std::move(first));
  // Subscribing comes last, so that a refresh finds the first entry already on the stack.
  if (config_.refreshListenable) refreshSubscription_ = config_.refreshListenable([this] { refresh(); });
}

Router::~Router() = default;

detail::StackEntry Router::resolve(const QString& requested, const QVariant& extra) {
  // While this is set, navigation calls made by redirect functions are queued instead of changing
  // the stack in the middle of the work. The rollback also resets it when a redirect throws.
  const QScopedValueRollback<bool> busy(resolving_, true);
  QString location = requested;
  QStringList visited{requested};
  int redirects = 0;

  const auto failure = [&](const QString& at, const QString& error) {
    detail::StackEntry entry;
    entry.state = locationState(at, extra);
    entry.state.error = error;
    return entry;
  };
  // A redirect to the place it was asked about ends the chain.
  const auto follow = [&](const std::optional<QString>& target) {
    // The comparison is by place, so a sign-in route that redirects to itself, even with a
    // trailing slash added, counts as staying and does not use up the limit.
    if (!target || placeOf(*target) == placeOf(location)) return false;
    ++redirects;
    location = *target;
    visited << location;
    return true;
  };

  for (;;) {
    // With a limit of 5, five redirects are followed and the sixth ends here. The error entry
    // carries the location first asked for, while the other failures below carry the one the
    // redirects led to.
    if (redirects > config_.redirectLimit) {
      QStringList paths;
      for (const QString& step : visited) paths << withoutQuery(step);
      return failure(requested, QStringLiteral("redirect loop: more than %1 redirects: %2")
                                    .arg(config_.redirectLimit)
                                    .arg(paths.join(QStringLiteral(" => "))));
    }
    const RouterState base = locationState(location, extra);
    // The table-wide redirect runs before matching and again after each redirect, so it also sees
    // locations that no route matches. Its state has no path parameters or matched location yet.
    if (config_.redirect && follow(config_.redirect(base))) continue;

    const QStringList raw = locationSegments(base.path);
    QStringList decoded;
    for (const QString& segment : raw) decoded << decodePercent(segment);
    std::vector<const detail::CompiledRoute*> matched;
    if (!matchRoutes(*root_, decoded, matched)) {
      return failure(location, QStringLiteral("no routes for location: ") + withoutQuery(location));
    }

    const detail::CompiledRoute* leaf = matched.back();
    Parameters parameters;
    for (qsizetype i = 0; i < leaf->segments.size(); ++i) {
      // Pattern and path have the same number of segments here, so one index serves both. For
      // "/app/:id" and "/app/7" this gives id = 7. Every step of the chain gets the whole set, so
      // a parent route also sees its child's parameters.
      if (isParameter(leaf->segments[i])) parameters.insert(leaf->segments[i].mid(1), decoded[i]);
    }
    detail::StackEntry entry;
    for (const detail::CompiledRoute* route : matched) {
      // A shell describes the page it wraps.
      const detail::CompiledRoute* described = route->route ? route : leaf;
      RouterState state = base;
      state.pathParameters = parameters;
      // Taken from the undecoded segments, so it remains a usable location: for the pattern
      // "/app/:id" within "/app/a%20b/edit" it is "/app/a%20b".
      state.matchedLocation = QLatin1Char('/') + raw.mid(0, described->segments.size()).join(QLatin1Char('/'));
      state.fullPath = described->fullPath;
      state.name = route->route ? route->route->name : QString();
      entry.chain.push_back({route, std::move(state)});
    }

    bool redirected = false;
    for (const detail::MatchedRoute& step : entry.chain) {
      // Redirects run from the outermost route inwards, and the first one that leads elsewhere
      // skips the rest and starts over with the new location.
      const Redirect& redirect = redirectOf(*step.route);
      if (redirect && follow(redirect(step.state))) {
        redirected = true;
        break;
      }
    }
    if (redirected) continue;

    // Checked only after the redirects, because a route without a builder is valid when it sends
    // the visitor on.
    if (!leaf->route->builder) {
      return failure(location, QStringLiteral("no page for location: ") + withoutQuery(location));
    }
    entry.state = entry.chain.back().state;
    return entry;
  }
}

// Returns true when the call was queued, and the caller must then return at once. The queued call
// belongs to this router and is dropped if the router is destroyed first.
bool Router::deferWhileResolving(std::function<void()> again) {
  if (!resolving_) return false;
  QMetaObject::invokeMethod(this, std::move(again), Qt::QueuedConnection);
  return true;
}

void Router::setLeaveCheck(LeaveCheck check) { leaveCheck_ = std::move(check); }

// Returns true when the caller must not navigate itself. Consent during the check returns false
// and the caller goes on; consent afterwards runs `leave` from the callback; without consent
// neither happens, and the navigation is dropped.
bool Router::holdForLeave(std::function<void()> leave) {
  if (!leaveCheck_) return false;
  // Agreeing at once lets the navigation go on in this call.
  auto asking = std::make_shared<bool>(true);
  auto agreedAtOnce = std::make_shared<bool>(false);
  // Makes consent count once: calling the callback again does nothing, so one question cannot
  // navigate twice.
  auto done = std::make_shared<bool>(false);
  const QPointer<Router> self(this);
  // The copy keeps the function alive while it runs, even if it sets another leave check.
  const LeaveCheck check = leaveCheck_;
  check([self, asking, agreedAtOnce, done, leave = std::move(leave)] {
    if (*done) return;
    *done = true;
    if (*asking) {
      *agreedAtOnce = true;
    } else if (self) {
      leave();
    }
  });
  *asking = false;
  return !*agreedAtOnce;
}

void Router::go(const QString& location, const QVariant& extra) {
  if (deferWhileResolving([this, location, extra] { go(location, extra); })) return;
  // Resolved once: redirects may have effects of their own.
  auto target = std::make_shared<detail::StackEntry>(resolve(location, extra));
  // A go to the place shown alone keeps its page: nothing is left.
  const bool keepsPage = stack_.size() == 1 && placeOf(target->state.location) == placeOf(this->location()) &&
                         target->state.error == stack_.back().state.error;
  // The entry is shared by the callback and the line below, and both move out of it. That works
  // because holdForLeave lets only one of them run.
  if (!keepsPage && holdForLeave([this, target] { replaceStack(std::move(*target)); })) return;
  replaceStack(std::move(*target));
}

void Router::push(const QString& location, const QVariant& extra, PoppedCallback onPopped) {
  if (deferWhileResolving([this, location, extra, onPopped] { push(location, extra, onPopped); })) return;
  const QString before = this->location();
  detail::StackEntry entry = resolve(location, extra);
  entry.id = nextEntryId_++;
  entry.pushed = true;
  entry.onPopped = std::move(onPopped);
  // No leave check is asked, since the page underneath stays on the stack.
  stack_.push_back(std::move(entry));
  notifyChanged(before);
}

void Router::replace(const QString& location, const QVariant& extra) {
  if (deferWhileResolving([this, location, extra] { replace(location, extra); })) return;
  auto target = std::make_shared<detail::StackEntry>(resolve(location, extra));
  if (holdForLeave([this, target] { replaceTop(std::move(*target)); })) return;
  replaceTop(std::move(*target));
}

void Router::replaceTop(detail::StackEntry entry) {
  // Tested here and not by the caller, because consent may come late, when the stack has changed.
  // A lone entry is replaced as the base of the stack; a higher one remains a pushed entry.
  if (stack_.size() <= 1) {
    replaceStack(std::move(entry));
    return;
  }
  const QString before = this->location();
  entry.id = nextEntryId_++;
  entry.pushed = true;
  // The new entry inherits the callback, so whoever pushed the old one is still told when this one
  // is popped.
  entry.onPopped = std::move(stack_.back().onPopped);
  stack_.back() = std::move(entry);
  notifyChanged(before);
}

bool Router::pop() {
  if (!canPop()) return false;
  // True means the pop was accepted, not that it has happened: it may be queued or waiting for the
  // leave check's answer.
  if (deferWhileResolving([this] { pop(); })) return true;
  if (holdForLeave([this] { popNow(); })) return true;
  popNow();
  return true;
}

void Router::popNow() {
  // Checked again because this may run long after pop() did, when other navigation has already
  // shortened the stack.
  if (!canPop()) return;
  if (deferWhileResolving([this] { popNow(); })) return;
  const QString before = location();
  // Moved out before the entry is destroyed, and called last, so the callback sees the shortened
  // stack and can navigate from there.
  PoppedCallback popped = std::move(stack_.back().onPopped);
  stack_.pop_back();
  notifyChanged(before);
  if (popped) popped();
}

bool Router::canPop() const { return stack_.size() > 1; }

void Router::goNamed(const QString& name, const Parameters& pathParameters, const Parameters& queryParameters,
                     const QVariant& extra) {
  go(namedLocation(name, pathParameters, queryParameters), extra);
}

void Router::pushNamed(const QString& name, const Parameters& pathParameters, const Parameters& queryParameters,
                       const QVariant& extra) {
  push(namedLocation(name, pathParameters, queryParameters), extra);
}

void Router::replaceNamed(const QString& name, const Parameters& pathParameters, const Parameters& queryParameters,
                          const QVariant& extra) {
  replace(namedLocation(name, pathParameters, queryParameters), extra);
}

void Router::pushNamed(const QString& name, const Parameters& pathParameters, PoppedCallback onPopped) {
  push(namedLocation(name, pathParameters), {}, std::move(onPopped));
}

// Builds the location a named route stands for: "/app/:id" with id "a b" gives "/app/a%20b". An
// unknown name or a missing parameter throws std::invalid_argument; parameters the path does not
// use are ignored.
QString Router::namedLocation(const QString& name, const Parameters& pathParameters,
                              const Parameters& queryParameters) const {
  const auto found = byName_.constFind(name);
  if (found == byName_.constEnd()) throw std::invalid_argument("no route named " + name.toStdString());
  QStringList segments;
  for (const QString& segment : (*found)->segments) {
    if (!isParameter(segment)) {
      segments << segment;
      continue;
    }
    const QString key = segment.mid(1);
    if (!pathParameters.contains(key)) {
      throw std::invalid_argument("route " + name.toStdString() + " needs path parameter " + key.toStdString());
    }
    segments << encodeComponent(pathParameters.value(key));
  }
  QString location = QLatin1Char('/') + segments.join(QLatin1Char('/'));
  if (!queryParameters.isEmpty()) {
    QStringList pairs;
    for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it) {
      pairs << encodeComponent(it.key()) + QLatin1Char('=') + encodeComponent(it.value());
    }
    location += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
  }
  return location;
}

QString Router::location() const { return stack_.back().state.location; }

const RouterState& Router::state() const { return stack_.back().state; }

// Resolves the top location again, so that redirects can react to changed conditions. If they now
// lead elsewhere, the whole stack is replaced, pushed entries included, without asking the leave
// check.
void Router::refresh() {
  if (deferWhileResolving([this] { refresh(); })) return;
  const detail::StackEntry& top = stack_.back();
  detail::StackEntry again = resolve(top.state.location, top.state.extra);
  if (placeOf(again.state.location) == placeOf(top.state.location) && again.state.error == top.state.error) {
    // Still the same place: keep the entry, and with it the widgets shown for it.
    again.id = top.id;
    again.pushed = top.pushed;
    // Must be taken from the old entry before the next line overwrites it. No signal is emitted on
    // this path.
    again.onPopped = std::move(stack_.back().onPopped);
    stack_.back() = std::move(again);
    return;
  }
  replaceStack(std::move(again));
}

void Router::replaceStack(detail::StackEntry entry) {
  const QString before = location();
  entry.id = nextEntryId_++;
  entry.pushed = false;
  // The pop callbacks of the entries dropped here are not called; only popNow() runs them.
  stack_.clear();
  stack_.push_back(std::move(entry));
  notifyChanged(before);
}

void Router::notifyChanged(const QString& before) {
  emit stackChanged();
  // Compares the text, not the place: going from "/app" to "/app/" is reported, while pushing the
  // location already shown emits only stackChanged.
  const QString now = location();
  if (now != before) emit locationChanged(now);
}

// Rebuilds the page tree from the bottom entry up on every call. The keys are what tell a page
// that stays from a new one, so changing how they are formed changes which pages survive a
// navigation.
std::vector<detail::RouterPage> Router::pages() const {
  using detail::RouterPage;
  std::vector<RouterPage> root;
  for (const detail::StackEntry& entry : stack_) {
    const QString pushKey = QStringLiteral("push:%1").arg(entry.id);
    if (entry.chain.empty()) {
      RouterPage page;
      page.key = entry.pushed ? pushKey : QStringLiteral("error:") + entry.state.location;
      page.state = entry.state;
      page.builder = config_.errorBuilder;
      root.push_back(std::move(page));
      continue;
    }
    // A pushed entry adds only its own page, inside the shells already open.
    std::vector<RouterPage>* pages = &root;
    for (const detail::MatchedRoute& step : entry.chain) {
      const detail::CompiledRoute& route = *step.route;
      if (route.shell) {
        // The same shell with another shellKey text counts as a different shell, so a project's
        // shell is not reused for the next project.
        const QString identity =
            route.id + QLatin1Char('|') + (route.shell->shellKey ? route.shell->shellKey(step.state) : QString());
        if (entry.pushed && !pages->empty() && pages->back().kind == RouterPage::Kind::Shell &&
            pages->back().shellIdentity == identity) {
          // Later pages of this entry go inside the shell that is already open, instead of opening
          // a second copy over it. Only the topmost page at this level is considered.
          pages = &pages->back().children;
          continue;
        }
        RouterPage shell;
        shell.kind = RouterPage::Kind::Shell;
        shell.shellIdentity = identity;
        shell.key = (entry.pushed ? pushKey : QStringLiteral("shell")) + QLatin1Char(':') + identity;
        shell.state = step.state;
        shell.shellBuilder = route.shell->builder;
        pages->push_back(std::move(shell));
        // Points at the element in the vector, not at the moved-from local. It stays valid because
        // the rest of this chain adds only inside this shell.
        pages = &pages->back().children;
        continue;
      }
      const bool top = &step == &entry.chain.back();
      // Going to "/app/settings", a child of "/app", gives both pages, one over the other, if both
      // have builders. Pushing it adds only the settings page.
      if (!route.route->builder || (entry.pushed && !top)) continue;
      RouterPage page;
      if (entry.pushed) {
        page.key = pushKey;
      } else if (route.route->pageKey) {
        page.key = QStringLiteral("keyed:") + route.route->pageKey(step.state);
      } else {
        // Path and query both count, so "/app/7" and "/app/8" are different pages, and so are
        // "?tab=1" and "?tab=2". The route's id separates a parent and child that match the same
        // text.
        page.key = QStringLiteral("page:") + route.id + QLatin1Char('|') + step.state.matchedLocation +
                   QLatin1Char('?') + step.state.uri.query(QUrl::FullyEncoded);
      }
      page.state = step.state;
      page.builder = route.route->builder;
      pages->push_back(std::move(page));
    }
  }
  return root;
}

}  // namespace tellwick::router
