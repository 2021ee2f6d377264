/*
 * Turns the user's sync choices and the sync service's answers into SyncSettingsState values.
 * Loading with sync active and switching it on both start the service and, once that succeeds,
 * call listenToSyncState, which subscribes to connection changes; from then on the stream drives
 * the status text. Enabling, disconnecting, syncing and resetting run through runSyncOperation,
 * and their continuations emit the outcome. Failure details go through redactSecrets to the debug
 * log, while the state carries fixed texts.
 */
#include "features/settings/bloc/sync_settings_cubit.h"

#include "core/backend/cloud_sync_preference_policy.h"
#include "core/backend/supabase_service.h"
#include "core/sync/sync_service.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/prefs/preference_store.h"

namespace tellwick::settings {

namespace {
// How long "Upload and sign out" waits for the queue to empty.
constexpr std::chrono::milliseconds kUploadBeforeLeavingBound{30000};
}  // namespace

namespace {

using sync::SyncConnectionState;
using SyncOutcome = Result<void, sync::SyncError>;

const QString kSyncNotConfigured = QStringLiteral("Not configured");
const QString kSyncChecking = QStringLiteral("Checking...");
const QString kSyncOfflineDisabled = QStringLiteral("Offline (disabled)");
const QString kSyncConnecting = QStringLiteral("Connecting...");
const QString kSyncOffline = QStringLiteral("Offline");
const QString kSyncErrorStatus = QStringLiteral("Error");

QString syncErrorText(const sync::SyncError& error) { return redactSecrets(QString::fromStdString(error.describe())); }

// An operation left unset gives a finished future holding an error, so callers handle it in the
// same branch as a failed operation and need no check of their own.
QFuture<SyncOutcome> runSyncOperation(const SyncSettingsDependencies::Operation& operation) {
  if (!operation) return QtFuture::makeReadyFuture(SyncOutcome(fail(sync::SyncError::state("no sync service"))));
  return operation();
}

// The stored choice; a stored value that is not a boolean counts as absent.
Result<bool, PreferenceError> resolveSyncPreference(bool inEnv, bool configured, PreferenceStore& preferences) {
  auto resolved = CloudSyncPreferencePolicy::resolveUserPreference(inEnv, configured, preferences);
  // Only a type mismatch is handled below; a usable choice and other store errors go back as they
  // are.
  if (resolved || resolved.error().kind != PreferenceErrorKind::typeMismatch) return resolved;
  logDebug(QStringLiteral("SyncSettingsCubit: stored cloud sync preference is not a boolean; read as absent"));
  // With the environment flag or the credentials missing, the choice is false and the stored value
  // is left alone.
  if (!inEnv || !configured) return false;
  // With both present the choice becomes true and replaces the unusable value, so the next load
  // finds a boolean. If that write fails, loadSettings reports it like a failed read.
  if (auto written = preferences.setBool(kCloudSyncEnabledPreference, true); !written) return fail(written.error());
  return true;
}

}  // namespace

SyncSettingsState SyncSettingsState::copyWith(std::optional<bool> cloudSyncEnabled,
                                              std::optional<bool> credentialsConfigured,
                                              std::optional<bool> isConnected, std::optional<QString> statusMessage,
                                              std::optional<bool> isLoading, std::optional<QString> error) const {
  SyncSettingsState next = *this;
  if (cloudSyncEnabled) next.cloudSyncEnabled = *cloudSyncEnabled;
  if (credentialsConfigured) next.credentialsConfigured = *credentialsConfigured;
  if (isConnected) next.isConnected = *isConnected;
  if (statusMessage) next.statusMessage = *statusMessage;
  if (isLoading) next.isLoading = *isLoading;
  next.error = std::move(error);
  return next;
}

QString syncStatusText(SyncConnectionState state) {
  switch (state) {
    case SyncConnectionState::disconnected: return QStringLiteral("Disconnected");
    case SyncConnectionState::connecting: return kSyncConnecting;
    case SyncConnectionState::connected: return QStringLiteral("Connected");
    case SyncConnectionState::paused: return QStringLiteral("Paused");
    case SyncConnectionState::error: return kSyncErrorStatus;
  }
  // Reached only by a value outside the enumerators, as each of those returns from the switch.
  return kSyncErrorStatus;
}

SyncSettingsDependencies SyncSettingsDependencies::of(sync::SyncService& service,
                                                      std::shared_ptr<PreferenceStore> preferences) {
  SyncSettingsDependencies deps;
  deps.preferences = std::move(preferences);
  deps.isCloudSyncEnabledInEnv = [] { return SupabaseService::isCloudSyncEnabledInEnv(); };
  deps.areCredentialsConfigured = [] { return SupabaseService::areCredentialsConfigured(); };
  deps.isBackendInitialized = [] { return SupabaseService::isAvailable(); };
  // The lambdas hold a plain pointer, so the service must outlive the use of these dependencies.
  sync::SyncService* s = &service;
  deps.enableCloudSync = [s] { return s->enableCloudSync(); };
  deps.disconnect = [s] { return s->disconnect(); };
  deps.syncNow = [s] { return s->syncNow(); };
  deps.resetSyncCache = [s] { return s->resetSyncCache(); };
  deps.connectionState = [s] { return s->connectionState(); };
  deps.stateStream = [s] { return s->stateStream(); };
  deps.pendingUploads = [s] { return s->pendingUploadCount(); };
  deps.uploadPending = [s] { return s->uploadPendingChanges(kUploadBeforeLeavingBound); };
  return deps;
}

SyncSettingsCubit::SyncSettingsCubit(SyncSettingsDependencies dependencies)
    : Cubit(SyncSettingsState{}), deps_(std::move(dependencies)) {
  loadSettings();
}

void SyncSettingsCubit::loadSettings() {
  // Ends loading but keeps the switch and the connection flag: when the service fails to start,
  // the user's choice still shows as on, next to the error.
  const auto loadFailed = [this] {
    emitState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, kSyncErrorStatus, false,
                               QStringLiteral("Failed to load sync settings")));
  };
  const bool inEnv = deps_.isCloudSyncEnabledInEnv && deps_.isCloudSyncEnabledInEnv();
  const bool configured = deps_.areCredentialsConfigured && deps_.areCredentialsConfigured();
  const auto preference = resolveSyncPreference(inEnv, configured, *deps_.preferences);
  if (!preference) {
    logDebug(QStringLiteral("SyncSettingsCubit: failed to read the cloud sync preference: ") +
             redactSecrets(QString::fromStdString(preference.error().message)));
    loadFailed();
    return;
  }
  // The choice is emitted as read even when sync cannot run. With a preference of true,
  // credentials present and the environment flag off, the switch shows on, the status is "Offline
  // (disabled)" and no operation starts. Missing credentials give "Not configured" whatever the
  // choice.
  const bool active = *preference && inEnv && configured;
  const QString status = !configured ? kSyncNotConfigured : active ? kSyncChecking : kSyncOfflineDisabled;
  emitState(state().copyWith(*preference, configured, std::nullopt, status, false));
  if (!active || !(deps_.isBackendInitialized && deps_.isBackendInitialized())) return;
  // QFuture runs this continuation in the thread of the context object, so the state is emitted
  // there and not wherever the service finished. If that object is destroyed first, the
  // continuation does not run.
  runSyncOperation(deps_.enableCloudSync).then(context(), [this, loadFailed](const SyncOutcome& started) {
    if (!started) {
      logDebug(QStringLiteral("SyncSettingsCubit: failed to start sync: ") + syncErrorText(started.error()));
      loadFailed();
      return;
    }
    listenToSyncState();
  });
}

