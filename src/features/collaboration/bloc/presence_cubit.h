#pragma once

// Who else is in the document. The co-editing channel carries edits only,
// so the list stays empty; leaving clears the joined document.

#include <QString>
#include <optional>
#include <vector>

#include "features/collaboration/domain/entities/collaborator_presence.h"
#include "platform/state/cubit.h"

namespace tellwick::collaboration {

struct PresenceState {
  std::vector<CollaboratorPresence> collaborators;
  bool operator==(const PresenceState&) const = default;
};

class PresenceCubit final : public Cubit<PresenceState> {
 public:
  PresenceCubit() : Cubit(PresenceState{}) {}
  ~PresenceCubit() override { close(); }

  void leaveDocument() {
    joinedDocumentId_.reset();
    emitState(PresenceState{});
  }
  const std::optional<QString>& joinedDocumentId() const { return joinedDocumentId_; }

 protected:
  void onClose() override { leaveDocument(); }

 private:
  std::optional<QString> joinedDocumentId_;
};

}  // namespace tellwick::collaboration
