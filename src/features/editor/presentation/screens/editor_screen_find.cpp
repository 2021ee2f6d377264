// The editor screen's side of find and replace: the controller is made with
// the screen, hands the keys and the app bar its adapter, and its highlight
// layer joins the editor views' layers.

#include "features/editor/presentation/screens/controllers/find_controller.h"
#include "features/editor/presentation/screens/controllers/keyboard_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

void EditorScreen::initFind() {
  find_ = std::make_unique<FindController>(FindController::Inputs{
      .theme = [this] { return theme_; },
      .shownChanged = [this] { refreshAppBar(); },
      // However find closed, the keys go back to the text after the next frame.
      .closed =
          [this] {
            afterFrame([this] {
              if (EditorController* c = keyboard_ ? keyboard_->handler().activeController() : &controller_) c->requestFocus();
            });
          },
      // The view that shows the find's editor follows the match it selected.
      .revealMatch =
          [this](Editor& editor) {
            EditorController* active = keyboard_ ? keyboard_->handler().activeController() : nullptr;
            for (EditorController* c : {active, &controller_}) {
              if (c && c->editor() == &editor) {
                c->revealSelection();
                return;
              }
            }
          },
  });
  hooks_.findBar = find_->keys();
  if (!services_.neighbours.findBar) services_.neighbours.findBar = find_->barSource();
}

}  // namespace tellwick::editor
