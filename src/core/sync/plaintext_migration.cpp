#include "core/sync/sync_service.h"

namespace tellwick::sync {

// The conversion of a plaintext file is not built yet: it reports a failure
// that touched nothing, so the open goes on without encryption.
Result<MigrationExecutionResult, SyncError> SyncService::tryMigratePlaintextDatabase(const QString&,
                                                                                    const std::string&) {
  return MigrationExecutionResult{
      LocalDatabaseMigrationResult{LocalDatabaseMigrationStatus::failed, std::string("PlaintextMigrationUnavailable"),
                                   std::nullopt},
      std::nullopt};
}

}  // namespace tellwick::sync
