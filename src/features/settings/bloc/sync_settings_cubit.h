#pragma once

// The cloud-sync switch of the settings: whether the build can sync at all,
// the user's choice ("cloud_sync_enabled"), the sync service's connection
// state as a status text, a manual sync and a reset of the local sync cache.
// Every failure becomes a status or an error text for the view to show once;
// nothing is thrown.

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/sync/sync_connection_state.h"
#include "core/sync/sync_error.h"
#include "platform/result/result.h"
#include "platform/state/cubit.h"

namespace tellwick {
class PreferenceStore;
namespace sync {
class SyncService;
}
}  // namespace tellwick

namespace tellwick::settings {

struct SyncSettingsState {
  bool cloudSyncEnabled = false;
  bool credentialsConfigured = false;
  bool isConnected = false;
  QString statusMessage = QStringLiteral("Offline");
  bool isLoading = true;
  std::optional<QString> error;

  // Every field not given stays, except the error: it is always the given
  // one, so a state built without an error clears the previous error.
  SyncSettingsState copyWith(std::optional<bool> cloudSyncEnabled = std::nullopt,
                             std::optional<bool> credentialsConfigured = std::nullopt,
                             std::optional<bool> isConnected = std::nullopt,
                             std::optional<QString> statusMessage = std::nullopt,
                             std::optional<bool> isLoading = std::nullopt,
                             std::optional<QString> error = std::nullopt) const;

  friend bool operator==(const SyncSettingsState&, const SyncSettingsState&) = default;
};

// What the cubit asks of the build's configuration and of the sync service.
struct SyncSettingsDependencies {
  using Operation = std::function<QFuture<Result<void, sync::SyncError>>()>;

  std::shared_ptr<PreferenceStore> preferences;  // must be set
  std::function<bool()> isCloudSyncEnabledInEnv;
  std::function<bool()> areCredentialsConfigured;
  // The backend client was set up.
  std::function<bool()> isBackendInitialized;

  Operation enableCloudSync;
  Operation disconnect;
  Operation syncNow;
  Operation resetSyncCache;
  std::function<sync::SyncConnectionState()> connectionState;
  std::function<Stream<sync::SyncConnectionState>()> stateStream;
  // Local changes the backend has not received yet (none: unknown).
  std::function<std::optional<std::int64_t>()> pendingUploads;
  // Syncs and waits, within a bound, until nothing is waiting: true once so.
  std::function<QFuture<bool>()> uploadPending;

  // Everything over the backend configuration and this sync service.
  static SyncSettingsDependencies of(sync::SyncService& service, std::shared_ptr<PreferenceStore> preferences);
};

class SyncSettingsCubit : public Cubit<SyncSettingsState> {
 public:
  // Starts loading at once; what needs the sync service finishes later on
  // the event loop.
  explicit SyncSettingsCubit(SyncSettingsDependencies dependencies);

  // True when the change was applied.
  QFuture<bool> toggleCloudSync(bool enable);
  // Both do nothing unless sync is enabled and configured.
  QFuture<void> syncNow();
  QFuture<void> resetSyncCache();
  void clearError();
  // What a sign-out or a cache reset would lose; 0 when unknown.
  std::int64_t pendingUploadCount() const;
  // True once every waiting change has reached the backend (within 30 s).
  QFuture<bool> uploadPendingChanges();

 private:
  void loadSettings();
  QFuture<void> startSync();
  void listenToSyncState();
  void emitStatus(const QString& status, std::optional<bool> isConnected = std::nullopt);

  SyncSettingsDependencies deps_;
  bool listening_ = false;
};

// "3 local changes have not reached the server yet." (one change in the singular).
QString pendingChangesText(std::int64_t count);

// The status text of a connection state ("Connected").
QString syncStatusText(sync::SyncConnectionState state);

}  // namespace tellwick::settings
