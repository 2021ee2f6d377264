#pragma once

// What a view should show for the router's stack: a list of pages per
// navigator, bottom to top, where a shell page holds the pages of its own
// navigator. Shared by the router and its view only.

#include "platform/router/route.h"
#include "platform/router/router_state.h"

#include <QString>

#include <vector>

namespace tellwick::router::detail {

struct RouterPage {
  enum class Kind { Page, Shell };
  Kind kind = Kind::Page;
  // A view keeps the widget it built for a page while the key stays the same.
  QString key;
  // Same route and same shell key: a push into this shell lands inside it.
  QString shellIdentity;
  RouterState state;
  PageBuilder builder;
  ShellBuilder shellBuilder;
  std::vector<RouterPage> children;
};

}  // namespace tellwick::router::detail
