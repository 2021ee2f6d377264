// The sync service's connection life cycle over an engine double whose
// connects the test settles, with hand-driven timers, connectivity and
// sign-in events.

#include <QCoreApplication>
#include <deque>

#include "core/sync/upload_queue.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/log/debug_log.h"
#include "platform/sql/database.h"
#include "sync_test_support.h"

namespace tellwick::sync {
namespace {

using Outcome = Result<void, SyncError>;

// The local half is real (clearing is checked on the file); connects wait for the test.
class ScriptedEngine final : public SyncEngine {
 public:
  // Succeed and fail settle the connect before its call returns, while hang leaves the future open
  // until disconnect() ends it.
  enum class Answer { succeed, fail, hang };

  explicit ScriptedEngine(std::shared_ptr<SyncDatabase> database) : local(std::move(database)) {}

  // The connector is ignored, so these tests never depend on credentials. Each call is counted
  // whatever the answer, and answer is read at that moment, so a test can change it between two
  // attempts and affect only the later one.
  QFuture<Outcome> connect(std::shared_ptr<SyncConnector>) override {
    ++connects;
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    if (answer == Answer::succeed) {
      promise->addResult(Outcome());
      promise->finish();
      // Only the plain status_ value changes here. statusStream() belongs to the local engine, so
      // nothing is emitted for this, and a reader learns of it through status().
      status_.connected = true;
    } else if (answer == Answer::fail) {
      promise->addResult(Outcome(fail(SyncError{"SyncStreamError", "the sync service answered HTTP 500"})));
      promise->finish();
    } else {
      // Keeping the promise also keeps the attempt open, because a QPromise destroyed before it
      // finishes cancels its future, and a cancelled connect would no longer look like a hung one.
      pending.push_back(promise);
    }
    return promise->future();
  }
  // Ends every hung connect with a state error, so an attempt given up by the service does get a
  // late failure. The test of the hung connect relies on that failure to show that it changes
  // nothing.
  QFuture<Outcome> disconnect() override {
    ++disconnects;
    status_.connected = false;
    for (auto& promise : pending) {
      promise->addResult(Outcome(fail(SyncError::state("disconnected while connecting"))));
      promise->finish();
    }
    // The finished promises are dropped, otherwise a second disconnect would try to add a result
    // to each of them again.
    pending.clear();
    return QtFuture::makeReadyFuture(Outcome());
  }
  // Hangs up first and then clears the real tables. The clearing has already run when the future
  // is handed back, so its result is there at once.
  QFuture<Outcome> disconnectAndClear() override {
    (void)disconnect();
    return QtFuture::makeReadyFuture(local.clearSyncedData());
  }
  PowerSyncStatus status() const override { return status_; }
  Stream<PowerSyncStatus> statusStream() const override { return local.statusStream(); }
  Result<UploadBatch, SyncError> nextUploadBatch(int limit) override { return local.nextUploadBatch(limit); }
  Result<void, SyncError> completeUploadBatch(const UploadBatch& batch) override {
    return local.completeUploadBatch(batch);
  }
  Result<std::int64_t, SyncError> uploadQueueLength() override { return local.uploadQueueLength(); }
  Subscription onUploadQueueChanged(std::function<void()> changed) override {
    return local.onUploadQueueChanged(std::move(changed));
  }
  Result<void, SyncError> queueFullUpload(const std::optional<std::string>& user) override {
    return local.queueFullUpload(user);
  }
  QFuture<Outcome> applyDownloaded(std::vector<DownloadedRow> rows) override {
    return local.applyDownloaded(std::move(rows));
  }
  Result<void, SyncError> clearSyncedData() override { return local.clearSyncedData(); }

