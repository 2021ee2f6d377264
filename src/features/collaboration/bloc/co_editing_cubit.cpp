/*
 * Joins a document's editing session to its sync transport and shows the link's condition as cubit
 * state. Starting a session subscribes to the transport, connects it and attaches the adapter to
 * the document and editor; from then on, connection reports drive the status. Local edits go
 * straight to the adapter. Ending undoes all this and returns to the default state.
 */
#include "features/collaboration/bloc/co_editing_cubit.h"

#include "features/collaboration/data/services/crdt_document_adapter.h"
#include "features/collaboration/data/services/yjs_sync_service.h"

namespace tellwick::collaboration {

// The outer optional says whether to change a field, the inner one is its new value: nullopt keeps
// the old id, while an engaged outer holding an empty inner erases it. clearError is applied last,
// so it wins over a new message.
CoEditingState CoEditingState::copyWith(CoEditingStatus newStatus, std::optional<std::optional<QString>> newDocumentId,
                                        std::optional<std::optional<QString>> newErrorMessage, bool clearError) const {
  CoEditingState next = *this;
  next.status = newStatus;
  if (newDocumentId) next.documentId = *newDocumentId;
  if (newErrorMessage) next.errorMessage = *newErrorMessage;
  if (clearError) next.errorMessage.reset();
  return next;
}

CoEditingCubit::CoEditingCubit(std::shared_ptr<YjsSyncService> transport, std::shared_ptr<CrdtDocumentAdapter> adapter)
    : Cubit(CoEditingState{}), transport_(std::move(transport)), adapter_(std::move(adapter)) {}

// The base's close cannot reach onClose once this part is gone.
CoEditingCubit::~CoEditingCubit() { close(); }

void CoEditingCubit::startSession(editor::MutableDocument& document, const QString& documentId, editor::Editor& editor,
                                  const QString& userId) {
  if (isClosed()) return;
  emitState(state().copyWith(CoEditingStatus::connecting, std::optional<QString>(documentId), std::nullopt, true));
  // Subscribed before connect, so a state reported during that call is not missed.
  connection_ = transport_->connectionState().listen([this](coedit::SyncConnectionState connection) {
    switch (connection) {
      case coedit::SyncConnectionState::disconnected: emitState(state().copyWith(CoEditingStatus::inactive)); break;
      case coedit::SyncConnectionState::connecting: emitState(state().copyWith(CoEditingStatus::connecting)); break;
      case coedit::SyncConnectionState::connected: emitState(state().copyWith(CoEditingStatus::active)); break;
      case coedit::SyncConnectionState::error:
        emitState(state().copyWith(CoEditingStatus::error, std::nullopt,
                                   std::optional<QString>(QString::fromLatin1(kCoEditingConnectionLost))));
        break;
    }
  });
  transport_->connect(documentId, userId);
  adapter_->attach(document, editor);
}

void CoEditingCubit::onLocalDocumentChanged() { adapter_->onLocalDocumentChanged(); }

void CoEditingCubit::endSession() {
  adapter_->detach();
  // Cancelled before disconnecting, so the transport's own disconnected report cannot reach the
  // listener.
  connection_.cancel();
  transport_->disconnect();
  emitState(CoEditingState{});
}

void CoEditingCubit::onClose() { endSession(); }

}  // namespace tellwick::collaboration
