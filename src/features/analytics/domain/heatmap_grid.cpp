/*
 * Lays calendar days out in week columns and grades the record of a day. buildHeatmapGrid deals in
 * dates alone, while HeatmapDays finds the record for a date, using heatmapDayKey both to store
 * and to look up. The pointer that find returns suits heatmapLevel and heatmapTooltip, which take
 * null as a day without a record.
 */
#include "features/analytics/domain/heatmap_grid.h"

namespace tellwick::analytics {

namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

int HeatmapGrid::dayCount() const {
  int n = 0;
  for (const auto& column : columns) {
    for (const auto& day : column) n += day.has_value();
  }
  return n;
}

QString shortMonthName(int month) {
  return month >= 1 && month <= 12 ? QString::fromLatin1(kMonths[month - 1]) : QString();
}

HeatmapGrid buildHeatmapGrid(QDate today, int weeks) {
  HeatmapGrid grid;
  grid.today = today;
  // Both ends are included: 2 weeks span 15 days, which fall into 3 columns.
  grid.start = today.addDays(-qint64(weeks) * 7);
  // Monday 1 … Sunday 7: a Sunday start stays.
  QDate column = grid.start.addDays(-(grid.start.dayOfWeek() % 7));
  for (; column <= today; column = column.addDays(7)) {
    std::array<std::optional<QDate>, 7> days{};
    for (int i = 0; i < 7; ++i) {
      const QDate day = column.addDays(i);
      // Days outside the span keep an empty slot, so the index stays the weekday; a Wednesday
      // start leaves the first three slots empty.
      if (day >= grid.start && day <= today) days[size_t(i)] = day;
    }
    grid.columns.push_back(days);
  }
  // Steps from the first of each month. Stepping from January 31 would reach March 28 and miss the
  // label for a today of March 1.
  for (QDate month(grid.start.year(), grid.start.month(), 1); month <= today; month = month.addMonths(1)) {
    grid.monthLabels.push_back(shortMonthName(month.month()));
  }
  return grid;
}

QString heatmapDayKey(QDate date) {
  return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

HeatmapDays::HeatmapDays(const std::vector<goals::DailyStats>& stats) {
  byKey_.reserve(stats.size());
  for (const goals::DailyStats& s : stats) byKey_.try_emplace(heatmapDayKey(s.date), s);
}

// The result points into this object's map, so it must not outlive the object.
const goals::DailyStats* HeatmapDays::find(QDate date) const {
  const auto it = byKey_.find(heatmapDayKey(date));
  return it == byKey_.end() ? nullptr : &it->second;
}

int heatmapLevel(const goals::DailyStats* record) {
  if (record == nullptr || record->netWords == 0) return 0;
  if (record->netWords < 100) return 1;
  if (record->netWords < 500) return 2;
  if (record->netWords < 1000) return 3;
  return 4;
}

QString heatmapTooltip(QDate date, const goals::DailyStats* record) {
  const QString day = QStringLiteral("%1 %2, %3").arg(shortMonthName(date.month())).arg(date.day()).arg(date.year());
  if (record == nullptr || record->netWords == 0) return day + QStringLiteral("\nNo writing");
  return QStringLiteral("%1\n%2 words\n%3 sessions").arg(day).arg(record->netWords).arg(record->sessionCount);
}

}  // namespace tellwick::analytics
