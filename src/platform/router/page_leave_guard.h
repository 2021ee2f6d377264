#pragma once

// A page that holds its own leaving (unsaved edits): before the router takes
// it away (a pop, a go or a replace), the shell changes destination or the
// window closes, it is asked, and leaving goes on only when it runs `proceed`.

#include <QWidget>

#include <functional>

namespace tellwick::router {

class PageLeaveGuard {
 public:
  virtual ~PageLeaveGuard() = default;
  // Runs `proceed` now, later (after a question) or never.
  virtual void requestLeave(std::function<void()> proceed) = 0;
};

// The shown guard on or inside `page`, if any.
inline PageLeaveGuard* leaveGuardOf(QWidget* page) {
  if (!page) return nullptr;
  if (auto* guard = dynamic_cast<PageLeaveGuard*>(page)) return guard;
  for (QWidget* child : page->findChildren<QWidget*>()) {
    if (!child->isVisible()) continue;
    if (auto* guard = dynamic_cast<PageLeaveGuard*>(child)) return guard;
  }
  return nullptr;
}

}  // namespace tellwick::router
