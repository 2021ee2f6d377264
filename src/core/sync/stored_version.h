#pragma once

// What a newly stored version of the record a form shows asks of that form:
// nothing when it is another record or the same values; taken over silently
// when nothing was typed; offered with "Reload" when the writer has typed
// changes and the stored version is newer than the one the form was filled from.

#include "platform/time/date_time.h"

namespace tellwick {

enum class StoredVersionOutcome { ignored, accepted, conflict };

inline StoredVersionOutcome storedVersionOutcome(bool sameId, bool equal, bool unsaved,
                                                 const DateTime& incomingUpdatedAt, const DateTime& shownUpdatedAt) {
  if (!sameId || equal) return StoredVersionOutcome::ignored;
  if (!unsaved) return StoredVersionOutcome::accepted;
  return incomingUpdatedAt.toUtc().isAfter(shownUpdatedAt.toUtc()) ? StoredVersionOutcome::conflict
                                                                    : StoredVersionOutcome::ignored;
}

}  // namespace tellwick
