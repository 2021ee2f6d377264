// The screen's side of reviewers' tracked changes: the controller's controls
// sit in the toolbar's slot, its marks among the views' layers, and a press
// on a mark opens the change's chip.

#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/editor/presentation/screens/controllers/dialogs_controller.h"
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

void EditorScreen::initTrackChanges() {
  trackChanges().start(trackedChangesToolbarSlot());
  trackChanges_->load(documentId_);
}

TrackChangesController& EditorScreen::trackChanges() {
  if (!trackChanges_) {
    std::weak_ptr<const int> alive = alive_;
    trackChanges_ = std::make_unique<TrackChangesController>(TrackChangesController::Inputs{
        .createBloc = services_.createTrackChangesBloc,
        .acceptChange = services_.acceptChange,
        .rejectChange = services_.rejectChange,
        .showActions =
            [this, alive](const collaboration::TrackedChangeEntity& change) {
              if (!alive.expired()) dialogs_->showTrackChangeActions(change);
            },
    });
  }
  return *trackChanges_;
}

QWidget* EditorScreen::trackedChangesToolbarSlot() const { return toolbar_ ? toolbar_->trackedChangesSlot() : nullptr; }

}  // namespace tellwick::editor
