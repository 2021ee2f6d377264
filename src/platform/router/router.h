#pragma once

// A declarative router for URL-style locations. It resolves a location
// against a route table (global redirect, then matching, then the redirects of
// the matched routes from the top down, restarting after every redirect),
// keeps a stack of resolved locations (go replaces it, push adds to it, pop
// takes the top off) and tells its views when the stack changes. It builds no
// widgets itself: a RouterView turns the stack into pages.
//
// Mistakes in the route table or in a named navigation (a missing parameter,
// an unknown name) are programmer errors and throw std::invalid_argument.

#include "platform/router/route.h"
#include "platform/router/router_state.h"
#include "platform/stream/stream.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace tellwick::router {

namespace detail {
struct CompiledRoute;
struct StackEntry;
struct RouterPage;
}  // namespace detail

// Subscribes the given callback to some source of "things changed" and
// returns the subscription; the router holds it for its whole life.
using RefreshListenable = std::function<Subscription(std::function<void()>)>;

template <class T>
RefreshListenable refreshOn(Stream<T> stream) {
  return [stream = std::move(stream)](std::function<void()> notify) {
    return stream.listen([notify = std::move(notify)](const T&) { notify(); });
  };
}

using Parameters = QMap<QString, QString>;

// Told when the page a push put on the stack is popped; not when a go
// replaces the stack (the page below went too).
using PoppedCallback = std::function<void()>;

// Asked before a pop, a go or a replace takes the page on top away: it runs
// `proceed` now, later (the navigation then happens) or never.
using LeaveCheck = std::function<void(std::function<void()> proceed)>;

struct RouterConfig {
  std::vector<RouteNode> routes{};
  QString initialLocation = QStringLiteral("/");
  // Runs first for every location, before matching.
  Redirect redirect{};
  // More redirects than this in one chain show the error page.
  int redirectLimit = 5;
  // Unset, the error page is a plain label with the error text.
  PageBuilder errorBuilder{};
  // When it fires, the redirects run again for the current location.
  RefreshListenable refreshListenable{};
};

class Router : public QObject {
  Q_OBJECT

 public:
  explicit Router(RouterConfig config, QObject* parent = nullptr);
  ~Router() override;
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // Asked before every pop, go and replace that leaves the page on top (a
  // go to the place already shown alone leaves nothing); a RouterView sets
  // it to ask that page's leave guard.
  void setLeaveCheck(LeaveCheck check);

  // Makes the location the only entry of the stack.
  void go(const QString& location, const QVariant& extra = {});
  // Puts the location's page over the current one.
  void push(const QString& location, const QVariant& extra = {}, PoppedCallback onPopped = {});
  // Swaps the page on top for the location's, nothing kept beneath it: a
  // pop from there returns to what lay under the replaced page (whose
  // popped callback the new page takes over).
  void replace(const QString& location, const QVariant& extra = {});
  // Returns to the entry below; false (and nothing happens) at the bottom.
  // True too while the page on top is asked whether it may go.
  bool pop();
  bool canPop() const;

  void goNamed(const QString& name, const Parameters& pathParameters = {},
               const Parameters& queryParameters = {}, const QVariant& extra = {});
  void pushNamed(const QString& name, const Parameters& pathParameters = {},
                 const Parameters& queryParameters = {}, const QVariant& extra = {});
  void replaceNamed(const QString& name, const Parameters& pathParameters = {},
                    const Parameters& queryParameters = {}, const QVariant& extra = {});
  // As pushNamed; `onPopped` runs once that page is popped, after the stack
  // has changed back. The caller guards what it captures.
  void pushNamed(const QString& name, const Parameters& pathParameters, PoppedCallback onPopped);
  // The named route's pattern with every parameter percent-encoded in, and
  // "?query" only when there are query parameters.
  QString namedLocation(const QString& name, const Parameters& pathParameters = {},
                        const Parameters& queryParameters = {}) const;

  // The location on top of the stack, after redirects.
  QString location() const;
  // The state of the page on top; for the error page it carries the error.
  const RouterState& state() const;

 public slots:
  // Runs the redirects again for the current location; when they lead
  // elsewhere the result replaces the stack, as go does.
  void refresh();

 signals:
  void locationChanged(const QString& location);
  // Any change of the stack, including one that keeps the location.
  void stackChanged();

 private:
  friend class RouterView;

  detail::StackEntry resolve(const QString& location, const QVariant& extra);
  // True while a redirect runs: navigation asked for meanwhile is queued.
  bool deferWhileResolving(std::function<void()> again);
  // True when the page on top holds the navigation back; `leave` runs once
  // it agrees (at most once).
  bool holdForLeave(std::function<void()> leave);
  void replaceTop(detail::StackEntry entry);
  void popNow();
  void replaceStack(detail::StackEntry entry);
  void notifyChanged(const QString& before);
  std::vector<detail::RouterPage> pages() const;

  RouterConfig config_;
  std::unique_ptr<detail::CompiledRoute> root_;
  QMap<QString, const detail::CompiledRoute*> byName_;
  std::vector<detail::StackEntry> stack_;
  quint64 nextEntryId_ = 0;
  bool resolving_ = false;
  LeaveCheck leaveCheck_;
  Subscription refreshSubscription_;
};

}  // namespace tellwick::router
