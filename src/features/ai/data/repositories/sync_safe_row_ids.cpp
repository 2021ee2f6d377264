/*
 * Issues row ids built from a clock reading and twelve random bits, both sources replaceable
 * through the constructor, and remembers the last id to keep the sequence rising.
 */
#include "features/ai/data/repositories/sync_safe_row_ids.h"

#include <QRandomGenerator>

namespace tellwick::ai {

namespace {

// One per process; the plain generator only where the secure one cannot be made.
QRandomGenerator* createRowIdRandom() {
  if (QRandomGenerator* secure = QRandomGenerator::system()) return secure;
  static QRandomGenerator plain(static_cast<quint32>(DateTime::nowUtc().microsecondsSinceEpoch()));
  return &plain;
}

int rowIdRandom() {
  static QRandomGenerator* const source = createRowIdRandom();
  return static_cast<int>(source->bounded(4096));
}

}  // namespace

SyncSafeRowIds::SyncSafeRowIds(Clock clock, Random random) : clock_(std::move(clock)), random_(std::move(random)) {
  if (!clock_) clock_ = [] { return DateTime::nowUtc(); };
  if (!random_) random_ = &rowIdRandom;
}

std::int64_t SyncSafeRowIds::next() {
  constexpr std::int64_t kLow51Bits = 0x7FFFFFFFFFFFF;
  // 51 bits and the 12 below them fill the 63 value bits of a signed 64-bit id, so it cannot turn
  // negative.
  const std::int64_t micros = clock_().microsecondsSinceEpoch() & kLow51Bits;
  const std::int64_t candidate = (micros << 12) | (random_() & 0xFFF);
  // With last_ at 4096, a reading of 1 and random bits of 0 give 4096 again, so 4097 is issued.
  last_ = candidate > 0 && candidate > last_ ? candidate : last_ + 1;
  return last_;
}

}  // namespace tellwick::ai
