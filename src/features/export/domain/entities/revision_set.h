#pragma once

// One cycle of script revisions: its colour by the industry's sequence
// (White, Blue, Pink … then "Double Blue", "Triple …", "4x …").

#include <QString>

#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"
#include "platform/time/date_time.h"

namespace tellwick::exporting {

struct RevisionSet {
  int index = 0;
  QString colorName;
  QString colorHex;  // "#" and six upper-case hex digits
  DateTime date;     // local time of creation
  bool isLocked = false;

  // Colour and name for the index, dated now, unlocked.
  static RevisionSet create(int index);
  static RevisionSet create(int index, DateTime date);
  RevisionSet lock() const;
  RevisionSet unlock() const;
  // "index", "colorName", "colorHex", "date" (ISO-8601), "isLocked".
  Json toJson() const;

  friend bool operator==(const RevisionSet&, const RevisionSet&) = default;
};

}  // namespace tellwick::exporting
