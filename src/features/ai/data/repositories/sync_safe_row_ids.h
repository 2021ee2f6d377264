#pragma once

// Row ids of the synced chat table that stay unique across devices: the UTC
// time in microseconds (its low 51 bits) shifted left by 12 bits, or'ed with
// a random 0..4095; one more than the last issued id whenever that is not
// above it, so one process's ids strictly increase even when the clock
// stands still or goes back.

#include <cstdint>
#include <functional>

#include "platform/time/date_time.h"

namespace tellwick::ai {

class SyncSafeRowIds {
 public:
  using Clock = std::function<DateTime()>;
  using Random = std::function<int()>;  // 0..4095

  // By default the system clock and the platform's secure random source.
  explicit SyncSafeRowIds(Clock clock = {}, Random random = {});
  std::int64_t next();

 private:
  Clock clock_;
  Random random_;
  std::int64_t last_ = 0;
};

}  // namespace tellwick::ai
