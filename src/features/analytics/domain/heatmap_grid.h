#pragma once

// The days of the activity calendar: Sunday-first week columns from the day
// `weeks` weeks before today through today. Days are calendar dates, so a
// daylight-saving change neither skips nor repeats one.

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "features/goals/domain/writing_analytics.h"

namespace tellwick::analytics {

struct HeatmapGrid {
  QDate start;
  QDate today;
  // Sunday to Saturday; none for a day before the start or after today.
  std::vector<std::array<std::optional<QDate>, 7>> columns;
  // "Jan" … from the start's month through today's.
  std::vector<QString> monthLabels;

  int dayCount() const;
};

HeatmapGrid buildHeatmapGrid(QDate today, int weeks);

// "<year>-<month>-<day>" without leading zeros.
QString heatmapDayKey(QDate date);

// The records by day key; a day given twice keeps its first record.
class HeatmapDays {
 public:
  explicit HeatmapDays(const std::vector<goals::DailyStats>& stats);
  const goals::DailyStats* find(QDate date) const;

 private:
  std::unordered_map<QString, goals::DailyStats> byKey_;
};

// 0 without a record or at 0 net words; 1 below 100 (negatives too); 2 to
// 499; 3 to 999; 4 from 1000.
int heatmapLevel(const goals::DailyStats* record);
// "Mar 5, 2024\n<n> words\n<s> sessions", or "Mar 5, 2024\nNo writing".
QString heatmapTooltip(QDate date, const goals::DailyStats* record);
// "Jan" … "Dec".
QString shortMonthName(int month);

}  // namespace tellwick::analytics