QFuture<bool> SyncSettingsCubit::toggleCloudSync(bool enable) {
  const auto toggleFailed = [this](const QString& why) {
    logDebug(QStringLiteral("Error toggling cloud sync: ") + why);
    emitState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               QStringLiteral("Failed to toggle cloud sync")));
    return false;
  };
  // Refused before anything is written; switching off needs no credentials.
  if (enable && !state().credentialsConfigured) {
    emitState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                               QStringLiteral("Cloud sync requires configuration. Please set up your credentials "
                                              "in .env file.")));
    return QtFuture::makeReadyFuture(false);
  }
  // Written before the service is asked, so a store failure leaves the service and the shown
  // switch as they were.
  if (auto stored = deps_.preferences->setBool(kCloudSyncEnabledPreference, enable); !stored) {
    return QtFuture::makeReadyFuture(toggleFailed(redactSecrets(QString::fromStdString(stored.error().message))));
  }
  const bool backend = deps_.isBackendInitialized && deps_.isBackendInitialized();
  // With no backend client nothing will connect: say so rather than wait.
  const QString status = enable && backend ? kSyncConnecting : kSyncOfflineDisabled;
  emitState(state().copyWith(enable, std::nullopt, std::nullopt, status));
  // Only switching on stops here. Switching off still runs disconnect without a backend, and on
  // success the text goes from "Offline (disabled)" to "Offline".
  if (enable && !backend) return QtFuture::makeReadyFuture(true);
  return runSyncOperation(enable ? deps_.enableCloudSync : deps_.disconnect)
      .then(context(), [this, enable, toggleFailed](const SyncOutcome& done) {
        if (!done) return toggleFailed(syncErrorText(done.error()));
        if (enable) {
          listenToSyncState();
        } else {
          // The connection flag is cleared here because the emission before disconnecting left it
          // unchanged.
          emitState(state().copyWith(std::nullopt, std::nullopt, false, kSyncOffline));
        }
        return true;
      });
}

