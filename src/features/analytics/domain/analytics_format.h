#pragma once

// The number texts of the analytics views.

#include <QDate>
#include <QString>

#include <chrono>
#include <cstdint>

namespace tellwick::analytics {

// Above 999999 "<x.y>M", below 1000 plain (negatives included), else
// "<x.y>K"; the decimal rounds an exact half up (1250 gives 1.3K, and
// 999999 gives 1000.0K).
QString formatCompactNumber(std::int64_t value);
// "999 words", "1.0K words", "12.3K words".
QString formatWordCount(std::int64_t count);
// Halves away from zero.
std::int64_t roundHalfAwayFromZero(double value);
// "59m", "1h 30m"; a negative duration (a session synced with its end
// before its start) reads "0m".
QString formatDuration(std::chrono::microseconds duration);
// "March 5, 2024".
QString dayDetailsTitle(QDate day);

}  // namespace tellwick::analytics
