#pragma once

// The hosted assistant's monthly token budget as this run knows it, with the
// figures and labels the settings screen and the chat panel show.

#include <QDate>
#include <QString>
#include <cstdint>

namespace tellwick::ai {

struct AiBudgetState {
  std::int64_t tokensUsedThisMonth = 0;
  std::int64_t budgetLimit = 1000000;
  bool isLoaded = false;     // figures arrived in this run
  bool showWarning = false;  // only the one state that first crossed 90 %

  // used / limit within 0..1; 0 for a limit below 1.
  double usagePercent() const;
  // limit - used within 0..limit.
  std::int64_t tokensRemaining() const;
  // "999 remaining", or thousands: "1000K remaining".
  QString remainingLabel() const;
  // The first day of the next month, "January 1, 2027", in English whatever the locale.
  QString resetDateLabel(QDate today = QDate::currentDate()) const;
  // "<used> / <limit>" in the token format.
  QString usageLabel() const;

  AiBudgetState copyWith(bool warning) const;

  bool operator==(const AiBudgetState&) const = default;
};

// Below a million "<n>K" (thousands, halves away from zero), from a million
// "<n.n>M".
QString formatTokenCount(std::int64_t tokens);

}  // namespace tellwick::ai
