#include "core/database/migrations/migration_handler.h"

#include "core/database/app_database.h"
#include "core/database/migrations/board_pin_repair.h"
#include "core/database/migrations/legacy_table_repair.h"
#include "core/database/migrations/manuscript_folder_flags.h"
#include "core/database/migrations/row_default_repair.h"
#include "core/database/migrations/schema_lookup.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

Result<void, DatabaseError> run(sql::Database& db, const char* statement) {
  auto done = db.execute(statement);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

constexpr const char* kProjectAssets =
    "CREATE TABLE IF NOT EXISTS project_assets ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "project_id TEXT NOT NULL, "
    "file_name TEXT NOT NULL, "
    "mime_type TEXT NOT NULL, "
    "size_bytes INTEGER NOT NULL, "
    "width_px INTEGER, "
    "height_px INTEGER, "
    "local_path TEXT NOT NULL, "
    "asset_type TEXT NOT NULL DEFAULT 'image', "
    "created_at TEXT NOT NULL)";

constexpr const char* kLayoutPages =
    "CREATE TABLE IF NOT EXISTS layout_pages ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "document_id TEXT NOT NULL, "
    "project_id TEXT NOT NULL, "
    "page_number INTEGER NOT NULL, "
    "template_id TEXT, "
    "page_width REAL, "
    "page_height REAL, "
    "background_color_hex TEXT, "
    "background_image_asset_id TEXT, "
    "content_anchor TEXT, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)";

constexpr const char* kLayoutElements =
    "CREATE TABLE IF NOT EXISTS layout_elements ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "page_id TEXT NOT NULL, "
    "project_id TEXT NOT NULL, "
    "type TEXT NOT NULL, "
    "x REAL NOT NULL, "
    "y REAL NOT NULL, "
    "width REAL NOT NULL, "
    "height REAL NOT NULL, "
    "rotation REAL NOT NULL DEFAULT 0, "
    "z_index INTEGER NOT NULL DEFAULT 0, "
    "content_json TEXT, "
    "style_json TEXT, "
    "locked INTEGER NOT NULL DEFAULT 0, "
    "visible INTEGER NOT NULL DEFAULT 1, "
    "opacity REAL NOT NULL DEFAULT 1.0, "
    "flow_order INTEGER, "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)";

constexpr const char* kLayoutTemplates =
    "CREATE TABLE IF NOT EXISTS layout_templates ("
    "id TEXT NOT NULL PRIMARY KEY, "
    "project_id TEXT NOT NULL, "
    "name TEXT NOT NULL, "
    "description TEXT NOT NULL DEFAULT '', "
    "is_built_in INTEGER NOT NULL DEFAULT 0, "
    "page_width REAL, "
    "page_height REAL, "
    "elements_json TEXT NOT NULL DEFAULT '[]', "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)";

constexpr const char* kAiUsageLog =
    "CREATE TABLE IF NOT EXISTS ai_usage_log ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "feature TEXT NOT NULL, "
    "provider TEXT NOT NULL, "
    "input_tokens INTEGER NOT NULL DEFAULT 0, "
    "output_tokens INTEGER NOT NULL DEFAULT 0, "
    "total_tokens INTEGER NOT NULL DEFAULT 0, "
    "project_id TEXT, "
    "timestamp TEXT NOT NULL)";

// The assistant's undoable edit sessions: they hold the earlier text of the
// documents a plan rewrote, so they live here rather than in a plain file.
constexpr const char* kAiSessions =
    "CREATE TABLE IF NOT EXISTS ai_sessions ("
    "project_id TEXT NOT NULL PRIMARY KEY, "
    "records_json TEXT NOT NULL, "
    "updated_at TEXT NOT NULL)";

}  // namespace

MigrationStrategy migrationStrategy() {
  return MigrationStrategy{
      .onCreate = [](AppDatabase&) -> Result<void, DatabaseError> { return {}; },
      .onUpgrade = [](AppDatabase&, int, int) -> Result<void, DatabaseError> { return {}; },
      .beforeOpen = &runBeforeOpenSequence,
  };
}

