/*
 * Runs SyncSettingsCubit on hand-made dependencies and checks the status text, connection flag,
 * error and stored on/off choice. Configuration and preference are read while the cubit is
 * constructed, so they are set beforehand. Starting sync and following the connection go on
 * through the event loop, which is why tests settle it before counting calls or pushing states.
 * Toggling, manual sync and cache reset return futures that tests wait for. The last test uses the
 * real SyncService, a shared instance that it resets before and after.
 */
#include "features/settings/bloc/sync_settings_cubit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/backend/cloud_sync_preference_policy.h"
#include "core/sync/sync_service.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/test_support.h"

namespace tellwick::settings {
namespace {

using sync::SyncConnectionState;
using SyncOutcome = Result<void, sync::SyncError>;

// The build's configuration and a sync service the test drives.
struct FakeSyncWorld {
  // These defaults describe a build where sync can start. A test switches off just the condition
  // it is about.
  bool inEnv = true;
  bool configured = true;
  bool backend = true;
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  // Pushes states to a listening cubit. It is separate from the connection field below, which
  // answers a direct question, so a test can change one without the other.
  StreamController<SyncConnectionState> states;
  SyncConnectionState connection = SyncConnectionState::disconnected;
  // Call counts let a test tell that sync was really started or stopped, which the status text
  // alone would not prove.
  int enables = 0;
  int disconnects = 0;
  bool syncFails = false;
  bool resetFails = false;
  bool disconnectFails = false;

  // The callbacks hold a pointer to this object and read its fields when called. Flags may
  // therefore change after the cubit is built, but the world must outlive the cubit, so tests
  // declare it first.
  SyncSettingsDependencies deps() {
    SyncSettingsDependencies d;
    d.preferences = preferences;
    d.isCloudSyncEnabledInEnv = [this] { return inEnv; };
    d.areCredentialsConfigured = [this] { return configured; };
    d.isBackendInitialized = [this] { return backend; };
    // Gives a future that is already finished. The "down" text appears in none of the expected
    // messages: the cubit shows its own wording.
    const auto ready = [](bool fails) {
      return QtFuture::makeReadyFuture(fails ? SyncOutcome(fail(sync::SyncError::state("down"))) : SyncOutcome());
    };
    d.enableCloudSync = [this, ready] {
      ++enables;
      return ready(false);
    };
    d.disconnect = [this, ready] {
      ++disconnects;
      return ready(disconnectFails);
    };
    d.syncNow = [this, ready] { return ready(syncFails); };
    d.resetSyncCache = [this, ready] { return ready(resetFails); };
    d.connectionState = [this] { return connection; };
    d.stateStream = [this] { return states.stream(); };
    return d;
  }