QFuture<void> SyncSettingsCubit::syncNow() {
  if (!state().cloudSyncEnabled || !state().credentialsConfigured) return QtFuture::makeReadyFuture();
  // No connection flag is passed, so isConnected keeps its value while the sync runs.
  emitStatus(QStringLiteral("Syncing..."));
  return runSyncOperation(deps_.syncNow).then(context(), [this](const SyncOutcome& done) {
    if (!done) {
      logDebug(QStringLiteral("Error during syncNow: ") + syncErrorText(done.error()));
      emitState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, kSyncErrorStatus, std::nullopt,
                                 QStringLiteral("Sync failed. Please try again.")));
      return;
    }
    // Otherwise the state stream tells how it goes.
    if (deps_.connectionState && deps_.connectionState() == SyncConnectionState::connected) {
      // A successful call is not enough for this text: the service must also report itself
      // connected at this moment.
      emitStatus(QStringLiteral("Synced"), true);
    }
  });
}

QFuture<void> SyncSettingsCubit::resetSyncCache() {
  if (!state().cloudSyncEnabled || !state().credentialsConfigured) return QtFuture::makeReadyFuture();
  emitStatus(QStringLiteral("Resetting..."));
  return runSyncOperation(deps_.resetSyncCache).then(context(), [this](const SyncOutcome& done) {
    if (!done) {
      logDebug(QStringLiteral("Error during resetSyncCache: ") + syncErrorText(done.error()));
      emitState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, kSyncErrorStatus, std::nullopt,
                                 QStringLiteral("Cache reset failed. Please try again.")));
      return;
    }
    // Unlike in syncNow, success here sets a text in either case: when the service is not
    // connected, or connectionState is unset, "Reconnecting..." replaces "Resetting...".
    if (deps_.connectionState && deps_.connectionState() == SyncConnectionState::connected) {
      emitStatus(QStringLiteral("Synced"), true);
    } else {
      emitStatus(QStringLiteral("Reconnecting..."));
    }
  });
}

// The argument-free copy keeps every field but the error, which copyWith resets when none is
// given.
void SyncSettingsCubit::clearError() { emitState(state().copyWith()); }

QString pendingChangesText(std::int64_t count) {
  // Only 1 takes the singular; 0 goes with the plural, "0 local changes".
  return count == 1 ? QStringLiteral("1 local change has not reached the server yet.")
                    : QStringLiteral("%1 local changes have not reached the server yet.").arg(count);
}

std::int64_t SyncSettingsCubit::pendingUploadCount() const {
  if (!deps_.pendingUploads) return 0;
  return deps_.pendingUploads().value_or(0);
}

QFuture<bool> SyncSettingsCubit::uploadPendingChanges() {
  // With no way to upload, the count alone decides: 3 waiting changes give false, 0 gives true.
  if (!deps_.uploadPending) return QtFuture::makeReadyFuture(pendingUploadCount() == 0);
  emitStatus(QStringLiteral("Syncing..."));
  // The result goes to the caller and emits no status of its own; the text that follows
  // "Syncing..." comes from the state stream or from another call.
  return deps_.uploadPending();
}

void SyncSettingsCubit::listenToSyncState() {
  // Loading and each successful switch-on come here, so without the flag every connection change
  // would be emitted once per subscription. The flag is not reset when sync is switched off; a
  // later switch-on keeps using the first subscription.
  if (listening_ || !deps_.stateStream) return;
  listening_ = true;
  // A stream error shows "Error" and clears the connection flag; its own text is not used.
  track(deps_.stateStream().listen(
      [this](const SyncConnectionState& connection) {
        emitStatus(syncStatusText(connection), connection == SyncConnectionState::connected);
      },
      [this](const std::string&) { emitStatus(kSyncErrorStatus, false); }));
  // The stream tells of changes only: a state the service reached before this
  // listener came (a busy start-up connects first) is taken as it stands;
  // "disconnected" is also where it starts, so it leaves "Checking...".
  if (deps_.connectionState) {
    const SyncConnectionState now = deps_.connectionState();
    if (now != SyncConnectionState::disconnected) emitStatus(syncStatusText(now), now == SyncConnectionState::connected);
  }
}

// Passing no error clears the one on show: after a failed sync, the next connection change
// replaces "Error" and also removes "Sync failed. Please try again.".
void SyncSettingsCubit::emitStatus(const QString& status, std::optional<bool> isConnected) {
  emitState(state().copyWith(std::nullopt, std::nullopt, isConnected, status));
}

}  // namespace tellwick::settings
