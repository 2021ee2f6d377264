#pragma once

// The route table a Router is made from. A table is plain data: routes in
// declaration order (the first that matches wins), each with its children.

#include "platform/router/router_state.h"

#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace tellwick::router {

// Returns a new widget; the view that shows it takes ownership.
using PageBuilder = std::function<QWidget*(const RouterState&)>;
// `navigator` is the host of the inner pages: place it in the shell's layout.
using ShellBuilder = std::function<QWidget*(const RouterState&, QWidget* navigator)>;
// A location to go to instead, or nullopt to stay.
using Redirect = std::function<std::optional<QString>(const RouterState&)>;

struct Route;
struct ShellRoute;
using RouteNode = std::variant<Route, ShellRoute>;

struct Route {
  // Absolute at the top and under a shell ("/app/settings"); relative under
  // another route (":characterId"), joined to the parent's path with '/'.
  QString path{};
  QString name{};
  // Without a builder the route only groups or redirects; a location that ends
  // on it shows the error page.
  PageBuilder builder{};
  Redirect redirect{};
  // A child's page is stacked over its parent's. No default member
  // initializer: one here is checked while ShellRoute is still incomplete.
  std::vector<RouteNode> routes;
  // Routes whose pages give the same key share one page: going from one to
  // the other keeps the widget and hands it the new state (RoutedPage).
  // Unset, each location has its own page.
  std::function<QString(const RouterState&)> pageKey{};
};

// A page that stays on screen across locations (Route::pageKey) is told of
// each new one.
class RoutedPage {
 public:
  virtual ~RoutedPage() = default;
  virtual void routeStateChanged(const RouterState& state) = 0;
};

// Wraps the page of whichever child matched in a widget of its own. The shell
// has no path; its children's relative paths join the path of the route the
// shell sits in. The shell widget lives while navigation stays among its
// children and is built anew when navigation leaves and comes back.
struct ShellRoute {
  ShellBuilder builder{};
  std::vector<RouteNode> routes{};
  Redirect redirect{};
  // The shell is built anew whenever this gives a different text, for a shell
  // that shows per-location data (a project id); unset, the shell is kept.
  std::function<QString(const RouterState&)> shellKey{};
};

}  // namespace tellwick::router