Result<void, DatabaseError> runMigrationStrategy(AppDatabase& db, const MigrationStrategy& strategy) {
  sql::Database& connection = db.connection();
  auto stored = connection.userVersion();
  if (!stored) return fail(DatabaseError(stored.error()));
  const int version = stored.value();
  const int target = db.schemaVersion();
  if (version == 0) {
    if (strategy.onCreate) {
      if (auto created = strategy.onCreate(db); !created) return created;
    }
  } else if (version != target && strategy.onUpgrade) {
    if (auto upgraded = strategy.onUpgrade(db, version, target); !upgraded) return upgraded;
  }
  if (strategy.beforeOpen) {
    if (auto prepared = strategy.beforeOpen(db); !prepared) return prepared;
  }
  if (version != target) {
    auto set = connection.setUserVersion(target);
    if (!set) return fail(DatabaseError(set.error()));
  }
  return {};
}

namespace {

// A project's rows by project and trash state, with what the manuscript's
// word count sums: the binder's lists, its trash and the recount after every
// autosave read this index instead of every document's whole text.
Result<void, DatabaseError> indexDocumentsByProject(AppDatabase& db) {
  sql::Database& connection = db.connection();
  auto exists = tableExists(connection, "documents");
  if (!exists || !exists.value()) return {};
  auto columns = tableColumns(connection, "documents");
  if (!columns) return {};
  for (const char* column : {"project_id", "is_deleted", "include_in_compile", "word_count"}) {
    if (!columns.value().contains(column)) return {};
  }
  // Only for speed: a database where it cannot be made (a view under the
  // name) opens without it.
  (void)connection.execute(
      "CREATE INDEX IF NOT EXISTS tellwick_documents_by_project ON documents(project_id, is_deleted, "
      "include_in_compile, word_count)");
  // The compendium's reads of its entries, served from this small index
  // alone: the entries' metadata sits after the manuscript's text in each
  // row, which a table read would decrypt page by page to reach it.
  // The assistant's chapter context and its count filter and order by flags
  // that also sit after the text.
  if (columns.value().contains("is_folder") && columns.value().contains("document_type") &&
      columns.value().contains("sort_order")) {
    (void)connection.execute(
        "CREATE INDEX IF NOT EXISTS tellwick_documents_chapters ON documents(project_id, is_deleted, is_folder, "
        "document_type, sort_order, id)");
  }
  // Outlines of a project's binder (the timeline's document choices): names,
  // types and order without the rows' text.
  if (columns.value().contains("is_folder") && columns.value().contains("document_type") &&
      columns.value().contains("sort_order") && columns.value().contains("title")) {
    (void)connection.execute(
        "CREATE INDEX IF NOT EXISTS tellwick_documents_outline ON documents(project_id, is_deleted, sort_order, "
        "title, document_type, is_folder, id)");
  }
  if (columns.value().contains("metadata_json") && columns.value().contains("sort_order") &&
      columns.value().contains("title")) {
    (void)connection.execute(
        "CREATE INDEX IF NOT EXISTS tellwick_documents_compendium ON documents(project_id, is_deleted, sort_order, "
        "id, title, metadata_json) WHERE instr(metadata_json, 'ymraEntityType') > 0");
  }
  return {};
}

// The names of a project's characters and locations in list order, read
// from these small indexes alone: the timeline's choices and the event
// editor's need no whole profile.
Result<void, DatabaseError> indexWorldbuildingNames(AppDatabase& db) {
  sql::Database& connection = db.connection();
  for (const char* table : {"characters", "locations"}) {
    auto exists = tableExists(connection, table);
    if (!exists || !exists.value()) continue;
    auto columns = tableColumns(connection, table);
    if (!columns) continue;
    bool complete = true;
    for (const char* column : {"project_id", "name", "created_at"}) complete = complete && columns.value().contains(column);
    if (!complete) continue;
    // Only for speed: a database where it cannot be made opens without it.
    (void)connection.execute("CREATE INDEX IF NOT EXISTS tellwick_" + std::string(table) + "_names ON " + table +
                             "(project_id, name, created_at, id)");
  }
  // Character search compares these columns of every character of the
  // project: this index alone holds them, so a search never decrypts the
  // profiles' pages to reach the notes behind their long fields.
  if (auto exists = tableExists(connection, "characters"); exists && exists.value()) {
    if (auto columns = tableColumns(connection, "characters")) {
      bool complete = true;
      for (const char* column : {"project_id", "name", "full_name", "aliases_json", "notes"}) {
        complete = complete && columns.value().contains(column);
      }
      if (complete) {
        (void)connection.execute(
            "CREATE INDEX IF NOT EXISTS tellwick_characters_search ON characters(project_id, name, full_name, "
            "aliases_json, notes)");
      }
    }
  }
  return {};
}

}  // namespace

