/*
 * Stands between one bloc and its two views: states coming out of the bloc rebuild the marks'
 * layer, while presses and toolbar choices go back in as events. `start` has to run first, because
 * loading and deciding all changes do nothing until the bloc exists. Callbacks given to widgets
 * hold a weak `alive_`, since those widgets can outlast the controller.
 */
#include "features/editor/presentation/screens/controllers/track_changes_controller.h"

#include <QBoxLayout>

#include <algorithm>

#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/presentation/widgets/track_changes_overlay.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"

namespace tellwick::editor {

using collaboration::ChangeStatus;
using collaboration::TrackedChangeEntity;

TrackChangesController::TrackChangesController(Inputs inputs)
    : inputs_(std::move(inputs)), layer_(std::make_shared<collaboration::TrackChangesOverlaySlot>()) {}

TrackChangesController::~TrackChangesController() { close(); }

void TrackChangesController::start(QWidget* toolbarSlot) {
  bloc_ = inputs_.createBloc ? inputs_.createBloc() : nullptr;
  if (!bloc_) return;
  subscription_ = bloc_->stream().listen([this](const collaboration::TrackChangesState& state) { onState(state); });
  placeToolbar(toolbarSlot);
}

// Listening stops before the bloc closes, so closing cannot call back into `onState`. `bloc_`
// stays set afterwards, which is why the methods that add events test `isClosed()` and `change`
// can still read the last state.
void TrackChangesController::close() {
  subscription_.cancel();
  delete toolbar_.data();
  if (bloc_) bloc_->close();
}

collaboration::TrackChangesToolbar* TrackChangesController::toolbar() const {
  // The downcast holds because `placeToolbar` is the one place that sets `toolbar_`.
  return static_cast<collaboration::TrackChangesToolbar*>(toolbar_.data());
}

// A null slot leaves the present controls where they are. Otherwise they are deleted and built
// anew on the same bloc, so pending changes carry over; if the old slot already took them down
// with it, the QPointer is null and the delete does nothing.
void TrackChangesController::placeToolbar(QWidget* toolbarSlot) {
  if (!bloc_ || !toolbarSlot) return;
  delete toolbar_.data();
  std::weak_ptr<const int> alive = alive_;
  auto* controls = new collaboration::TrackChangesToolbar(bloc_, toolbarSlot, [this, alive](ChangeStatus status) {
    if (!alive.expired()) decideAll(status);
  });
  toolbarSlot->layout()->addWidget(controls);
  toolbar_ = controls;
}

void TrackChangesController::load(const std::optional<QString>& documentId) {
  if (bloc_ && documentId && !bloc_->isClosed()) {
    bloc_->add(collaboration::LoadChangesForDocument(documentId->toStdString()));
  }
}

void TrackChangesController::onState(const collaboration::TrackChangesState& state) {
  std::weak_ptr<const int> alive = alive_;
  // Marked whether or not the mode is on; a press on a mark opens its chip.
  layer_->setBuilder(std::make_shared<collaboration::TrackChangesOverlayBuilder>(
      state.pendingChanges(), [this, alive](const TrackedChangeEntity& change) {
        if (!alive.expired() && inputs_.showActions) inputs_.showActions(change);
      }));
}

// Any status other than accepted counts as a rejection, in the event and in the callback alike.
void TrackChangesController::decide(const std::string& changeId, ChangeStatus status) {
  if (bloc_ && !bloc_->isClosed()) {
    if (status == ChangeStatus::accepted) {
      bloc_->add(collaboration::AcceptChange(changeId));
    } else {
      bloc_->add(collaboration::RejectChange(changeId));
    }
  }
  const auto& told = status == ChangeStatus::accepted ? inputs_.acceptChange : inputs_.rejectChange;
  if (told) told(changeId);
}

void TrackChangesController::decideAll(ChangeStatus status) {
  if (!bloc_ || bloc_->isClosed()) return;
  if (status == ChangeStatus::accepted) {
    bloc_->add(collaboration::AcceptAllChanges());
  } else {
    bloc_->add(collaboration::RejectAllChanges());
  }
}

TrackedChangeEntity TrackChangesController::change(const std::string& changeId) const {
  // The result is a copy, so a later state does not alter what the caller holds; an unknown id
  // comes back with the other fields at their defaults.
  TrackedChangeEntity change;
  change.id = changeId;
  if (bloc_) {
    const auto& changes = bloc_->state().changes;
    const auto found =
        std::find_if(changes.begin(), changes.end(), [&](const TrackedChangeEntity& c) { return c.id == changeId; });
    if (found != changes.end()) change = *found;
  }
  return change;
}

}  // namespace tellwick::editor
