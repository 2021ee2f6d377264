/*
 * Shows and hides overlay widgets and keeps the grouped ones stacked by priority. A grouped show
 * puts itself into a shared sorted list, then shows the whole list in order with the re-entry flag
 * set, which turns the nested calls into plain raises. The list holds bare pointers, so the
 * destructor takes its own out.
 */
#include "brava_editor/infrastructure/grouped_overlay_portal.h"

#include <algorithm>

namespace tellwick::editor {

bool GroupedOverlayPortalController::reordering_ = false;

void OverlayPortalController::show() { plainShow(); }
void OverlayPortalController::hide() { plainHide(); }

void OverlayPortalController::plainShow() {
  showing_ = true;
  if (!child_) return;
  child_->show();
  child_->raise();
}

void OverlayPortalController::plainHide() {
  showing_ = false;
  if (child_) child_->hide();
}

std::vector<GroupedOverlayPortalController*>& GroupedOverlayPortalController::visibleControllers() {
  static std::vector<GroupedOverlayPortalController*> controllers;
  return controllers;
}

GroupedOverlayPortalController::~GroupedOverlayPortalController() { std::erase(visibleControllers(), this); }

void GroupedOverlayPortalController::show() {
  if (reordering_) {
    plainShow();
    return;
  }
  if (isShowing()) return;
  std::vector<GroupedOverlayPortalController*>& visible = visibleControllers();
  if (std::find(visible.begin(), visible.end(), this) == visible.end()) {
    // Equal priorities keep the order they were shown in.
    auto at = std::upper_bound(visible.begin(), visible.end(), this, [](const auto* a, const auto* b) {
      return a->priority_ < b->priority_;
    });
    // With 1, 5, 5 visible, a new 3 goes in at index 1 and a new 5 at the end.
    visible.insert(at, this);
  }
  reordering_ = true;
  // A copy, so a change to the list during the calls can't upset the loop.
  const std::vector<GroupedOverlayPortalController*> ordered = visible;
  for (GroupedOverlayPortalController* controller : ordered) controller->show();
  reordering_ = false;
}

void GroupedOverlayPortalController::hide() {
  if (reordering_) {
    plainHide();
    return;
  }
  reordering_ = true;
  std::erase(visibleControllers(), this);
  plainHide();
  reordering_ = false;
}

}  // namespace tellwick::editor
