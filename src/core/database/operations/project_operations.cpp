#include "core/database/operations/project_operations.h"

#include <QDir>

#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/database/app_database.h"
#include "core/database/operations/idea_board_operations.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/continuity_facts_table.h"
#include "core/database/tables/documents_table.h"
#include "core/database/tables/table_base.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/paths/app_paths.h"
#include "platform/sql/database.h"

namespace tellwick::database {

namespace {

DateTime projectStamp() { return DateTime::nowUtc(); }

// The tables cleared by project id, children before the rows they hang on;
// documents and the project row come last. A new table that hangs on a
// project goes here (the purge test finds any that is missing).
constexpr const char* kProjectTables[] = {
    "canvas_drawings", "idea_board_links", "idea_board_pins", "idea_boards", "scratchpad_entries",
    "chat_messages", "document_snapshots", "document_tags", "tracked_changes", "comments", "bookmarks",
    "share_links", "relationships", "characters", "locations", "organizations", "plot_points", "plotlines",
    "timeline_events", "tags", "collections", "calendar_systems", "goals", "writing_sessions", "series_books",
    "shared_character_overrides", "project_assets", "layout_elements", "layout_pages", "layout_templates",
    "named_styles", "doc_field_values", "doc_field_definitions", "export_presets", "project_labels",
    "project_statuses", "ai_sessions"};

// Synced tables without a table class, cleared by statement: by project,
// and those that link a document by its documents too.
constexpr struct {
  const char* table;
  bool byDocument;
} kUntypedProjectTables[] = {
    {"applied_templates", false}, {"beat_links", true},         {"world_elements", true},
    {"custom_fields", false},     {"export_history", false},    {"external_comments", true},
    {"writing_layout_presets", false},
};

const char* const kAllLive = "deleted_at IS NULL";
const char* const kHomeOrder = "last_opened_at DESC, updated_at DESC";

template <class T>
void projectDefaultIfAbsent(Value<T>& v, T fallback) {
  if (!v.present()) v = Value<T>(std::move(fallback));
}

Result<void, DatabaseError> runProjectStatement(AppDatabase& db, const std::string& statement, const std::vector<sql::Value>& args) {
  if (auto done = db.connection().execute(statement, args); !done) return fail(DatabaseError(done.error()));
  return {};
}

// Rows that hang on one of the project's documents; their writers may leave
// the project id out, so they go by document, whatever their own project id says.
constexpr struct {
  const char* table;
  const char* where;
} kDocumentRows[] = {
    {"document_snapshots", "document_id IN (SELECT id FROM documents WHERE project_id = ?)"},
    {"comments", "document_id IN (SELECT id FROM documents WHERE project_id = ?)"},
    {"tracked_changes", "document_id IN (SELECT id FROM documents WHERE project_id = ?)"},
    {"doc_field_values", "document_id IN (SELECT id FROM documents WHERE project_id = ?)"},
    {"document_tags", "document_id IN (SELECT id FROM documents WHERE project_id = ?)"},
    {"notifications", "document_id IN (SELECT id FROM documents WHERE project_id = ?)"},
    {"bookmarks",
     "source_doc_id IN (SELECT id FROM documents WHERE project_id = ?1) OR "
     "target_doc_id IN (SELECT id FROM documents WHERE project_id = ?1)"},
};

// Each board goes whole, by board id, so its pins, links and drawings go
// even where they carry no project id.
Result<void, DatabaseError> deleteProjectBoards(AppDatabase& db, const std::string& id) {
  if (auto open = db.ensureOpen(); !open) return fail(open.error());
  auto boards = db.connection().select("SELECT id FROM idea_boards WHERE project_id = ?", {id});
  if (!boards) return fail(DatabaseError(boards.error()));
  for (const auto& board : boards.value()) {
    if (board.at(0).isNull()) continue;
    if (auto done = IdeaBoardOperations(db).deleteBoard(board.at(0).asText()); !done) return done;
  }
  return {};
}

Result<void, DatabaseError> deleteRows(AppDatabase& db, const std::string& id) {
  if (auto done = deleteProjectBoards(db, id); !done) return done;
  for (const auto& rows : kDocumentRows) {
    const TableBase* table = db.tableNamed(rows.table);
    if (!table) return fail(DatabaseError(ArgumentError{std::string("No table ") + rows.table}));
    if (auto done = table->deleteWhere(Where{rows.where, {id}}); !done) return fail(done.error());
  }
  for (const char* name : kProjectTables) {
    const TableBase* table = db.tableNamed(name);
    if (!table) return fail(DatabaseError(ArgumentError{std::string("No table ") + name}));
    if (auto done = table->deleteWhere(Where{"project_id = ?", {id}}); !done) return fail(done.error());
  }
  // Tables the sync layer makes: a library without it (a test's) lacks them.
  std::set<std::string> present;
  if (auto tables = db.connection().select("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    for (const sql::Row& row : tables.value()) present.insert(row["name"].asText());
  }
  // A series' continuity fact belongs to the series and stays; only its
  // pointer into the purged book goes.
  if (present.contains("continuity_facts")) {
    ContinuityFactsTableCompanion source;
    source.sourceProjectId = Value<std::string>::null();
    source.sourceDocumentId = Value<std::string>::null();
    source.updatedAt = projectStamp();
    if (auto done = db.continuityFactsTable().update(
            source, Where{"source_project_id = ? OR source_document_id IN (SELECT id FROM documents WHERE "
                          "project_id = ?)",
                          {id, id}});
        !done) {
      return fail(done.error());
    }
  }
  for (const auto& rows : kUntypedProjectTables) {
    if (!present.contains(rows.table)) continue;
    const std::string statement =
        std::string("DELETE FROM ") + rows.table + " WHERE project_id = ?1" +
        (rows.byDocument ? " OR document_id IN (SELECT id FROM documents WHERE project_id = ?1)" : "");
    if (auto done = runProjectStatement(db, statement, {id}); !done) return done;
  }
  // Local-only, without a table class.
  if (auto done = runProjectStatement(db, "DELETE FROM ai_usage_log WHERE project_id = ?", {id}); !done) return done;
  if (auto done = db.documentsTable().deleteWhere(Where{"project_id = ?", {id}}); !done) return fail(done.error());
  if (auto done = db.projectsTable().deleteWhere(Where{"id = ?", {id}}); !done) return fail(done.error());
  return {};
}

// The folders of documentsDir() that hold one project's files, each named by the project's id.
constexpr const char* kProjectFolderRoots[] = {
    "assets",    // imported images and covers: assets/<id>
    "projects",  // research files and whatever else the project keeps: projects/<id>/...
};

// documentsDir()/<root>/<id> for each root: only for an id that is a UUID
// (the asset folders' own rule), and never through a link that leads out of
// its root.
void removeProjectFoldersOf(const std::string& id) {
  const QString projectId = QString::fromStdString(id);
  if (!isUuidText(projectId)) return;
  for (const char* root : kProjectFolderRoots) {
    const QString parent = QDir(documentsDir()).filePath(QString::fromLatin1(root));
    auto folder = safeChildPath(parent, projectId);
    if (!folder || !staysInsideOnDisk(parent, folder.value())) {
      logDebug(QStringLiteral("ProjectOperations: the %1 folder of a deleted project leads outside; left alone")
                   .arg(QString::fromLatin1(root)));
      continue;
    }
    QDir dir(folder.value());
    // Links inside are removed, never what they lead to.
    if (dir.exists() && !dir.removeRecursively()) {
      logDebug(QStringLiteral("ProjectOperations: the %1 folder of a deleted project was not removed whole")
                   .arg(QString::fromLatin1(root)));
    }
  }
}

Query projectById(const std::string& id) { return Query{.where = "id = ?", .args = {id}, .limit = 1}; }

}  // namespace

ProjectsTableCompanion ProjectOperations::normalizedProjectCompanion(const ProjectsTableCompanion& given) {
  ProjectsTableCompanion c = given;
  const DateTime at = projectStamp();
  projectDefaultIfAbsent(c.projectType, std::string("general"));
  projectDefaultIfAbsent(c.currentWordCount, std::int64_t{0});
  projectDefaultIfAbsent(c.status, std::string("active"));
  projectDefaultIfAbsent(c.createdAt, at);
  projectDefaultIfAbsent(c.updatedAt, at);
  c.deletedAt = Value<DateTime>::absent();
  return c;
}

Result<void, DatabaseError> ProjectOperations::insertProject(const ProjectsTableCompanion& companion) const {
  auto inserted = db_->projectsTable().insert(normalizedProjectCompanion(companion), InsertMode::insertOrReplace);
  if (!inserted) return fail(inserted.error());
  return {};
}

Result<int, DatabaseError> ProjectOperations::updateProject(const ProjectsTableCompanion& companion) const {
  if (!companion.id.present() || companion.id.isNull()) {
    return fail(DatabaseError(ArgumentError{"updateProject needs the project's id"}));
  }
  ProjectsTableCompanion c;
  c.title = companion.title;
  c.description = companion.description;
  c.projectType = companion.projectType;
  c.author = companion.author;
  c.targetWordCount = companion.targetWordCount;
  c.currentWordCount = companion.currentWordCount;
  c.status = companion.status;
  c.colorLabel = companion.colorLabel;
  c.coverImagePath = companion.coverImagePath;
  c.metadata = companion.metadata;
  c.createdAt = companion.createdAt;
  c.lastOpenedAt = companion.lastOpenedAt;
  c.updatedAt = projectStamp();
  return db_->projectsTable().update(c, Where{"id = ?", {companion.id.value()}});
}

Result<int, DatabaseError> ProjectOperations::updateProjectMetadata(const std::string& id, const Json& metadata) const {
  ProjectsTableCompanion c;
  c.metadata = dumpJson(metadata);
  c.updatedAt = projectStamp();
  return db_->projectsTable().update(c, Where{"id = ?", {id}});
}

Result<int, DatabaseError> ProjectOperations::updateProjectLastOpened(const std::string& id) const {
  ProjectsTableCompanion c;
  c.lastOpenedAt = projectStamp();
  auto opened = db_->projectsTable().update(c, Where{"id = ?", {id}});
  // A library from before the count was kept shows its words once opened.
  if (opened && opened.value() > 0) {
    if (auto counted = refreshManuscriptWordCount(id); !counted) {
      logDebug(QStringLiteral("ProjectOperations: word count not refreshed: %1")
                   .arg(QString::fromStdString(counted.error().logText())));
    }
  }
  return opened;
}

Result<void, DatabaseError> ProjectOperations::refreshManuscriptWordCount(const std::string& id) const {
  auto sum = db_->connection().selectOne(
      "SELECT COALESCE(SUM(word_count), 0) FROM documents "
      "WHERE project_id = ? AND is_deleted = 0 AND include_in_compile = 1",
      {id});
  if (!sum) return fail(DatabaseError(sum.error()));
  const std::int64_t words = sum.value() ? sum.value()->at(0).asInt() : 0;
  ProjectsTableCompanion c;
  c.currentWordCount = words;
  auto written = db_->projectsTable().update(
      c, Where{"id = ? AND current_word_count IS NOT ?", {id, words}});
  if (!written) return fail(written.error());
  return {};
}

Result<int, DatabaseError> ProjectOperations::softDeleteProject(const std::string& id) const {
  ProjectsTableCompanion c;
  c.deletedAt = projectStamp();
  return db_->projectsTable().update(c, Where{"id = ?", {id}});
}

Result<void, DatabaseError> ProjectOperations::restoreSoftDeletedProject(const std::string& id) const {
  // A plain update: a whole-row rewrite would drop columns only sync knows.
  ProjectsTableCompanion c;
  c.deletedAt = Value<DateTime>::null();
  c.updatedAt = projectStamp();
  auto updated = db_->projectsTable().update(c, Where{"id = ?", {id}});
  if (!updated) return fail(updated.error());
  return {};
}

Result<void, DatabaseError> ProjectOperations::deleteProject(const std::string& id) const {
  if (auto done = deleteProjectRows(id); !done) return done;
  removeProjectFolders(id);
  return {};
}

void ProjectOperations::removeProjectFolders(const std::string& id) { removeProjectFoldersOf(id); }

Result<void, DatabaseError> ProjectOperations::deleteProjectRows(const std::string& id) const {
  std::optional<DatabaseError> failure;
  // Freed pages are zeroed, so the deleted text does not linger in the file.
  // The connection's own setting comes back afterwards: it is on from the
  // open, and a purge must not leave later deletions unzeroed.
  auto found = db_->connection().selectOne("PRAGMA secure_delete");
  const bool wasOn = !found || !found.value() || found.value()->at(0).asInt() != 0;
  (void)db_->connection().execute("PRAGMA secure_delete = ON");
  struct SecureDeleteRestore {
    AppDatabase* db;
    bool on;
    ~SecureDeleteRestore() {
      if (!on) (void)db->connection().execute("PRAGMA secure_delete = OFF");
    }
  } secureDeleteRestore{db_, wasOn};
  auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto ran = deleteRows(*db_, id);
    if (ran) return {};
    failure = ran.error();
    return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = ran.error().message()});
  });
  if (failure) return fail(*failure);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

