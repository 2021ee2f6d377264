// The screen's sync notices without the screen: which skipped uploads are
// shown, once each, and what their dismiss removes.

#include <gtest/gtest.h>

#include "core/sync/sync_audit_log.h"
#include "core/sync/sync_notification_cubit.h"
#include "features/editor/presentation/screens/controllers/sync_notices_controller.h"

namespace tellwick::editor {
namespace {

// One call to the Show hook, with the dismiss callback kept so that a test can run it later, even
// after the cubit has gone.
struct Shown {
  QString message;
  std::function<void()> dismiss;
};

// The audit log is one instance for the whole process. It is cleared before and after each test,
// so that sequence numbers start again and no skip leaks into the next test.
class SyncNoticesControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { audit().clearForTesting(); }
  void TearDown() override {
    // The pointer can be null here because a test may drop it to play a holder that has gone.
    if (notifications) notifications->close();
    audit().clearForTesting();
  }
  static sync::SyncAuditLog& audit() { return sync::SyncAuditLog::instance(); }
  static void skip(int n) { audit().recordSkip("id-" + std::to_string(n), "put", "why", "documents"); }
  std::vector<std::uint64_t> sequencesLeft() const {
    std::vector<std::uint64_t> left;
    for (const auto& n : notifications->state().notifications) left.push_back(n.sequence);
    return left;
  }
  SyncNoticesController::Show recorder() {
    return [this](const QString& message, std::function<void()> dismiss) { shown.push_back({message, std::move(dismiss)}); };
  }

  std::shared_ptr<sync::SyncNotificationCubit> notifications = std::make_shared<sync::SyncNotificationCubit>();
  std::vector<Shown> shown;
};

TEST_F(SyncNoticesControllerTest, OnlyNotificationsAfterConstructionAreShownOnceEachInOrder) {
  struct Case {
    int before, after;
  };
  // For {1, 12} the controller starts at 1, shows 12 notices and ends at 13, though the list keeps
  // ten. {10, 2} starts with the list already full, so a controller that watched the list's length
  // would miss both.
  for (const Case c : {Case{0, 1}, Case{2, 3}, Case{1, 12}, Case{10, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.before << " before, " << c.after << " after");
    audit().clearForTesting();
    notifications->close();
    // A new cubit per case, made after the log is cleared, so the previous case's notifications
    // are not counted as earlier ones.
    notifications = std::make_shared<sync::SyncNotificationCubit>();
    shown.clear();
    for (int n = 0; n < c.before; ++n) skip(n);
    SyncNoticesController controller(notifications, recorder());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(controller.lastShown(), std::uint64_t(c.before));
    // The list keeps ten; the ones past its capacity still show.
    for (int n = 0; n < c.after; ++n) skip(c.before + n);
    EXPECT_EQ(shown.size(), std::size_t(c.after));
    EXPECT_EQ(controller.lastShown(), std::uint64_t(c.before + c.after));
    for (const Shown& s : shown) {
      EXPECT_EQ(s.message, "Changes to documents could not be synced. Your local data is preserved but may not appear "
                           "on other devices.");
    }
  }
}

TEST_F(SyncNoticesControllerTest, DismissRemovesItsOwnNotificationEvenAfterTheHolderIsGone) {
  SyncNoticesController controller(notifications, recorder());
  for (int n = 1; n <= 3; ++n) skip(n);
  ASSERT_EQ(shown.size(), 3u);
  // Index 1 holds sequence 2, so 1 and 3 remain. Dismissal goes by sequence and not by position,
  // which is why repeating it below removes nothing more.
  shown[1].dismiss();
  EXPECT_EQ(sequencesLeft(), (std::vector<std::uint64_t>{1, 3}));
  shown[1].dismiss();  // already gone: nothing else goes
  EXPECT_EQ(sequencesLeft(), (std::vector<std::uint64_t>{1, 3}));
  const std::function<void()> late = shown[0].dismiss;
  notifications->close();
  notifications.reset();
  late();  // the holder is gone: nothing to do, nothing breaks
}

TEST(SyncNoticesControllerWithoutHolder, ShowsNothing) {
  bool called = false;
  SyncNoticesController controller(nullptr, [&](const QString&, std::function<void()>) { called = true; });
  sync::SyncAuditLog::instance().recordSkip("x", "put", "why", "documents");
  EXPECT_FALSE(called);
  // Without a holder the skip does not even advance the counter.
  EXPECT_EQ(controller.lastShown(), 0u);
  // This test does not use the fixture, so it has to empty the shared log itself.
  sync::SyncAuditLog::instance().clearForTesting();
}

}  // namespace
}  // namespace tellwick::editor
