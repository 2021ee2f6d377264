/*
 * Turns counts, durations and dates into short display texts without keeping any state; the
 * compact number and word count forms share one rounding helper.
 */
#include "features/analytics/domain/analytics_format.h"

#include <algorithm>
#include <cmath>

namespace tellwick::analytics {

namespace {

// One decimal, an exact half up: 1.25 → "1.3".
QString oneDecimal(double quotient) {
  // Rounds to whole tenths before formatting, so the formatter has no half left to decide: 1.25
  // becomes floor(13.0) = 13, then 1.3.
  const double tenths = std::floor(quotient * 10.0 + 0.5);
  return QString::number(tenths / 10.0, 'f', 1);
}

}  // namespace

QString formatCompactNumber(std::int64_t value) {
  if (value > 999999) return oneDecimal(double(value) / 1000000.0) + QLatin1Char('M');
  if (value < 1000) return QString::number(value);
  return oneDecimal(double(value) / 1000.0) + QLatin1Char('K');
}

QString formatWordCount(std::int64_t count) {
  if (count < 1000) return QStringLiteral("%1 words").arg(count);
  return oneDecimal(double(count) / 1000.0) + QStringLiteral("K words");
}

std::int64_t roundHalfAwayFromZero(double value) { return std::int64_t(std::round(value)); }

QString formatDuration(std::chrono::microseconds duration) {
  // The cast drops part minutes, so 119 seconds count as 1 minute.
  const auto minutes = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::minutes>(duration).count());
  if (minutes < 60) return QStringLiteral("%1m").arg(minutes);
  return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

QString dayDetailsTitle(QDate day) {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  // Must come before the lookup: an invalid date has month 0, which would index the table at -1.
  if (!day.isValid()) return QString();
  return QStringLiteral("%1 %2, %3").arg(QLatin1String(months[day.month() - 1])).arg(day.day()).arg(day.year());
}

}  // namespace tellwick::analytics