Result<std::optional<ProjectEntry>, DatabaseError> ProjectOperations::getProjectById(const std::string& id) const {
  auto rows = db_->projectsTable().select(projectById(id));
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<ProjectEntry>();
  return std::optional<ProjectEntry>(std::move(rows.value().front()));
}

Stream<std::optional<ProjectEntry>> ProjectOperations::watchProject(const std::string& id) const {
  return mapStream<std::vector<ProjectEntry>, std::optional<ProjectEntry>>(
      db_->projectsTable().watch(projectById(id)), [](const std::vector<ProjectEntry>& rows) {
        return rows.empty() ? std::optional<ProjectEntry>() : std::optional<ProjectEntry>(rows.front());
      });
}

Result<std::vector<ProjectEntry>, DatabaseError> ProjectOperations::getAllProjects() const {
  return db_->projectsTable().select(Query{.where = kAllLive, .orderBy = kHomeOrder});
}

Stream<std::vector<ProjectEntry>> ProjectOperations::watchAllProjects() const {
  return db_->projectsTable().watch(Query{.where = kAllLive, .orderBy = kHomeOrder});
}

Stream<std::vector<ProjectEntry>> ProjectOperations::watchDeletedProjects() const {
  return db_->projectsTable().watch(Query{.where = "deleted_at IS NOT NULL", .orderBy = "deleted_at DESC"});
}

}  // namespace tellwick::database
