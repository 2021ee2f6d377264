#pragma once

// Another writer present in the open document. No presence travels on the
// co-editing channel, so no list of them is ever filled.

#include <QString>

namespace tellwick::collaboration {

struct CollaboratorPresence {
  QString userId;
  QString displayName;
  bool operator==(const CollaboratorPresence&) const = default;
};

}  // namespace tellwick::collaboration
