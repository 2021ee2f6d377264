#pragma once

// One editor screen's co-editing session: starts it on the open document,
// passes local changes to the document adapter, follows the transport's
// connection and ends the session. Every holder shares the process's one
// transport and one adapter, so one session is live at a time.

#include <QString>
#include <memory>
#include <optional>

#include "platform/state/cubit.h"
#include "platform/stream/stream.h"

namespace tellwick::editor {
class Editor;
class MutableDocument;
}  // namespace tellwick::editor

namespace tellwick::collaboration {

class CrdtDocumentAdapter;
class YjsSyncService;

inline constexpr char kCoEditingConnectionLost[] = "Connection lost";

enum class CoEditingStatus { inactive, connecting, active, error };

struct CoEditingState {
  CoEditingStatus status = CoEditingStatus::inactive;
  std::optional<QString> documentId;
  std::optional<QString> errorMessage;

  // Unset fields are kept; `clearError` drops the message whatever is given.
  CoEditingState copyWith(CoEditingStatus newStatus, std::optional<std::optional<QString>> newDocumentId = std::nullopt,
                          std::optional<std::optional<QString>> newErrorMessage = std::nullopt,
                          bool clearError = false) const;
  bool operator==(const CoEditingState&) const = default;
};

class CoEditingCubit final : public Cubit<CoEditingState> {
 public:
  CoEditingCubit(std::shared_ptr<YjsSyncService> transport, std::shared_ptr<CrdtDocumentAdapter> adapter);
  ~CoEditingCubit() override;

  // The document and editor must outlive the session.
  void startSession(editor::MutableDocument& document, const QString& documentId, editor::Editor& editor,
                    const QString& userId);
  void onLocalDocumentChanged();
  // Back to the initial state; the transport's queue is dropped.
  void endSession();

 protected:
  void onClose() override;

 private:
  std::shared_ptr<YjsSyncService> transport_;
  std::shared_ptr<CrdtDocumentAdapter> adapter_;
  Subscription connection_;
};

}  // namespace tellwick::collaboration
