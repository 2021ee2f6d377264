/*
 * Checks what is shown for a deleted project: the days left, the badge text, its urgency, whether
 * the keep period is over, and the deletion date. Every time is passed in, so the results do not
 * depend on the clock.
 */
#include <gtest/gtest.h>

#include "features/shell/presentation/deleted_project_retention.h"

namespace tellwick::projects {
namespace {

// Days are neither rounded up nor down throughout: 36 hours gone leaves 5.5 days and shows 6,
// while 5 days 20 hours gone leaves 28 hours and shows 1. A future deletion time is capped at 7.
TEST(DeletedProjectRetention, DaysRemainingBadge) {
  const DateTime now = DateTime::utc(2025, 3, 10, 12);
  constexpr std::int64_t hour = 3600;
  struct Case {
    const char* name;
    std::optional<DateTime> deletedAt;
    int days;
    const char* text;
    bool urgent;
    bool expired;
  };
  const std::vector<Case> cases = {
      {"deleted a moment ago: the 7 days the dialog promised", now.addSeconds(-1), 7, "7 days remaining", false,
       false},
      {"a day and a half gone", now.addSeconds(-36 * hour), 6, "6 days remaining", false, false},
      {"one day and some hours left", now.addSeconds(-(5 * 24 + 20) * hour), 1, "1 day remaining", true, false},
      {"two days left exactly", now.addSeconds(-5 * 24 * hour), 2, "2 days remaining", false, false},
      {"last hours", now.addSeconds(-(6 * 24 + 23) * hour), 0, "Expires today", true, false},
      {"keep period just over", now.addSeconds(-kDeletedProjectKeepSeconds), 0, "Expires today", true, true},
      {"long past", now.addDays(-30), 0, "Expires today", true, true},
      {"in the future", now.addDays(3), 7, "7 days remaining", false, false},
      {"no deletion time", std::nullopt, 0, "Expires today", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int days = daysRemaining(c.deletedAt, now);
    EXPECT_EQ(days, c.days);
    EXPECT_EQ(daysRemainingText(days), QString::fromLatin1(c.text));
    EXPECT_EQ(isDaysRemainingUrgent(days), c.urgent);
    // Expiry is tested apart from the day count, because 0 days covers both the last hours, not
    // yet expired, and the time after them. A missing deletion time also shows 0 but never
    // expires.
    EXPECT_EQ(isDeletedProjectExpired(c.deletedAt, now), c.expired);
  }
}

// 23:30 UTC stays on March 5; converting to a local zone east of UTC could move it to March 6.
TEST(DeletedProjectRetention, DeletionDateReadsTheStoredWallClock) {
  EXPECT_EQ(formattedDeletedDate(DateTime::utc(2025, 3, 5, 23, 30)), QStringLiteral("Mar 5, 2025"));
  EXPECT_EQ(formattedDeletedDate(DateTime::utc(2024, 12, 31)), QStringLiteral("Dec 31, 2024"));
  EXPECT_EQ(formattedDeletedDate(std::nullopt), QString());
}

}  // namespace
}  // namespace tellwick::projects