  // Works on the same database handle the service opened, so uploads, queue lengths and clears are
  // those of the real file and can be checked with SQL.
  LocalSyncEngine local;
  Answer answer = Answer::succeed;
  int connects = 0;
  int disconnects = 0;
  // Tests write lastSyncedAt and downloading straight into this. connect() and disconnect() touch
  // only the connected flag, so the other values stay until a test replaces them.
  PowerSyncStatus status_;
  std::deque<std::shared_ptr<QPromise<Outcome>>> pending;
};

// ScriptedEngine ignores its connector, so this one only gives the factory something to return
// while the fixture counts how often it is asked.
class NoConnector final : public SyncConnector {
 public:
  QFuture<std::optional<SyncCredentials>> fetchCredentials() override {
    return QtFuture::makeReadyFuture(std::optional<SyncCredentials>());
  }
  void invalidateCredentials() override {}
  QFuture<Outcome> uploadData(SyncEngine&) override { return QtFuture::makeReadyFuture(Outcome()); }
};

class HandConnectivity final : public ConnectivitySource {
 public:
  ConnectivityResults check() const override { return current; }
  // Counts each request for the stream, which lets a test notice a second subscription. The
  // counter is mutable because the interface makes this call const.
  Stream<ConnectivityResults> changes() const override {
    ++subscribed;
    return changes_.stream();
  }
  // The current value changes before the event goes out, so a listener that calls check() while
  // handling the event gets the same answer as the event carries.
  void set(ConnectivityResults results) {
    current = results;
    changes_.add(results);
  }
  ConnectivityResults current{ConnectivityResult::wifi};
  mutable int subscribed = 0;