  void store(bool value) { ASSERT_TRUE(preferences->setBool(kCloudSyncEnabledPreference, value)); }
  // Returns the raw value, so a test can tell an absent key or a stored text from a stored false.
  std::optional<PreferenceValue> stored() const { return preferences->value(kCloudSyncEnabledPreference); }
};

// Lets continuations queued on the event loop run.
void settleSync() {
  // Several passes, because a continuation that runs in one pass can queue another for the next.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

template <class T>
T syncWaitFor(QFuture<T> future) {
  EXPECT_TRUE(testing::waitUntil([&] { return future.isFinished(); }));
  // A void future has no value to hand back, so this branch is compiled only for other types.
  if constexpr (!std::is_void_v<T>) return future.result();
}

TEST(SyncSettingsCubitTest, LoadResolvesTheChoiceAndTheStatusFromConfigurationAndStoredPreference) {
  struct Case {
    const char* name;
    bool inEnv, configured;
    std::optional<PreferenceValue> stored;
    bool enabled;
    QString status;
    // What the store must hold after loading, since loading itself may write the choice.
    std::optional<PreferenceValue> storedAfter;
    int enables;
  };
  // With configuration present, an absent or non-boolean value counts as on and is written back as
  // true. Without configuration the store is left alone, even the text "yes". When the build
  // switch is off, a stored true still shows as enabled, but sync is not started.
  const Case cases[] = {
      {"no backend addresses", true, false, std::nullopt, false, "Not configured", std::nullopt, 0},
      {"configured, switch on, nothing stored: stored as on", true, true, std::nullopt, true, "Checking...",
       PreferenceValue(true), 1},
      {"switch off in the build, stored on", false, true, PreferenceValue(true), true, "Offline (disabled)",
       PreferenceValue(true), 0},
      {"stored off", true, true, PreferenceValue(false), false, "Offline (disabled)", PreferenceValue(false), 0},
      {"stored text is read as absent", true, true, PreferenceValue(std::string("yes")), true, "Checking...",
       PreferenceValue(true), 1},
      {"stored text without configuration stays", true, false, PreferenceValue(std::string("yes")), false,
       "Not configured", PreferenceValue(std::string("yes")), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSyncWorld world;
    world.inEnv = c.inEnv;
    world.configured = c.configured;
    if (c.stored) {
      // Uses setValue rather than the boolean helper, because some cases store text under the key.
      ASSERT_TRUE(world.preferences->setValue(kCloudSyncEnabledPreference, *c.stored));
    }
    SyncSettingsCubit cubit(world.deps());
    EXPECT_FALSE(cubit.state().isLoading);
    EXPECT_EQ(cubit.state().cloudSyncEnabled, c.enabled);
    EXPECT_EQ(cubit.state().credentialsConfigured, c.configured);
    EXPECT_EQ(cubit.state().statusMessage, c.status);
    EXPECT_EQ(cubit.state().error, std::nullopt);
    EXPECT_EQ(world.stored(), c.storedAfter);
    // The state is checked before the loop runs and the enable calls after it, since the start of
    // sync may still be queued until then.
    settleSync();
    EXPECT_EQ(world.enables, c.enables);
  }
}

TEST(SyncSettingsCubitTest, StatusFollowsEveryConnectionStateOnceSyncStarted) {
  FakeSyncWorld world;
  SyncSettingsCubit cubit(world.deps());
  // Lets start-up finish, so the cubit is following the stream before the first state is pushed.
  settleSync();
  struct Case {
    SyncConnectionState state;
    QString status;
    bool connected;
  };
  // Connected comes a second time after the error to show that an error is not final, and that the
  // next state takes the flag from true back to false.
  const Case cases[] = {
      {SyncConnectionState::connecting, "Connecting...", false},
      {SyncConnectionState::connected, "Connected", true},
      {SyncConnectionState::paused, "Paused", false},
      {SyncConnectionState::error, "Error", false},
      {SyncConnectionState::connected, "Connected", true},
      {SyncConnectionState::disconnected, "Disconnected", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    world.states.add(c.state);
    // Checked without settling the loop: a pushed state reaches the cubit within the add call.
    EXPECT_EQ(cubit.state().statusMessage, c.status);
    EXPECT_EQ(cubit.state().isConnected, c.connected);
  }
  // Connects first, so that the stream error has a true flag to clear. Otherwise the last check
  // would pass without any effect.
  world.states.add(SyncConnectionState::connected);
  world.states.addError("socket closed");
  EXPECT_EQ(cubit.state().statusMessage, "Error");
  EXPECT_FALSE(cubit.state().isConnected);
}

// Sync connected before the cubit listened (a busy start-up): the state it
// reached counts, though the stream will not tell of it again.
TEST(SyncSettingsCubitTest, AStateReachedBeforeTheCubitListensIsShown) {
  const std::pair<SyncConnectionState, QString> cases[] = {{SyncConnectionState::connected, "Connected"},
                                                           {SyncConnectionState::connecting, "Connecting..."}};
  for (const auto& [state, status] : cases) {
    SCOPED_TRACE(status.toStdString());
    FakeSyncWorld world;
    // Set before the cubit exists, while nothing is pushed on the stream. The expected status can
    // thus come only from asking for the current state.
    world.connection = state;
    SyncSettingsCubit cubit(world.deps());
    settleSync();
    EXPECT_EQ(cubit.state().statusMessage, status);
    EXPECT_EQ(cubit.state().isConnected, state == SyncConnectionState::connected);
  }
}

TEST(SyncSettingsCubitTest, ToggleStoresTheChoiceAndConnectsOrDisconnects) {
  {
    SCOPED_TRACE("without configuration nothing is stored");
    FakeSyncWorld world;
    world.configured = false;
    SyncSettingsCubit cubit(world.deps());
    // The future answers false when the choice could not be applied. The store must stay empty
    // too, so that a refused attempt is not remembered as a choice.
    EXPECT_FALSE(syncWaitFor(cubit.toggleCloudSync(true)));
    EXPECT_EQ(cubit.state().error,
              "Cloud sync requires configuration. Please set up your credentials in .env file.");
    EXPECT_EQ(world.stored(), std::nullopt);
    // The error outlives the toggle and goes away here because it is cleared explicitly.
    cubit.clearError();
    EXPECT_EQ(cubit.state().error, std::nullopt);
  }
  {
    SCOPED_TRACE("enabling without a backend client does not wait for a connection");
    FakeSyncWorld world;
    world.backend = false;
    // Starts from a stored off, so the toggle has a real change to store.
    world.store(false);
    SyncSettingsCubit cubit(world.deps());
    // Success here means that the choice was stored. With no backend client nothing is started, so
    // the enable count stays 0 and the status remains offline.
    EXPECT_TRUE(syncWaitFor(cubit.toggleCloudSync(true)));
    EXPECT_EQ(cubit.state().statusMessage, "Offline (disabled)");
    EXPECT_TRUE(cubit.state().cloudSyncEnabled);
    EXPECT_EQ(world.stored(), PreferenceValue(true));
    EXPECT_EQ(world.enables, 0);
  }
  {
    SCOPED_TRACE("turning off while connected");
    FakeSyncWorld world;
    SyncSettingsCubit cubit(world.deps());
    settleSync();
    world.states.add(SyncConnectionState::connected);
    // Declared before the subscription, so it is destroyed after it and the listener does not
    // outlive the list it fills.
    std::vector<QString> statuses;
    Subscription s = cubit.stream().listen([&](const SyncSettingsState& st) { statuses.push_back(st.statusMessage); });
    EXPECT_TRUE(syncWaitFor(cubit.toggleCloudSync(false)));
    EXPECT_EQ(world.stored(), PreferenceValue(false));
    EXPECT_EQ(world.disconnects, 1);
    // Turning off shows two statuses in turn: "Offline (disabled)" is the first one sent out, and
    // "Offline" is what remains once the disconnect has finished.
    EXPECT_EQ(statuses.front(), "Offline (disabled)");
    EXPECT_EQ(cubit.state().statusMessage, "Offline");
    EXPECT_FALSE(cubit.state().isConnected);
    EXPECT_FALSE(cubit.state().cloudSyncEnabled);
  }
  {
    SCOPED_TRACE("a failed disconnect leaves the choice off and says so");
    FakeSyncWorld world;
    world.disconnectFails = true;
    SyncSettingsCubit cubit(world.deps());
    EXPECT_FALSE(syncWaitFor(cubit.toggleCloudSync(false)));
    // The choice is stored as off even though the disconnect failed, so a failure does not turn
    // sync back on at the next load.
    EXPECT_EQ(world.stored(), PreferenceValue(false));
    EXPECT_EQ(cubit.state().error, "Failed to toggle cloud sync");
  }
}

TEST(SyncSettingsCubitTest, ManualSyncAndCacheResetReportTheirOutcome) {
  struct Case {
    const char* name;
    bool reset;
    bool fails;
    // The state the service answers once the operation is done, which decides the final text along
    // with success or failure.
    SyncConnectionState after;
    QString status;
    std::optional<QString> error;
  };
  // Success alone does not give "Synced"; the connection must be up as well. A successful sync
  // that is still connecting stays at "Syncing...", and a successful reset without a connection
  // shows "Reconnecting...".
  const Case cases[] = {
      {"sync, connected after", false, false, SyncConnectionState::connected, "Synced", std::nullopt},
      {"sync, still connecting: the stream tells", false, false, SyncConnectionState::connecting, "Syncing...",
       std::nullopt},
      {"sync fails", false, true, SyncConnectionState::disconnected, "Error", "Sync failed. Please try again."},
      {"reset, connected after", true, false, SyncConnectionState::connected, "Synced", std::nullopt},
      {"reset, not connected after", true, false, SyncConnectionState::disconnected, "Reconnecting...", std::nullopt},
      {"reset fails", true, true, SyncConnectionState::disconnected, "Error", "Cache reset failed. Please try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSyncWorld world;
    world.backend = false;  // no stream: only the operation's answer counts
    // Both flags can share one value because each case runs only one of the two operations.
    world.syncFails = world.resetFails = c.fails;
    SyncSettingsCubit cubit(world.deps());
    // Set after the cubit is built, so it loads while disconnected and any connected result must
    // come from asking again after the operation.
    world.connection = c.after;
    syncWaitFor(c.reset ? cubit.resetSyncCache() : cubit.syncNow());
    EXPECT_EQ(cubit.state().statusMessage, c.status);
    EXPECT_EQ(cubit.state().error, c.error);
    EXPECT_EQ(cubit.state().isConnected, c.after == SyncConnectionState::connected && !c.fails);
  }
}

TEST(SyncSettingsCubitTest, ManualSyncDoesNothingWhileSyncIsOff) {
  FakeSyncWorld world;
  world.store(false);
  SyncSettingsCubit cubit(world.deps());
  // A copy of the whole state, so that a passing change of status or a new error left behind by
  // either call would show up in the comparison.
  const SyncSettingsState before = cubit.state();
  syncWaitFor(cubit.syncNow());
  syncWaitFor(cubit.resetSyncCache());
  EXPECT_EQ(cubit.state(), before);
}

TEST(SyncSettingsCubitTest, TheSyncServiceWithoutAnEngineAnswersTheFailureTexts) {
  // The service is one instance for the whole process. Resetting it first keeps the state of other
  // tests out of this one.
  sync::SyncService::resetForTesting();
  auto preferences = std::make_shared<InMemoryPreferenceStore>();
  SyncSettingsDependencies deps = SyncSettingsDependencies::of(sync::SyncService::instance(), preferences);
  // Replaces the three configuration answers after of() has filled the rest. The cubit then gets
  // past its configuration checks and really calls the service.
  deps.isCloudSyncEnabledInEnv = [] { return true; };
  deps.areCredentialsConfigured = [] { return true; };
  deps.isBackendInitialized = [] { return true; };
  SyncSettingsCubit cubit(std::move(deps));
  settleSync();
  // With no connection reported, the status stays where loading put it, even after the loop has
  // run.
  EXPECT_EQ(cubit.state().statusMessage, "Checking...");
  syncWaitFor(cubit.syncNow());
  EXPECT_EQ(cubit.state().error, "Sync failed. Please try again.");
  syncWaitFor(cubit.resetSyncCache());
  EXPECT_EQ(cubit.state().error, "Cache reset failed. Please try again.");
  // Neither failed operation may leave the service looking connected.
  EXPECT_EQ(sync::SyncService::instance().connectionState(), SyncConnectionState::disconnected);
  // The cubit is closed before the reset, because its dependencies were built on the instance that
  // is about to be reset.
  cubit.close();
  sync::SyncService::resetForTesting();
}

}  // namespace
}  // namespace tellwick::settings
