#include "core/sync/sync_service.h"

#include "platform/log/debug_log.h"

namespace tellwick::sync {

namespace {

// What a manual sync or a cache reset answers while no engine is set up.
inline constexpr char kSyncEngineUnavailable[] = "SyncEngineUnavailableError";

QFuture<Result<void, SyncError>> syncReady() { return QtFuture::makeReadyFuture(Result<void, SyncError>()); }

QFuture<Result<void, SyncError>> syncUnavailable(const char* operation) {
  return QtFuture::makeReadyFuture(Result<void, SyncError>(
      fail(SyncError{kSyncEngineUnavailable, std::string(operation) + ": no sync engine is set up"})));
}

}  // namespace

void SyncService::setConnectionState(SyncConnectionState state) {
  if (state == connectionState_) return;
  connectionState_ = state;
  stateChanges_.add(state);
}

QFuture<Result<void, SyncError>> SyncService::enableCloudSync() {
  // Without an engine to connect, sync is not available: disconnected.
  setConnectionState(SyncConnectionState::disconnected);
  return syncReady();
}

QFuture<Result<void, SyncError>> SyncService::disconnect() {
  setConnectionState(SyncConnectionState::disconnected);
  return syncReady();
}

QFuture<Result<void, SyncError>> SyncService::syncNow() {
  logDebug(QStringLiteral("SyncService.syncNow: no sync engine is set up"));
  return syncUnavailable("syncNow");
}

QFuture<Result<void, SyncError>> SyncService::resetSyncCache() {
  // Clearing the synced tables with nothing to download them again would
  // lose the writer's data: refuse instead.
  logDebug(QStringLiteral("SyncService.resetSyncCache: no sync engine is set up"));
  return syncUnavailable("resetSyncCache");
}

}  // namespace tellwick::sync
