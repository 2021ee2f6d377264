#include "core/database/migrations/legacy_table_repair.h"

namespace tellwick::database {

Result<void, DatabaseError> recoverInterruptedLegacyRepairs(AppDatabase&) { return {}; }

Result<void, DatabaseError> repairLegacySyncManagedTables(AppDatabase&) { return {}; }

}  // namespace tellwick::database
