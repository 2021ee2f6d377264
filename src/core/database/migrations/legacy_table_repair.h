#pragma once

// Rebuilding tables that older versions kept as plain tables with another
// layout. Both steps are placeholders that change nothing until the rebuild
// is written; the before-open sequence already calls them in their place.

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

// Gives working tables of a rebuild that was cut off their names back.
Result<void, DatabaseError> recoverInterruptedLegacyRepairs(AppDatabase& db);
// Rebuilds plain tables whose layout is not the expected one.
Result<void, DatabaseError> repairLegacySyncManagedTables(AppDatabase& db);

}  // namespace tellwick::database
