#pragma once

// The composition root: fills the process-wide locator (getIt) once, in a
// fixed order: security, the local database and the backend, AppDatabase,
// repositories and services, the moves of legacy preference data, state
// holders, settings state holders. Nothing is built at registration time
// except what the database open and the legacy moves look up.

#include <QFuture>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/sync/sync_error.h"
#include "platform/result/result.h"

namespace tellwick {

class PreferenceStore;
class SecureStore;

inline constexpr std::chrono::milliseconds kBackendInitTimeout{5000};

struct DependencyOptions {
  bool cloudSyncEnabled = false;
  bool supabaseAuthEnabled = false;
  // The process's preference store, already loaded; registered as PreferenceStore.
  std::shared_ptr<PreferenceStore> preferences;
  // The key store behind the database key; by default the system's.
  std::function<std::shared_ptr<SecureStore>()> secureStore;
  // Unset: QTimer. The bound on a key-store request (security::kKeyStoreAnswerTimeout).
  std::function<void(std::chrono::milliseconds, std::function<void()>)> keyStoreTimer;
  // Told true when the database open starts waiting for the key store, false once it stops.
  std::function<void(bool waiting)> keyStoreWaiting;
  // Told (rows mended, rows to mend) while the open repairs old rows
  // (AppDatabase::RepairProgress), on the UI thread's event loop while a
  // worker repairs.
  std::function<void(std::int64_t done, std::int64_t total)> libraryRepairProgress;
  // How long start-up waits for the backend client before going offline.
  std::chrono::milliseconds backendInitTimeout = kBackendInitTimeout;
};

// Finishes when every step is done. Fails only when the local database
// cannot be opened (logged as "CRITICAL: PowerSync initialization failed
// after recovery: <error>"); a slow or failing backend only means offline.
QFuture<Result<void, sync::SyncError>> configureDependencies(DependencyOptions options);

// Ends the library's open-time steps if they still run on their worker (the
// batch in progress is rolled back whole) and waits for it; the open then
// ends as stopped. For a quit during start-up.
void stopLibraryPreparation();

}  // namespace tellwick
