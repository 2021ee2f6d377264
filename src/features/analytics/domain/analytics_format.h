#pragma once

// The number texts of the analytics views.

#include <QString>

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

}  // namespace tellwick::analytics