 private:
  StreamController<ConnectivityResults> changes_;
};

class SyncServiceConnectionTest : public testing::SyncServiceTest {
 protected:
  // The base class replaces the service first, so the hooks below land on the new instance. They
  // must all be in place before initializeLocalOnly(), which opens the database and makes the
  // engine. After it the tests can use engine() without having enabled anything.
  void SetUp() override {
    SyncServiceTest::SetUp();
    service().timers = timers_;
    service().connectivity = connectivity_;
    service().backendAvailable = [this] { return backend_; };
    service().isAuthenticated = [this] { return signedIn_; };
    service().authStateChanges = [this] {
      ++authSubscribed_;
      return std::optional<Stream<SyncAuthEvent>>(auth_.stream());
    };
    service().connectorFactory = [this] {
      ++connectorsMade_;
      return std::make_shared<NoConnector>();
    };
    // The service owns the engine, and engine_ is only a borrowed pointer to it, valid for as long
    // as the service keeps that engine.
    service().engineFactory = [this](std::shared_ptr<SyncDatabase> database) {
      auto made = std::make_unique<ScriptedEngine>(database);
      engine_ = made.get();
      return made;
    };
    // The clock stands still at now_. tick() moves the timers alone, so the age of a last sync
    // depends only on what a test writes into the status.
    service().clock = [this] { return now_; };
    ASSERT_TRUE(testing::await(service().initializeLocalOnly()));
  }
  ScriptedEngine& engine() { return *engine_; }
  // Lets queued continuations and posted timer work run.
  void settle() {
    // One event may post the next, so a single pass could stop halfway along a chain of
    // continuations. A fixed number of passes also ends when nothing is queued.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // Moves the fake time, which fires the timers that fall due, and then lets the work they started
  // finish before the test looks at the outcome.
  void tick(qint64 ms) {
    timers_->advance(ms);
    settle();
  }
  // The future is dropped on purpose: with a hanging engine, waiting for it here could hold up the
  // test before it moves the timers.
  void enable() {
    (void)service().enableCloudSync();
    settle();
  }
  SyncConnectionState state() { return service().connectionState(); }

  std::shared_ptr<editing::FakeEditorTimers> timers_ = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<HandConnectivity> connectivity_ = std::make_shared<HandConnectivity>();
  StreamController<SyncAuthEvent> auth_;
  ScriptedEngine* engine_ = nullptr;
  bool backend_ = true;
  bool signedIn_ = true;
  int connectorsMade_ = 0;
  int authSubscribed_ = 0;
  DateTime now_ = DateTime::utc(2026, 3, 1, 12, 0, 0);
};

TEST_F(SyncServiceConnectionTest, FailedConnectsBackOffFromOneSecondDoublingToThirty) {
  engine().answer = ScriptedEngine::Answer::fail;
  LogCapture log;
  enable();
  ASSERT_EQ(engine().connects, 1);
  EXPECT_EQ(state(), SyncConnectionState::error);
  EXPECT_TRUE(log.contains(QStringLiteral("SyncService connect error: SyncStreamError")));
  // Each wait is tried one millisecond short and then in full, which pins it exactly. Doubling
  // 16000 would give 32000, so the cap makes it 30000, and the repeated entry shows that it stays
  // there.
  for (int wait : {1000, 2000, 4000, 8000, 16000, 30000, 30000}) {
    const int before = engine().connects;
    tick(wait - 1);
    EXPECT_EQ(engine().connects, before) << "too early for the wait of " << wait;
    tick(1);
    EXPECT_EQ(engine().connects, before + 1) << "the wait of " << wait;
  }
  engine().answer = ScriptedEngine::Answer::succeed;
  // The last failure in the loop started one more wait of 30000, so the retry that succeeds comes
  // only after that. Success then puts the delay back to 1000 for the next outage.
  tick(30000);
  EXPECT_EQ(state(), SyncConnectionState::connected);
  EXPECT_EQ(service().reconnectDelayMs(), 1000);
}

TEST_F(SyncServiceConnectionTest, AHungConnectIsForcedAgainAfterThirtySecondsKeepingTheBackoff) {
  engine().answer = ScriptedEngine::Answer::hang;
  LogCapture log;
  std::vector<SyncConnectionState> heard;
  auto listening = service().stateStream().listen([&](SyncConnectionState s) { heard.push_back(s); });
  enable();
  // A second connect while the first runs shares it.
  (void)service().connect();
  settle();
  EXPECT_EQ(engine().connects, 1);
  // Read while the first attempt still hangs, to be compared after the forced reconnect: a timeout
  // must neither reset nor double the wait.
  const int delay = service().reconnectDelayMs();
  tick(29999);
  EXPECT_FALSE(log.contains(QStringLiteral("stuck")));
  tick(1);
  EXPECT_TRUE(log.contains(QStringLiteral("SyncService: connection stuck in connecting for 30s, forcing reconnect.")));
  // The engine still hangs, so the second attempt stays open too and the state remains connecting.
  // The first one was failed by disconnect() during the teardown, and that failure must not reach
  // the listeners.
  EXPECT_EQ(engine().connects, 2) << "the dropped attempt does not block the new one";
  EXPECT_EQ(state(), SyncConnectionState::connecting);
  EXPECT_EQ(service().reconnectDelayMs(), delay);
  EXPECT_EQ(std::count(heard.begin(), heard.end(), SyncConnectionState::disconnected), 0)
      << "the teardown is not broadcast";
  EXPECT_EQ(std::count(heard.begin(), heard.end(), SyncConnectionState::error), 0)
      << "the abandoned attempt's failure sets nothing";
}

TEST_F(SyncServiceConnectionTest, OnlyAnOutageOfTwoSecondsDisconnectsAndTheNetworkComingBackReconnects) {
  enable();
  ASSERT_EQ(state(), SyncConnectionState::connected);
  // The network is away for 1500 ms, less than the 2000 allowed. The following 5000 ms run well
  // past the moment the disconnect was due, so a timer that had not been cancelled would show up
  // in the disconnect count.
  connectivity_->set({ConnectivityResult::none});
  tick(1500);
  connectivity_->set({ConnectivityResult::wifi});
  tick(5000);
  EXPECT_EQ(state(), SyncConnectionState::connected);
  EXPECT_EQ(engine().disconnects, 0);

  connectivity_->set({ConnectivityResult::none});
  tick(2000);
  EXPECT_EQ(state(), SyncConnectionState::disconnected);
  // Only queued events run after this, with no fake time passing, so the reconnect must not wait
  // for a timer. Any usable network counts, not just the one that was lost.
  connectivity_->set({ConnectivityResult::ethernet});
  settle();
  EXPECT_EQ(state(), SyncConnectionState::connected);
}

TEST_F(SyncServiceConnectionTest, SyncNowReconnectsOnlyWhenTheLastSyncIsOldOrNeverCame) {
  struct Case {
    const char* name;
    std::optional<int> secondsAgo;
    bool downloading;
    bool reconnects;
    const char* logged;
  };
  // With the clock at 12:00:00, 120 seconds ago is 11:58:00, the time the second message names. A
  // missing sync time counts as old only while nothing is downloading, so a first download in
  // progress is not cut off.
  const Case cases[] = {
      {"recent", 30, false, false, "SyncService.syncNow: already connected and recent — no action needed."},
      {"old", 120, false, true, "SyncService.syncNow: last sync was 2026-03-01T11:58:00.000Z, forcing reconnect."},
      {"never, downloading", std::nullopt, true, false, "already connected and recent"},
      {"never, idle", std::nullopt, false, true, "SyncService.syncNow: last sync was never, forcing reconnect."},
  };
  enable();
  for (const Case& c : cases) {
    // The cases share one engine, so each must leave the service connected for the next, including
    // those that force a reconnect.
    ASSERT_EQ(state(), SyncConnectionState::connected) << c.name;
    engine().status_.lastSyncedAt =
        c.secondsAgo ? std::optional<DateTime>(now_.addSeconds(-*c.secondsAgo)) : std::nullopt;
    engine().status_.downloading = c.downloading;
    const int before = engine().connects;
    // A new capture for each case keeps a message from an earlier case from satisfying this one.
    LogCapture log;
    ASSERT_TRUE(testing::await(service().syncNow())) << c.name;
    settle();
    EXPECT_EQ(engine().connects, before + (c.reconnects ? 1 : 0)) << c.name;
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged))) << c.name << ": " << log.lines().join('\n').toStdString();
  }
}

