// Skipped uploads: the bounded audit log and the notifications the writer sees.

#include <gtest/gtest.h>

#include "core/sync/sync_audit_log.h"
#include "core/sync/sync_notification_cubit.h"
#include "platform/log/debug_log.h"

namespace tellwick::sync {
namespace {

// The audit log is one instance for the whole process, so it is emptied on both sides of each
// test; entries left by one would shift the counts in the next.
class SyncAuditLogTest : public ::testing::Test {
 protected:
  void SetUp() override { log().clearForTesting(); }
  void TearDown() override { log().clearForTesting(); }
  static SyncAuditLog& log() { return SyncAuditLog::instance(); }
  // Ids start at op-1 on every call, so two calls in one test repeat them, and entries have to be
  // told apart by position or sequence.
  static void skip(int n, const std::string& table = "documents") {
    for (int i = 1; i <= n; ++i) log().recordSkip("op-" + std::to_string(i), "put", "why", table);
  }
};

TEST_F(SyncAuditLogTest, KeepsTheLatestHundredOldestFirstAndBroadcastsOnlyNewEntries) {
  skip(3);
  std::vector<std::string> heard;
  Subscription listening = log().stream().listen([&](const SyncAuditEntry& e) { heard.push_back(e.opId); });
  // The three skips made before listening are not replayed.
  EXPECT_TRUE(heard.empty());
  // Clearing empties the entries but keeps the listener, which goes on to hear all 101 skips
  // below.
  log().clearForTesting();
  skip(101);
  ASSERT_EQ(log().entries().size(), 100u);
  // With room for 100, the 101st entry pushes out the oldest, op-1.
  EXPECT_EQ(log().entries().front().opId, "op-2");
  EXPECT_EQ(log().entries().back().opId, "op-101");
  EXPECT_EQ(heard.size(), 101u);
}

TEST_F(SyncAuditLogTest, AnEntryHoldsTableIdAndReasonAndNeverTheChangesContent) {
  LogCapture captured;
  SyncNotificationCubit cubit;
  log().recordSkip("row-1", "delete", "Invalid ownership reference(s)", "comments");
  const SyncAuditEntry& entry = log().entries().back();
  const Json json = entry.toJson();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // The order is compared as well as the names, so toJson() has to add the keys in this order and
  // Json has to keep it.
  EXPECT_EQ(keys, (std::vector<std::string>{"timestamp", "table", "opType", "opId", "reason"}));
  EXPECT_EQ(entry.toString(), "SyncAuditEntry(" + entry.timestamp.toIso8601() +
                                  ", comments, delete, row-1, reason: Invalid ownership reference(s))");
  EXPECT_TRUE(captured.contains(
      QStringLiteral("[sync_audit] INFO: Skipped delete on comments [row-1]: Invalid ownership reference(s)")));
  ASSERT_EQ(cubit.state().notifications.size(), 1u);
}

TEST_F(SyncAuditLogTest, EachSkipBecomesANotificationAndTheNewestTenStay) {
  // The cubit exists before the first skip, so each one reaches it as it happens.
  SyncNotificationCubit cubit;
  skip(2, "comments");
  ASSERT_EQ(cubit.state().notifications.size(), 2u);
  const SyncNotification& first = cubit.state().notifications.front();
  EXPECT_EQ(first.title, "Sync failed: comments");
  EXPECT_EQ(first.message,
            "Changes to comments could not be synced. Your local data is preserved but may not appear on other devices.");
  EXPECT_EQ(first.timestamp, log().entries().front().timestamp);
  skip(10);
  // Twelve skips by now and room for ten, so sequences 1 and 2 have dropped off the front.
  ASSERT_EQ(cubit.state().notifications.size(), 10u);
  // Numbers keep growing once the list is full, so each new skip can still be told apart.
  EXPECT_EQ(cubit.state().notifications.front().sequence, 3u);
  EXPECT_EQ(cubit.state().notifications.back().sequence, 12u);

  cubit.close();
  skip(1);
  // A closed cubit no longer takes up skips, so the newest is still number 12.
  EXPECT_EQ(cubit.state().notifications.back().sequence, 12u);
}

TEST_F(SyncAuditLogTest, DismissRemovesOneNotificationAndIgnoresIndicesOutsideTheList) {
  struct Case {
    const char* name;
    int index;
    std::vector<std::uint64_t> left;
  };
  const Case cases[] = {
      {"below zero", -1, {1, 2, 3}},
      {"equal to the length", 3, {1, 2, 3}},
      {"the first", 0, {2, 3}},
      {"the last", 2, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cubit for each case starts counting at 1, so the three skips are 1, 2 and 3 although
    // the log keeps entries from the cases before.
    SyncNotificationCubit cubit;
    skip(3);
    cubit.dismiss(c.index);
    std::vector<std::uint64_t> left;
    for (const auto& n : cubit.state().notifications) left.push_back(n.sequence);
    EXPECT_EQ(left, c.left);
  }
}

TEST_F(SyncAuditLogTest, DismissingByNumberFindsTheNotificationAfterTheListWasTrimmed) {
  SyncNotificationCubit cubit;
  skip(10);
  const std::uint64_t shown = cubit.state().notifications.back().sequence;  // index 9 when shown
  skip(3);  // trims three from the front: the shown one is now at index 6
  cubit.dismissSequence(shown);
  // Thirteen skips leave sequences 4 to 13; taking out number 10 leaves nine.
  ASSERT_EQ(cubit.state().notifications.size(), 9u);
  for (const auto& n : cubit.state().notifications) EXPECT_NE(n.sequence, shown);
  EXPECT_EQ(cubit.state().notifications.back().sequence, 13u);
  cubit.dismissSequence(shown);  // already gone
  EXPECT_EQ(cubit.state().notifications.size(), 9u);
}

}  // namespace
}  // namespace tellwick::sync
