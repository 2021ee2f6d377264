/*
 * Keeps SyncService connected to the cloud: it opens the database if needed, has the engine
 * connect, and reacts to network and auth events. Requests to connect go through connect() to
 * startAttempt, and callers that come while an attempt runs share its future. Teardowns raise
 * attempt_ and drop inFlight_, so a late answer from an older attempt changes nothing. A failed
 * connection shows in connectionState_, not in the returned future, and is tried again after a
 * growing delay. Timer callbacks hand their work to post, which runs it from the event loop.
 */
#include <QObject>
#include <QPromise>
#include <QTimer>
#include <algorithm>

#include "core/sync/sync_service.h"
#include "platform/log/debug_log.h"
#include "platform/time/timer_source.h"

namespace tellwick::sync {

namespace {

constexpr int kInitialReconnectDelayMs = 1000;
constexpr int kMaxReconnectDelayMs = 30000;
constexpr int kStuckConnectingMs = 30000;
constexpr int kOfflineDebounceMs = 2000;
constexpr std::int64_t kRecentSyncSeconds = 60;

using Outcome = Result<void, SyncError>;

QFuture<Outcome> done() { return QtFuture::makeReadyFuture(Outcome()); }
QFuture<Outcome> refused(SyncError error) { return QtFuture::makeReadyFuture(Outcome(fail(std::move(error)))); }

void lifecycleLog(const std::string& line) { logDebug(QString::fromStdString(line)); }

}  // namespace

TimerSource& SyncService::timerSource() {
  if (!timers) timers = makeQtTimerSource();
  return *timers;
}

// Bound to context_, so Qt drops the work if that object is gone first. The detour through the
// event loop also lets a timer's callback return before the work resets that same timer.
void SyncService::post(std::function<void()> work) { QTimer::singleShot(0, context_.get(), std::move(work)); }

// Setting the present state again does nothing, so a second connecting neither restarts the stuck
// timer nor is broadcast. The broadcast comes last, when state and timer already agree.
void SyncService::setConnectionState(SyncConnectionState state) {
  if (state == connectionState_) return;
  connectionState_ = state;
  if (state == SyncConnectionState::connecting) {
    stuckTimer_ = timerSource().startSingleShot(kStuckConnectingMs, [this] {
      post([this] {
        if (connectionState_ != SyncConnectionState::connecting) return;
        lifecycleLog("SyncService: connection stuck in connecting for 30s, forcing reconnect.");
        (void)forceReconnect(false);
      });
    });
  } else {
    stuckTimer_.reset();
  }
  stateChanges_.add(state);
}

// Needs a backend, the debounced online flag and a session; an isAuthenticated callback that was
// not set counts as signed out.
bool SyncService::canConnect() const {
  return isBackendAvailable() && online_ && isAuthenticated && isAuthenticated();
}

QFuture<Outcome> SyncService::enableCloudSync() {
  if (!isBackendAvailable()) {
    setConnectionState(SyncConnectionState::disconnected);
    return done();
  }
  if (database_) return enableAfterOpen();
  return initializeLocalOnly()
      .then(context_.get(),
            [this](Outcome opened) -> QFuture<Outcome> {
              if (!opened) {
                lifecycleLog("SyncService enableCloudSync error: " + opened.error().describe());
                setConnectionState(SyncConnectionState::error);
                scheduleReconnect();
                return done();
              }
              return enableAfterOpen();
            })
      .unwrap();
}

QFuture<Outcome> SyncService::enableAfterOpen() {
  if (connector_) {
    installListeners();
    reconnectCheck();
    return done();
  }
  setConnectionState(SyncConnectionState::connecting);
  // Read now because connect() asks canConnect(), which relies on online_, before a change event
  // has had a chance to arrive.
  if (connectivity) online_ = countsAsOnline(connectivity->check());
  connector_ = connectorFactory ? connectorFactory() : nullptr;
  if (!connector_) {
    lifecycleLog("SyncService enableCloudSync error: no upload connector is set up");
    setConnectionState(SyncConnectionState::error);
    scheduleReconnect();
    return done();
  }
  installListeners();
  return connect();
}

// Can be called again: an existing subscription is kept. If authStateChanges gives no stream, the
// subscription stays empty and the next call asks again.
void SyncService::installListeners() {
  if (!connectivitySubscription_ && connectivity) {
    connectivitySubscription_ =
        connectivity->changes().listen([this](const ConnectivityResults& results) { onConnectivity(results); });
  }
  if (!authSubscription_ && authStateChanges) {
    if (std::optional<Stream<SyncAuthEvent>> events = authStateChanges()) {
      authSubscription_ = events->listen([this](const SyncAuthEvent& event) { onAuthEvent(event); });
    }
  }
}

void SyncService::reconnectCheck() {
  if (canConnect()) {
    (void)connect();
  } else {
    setConnectionState(SyncConnectionState::disconnected);
  }
}

QFuture<Outcome> SyncService::connect() {
  if (inFlight_) return *inFlight_;
  return startAttempt();
}

// The order of the checks matters: a waiting retry is dropped because this call takes its place,
// an open connection is left alone, and being unable to connect turns even paused into
// disconnected.
QFuture<Outcome> SyncService::startAttempt() {
  if (!database_ || !connector_ || !engine_) return done();
  reconnectTimer_.reset();
  if (connectionState_ == SyncConnectionState::connected) return done();
  if (!canConnect()) {
    setConnectionState(SyncConnectionState::disconnected);
    return done();
  }
  if (connectionState_ == SyncConnectionState::paused) return done();
  setConnectionState(SyncConnectionState::connecting);
  // Marks this attempt. If attempt 4 is running and a disconnect moves the counter to 5, the
  // continuation finds 4 != 5 and leaves the state, the delay and inFlight_ alone.
  const std::uint64_t attempt = ++attempt_;
  auto promise = std::make_shared<QPromise<Outcome>>();
  promise->start();
  inFlight_ = promise->future();
  QFuture<Outcome> shared = *inFlight_;
  engine_->connect(connector_).then(context_.get(), [this, attempt, promise](Outcome connected) {
    // A teardown since the start made this attempt stale: it sets nothing.
    if (attempt == attempt_) {
      inFlight_.reset();
      if (connected) {
        setConnectionState(SyncConnectionState::connected);
        reconnectDelayMs_ = kInitialReconnectDelayMs;
      } else {
        lifecycleLog("SyncService connect error: " + connected.error().describe());
        setConnectionState(SyncConnectionState::error);
        scheduleReconnect();
      }
    }
    // Finished for a stale attempt too, or callers sharing this future would wait for good.
    promise->addResult(Outcome());
    promise->finish();
  });
  return shared;
}

void SyncService::scheduleReconnect() {
  // One retry waits at a time, and none is set while offline or signed out; the network and auth
  // listeners take over then.
  if (reconnectTimer_ || !canConnect()) return;
  reconnectTimer_ = timerSource().startSingleShot(reconnectDelayMs_, [this] {
    post([this] {
      reconnectTimer_.reset();
      (void)connect();
    });
  });
  // Doubled after the timer took the old value, so the waits run 1000, 2000, 4000, 8000, 16000 and
  // then 30000 ms, as 32000 is cut to the maximum.
  reconnectDelayMs_ = std::clamp(reconnectDelayMs_ * 2, kInitialReconnectDelayMs, kMaxReconnectDelayMs);
}

// Reconnects even if the engine's disconnect reports an error. The stuck timer passes false to
// keep the grown delay, while syncNow passes true to start again from one second.
QFuture<Outcome> SyncService::forceReconnect(bool resetBackoff) {
  if (!database_ || !connector_ || !engine_) return done();
  lifecycleLog("SyncService.forceReconnect: tearing down and reconnecting.");
  reconnectTimer_.reset();
  stuckTimer_.reset();
  // Without this, connect() would return at once from connected, and going from connecting to
  // connecting would not arm the stuck timer that was just reset.
  connectionState_ = SyncConnectionState::disconnected;  // not broadcast: listeners see connecting next
  ++attempt_;
  inFlight_.reset();
  return engine_->disconnect()
      .then(context_.get(),
            [this, resetBackoff](Outcome stopped) {
              if (!stopped) {
                lifecycleLog("SyncService.forceReconnect disconnect error: " + stopped.error().describe());
              }
              if (resetBackoff) reconnectDelayMs_ = kInitialReconnectDelayMs;
              return connect();
            })
      .unwrap();
}

// The attempt is made stale before the engine is asked, so its late answer cannot schedule a
// retry.
QFuture<Outcome> SyncService::disconnect() {
  if (!database_ || !engine_) return done();
  reconnectTimer_.reset();
  ++attempt_;
  inFlight_.reset();
  return engine_->disconnect().then(context_.get(), [this](Outcome stopped) {
    if (!stopped) {
      lifecycleLog("SyncService disconnect error: " + stopped.error().describe());
      return Outcome();
    }
    setConnectionState(SyncConnectionState::disconnected);
    reconnectDelayMs_ = kInitialReconnectDelayMs;
    return Outcome();
  });
}

QFuture<Outcome> SyncService::disconnectAndClear() {
  if (!database_ || !engine_) return done();
  reconnectTimer_.reset();
  ++attempt_;
  inFlight_.reset();
  return engine_->disconnectAndClear().then(context_.get(), [this](Outcome cleared) {
    if (!cleared) {
      lifecycleLog("SyncService disconnectAndClear error: " + cleared.error().describe());
      return Outcome();
    }
    setConnectionState(SyncConnectionState::disconnected);
    reconnectDelayMs_ = kInitialReconnectDelayMs;
    lifecycleLog("SyncService: Local database cleared on sign-out");
    return Outcome();
  });
}

QFuture<Outcome> SyncService::syncNow() {
  if (!database_ || !engine_) return refused(SyncError::state(kDatabaseNotInitialized));
  if (connectionState_ != SyncConnectionState::connected) return connect();
  const PowerSyncStatus status = engine_->status();
  const DateTime now = clock ? clock() : DateTime::nowUtc();
  // Only a sync more than 60 seconds old is stale: 61 s ago is, exactly 60 s ago is not. With no
  // sync yet, a running download counts as fresh, so it is not cut off.
  const bool stale =
      status.lastSyncedAt ? status.lastSyncedAt->microsecondsSinceEpoch() <
                                now.addSeconds(-kRecentSyncSeconds).microsecondsSinceEpoch()
                          : !status.downloading;
  if (!stale) {
    lifecycleLog("SyncService.syncNow: already connected and recent — no action needed.");
    return done();
  }
  lifecycleLog("SyncService.syncNow: last sync was " +
               (status.lastSyncedAt ? status.lastSyncedAt->toIso8601() : std::string("never")) +
               ", forcing reconnect.");
  return forceReconnect(true);
}

QFuture<Outcome> SyncService::resetSyncCache() {
  if (!database_ || !engine_) return refused(SyncError::state(kDatabaseNotInitialized));
  // Clearing with nothing to download the rows back from would lose them.
  if (!connector_ || !canConnect()) {
    lifecycleLog("SyncService.resetSyncCache: not connected to the backend; nothing was cleared.");
    return refused(SyncError{kSyncResetUnavailable, "resetSyncCache: cloud sync cannot reach the backend now"});
  }
  lifecycleLog("SyncService.resetSyncCache: clearing local sync data.");
  reconnectTimer_.reset();
  stuckTimer_.reset();
  ++attempt_;
  inFlight_.reset();
  return engine_->disconnectAndClear()
      .then(context_.get(),
            [this](Outcome cleared) {
              if (!cleared) {
                lifecycleLog("SyncService.resetSyncCache disconnectAndClear error: " + cleared.error().describe());
              }
              // startAttempt returns at once while the state is connected, so the state has to
              // change before connect() is called below.
              setConnectionState(SyncConnectionState::disconnected);
              reconnectDelayMs_ = kInitialReconnectDelayMs;
              return canConnect() ? connect() : done();
            })
      .unwrap();
}

// No value means the length is unknown (no engine, or a failed read); it must not be taken for an
// empty queue.
std::optional<std::int64_t> SyncService::pendingUploadCount() {
  if (!engine_) return std::nullopt;
  auto length = engine_->uploadQueueLength();
  if (!length) return std::nullopt;
  return length.value();
}

// Resolves to true once the queue is counted as empty and to false when the bound runs out. Queue
// events and the end of syncNow both prompt a new count.
QFuture<bool> SyncService::uploadPendingChanges(std::chrono::milliseconds bound) {
  if (!engine_) return QtFuture::makeReadyFuture(false);
  if (pendingUploadCount() == std::optional<std::int64_t>(0)) return QtFuture::makeReadyFuture(true);
  struct Wait {
    QPromise<bool> promise;
    Subscription changes;
    std::unique_ptr<Timer> bound;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>();
  wait->promise.start();
  QFuture<bool> future = wait->promise.future();
  auto finish = [wait](bool emptied) {
    // Several callbacks may already be posted when the first one ends the wait; the promise takes
    // one result, so later calls stop here.
    if (wait->done) return;
    wait->done = true;
    wait->promise.addResult(emptied);
    wait->promise.finish();
    wait->changes.cancel();
    wait->bound.reset();
  };
  auto check = [this, finish] {
    if (pendingUploadCount() == std::optional<std::int64_t>(0)) finish(true);
  };
  wait->changes = engine_->onUploadQueueChanged([this, check] { post(check); });
  // An upload that fails leaves the queue as it is: the bound ends the wait.
  wait->bound = timerSource().startSingleShot(static_cast<int>(bound.count()), [this, finish] {
    post([finish] { finish(false); });
  });
  (void)syncNow().then(context_.get(), [check](const Outcome&) { check(); });
  return future;
}

void SyncService::onConnectivity(const ConnectivityResults& results) {
  if (countsAsOnline(results)) {
    offlineTimer_.reset();
    online_ = true;
    if (connectionState_ == SyncConnectionState::disconnected || connectionState_ == SyncConnectionState::error) {
      reconnectCheck();
    }
    return;
  }
  // Each offline report replaces the timer and restarts the two seconds. Until it fires online_
  // keeps its value, so a short gap in the network does not tear the connection down.
  offlineTimer_ = timerSource().startSingleShot(kOfflineDebounceMs, [this] {
    post([this] {
      online_ = false;
      if (connectionState_ == SyncConnectionState::connected || connectionState_ == SyncConnectionState::connecting) {
        (void)disconnect();
      } else {
        setConnectionState(SyncConnectionState::disconnected);
      }
    });
  });
}

void SyncService::onAuthEvent(const SyncAuthEvent& event) {
  // The session as it stands now outweighs the kind of event, so a signedOut that arrives while a
  // session exists clears nothing.
  if (isAuthenticated && isAuthenticated()) {
    reconnectCheck();
  } else if (event.kind == SyncAuthEventKind::signedOut) {
    (void)disconnectAndClear();
  } else if (event.kind == SyncAuthEventKind::userDeleted) {
    // Only a backend's answer says the user is gone (deleting the account here
    // signs out), and a failing or foreign backend may say it wrongly: the
    // writer's rows and unsent changes stay.
    (void)disconnect();
  } else {
    (void)disconnect();
  }
}

}  // namespace tellwick::sync
