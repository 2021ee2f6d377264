/*
 * Checks the budget figures shown to the writer and the rule for the one-time warning. The first
 * test builds AiBudgetState values by hand and compares their numbers and labels, with a fixed
 * date for the reset label. The second feeds limit and usage pairs to AiBudgetCubit and reads its
 * state after each update. The order of those updates matters, because the cubit remembers whether
 * it has warned already.
 */
#include <gtest/gtest.h>

#include <limits>

#include "features/ai/bloc/ai_budget_cubit.h"

namespace tellwick::ai {
namespace {

TEST(AiBudgetStateTest, FiguresAndLabelsFollowTheUsage) {
  // The unit follows the raw count, not the rounded one: 999500 is below a million, so it stays in
  // K and rounds to 1000K, while 1000000 becomes 1.0M.
  struct Case {
    std::int64_t used;
    std::int64_t limit;
    double percent;
    std::int64_t remaining;
    const char* remainingLabel;
    const char* usage;
  } cases[] = {
      {0, 0, 0.0, 0, "0 remaining", "0K / 0K"},
      {999500, 1000000, 0.9995, 500, "500 remaining", "1000K / 1.0M"},
      {1000000, 1000000, 1.0, 0, "0 remaining", "1.0M / 1.0M"},
      {1200000, 1000000, 1.0, 0, "0 remaining", "1.2M / 1.0M"},
      {0, 1000000, 0.0, 1000000, "1000K remaining", "0K / 1.0M"},
      // Halves go away from zero: 1500 remaining is 2K.
      {998500, 1000000, 0.9985, 1500, "2K remaining", "999K / 1.0M"},
      {-5, 1000, 0.0, 1000, "1K remaining", "0K / 1K"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    const AiBudgetState state{c.used, c.limit, true, false};
    EXPECT_DOUBLE_EQ(state.usagePercent(), c.percent);
    EXPECT_EQ(state.tokensRemaining(), c.remaining);
    EXPECT_EQ(state.remainingLabel(), QString::fromLatin1(c.remainingLabel));
    EXPECT_EQ(state.usageLabel(), QString::fromLatin1(c.usage));
  }
  // Figures the proxy sends are numbers of any size: a negative limit counts as 0, and nothing overflows.
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
  constexpr auto highest = std::numeric_limits<std::int64_t>::max();
  // Subtracting the lowest value from the highest would overflow, so negative usage has to count
  // as 0 first, which leaves the whole limit.
  EXPECT_EQ((AiBudgetState{lowest, highest, true, false}).tokensRemaining(), highest);
  EXPECT_EQ((AiBudgetState{5, -10, true, false}).tokensRemaining(), 0);
  EXPECT_EQ((AiBudgetState{5, -10, true, false}).usagePercent(), 0.0);
  const AiBudgetState state;
  EXPECT_EQ(state.resetDateLabel(QDate(2026, 12, 1)), QStringLiteral("January 1, 2027"));
  // The last day of a month still gives the first of the next one, and December moves the year on.
  EXPECT_EQ(state.resetDateLabel(QDate(2026, 12, 31)), QStringLiteral("January 1, 2027"));
  EXPECT_EQ(state.resetDateLabel(QDate(2027, 1, 31)), QStringLiteral("February 1, 2027"));
  EXPECT_EQ(state.resetDateLabel(QDate(2027, 8, 15)), QStringLiteral("September 1, 2027"));
}

TEST(AiBudgetCubitTest, StartsEmptyAndWarnsOncePerRun) {
  AiBudgetCubit cubit;
  EXPECT_EQ(cubit.state(), (AiBudgetState{0, 1000000, false, false}));
  // The limit comes first, then the usage: 950000 of 1000000 is 95% and raises the warning.
  cubit.updateFromResponse(1000000, 950000);
  EXPECT_EQ(cubit.state(), (AiBudgetState{950000, 1000000, true, true}));
  cubit.updateFromResponse(1000000, 960000);
  EXPECT_FALSE(cubit.state().showWarning);
  cubit.updateFromResponse(1000000, 950000);
  EXPECT_FALSE(cubit.state().showWarning);

  // A budget already used up at the first update raises nothing, and a later crossing still may.
  AiBudgetCubit spent;
  spent.updateFromResponse(1000000, 1000000);
  EXPECT_TRUE(spent.state().isLoaded);
  EXPECT_FALSE(spent.state().showWarning);
  // At 899999 of 1000000 the share is just under 90%; the next update, 1800000 of 2000000, is
  // exactly 90% and warns.
  spent.updateFromResponse(1000000, 899999);
  EXPECT_FALSE(spent.state().showWarning);
  spent.updateFromResponse(2000000, 1800000);
  EXPECT_TRUE(spent.state().showWarning);
}

}  // namespace
}  // namespace tellwick::ai
