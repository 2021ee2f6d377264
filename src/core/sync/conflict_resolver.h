#pragma once

// The record of edits that met a newer stored version written elsewhere:
// documents and worldbuilding entities alike, in report order, one entry per
// table and id. Screens report; whatever resolves them listens.

#include <QString>

#include <vector>

#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

namespace tellwick {

struct ConflictInfo {
  QString table;
  QString entityId;
  QString displayName;
  DateTime localUpdatedAt;
  DateTime remoteUpdatedAt;
};

class ConflictResolver {
 public:
  // False (and nothing is told) when the table and id are already recorded.
  bool report(const ConflictInfo& conflict);
  const std::vector<ConflictInfo>& conflicts() const { return conflicts_; }
  // Each newly recorded conflict.
  Stream<ConflictInfo> newConflicts() const { return controller_.stream(); }

 private:
  std::vector<ConflictInfo> conflicts_;
  StreamController<ConflictInfo> controller_;
};

}  // namespace tellwick