Result<void, DatabaseError> runBeforeOpenSequence(AppDatabase& db) {
  const MigrationStep steps[] = {
      &recoverInterruptedLegacyRepairs, &repairLegacySyncManagedTables, &repairProjectsTableDefaults,
      &repairDocumentsTableDefaults,    &repairBoardsTableDefaults,     &repairPinsTableDefaults,
      &deduplicateScratchpadEntries,    &ensureLocalOnlyTables,         &indexDocumentsByProject,
      &indexWorldbuildingNames,         &includeManuscriptFolders,
  };
  for (const auto& step : steps) {
    if (auto done = step(db); !done) return done;
  }
  return {};
}

Result<void, DatabaseError> ensureLocalOnlyTables(AppDatabase& db) {
  sql::Database& connection = db.connection();
  if (auto made = run(connection, kProjectAssets); !made) return made;
  if (auto made = run(connection, kLayoutPages); !made) return made;
  auto columns = connection.select("PRAGMA table_info('layout_pages')");
  if (!columns) return fail(DatabaseError(columns.error()));
  const bool hasAnchor = std::any_of(columns.value().begin(), columns.value().end(),
                                     [](const sql::Row& row) { return row["name"].asText() == "content_anchor"; });
  if (!hasAnchor) {
    if (auto added = run(connection, "ALTER TABLE layout_pages ADD COLUMN content_anchor TEXT"); !added) return added;
  }
  if (auto made = run(connection, kLayoutElements); !made) return made;
  if (auto made = run(connection, kLayoutTemplates); !made) return made;
  if (auto made = run(connection, kAiSessions); !made) return made;
  // Every one of them is read by project (and pages by document).
  for (const char* index : {
           "CREATE INDEX IF NOT EXISTS idx_project_assets_project_id ON project_assets(project_id)",
           "CREATE INDEX IF NOT EXISTS idx_layout_pages_project_id ON layout_pages(project_id)",
           "CREATE INDEX IF NOT EXISTS idx_layout_pages_document_id ON layout_pages(document_id)",
           "CREATE INDEX IF NOT EXISTS idx_layout_elements_project_id ON layout_elements(project_id)",
           "CREATE INDEX IF NOT EXISTS idx_layout_elements_page_id ON layout_elements(page_id)",
           "CREATE INDEX IF NOT EXISTS idx_layout_templates_project_id ON layout_templates(project_id)",
       }) {
    if (auto made = run(connection, index); !made) return made;
  }
  return createAiUsageLogTable(db);
}

Result<void, DatabaseError> createAiUsageLogTable(AppDatabase& db) {
  sql::Database& connection = db.connection();
  if (auto made = run(connection, kAiUsageLog); !made) return made;
  if (auto made = run(connection, "CREATE INDEX IF NOT EXISTS idx_ai_usage_log_timestamp ON ai_usage_log(timestamp)");
      !made) {
    return made;
  }
  return run(connection, "CREATE INDEX IF NOT EXISTS idx_ai_usage_log_feature ON ai_usage_log(feature)");
}

}  // namespace tellwick::database
