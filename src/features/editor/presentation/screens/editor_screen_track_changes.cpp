#include <QBoxLayout>

#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/presentation/widgets/track_changes_overlay.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

using collaboration::ChangeStatus;
using collaboration::TrackedChangeEntity;

void EditorScreen::initTrackChanges() {
  if (!trackChangesSlot_) trackChangesSlot_ = std::make_shared<collaboration::TrackChangesOverlaySlot>();
  trackChangesBloc_ = services_.createTrackChangesBloc ? services_.createTrackChangesBloc() : nullptr;
  if (!trackChangesBloc_) return;
  trackChangesSubscription_ = trackChangesBloc_->stream().listen(
      [this](const collaboration::TrackChangesState& state) { onTrackChangesState(state); });
  placeTrackChangesToolbar();
  loadTrackedChanges();
}

void EditorScreen::closeTrackChanges() {
  trackChangesSubscription_.cancel();
  delete trackChangesToolbar_.data();
  if (trackChangesBloc_) trackChangesBloc_->close();
}

collaboration::TrackChangesToolbar* EditorScreen::trackChangesToolbar() const {
  return static_cast<collaboration::TrackChangesToolbar*>(trackChangesToolbar_.data());
}

void EditorScreen::placeTrackChangesToolbar() {
  if (!trackChangesBloc_ || !toolbar_ || !toolbar_->trackedChangesSlot()) return;
  // A new look makes a new editor toolbar; the controls follow into its slot.
  delete trackChangesToolbar_.data();
  std::weak_ptr<const int> alive = alive_;
  auto* controls = new collaboration::TrackChangesToolbar(
      trackChangesBloc_, toolbar_->trackedChangesSlot(), [this, alive](ChangeStatus status) {
        if (!alive.expired()) decideAllTrackedChanges(status);
      });
  toolbar_->trackedChangesSlot()->layout()->addWidget(controls);
  trackChangesToolbar_ = controls;
}

void EditorScreen::loadTrackedChanges() {
  if (trackChangesBloc_ && documentId_ && !trackChangesBloc_->isClosed()) {
    trackChangesBloc_->add(collaboration::LoadChangesForDocument(documentId_->toStdString()));
  }
}

void EditorScreen::onTrackChangesState(const collaboration::TrackChangesState& state) {
  if (!trackChangesSlot_) return;
  std::weak_ptr<const int> alive = alive_;
  // Marked whether or not the mode is on; a press on a mark opens its chip.
  trackChangesSlot_->setBuilder(std::make_shared<collaboration::TrackChangesOverlayBuilder>(
      state.pendingChanges(), [this, alive](const TrackedChangeEntity& change) {
        if (!alive.expired()) showTrackChangeActions(change);
      }));
}

// A decision changes the change's status only: the text stays as the reviewer's
// client left it.
void EditorScreen::decideTrackedChange(const std::string& changeId, ChangeStatus status) {
  if (trackChangesBloc_ && !trackChangesBloc_->isClosed()) {
    if (status == ChangeStatus::accepted) {
      trackChangesBloc_->add(collaboration::AcceptChange(changeId));
    } else {
      trackChangesBloc_->add(collaboration::RejectChange(changeId));
    }
  }
  const auto& told = status == ChangeStatus::accepted ? services_.acceptChange : services_.rejectChange;
  if (told) told(changeId);
}

void EditorScreen::decideAllTrackedChanges(ChangeStatus status) {
  if (!trackChangesBloc_ || trackChangesBloc_->isClosed()) return;
  if (status == ChangeStatus::accepted) {
    trackChangesBloc_->add(collaboration::AcceptAllChanges());
  } else {
    trackChangesBloc_->add(collaboration::RejectAllChanges());
  }
}

}  // namespace tellwick::editor
