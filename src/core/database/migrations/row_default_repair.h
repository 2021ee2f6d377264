#pragma once

// Mending rows that the typed tables cannot read: NULL or blank values in
// required columns of projects and documents, and scratchpad entries written
// twice for one project. Plain SQL, each repair doing nothing when its table
// is missing. Their writes are local-only: the backend never sees them.
// Errors are passed on (before open they fail the open).

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

Result<void, DatabaseError> repairProjectsTableDefaults(AppDatabase& db);
// Also deletes rows without an id or a project id. Rules whose column the
// table lacks are left out.
Result<void, DatabaseError> repairDocumentsTableDefaults(AppDatabase& db);
// Keeps each project's entry with the latest updated_at.
Result<void, DatabaseError> deduplicateScratchpadEntries(AppDatabase& db);

}  // namespace tellwick::database