TEST_F(SyncServiceConnectionTest, SigningOutClearsLocalDataButAnEndedSessionOrAGoneUserOnlyDisconnects) {
  enable();
  auto& db = (*service().database())->connection();
  ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('d1', 'Kept')"));

  // The flag changes before each event, so a handler that asks isAuthenticated already gets the
  // new answer.
  signedIn_ = false;
  auth_.add(SyncAuthEvent{SyncAuthEventKind::other});  // the session ran out
  settle();
  EXPECT_EQ(state(), SyncConnectionState::disconnected);
  EXPECT_EQ((*db.selectOne("SELECT COUNT(*) FROM documents").value()).at(0).asInt(), 1);

  signedIn_ = true;
  auth_.add(SyncAuthEvent{SyncAuthEventKind::signedIn});
  settle();
  EXPECT_EQ(state(), SyncConnectionState::connected);

  // A backend that says the user is gone may be wrong: nothing local goes.
  ASSERT_TRUE(db.execute("UPDATE documents SET title = 'Unsent' WHERE id = 'd1'"));
  // The engine double uploads nothing by itself, so the length read here must be the same after
  // the disconnect. The later check that it is above zero keeps the comparison from passing on an
  // empty queue.
  const std::int64_t waiting = uploadQueueLength(db).value();
  signedIn_ = false;
  auth_.add(SyncAuthEvent{SyncAuthEventKind::userDeleted});
  settle();
  EXPECT_EQ(state(), SyncConnectionState::disconnected);
  EXPECT_EQ((*db.selectOne("SELECT title FROM documents WHERE id = 'd1'").value()).at(0).asText(), "Unsent");
  EXPECT_EQ(uploadQueueLength(db).value(), waiting);
  EXPECT_GT(waiting, 0);

  signedIn_ = true;
  auth_.add(SyncAuthEvent{SyncAuthEventKind::signedIn});
  settle();
  EXPECT_EQ(state(), SyncConnectionState::connected);

  LogCapture log;
  signedIn_ = false;
  auth_.add(SyncAuthEvent{SyncAuthEventKind::signedOut});
  settle();
  EXPECT_EQ(state(), SyncConnectionState::disconnected);
  EXPECT_EQ((*db.selectOne("SELECT COUNT(*) FROM documents").value()).at(0).asInt(), 0);
  // Ordinary deletes would queue themselves for upload. An empty queue shows that clearing left no
  // deletes behind which a later sign-in could send on and so remove the rows from the server.
  EXPECT_EQ(uploadQueueLength(db).value(), 0);
  EXPECT_TRUE(log.contains(QStringLiteral("SyncService: Local database cleared on sign-out")));
}

