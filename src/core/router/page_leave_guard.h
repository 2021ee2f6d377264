#pragma once

// A page that holds its own leaving (unsaved edits): before the back keys,
// the back arrow or a pop take it away, it is asked, and leaving goes on
// only when it runs `proceed`.

#include <QWidget>

#include <functional>

namespace tellwick {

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

}  // namespace tellwick
