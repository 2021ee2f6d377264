#pragma once

// The typed database's migration strategy: creation and upgrade steps (both
// empty: the sync layer owns the synced tables), and the before-open
// sequence that mends older files and creates the local-only tables.

#include <functional>

#include "core/database/tables/database_error.h"
#include "platform/result/result.h"

namespace tellwick::database {

class AppDatabase;

using MigrationStep = std::function<Result<void, DatabaseError>(AppDatabase& db)>;
using UpgradeStep = std::function<Result<void, DatabaseError>(AppDatabase& db, int from, int to)>;

struct MigrationStrategy {
  MigrationStep onCreate;
  UpgradeStep onUpgrade;
  MigrationStep beforeOpen;
};

MigrationStrategy migrationStrategy();

// Reads the user version (0: a new file), runs creation or upgrade, then
// the before-open step, and sets the user version to the schema version
// when it differed (a newer file is set back). The first error ends it.
Result<void, DatabaseError> runMigrationStrategy(AppDatabase& db, const MigrationStrategy& strategy);

// The before-open steps, in order, each finished before the next.
Result<void, DatabaseError> runBeforeOpenSequence(AppDatabase& db);

// Creates the local-only tables (project_assets, layout_pages,
// layout_elements, layout_templates, ai_sessions, ai_usage_log) when missing, and adds
// layout_pages.content_anchor to a table made by an older version.
Result<void, DatabaseError> ensureLocalOnlyTables(AppDatabase& db);
Result<void, DatabaseError> createAiUsageLogTable(AppDatabase& db);

}  // namespace tellwick::database
