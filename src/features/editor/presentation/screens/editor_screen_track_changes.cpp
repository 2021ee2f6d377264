#include <QBoxLayout>

#include <algorithm>

#include "brava_editor/core/document.h"
#include "brava_editor/core/document_node.h"
#include "brava_editor/default_editor/text_commands.h"
#include "features/collaboration/bloc/track_changes_bloc.h"
#include "features/collaboration/presentation/widgets/track_changes_overlay.h"
#include "features/collaboration/presentation/widgets/track_changes_toolbar.h"
#include "features/editor/presentation/screens/editor_screen.h"

namespace tellwick::editor {

using collaboration::ChangeStatus;
using collaboration::ChangeType;
using collaboration::TrackedChangeEntity;

namespace {

// The text a decision takes away: an accepted deletion's span, a rejected
// insertion's. The others keep the text as it stands.
bool removesText(const TrackedChangeEntity& change, ChangeStatus status) {
  return (change.changeType == ChangeType::deletion) == (status == ChangeStatus::accepted);
}

// The span still holds what the reviewer saw (when the change says what that was).
bool spanHolds(const TextNode& node, const TrackedChangeEntity& change) {
  const int length = node.text().length();
  if (change.offset < 0 || change.length <= 0 || change.offset + change.length > length) return false;
  const std::optional<std::string>& expected =
      change.changeType == ChangeType::insertion ? change.newText : change.oldText;
  if (!expected || expected->empty()) return true;
  return node.text().substring(int(change.offset), int(change.offset + change.length)) ==
         QString::fromStdString(*expected);
}

}  // namespace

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

void EditorScreen::decideTrackedChange(const std::string& changeId, ChangeStatus status) {
  if (trackChangesBloc_ && !trackChangesBloc_->isClosed()) {
    const auto& changes = trackChangesBloc_->state().changes;
    const auto found = std::find_if(changes.begin(), changes.end(),
                                    [&](const TrackedChangeEntity& change) { return change.id == changeId; });
    if (found != changes.end() && found->status == ChangeStatus::pending) applyTrackedDecisions({*found}, status);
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
  applyTrackedDecisions(trackChangesBloc_->state().pendingChanges(), status);
  if (status == ChangeStatus::accepted) {
    trackChangesBloc_->add(collaboration::AcceptAllChanges());
  } else {
    trackChangesBloc_->add(collaboration::RejectAllChanges());
  }
}

void EditorScreen::applyTrackedDecisions(const std::vector<TrackedChangeEntity>& changes, ChangeStatus status) {
  MutableDocument* document = controller_.document();
  Editor* editor = controller_.editor();
  const auto& bound = trackChangesBloc_->state().currentDocumentId;
  if (!document || !editor || !documentId_ || bound != documentId_->toStdString()) return;
  std::vector<const TrackedChangeEntity*> removals;
  for (const TrackedChangeEntity& change : changes) {
    if (!removesText(change, status)) continue;
    const auto node =
        std::dynamic_pointer_cast<const TextNode>(document->getNodeById(QString::fromStdString(change.nodeId)));
    if (node && spanHolds(*node, change)) removals.push_back(&change);
  }
  if (removals.empty()) return;
  // From the end of each node backwards, so no removal moves another's span; overlaps are taken once.
  std::sort(removals.begin(), removals.end(), [](const TrackedChangeEntity* a, const TrackedChangeEntity* b) {
    return a->nodeId != b->nodeId ? a->nodeId < b->nodeId : a->offset > b->offset;
  });
  EditRequests requests;
  const TrackedChangeEntity* previous = nullptr;
  for (const TrackedChangeEntity* change : removals) {
    if (previous && previous->nodeId == change->nodeId && change->offset + change->length > previous->offset) continue;
    const QString nodeId = QString::fromStdString(change->nodeId);
    requests.push_back(std::make_shared<DeleteContentRequest>(
        DocumentRange(DocumentPosition::text(nodeId, int(change->offset)),
                      DocumentPosition::text(nodeId, int(change->offset + change->length)))));
    previous = change;
  }
  editor->execute(requests);
}

}  // namespace tellwick::editor
