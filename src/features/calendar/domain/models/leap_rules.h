#pragma once

// Which years of a calendar are leap years: every `interval`-th year counted
// from `offset`, except those divisible by `excludePattern`, unless they are
// divisible by `includePattern` too. Both patterns are tested on the shifted
// year. An interval of 0 or below means no leap years; a pattern of 0 counts
// as no pattern and a negative one divides like its magnitude.

#include <cstdint>
#include <optional>

#include "features/calendar/domain/models/calendar_json.h"
#include "platform/json/json_fwd.h"

namespace tellwick::calendar {

struct LeapRules {
  std::int64_t interval = 0;
  std::int64_t offset = 0;
  std::optional<std::int64_t> excludePattern{};
  std::optional<std::int64_t> includePattern{};

  // None when the text is no object or a key holds something other than a number.
  static std::optional<LeapRules> fromJson(const Json& json);
  static std::optional<LeapRules> fromRecord(const FlatRecord& record);
  // "excludePattern" and "includePattern" only when present.
  Json toJson() const;

  friend bool operator==(const LeapRules&, const LeapRules&) = default;
};

}  // namespace tellwick::calendar