TEST_F(SyncServiceConnectionTest, EnablingTwiceMakesOneConnectorAndSubscribesOnce) {
  enable();
  enable();
  EXPECT_EQ(connectorsMade_, 1);
  EXPECT_EQ(connectivity_->subscribed, 1);
  EXPECT_EQ(authSubscribed_, 1);
}

// The local database and the engine already exist from SetUp. What has to stay untouched is the
// connector, the sign-in subscription and the connect itself.
TEST_F(SyncServiceConnectionTest, WithoutABackendEnablingOpensNothing) {
  backend_ = false;
  enable();
  EXPECT_EQ(state(), SyncConnectionState::disconnected);
  EXPECT_EQ(connectorsMade_, 0);
  EXPECT_EQ(engine().connects, 0);
  EXPECT_EQ(authSubscribed_, 0);
}

TEST_F(SyncServiceConnectionTest, AResetNeverClearsWhatCouldNotBeDownloadedAgain) {
  enable();
  auto& db = (*service().database())->connection();
  ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('d1', 'Only here')"));
  signedIn_ = false;
  // await() gives none when the future did not finish, and the value inside says whether the reset
  // was carried out. The two are checked apart so that a timeout cannot pass for a refusal.
  auto refusedReset = testing::await(service().resetSyncCache());
  ASSERT_TRUE(refusedReset);
  EXPECT_FALSE(*refusedReset);
  EXPECT_EQ((*db.selectOne("SELECT COUNT(*) FROM documents").value()).at(0).asInt(), 1);

  signedIn_ = true;
  LogCapture log;
  const int before = engine().connects;
  auto reset = testing::await(service().resetSyncCache());
  ASSERT_TRUE(reset && *reset);
  settle();
  EXPECT_TRUE(log.contains(QStringLiteral("SyncService.resetSyncCache: clearing local sync data.")));
  EXPECT_EQ((*db.selectOne("SELECT COUNT(*) FROM documents").value()).at(0).asInt(), 0);
  EXPECT_EQ(engine().connects, before + 1) << "the reset connects again to download the rows back";
}

TEST_F(SyncServiceConnectionTest, UploadingBeforeLeavingWaitsForAnEmptyQueueWithinItsBound) {
  enable();
  auto& db = (*service().database())->connection();
  ASSERT_TRUE(db.execute("INSERT INTO documents (id, title) VALUES ('d1', 'Waiting')"));
  ASSERT_EQ(service().pendingUploadCount(), std::optional<std::int64_t>(1));

  QFuture<bool> emptied = service().uploadPendingChanges(std::chrono::seconds(30));
  settle();
  EXPECT_FALSE(emptied.isFinished());
  // The test plays the uploader here, since the engine never calls uploadData. Completing the
  // batch empties the queue, and that alone must end the wait, as no fake time passes in between.
  auto batch = engine().nextUploadBatch(10);
  ASSERT_TRUE(batch);
  ASSERT_TRUE(engine().completeUploadBatch(batch.value()));
  ASSERT_TRUE(tellwick::testing::waitUntil([&] { return emptied.isFinished(); }));
  EXPECT_TRUE(emptied.result());

  ASSERT_TRUE(db.execute("UPDATE documents SET title = 'Still waiting' WHERE id = 'd1'"));
  QFuture<bool> stuck = service().uploadPendingChanges(std::chrono::seconds(30));
  // Nothing takes the second edit from the queue, so the wait can end only at its limit of 30
  // seconds, and then with false.
  tick(29999);
  EXPECT_FALSE(stuck.isFinished());
  tick(1);
  ASSERT_TRUE(stuck.isFinished());
  EXPECT_FALSE(stuck.result()) << "changes still waiting are reported, not hidden";
}

}  // namespace
}  // namespace tellwick::sync
