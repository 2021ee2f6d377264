#include "core/database/migrations/manuscript_folder_flags.h"

#include "core/database/app_database.h"
#include "core/database/local_only_writes.h"
#include "core/database/migrations/schema_lookup.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

constexpr const char* kExcludedFolders = "is_folder = 1 AND include_in_compile = 0";

// The excluded folders without a kind of their own and no choice of the
// writer's, less those with a folder of another kind above them (UNION
// ends a walk round a parent loop).
constexpr const char* kInclude =
    "UPDATE documents SET include_in_compile = 1 WHERE is_folder = 1 AND include_in_compile = 0 "
    "AND COALESCE(folder_type, '') = '' AND instr(COALESCE(metadata_json, ''), 'formatInclusion') = 0 "
    "AND id NOT IN (WITH RECURSIVE above(id, parent) AS ("
    "SELECT id, parent_id FROM documents WHERE is_folder = 1 AND include_in_compile = 0 "
    "UNION SELECT above.id, d.parent_id FROM above JOIN documents d ON d.id = above.parent) "
    "SELECT above.id FROM above JOIN documents a ON a.id = above.parent "
    "WHERE COALESCE(a.folder_type, '') NOT IN ('', 'manuscript'))";

}  // namespace

Result<void, DatabaseError> includeManuscriptFolders(AppDatabase& db) {
  sql::Database& connection = db.connection();
  auto exists = tableExists(connection, "documents");
  if (!exists || !exists.value()) return {};
  auto columns = tableColumns(connection, "documents");
  if (!columns) return {};
  for (const char* column : {"id", "parent_id", "is_folder", "include_in_compile", "folder_type", "metadata_json"}) {
    if (!columns.value().contains(column)) return {};
  }
  // The rows to look at are few (the binder's own folders and those the
  // writer left out): this index spares every open a read of every row.
  // A database where it cannot be made (a view under the name) does without.
  (void)connection.execute(std::string("CREATE INDEX IF NOT EXISTS tellwick_documents_excluded_folders ON documents(id) "
                                       "WHERE ") +
                           kExcludedFolders);
  LocalOnlyWriteScope localOnly(db.localOnlyWrites());
  auto done = connection.execute(kInclude);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

}  // namespace tellwick::database
