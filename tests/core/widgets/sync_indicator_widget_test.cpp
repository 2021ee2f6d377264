// The sync button of the projects home: its status texts as tables, then the
// button over a scripted sync service and engine with a hand-driven clock.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "core/widgets/compact_sync_indicator.h"
#include "core/widgets/sync_indicator_widget.h"
#include "platform/time/timer_source.h"

namespace tellwick {
namespace {

using S = sync::SyncConnectionState;

// Serves as the reference time for the ages in the status tables and as the first reading of the
// fixture's clock.
const DateTime kNow = DateTime::local(2026, 3, 14, 12, 0, 0);

TEST(SyncStatus, TooltipsPerStateAndAge) {
  struct Case {
    SyncStatus status;
    QString tooltip;
  };
  // Ages are cut down to whole units: 61 seconds give 1 minute, 125 minutes give 2 hours, 25 hours
  // give 1 day, and anything under a minute reads "Just now". A missing time or error drops its
  // line. Pending changes turn the headline of a connected state from "Synced" to "Syncing...".
  const std::vector<Case> cases = {
      {{S::disconnected, std::nullopt, std::nullopt, 0}, QStringLiteral("Offline")},
      {{S::connected, kNow.addSeconds(-59), std::nullopt, 0}, QStringLiteral("Synced\nLast sync: Just now")},
      {{S::connected, kNow.addSeconds(-61), std::nullopt, 0}, QStringLiteral("Synced\nLast sync: 1 minute ago")},
      {{S::connected, kNow.addSeconds(-125 * 60), std::nullopt, 0}, QStringLiteral("Synced\nLast sync: 2 hours ago")},
      {{S::paused, kNow.addSeconds(-25 * 3600), std::nullopt, 0}, QStringLiteral("Paused\nLast sync: 1 day ago")},
      {{S::connected, kNow.addDays(-3), std::nullopt, 1}, QStringLiteral("Syncing...\nLast sync: 3 days ago\n1 pending change")},
      {{S::connected, std::nullopt, std::nullopt, 2}, QStringLiteral("Syncing...\n2 pending changes")},
      {{S::error, std::nullopt, QStringLiteral("Connection failed \u2014 click to retry"), 0},
       QStringLiteral("Sync Error\nError: Connection failed \u2014 click to retry")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.status.tooltip(kNow), c.tooltip);
}

TEST(SyncStatus, AccessibleValuesAndOneTableForBothIndicators) {
  // In the connected state the value is the pending count, or "All changes synced" at zero; in the
  // error state it is the message. A disconnected status has no value at all, which differs from
  // an empty one.
  EXPECT_EQ(SyncStatus({S::connected, std::nullopt, std::nullopt, 1}).accessibleValue(), QStringLiteral("1 pending change"));
  EXPECT_EQ(SyncStatus({S::connected, std::nullopt, std::nullopt, 0}).accessibleValue(), QStringLiteral("All changes synced"));
  EXPECT_EQ(SyncStatus({S::error, std::nullopt, QStringLiteral("Connection failed"), 0}).accessibleValue(),
            QStringLiteral("Connection failed"));
  EXPECT_EQ(SyncStatus({S::disconnected, std::nullopt, std::nullopt, 0}).accessibleValue(), std::nullopt);
  EXPECT_EQ(SyncStatus({S::paused, std::nullopt, QString(), 0}).accessibleValue(), std::nullopt);
  // The states without activity read alike on the project top bar.
  for (S state : {S::disconnected, S::connecting, S::connected, S::paused, S::error}) {
    EXPECT_EQ(syncStateLook(state).headline, SyncStatus({state, std::nullopt, std::nullopt, 0}).look().headline);
  }
  // The second argument marks activity: with 1 the connected state swaps its resting cloud icon
  // for the sync icon.
  EXPECT_EQ(syncStateLook(S::connected, 1).iconName, QStringLiteral("sync"));
  EXPECT_EQ(syncStateLook(S::connected).iconName, QStringLiteral("cloud_done"));
}

// Time passes only when a test changes `now`. No timer is ever created, so whatever is scheduled
// through this source never runs, and a caller has to cope with the null result.
class HandTimers final : public TimerSource {
 public:
  qint64 nowMs() const override { return now; }
  std::unique_ptr<Timer> startSingleShot(int, std::function<void()>) override { return nullptr; }
  qint64 now = 1'000'000;
};

// A sync service and its engine as a test scripts them.
struct ScriptedSync {
  S state = S::disconnected;
  StreamController<S> states;
  bool databaseOpen = true;
  std::optional<sync::PowerSyncStatus> engine;
  StreamController<sync::PowerSyncStatus> engineStatuses;
  int syncNowCalls = 0;
  int connectCalls = 0;

  SyncIndicatorSource source() {
    SyncIndicatorSource s;
    s.state = [this] { return state; };
    s.stateStream = [this] { return states.stream(); };
    // A closed database has no engine stream, which is told by `nullopt` rather than by a silent
    // stream. Reopening it sends no event, so the indicator can learn of it only by asking again.
    s.engineStatusStream = [this]() -> std::optional<Stream<sync::PowerSyncStatus>> {
      if (!databaseOpen) return std::nullopt;
      return engineStatuses.stream();
    };
    s.engineStatus = [this] { return databaseOpen ? engine : std::nullopt; };
    s.syncNow = [this] { ++syncNowCalls; };
    s.connect = [this] { ++connectCalls; };
    return s;
  }
  // The state is stored before the event goes out, so a listener that asks `state()` in reply gets
  // the new value. `engineReports` keeps the same order.
  void moveTo(S next) {
    state = next;
    states.add(next);
  }
  // Builds a fresh status each time, so an upload error from an earlier report does not carry
  // over.
  void engineReports(bool uploading, std::optional<DateTime> lastSyncedAt = std::nullopt) {
    sync::PowerSyncStatus status;
    status.connected = state == S::connected;
    status.uploading = uploading;
    status.lastSyncedAt = lastSyncedAt;
    engine = status;
    engineStatuses.add(status);
  }
};

class SyncIndicatorTest : public ::testing::Test {
 protected:
  // The indicator gets two separate clocks: `timers` measures the gap between taps, and the last
  // function gives the wall time that ages are counted from. Moving one leaves the other where it
  // was.
  std::unique_ptr<SyncIndicatorWidget> make() {
    return std::make_unique<SyncIndicatorWidget>(
        service.source(), [this] { ++taps; }, 22, timers, [this] { return now; });
  }
  ScriptedSync service;
  std::shared_ptr<HandTimers> timers = std::make_shared<HandTimers>();
  DateTime now = kNow;
  int taps = 0;
};

TEST_F(SyncIndicatorTest, AnUploadTurnsTheIconAndItsEndShowsSynced) {
  service.state = S::connected;
  // Set before the indicator is made, so that it starts with an engine status instead of waiting
  // for the first event.
  service.engine = sync::PowerSyncStatus{};
  auto indicator = make();
  EXPECT_TRUE(indicator->isFollowingEngine());
  EXPECT_EQ(indicator->status().look().headline, QStringLiteral("Synced"));
  EXPECT_FALSE(indicator->isSpinning());

  service.engineReports(true);
  // The engine reports only that it is uploading, not how much, and this is shown as one pending
  // change.
  EXPECT_EQ(indicator->status().pendingChanges, 1);
  EXPECT_TRUE(indicator->currentTooltip().startsWith(QStringLiteral("Syncing...")));
  EXPECT_TRUE(indicator->currentTooltip().endsWith(QStringLiteral("\n1 pending change")));
  EXPECT_TRUE(indicator->isSpinning());

  // The engine's own time arrives with the end of the upload.
  service.engineReports(false, kNow.addSeconds(-30).toUtc());
  EXPECT_EQ(indicator->currentTooltip(), QStringLiteral("Synced\nLast sync: Just now"));
  EXPECT_FALSE(indicator->isSpinning());

  // A new time alone waits for the next rebuild.
  now = kNow.addSeconds(5 * 60);
  // Only the time differs from the last report. The tooltip still counts from the earlier sync, 5
  // minutes and 30 seconds ago, cut down to 5 minutes; the new time would have read "Just now".
  service.engineReports(false, now.toUtc());
  EXPECT_EQ(indicator->currentTooltip(), QStringLiteral("Synced\nLast sync: 5 minutes ago"));
  EXPECT_EQ(indicator->status().pendingChanges, 0);
}

TEST_F(SyncIndicatorTest, UploadsWaitingForTheSignInSaySoUntilTheyGoAgain) {
  service.state = S::connected;
  service.engine = sync::PowerSyncStatus{};
  auto indicator = make();
  sync::PowerSyncStatus waiting;
  waiting.connected = true;
  // The connection itself is up, so the state stays `connected` and the error comes from the
  // engine alone. The described error goes in, and the user reads a plain sentence without the
  // error's type.
  waiting.uploadError = sync::SyncError{"UploadError", sync::kUploadWaitsForSession}.describe();
  service.engine = waiting;
  service.engineStatuses.add(waiting);
  EXPECT_TRUE(indicator->currentTooltip().endsWith(
      QStringLiteral("\nError: Your changes wait on this device until the sign-in can be renewed")))
      << indicator->currentTooltip().toStdString();
  EXPECT_EQ(indicator->status().accessibleValue(),
            QStringLiteral("Your changes wait on this device until the sign-in can be renewed"));
  // A report without an upload error clears the message, with no change of connection state.
  service.engineReports(false);
  EXPECT_FALSE(indicator->currentTooltip().contains(QStringLiteral("Error")));
  EXPECT_EQ(indicator->status().accessibleValue(), QStringLiteral("All changes synced"));
}

TEST_F(SyncIndicatorTest, TheFirstConnectedWithoutAnEngineTimeIsTheLastSync) {
  service.databaseOpen = false;
  auto indicator = make();
  EXPECT_FALSE(indicator->isFollowingEngine());
  EXPECT_EQ(indicator->status().lastSyncTime, std::nullopt);
  service.moveTo(S::connecting);
  EXPECT_TRUE(indicator->isSpinning());
  // Opening the database changes nothing yet; the indicator picks up the engine stream at the next
  // state change, here `connected`.
  service.databaseOpen = true;
  service.moveTo(S::connected);
  EXPECT_TRUE(indicator->isFollowingEngine());
  // No engine status was ever set, so the wall clock at the moment of connecting stands in as the
  // sync time.
  EXPECT_EQ(indicator->status().lastSyncTime, kNow);
  // Later connects keep it.
  now = kNow.addSeconds(120);
  service.moveTo(S::disconnected);
  service.moveTo(S::connected);
  EXPECT_EQ(indicator->status().lastSyncTime, kNow);
  // The second connect came 120 seconds later. Had it set a new time, this would read "Just now".
  EXPECT_EQ(indicator->currentTooltip(), QStringLiteral("Synced\nLast sync: 2 minutes ago"));
}

TEST_F(SyncIndicatorTest, AFailedConnectReadsAsAnErrorWithItsMessage) {
  auto indicator = make();
  service.moveTo(S::connecting);
  service.moveTo(S::error);
  // The state stream carries no message, so this text is the indicator's own.
  EXPECT_EQ(indicator->currentTooltip(), QStringLiteral("Sync Error\nError: Connection failed \u2014 click to retry"));
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(indicator.get());
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->role(), QAccessible::Button);
  EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Sync status: Sync Error"));
  EXPECT_EQ(a11y->text(QAccessible::Value), QStringLiteral("Connection failed \u2014 click to retry"));
  EXPECT_EQ(a11y->text(QAccessible::Description), QStringLiteral("Double-click to retry sync."));
  EXPECT_FALSE(a11y->state().disabled);
  // The button is one element to a screen reader, with its icon not listed as a child.
  EXPECT_EQ(a11y->childCount(), 0);
  // A tap in error reconnects.
  indicator->tap();
  EXPECT_EQ(service.connectCalls, 1);
  EXPECT_EQ(service.syncNowCalls, 0);
  // The tap callback runs besides the reconnect, not in place of it.
  EXPECT_EQ(taps, 1);
}

TEST_F(SyncIndicatorTest, TapsAreThrottledToOneInFiveSeconds) {
  service.state = S::connected;
  auto indicator = make();
  indicator->show();
  QTest::mouseClick(indicator.get(), Qt::LeftButton);
  // 3 seconds after the first click is inside the five-second window, so this second click is
  // dropped.
  timers->now += 3000;
  QTest::mouseClick(indicator.get(), Qt::LeftButton);
  EXPECT_EQ(service.syncNowCalls, 1);
  timers->now += 3000;  // 6 s after the first
  indicator->setFocus();
  QTest::keyClick(indicator.get(), Qt::Key_Space);
  EXPECT_EQ(service.syncNowCalls, 2);
  // The throttle covers the callback as well: three attempts, two taps. Space counts as a tap like
  // the mouse.
  EXPECT_EQ(taps, 2);
  EXPECT_GE(indicator->width(), SyncIndicatorWidget::kMinimumTarget);
  EXPECT_GE(indicator->height(), SyncIndicatorWidget::kMinimumTarget);
}

TEST_F(SyncIndicatorTest, NothingHappensWhileConnectingNorInPause) {
  auto indicator = make();
  service.moveTo(S::connecting);
  indicator->show();
  indicator->setFocus();
  QTest::mouseClick(indicator.get(), Qt::LeftButton);
  QTest::keyClick(indicator.get(), Qt::Key_Return);
  // While connecting, a tap is dropped before the callback, and the button is reported as disabled
  // to match.
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(service.connectCalls + service.syncNowCalls, 0);
  EXPECT_TRUE(QAccessible::queryAccessibleInterface(indicator.get())->state().disabled);
  // An ignored tap does not start the throttle: once connected it goes through.
  service.moveTo(S::connected);
  // The timer clock has not moved since the ignored attempts. Had they started the throttle, this
  // key press would be dropped too.
  QTest::keyClick(indicator.get(), Qt::Key_Enter);
  EXPECT_EQ(service.syncNowCalls, 1);
  // Moves past the throttle, so that the pause alone decides what the next tap does.
  timers->now += 6000;
  service.moveTo(S::paused);
  indicator->tap();
  // In pause the tap still reaches the callback, the second after the one when connected, but it
  // neither connects nor syncs, so the sum below stays at 1.
  EXPECT_EQ(taps, 2);
  EXPECT_EQ(service.connectCalls + service.syncNowCalls, 1);
}

TEST_F(SyncIndicatorTest, RemovingItStopsFollowing) {
  service.state = S::connected;
  auto indicator = make();
  service.engineReports(true);
  ASSERT_TRUE(indicator->isSpinning());
  // Makes sure both subscriptions existed beforehand; otherwise their absence after the reset
  // would prove nothing.
  ASSERT_TRUE(service.states.hasListener());
  ASSERT_TRUE(service.engineStatuses.hasListener());
  indicator.reset();
  // Neither stream reaches a removed indicator: both subscriptions ended with it.
  EXPECT_FALSE(service.states.hasListener());
  EXPECT_FALSE(service.engineStatuses.hasListener());
  // Sends an event on each stream after the indicator is gone; a subscription left behind would
  // call into a destroyed widget here.
  service.engineReports(false);
  service.moveTo(S::error);
}

}  // namespace
}  // namespace tellwick
