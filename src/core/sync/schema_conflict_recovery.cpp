#include "core/sync/sync_service.h"

namespace tellwick::sync {

// Recovery from plain tables that clash with the synced schema is not built
// yet: it gives no handle, and the caller falls back as it would after a
// failed recovery.
std::unique_ptr<SyncDatabase> SyncService::tryResolveSchemaConflicts(const SyncDatabaseOpener&) { return nullptr; }

}  // namespace tellwick::sync
