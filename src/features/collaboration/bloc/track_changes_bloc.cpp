/*
 * Holds the review marks of one document and applies the reviewer's decisions to them. Loading
 * reads the marks, stores the document id in the state and starts a watch; each notification of
 * the watch queues a refresh, which reads the list again for the id in the state. A decision is
 * written to the repository first and copied into the shown marks only when the write succeeds.
 * Each handler edits a copy of the state and emits it whole, so fields it doesn't touch carry
 * over.
 */
#include "features/collaboration/bloc/track_changes_bloc.h"

#include <QUuid>

#include <algorithm>
#include <utility>

#include "features/collaboration/data/repositories/track_changes_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::collaboration {

// Values outside the range move to the nearest end: 0 becomes 1 and 9 becomes 5.
std::int64_t clampRevisionPass(std::int64_t pass) { return std::clamp<std::int64_t>(pass, 1, 5); }

TrackChangesBloc::TrackChangesBloc(std::shared_ptr<TrackChangesRepository> repository)
    : Bloc(TrackChangesState{}), repository_(std::move(repository)) {
  on<ToggleTrackChanges>([this](const ToggleTrackChanges&, Emit& emitter) {
    TrackChangesState next = state();
    next.isEnabled = !next.isEnabled;
    emitter(std::move(next));
  });
  on<SetRevisionPass>([this](const SetRevisionPass& e, Emit& emitter) {
    TrackChangesState next = state();
    next.revisionPass = clampRevisionPass(e.pass);
    emitter(std::move(next));
  });
  // Recording begins with the change's id; what the application would record is not decided yet.
  on<RecordChange>([](const RecordChange&, Emit&) { (void)QUuid::createUuid(); });
  on<AcceptChange>([this](const AcceptChange& e, Emit& emitter) { onDecide(e.changeId, ChangeStatus::accepted, emitter); });
  on<RejectChange>([this](const RejectChange& e, Emit& emitter) { onDecide(e.changeId, ChangeStatus::rejected, emitter); });
  on<AcceptAllChanges>([this](const AcceptAllChanges&, Emit& emitter) { onDecideAll(ChangeStatus::accepted, emitter); });
  on<RejectAllChanges>([this](const RejectAllChanges&, Emit& emitter) { onDecideAll(ChangeStatus::rejected, emitter); });
  on<LoadChangesForDocument>([this](const LoadChangesForDocument& e, Emit& emitter) { onLoad(e.documentId, emitter); });
  on<InternalRefreshChanges>([this](const InternalRefreshChanges&, Emit& emitter) { onRefresh(emitter); });
  on<ClearChanges>([this](const ClearChanges&, Emit& emitter) {
    // The watch ends before the state is emptied, so it can't queue a refresh for the document
    // just left. The toggle and the revision pass also return to their defaults, off and 1.
    watch_.cancel();
    watch_ = Subscription();
    emitter(TrackChangesState{});
  });
}

TrackChangesBloc::~TrackChangesBloc() { watch_.cancel(); }

void TrackChangesBloc::onClose() { watch_.cancel(); }

void TrackChangesBloc::onLoad(const std::string& documentId, Emit& emitter) {
  watch_.cancel();
  auto changes = repository_->getChangesForDocument(documentId);
  // A failed read leaves the state as it was, with the earlier marks and document id.
  if (!changes) return;
  TrackChangesState next = state();
  next.changes = std::move(changes).value();
  next.currentDocumentId = documentId;
  emitter(std::move(next));
  watch_ = repository_->watchChangesForDocument(documentId).listen(
      [this](const std::vector<TrackedChangeEntity>&) {
        // The delivered list is used only as a signal. The refresh reads the rows afresh when it
        // is handled, so several notifications in a row all end in the current list.
        if (!isClosed()) add(InternalRefreshChanges());
      },
      // The state has no error of its own: the marks shown stay as they were.
      [documentId](const std::string& error) {
        logDebug(QStringLiteral("TrackChangesBloc::onLoad"),
                 QStringLiteral("watch error for document %1: %2")
                     .arg(QString::fromStdString(documentId), QString::fromStdString(error)));
      });
}

void TrackChangesBloc::onRefresh(Emit& emitter) {
  // The id is taken from the state at this moment, not from the notification. A refresh queued
  // before a switch therefore reads the new document, and one queued before a clear does nothing.
  if (!state().currentDocumentId) return;
  auto changes = repository_->getChangesForDocument(*state().currentDocumentId);
  if (!changes) return;
  TrackChangesState next = state();
  next.changes = std::move(changes).value();
  emitter(std::move(next));
}

void TrackChangesBloc::onDecide(const std::string& changeId, ChangeStatus status, Emit& emitter) {
  // Nothing is emitted when the write fails, so the screen doesn't show a decision that was not
  // stored.
  if (!repository_->updateChangeStatus(changeId, status)) return;
  TrackChangesState next = state();
  for (auto& change : next.changes) {
    if (change.id == changeId) change = change.copyWith(status);
  }
  emitter(std::move(next));
}

void TrackChangesBloc::onDecideAll(ChangeStatus status, Emit& emitter) {
  // Without a loaded document there is nothing to write, and only the marks in the state are
  // changed.
  if (state().currentDocumentId) {
    const std::string& documentId = *state().currentDocumentId;
    const auto written = status == ChangeStatus::accepted ? repository_->acceptAllForDocument(documentId)
                                                          : repository_->rejectAllForDocument(documentId);
    if (!written) return;
  }
  TrackChangesState next = state();
  for (auto& change : next.changes) {
    // Marks decided earlier keep their status: accepting all leaves a rejected one rejected.
    if (change.status == ChangeStatus::pending) change = change.copyWith(status);
  }
  emitter(std::move(next));
}

}  // namespace tellwick::collaboration
