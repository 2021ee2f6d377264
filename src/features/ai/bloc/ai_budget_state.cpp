/*
 * Derives the share, the remainder and the display labels from the two raw token counts, allowing
 * for limits below 1 and negative usage.
 */
#include "features/ai/bloc/ai_budget_state.h"

#include <algorithm>
#include <cmath>

namespace tellwick::ai {

double AiBudgetState::usagePercent() const {
  if (budgetLimit < 1) return 0.0;
  return std::clamp(static_cast<double>(tokensUsedThisMonth) / static_cast<double>(budgetLimit), 0.0, 1.0);
}

// The figures come from the proxy: no subtraction of them may overflow.
std::int64_t AiBudgetState::tokensRemaining() const {
  // With both figures at 0 or more, the subtraction stays in range; 1,200,000 used of 1,000,000
  // gives 0.
  const std::int64_t limit = std::max<std::int64_t>(budgetLimit, 0);
  const std::int64_t used = std::max<std::int64_t>(tokensUsedThisMonth, 0);
  return used >= limit ? 0 : limit - used;
}

QString AiBudgetState::remainingLabel() const {
  const std::int64_t remaining = tokensRemaining();
  if (remaining < 1000) return QString::number(remaining) + QStringLiteral(" remaining");
  // There is no step to millions here: 1,499 gives "1K remaining" and 999,600 gives "1000K
  // remaining".
  return QString::number(static_cast<std::int64_t>(std::round(remaining / 1000.0))) + QStringLiteral("K remaining");
}

QString AiBudgetState::resetDateLabel(QDate today) const {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  // Going to day 1 before adding the month avoids short months; any day in December 2026 gives
  // January 1, 2027.
  const QDate first = QDate(today.year(), today.month(), 1).addMonths(1);
  return QStringLiteral("%1 %2, %3").arg(QLatin1String(months[first.month() - 1])).arg(first.day()).arg(first.year());
}

QString AiBudgetState::usageLabel() const {
  return formatTokenCount(tokensUsedThisMonth) + QStringLiteral(" / ") + formatTokenCount(budgetLimit);
}

AiBudgetState AiBudgetState::copyWith(bool warning) const {
  AiBudgetState copy = *this;
  copy.showWarning = warning;
  return copy;
}

QString formatTokenCount(std::int64_t tokens) {
  // Whole-number halves: through a double, 1,450,000 / 1e6 is just below 1.45 and would round down.
  const auto rounded = [](std::int64_t n, std::int64_t unit) {
    // For a unit of 1,000, 1,500 gives 2,000 / 1,000 = 2 and -1,500 gives -2.
    return n < 0 ? -((-n + unit / 2) / unit) : (n + unit / 2) / unit;
  };
  // The unit is chosen before rounding, so 999,999 reads "1000K".
  if (tokens < 1000000) return QString::number(rounded(tokens, 1000)) + u'K';
  // 1,450,000 becomes 1,500,000 / 100,000 = 15 tenths, shown as "1.5M".
  const std::int64_t tenths = rounded(tokens, 100000);
  return QStringLiteral("%1.%2M").arg(tenths / 10).arg(tenths % 10);
}

}  // namespace tellwick::ai
