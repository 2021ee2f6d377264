#pragma once

// A named copy of one document's content taken at one moment, by the user
// (manual) or by the system (automatic; only these are ever pruned).

#include <string>

#include "platform/json/json.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::binder {

struct SnapshotEntity {
  std::string id;
  std::string documentId;
  std::string name;
  // The content exactly as the editor holds it (document JSON or older plain text).
  std::string content;
  DateTime createdAt;  // local
  bool isAuto = false;

  // Stamped with `at` (local). The id is a random version-4 UUID: the sync
  // upload refuses any other form, and older rows keep the ids they have.
  static SnapshotEntity create(std::string content, std::string documentId, std::string name, bool isAuto,
                               DateTime at);
  static SnapshotEntity create(std::string content, std::string documentId, std::string name, bool isAuto = false);

  // "createdAt" as the local wall time without a zone.
  Json toJson() const;
  // The first five keys must be texts, "createdAt" a date-time; a missing or
  // null "isAuto" reads as false.
  static Result<SnapshotEntity, std::string> fromJson(const Json& json);

  friend bool operator==(const SnapshotEntity&, const SnapshotEntity&) = default;
};

// Microseconds since the epoch from the system clock, as a local date-time.
DateTime snapshotClockNow();

}  // namespace tellwick::binder
