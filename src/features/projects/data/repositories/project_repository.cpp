/*
 * Carries project records to and from the database. Reads and watches turn rows into entities
 * through mapToEntity; writes fill a companion whose unset fields leave their columns alone, so a
 * method states exactly which columns it changes. Changes to the story template and to the
 * archived status read the whole record, alter a copy and write it back through updateProject.
 * Deleting, restoring and purging first pass an ownership check, which compares the stored owner
 * with the id the sign-in callback gives at that moment.
 */
#include "features/projects/data/repositories/project_repository.h"

#include <set>

#include "core/database/app_database.h"
#include "core/database/migrations/row_default_repair.h"
#include "core/database/operations/document_operations.h"
#include "core/database/operations/project_operations.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/projects_table.h"
#include "core/sync/upload_queue.h"
#include "features/documents/domain/node_id.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace tellwick::projects {

using database::DatabaseError;
using database::ProjectEntry;
using database::ProjectsTableCompanion;
using database::Value;
using database::Where;

namespace {

// The distance between a new project and the last one, which leaves 999 unused whole numbers
// between the two.
constexpr std::int64_t kSortStep = 1000;

// Stored stamps are UTC, so that they sort as texts; records hold local times.
DateTime nowUtc() { return DateTime::nowUtc(); }
// An empty date becomes an explicit null, which overwrites the column; an unset companion field
// would keep the old stamp instead.
Value<DateTime> stored(const std::optional<DateTime>& d) {
  return d ? Value<DateTime>(d->toUtc()) : Value<DateTime>::null();
}

// Keeps the error and drops the int, so callers of the methods built on this get success or
// failure and no count.
Result<void, DatabaseError> asVoid(const Result<int, DatabaseError>& r) {
  if (!r) return fail(r.error());
  return {};
}

std::vector<ProjectEntity> toEntities(const std::vector<ProjectEntry>& rows) {
  std::vector<ProjectEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(ProjectRepository::mapToEntity(row));
  return out;
}

}  // namespace

// The database is held by pointer and must outlive the repository. The callback is kept rather
// than its result, so a sign-in or sign-out after construction counts from the next call on.
ProjectRepository::ProjectRepository(database::AppDatabase& db, CurrentUserId currentUserId)
    : db_(&db), currentUserId_(std::move(currentUserId)) {}

ProjectEntity ProjectRepository::mapToEntity(const ProjectEntry& row) { return ProjectEntity::fromEntry(row); }

// Takes the largest sort order among live projects and adds one step: 3000 gives 4000. Projects in
// Recently Deleted do not count, so their numbers may be given out again.
Result<std::int64_t, DatabaseError> ProjectRepository::nextSortOrder() {
  auto row = db_->connection().selectOne("SELECT MAX(sort_order) AS max_order FROM projects WHERE deleted_at IS NULL");
  if (!row) return fail(DatabaseError(row.error()));
  std::int64_t largest = 0;
  // MAX over no rows still yields one row, holding null. The largest then stays 0 and the first
  // project gets 1000.
  if (row.value() && !(*row.value())["max_order"].isNull()) largest = (*row.value())["max_order"].asInt();
  return largest + kSortStep;
}

// The returned record is built from the same id, time and sort order as the inserted row, not read
// back from it. A column added to the insert therefore has to be set in the entity below as well,
// or the caller sees a record that differs from the stored one.
Result<ProjectEntity, DatabaseError> ProjectRepository::createProject(const std::string& title,
                                                                      const std::optional<std::string>& description,
                                                                      ProjectType projectType) {
  const std::string id = createNodeId();
  const DateTime now = nowUtc();
  auto sortOrder = nextSortOrder();
  if (!sortOrder) return fail(sortOrder.error());

  ProjectsTableCompanion c;
  c.id = id;
  // Without a callback the owner is stored as null, and isOwnedByAnother later answers false for
  // such a project.
  c.userId = currentUserId_ ? Value<std::string>(currentUserId_()) : Value<std::string>::null();
  c.title = title;
  c.description = description;
  c.projectType = projectTypeStoredName(projectType);
  c.author = Value<std::string>::null();
  c.targetWordCount = Value<std::int64_t>::null();
  c.colorLabel = Value<std::string>::null();
  c.currentWordCount = std::int64_t{0};
  c.status = projectStatusName(ProjectStatus::active);
  c.createdAt = now;
  c.updatedAt = now;
  c.lastOpenedAt = now;
  c.sortOrder = sortOrder.value();
  // Nothing is returned as a project until the row is in; a failed insert passes its error on.
  if (auto inserted = database::ProjectOperations(*db_).insertProject(c); !inserted) return fail(inserted.error());

  ProjectEntity e;
  e.id = id;
  e.title = title;
  e.description = description;
  e.projectType = projectType;
  e.currentWordCount = 0;
  e.status = ProjectStatus::active;
  e.sortOrder = sortOrder.value();
  e.createdAt = now.toLocal();
  e.updatedAt = now.toLocal();
  e.lastOpenedAt = now.toLocal();
  return e;
}

// The order within a list is the order in which missing folders are numbered. An unknown type gets
// the short manuscript and notes pair, unlike an absent type, which the caller turns into "novel"
// beforehand.
std::vector<DefaultFolderSpec> ProjectRepository::defaultFoldersForProjectType(std::string_view storedType) {
  const DefaultFolderSpec manuscript{"Manuscript", "manuscript"}, characters{"Characters", "characters"},
      locations{"Locations", "locations"}, notes{"Notes", "notes"}, research{"Research", "research"},
      lore{"Lore", "lore"}, items{"Items", "items"}, sessions{"Sessions", "sessions"};
  if (storedType == "novel") return {manuscript, characters, locations, notes, research};
  if (storedType == "short_story" || storedType == "research") return {manuscript, notes, research};
  if (storedType == "screenplay") return {manuscript, characters, notes, research};
  if (storedType == "ttrpg_module") return {manuscript, characters, locations, lore, items, sessions};
  return {manuscript, notes};
}

// Can be run repeatedly: folders found by title are skipped, so a second run on an unchanged
// binder inserts nothing. Titles are compared exactly, and a folder the writer has renamed is
// created anew under its default title.
Result<void, DatabaseError> ProjectRepository::ensureDefaultBinderStructure(
    const std::string& projectId, const std::optional<std::string>& projectType) {
  const database::DocumentOperations documents(*db_);
  auto roots = documents.getRootDocuments(projectId);
  if (!roots) return fail(roots.error());

  std::set<std::string> folderTitles;
  std::optional<std::int64_t> largest;
  for (const auto& row : roots.value()) {
    // A plain document titled "Notes" does not stand in for the folder, so the title is collected
    // from folders alone.
    if (row.isFolder) folderTitles.insert(row.title);
    // The maximum runs over documents as well as folders, so that new folders land after whatever
    // is already at the root.
    if (!largest || row.sortOrder > *largest) largest = row.sortOrder;
  }
  // An empty binder starts at 0. With Manuscript at 0 and Notes at 1, a novel gets Characters at
  // 2, Locations at 3 and Research at 4.
  std::int64_t next = largest ? *largest + 1 : 0;
  const DateTime now = nowUtc();

  for (const auto& spec : defaultFoldersForProjectType(projectType.value_or("novel"))) {
    if (folderTitles.contains(spec.title)) continue;
    database::DocumentsTableCompanion c;
    c.id = createNodeId();
    c.projectId = projectId;
    c.parentId = Value<std::string>::null();
    c.title = spec.title;
    c.content = std::string();
    c.documentType = std::string("folder");
    c.sortOrder = next;
    c.depth = std::int64_t{0};
    c.isExpanded = true;
    c.isFolder = true;
    c.includeInCompile = false;
    c.status = std::string("draft");
    c.wordCount = std::int64_t{0};
    c.characterCount = std::int64_t{0};
    c.folderType = spec.folderType;
    c.createdAt = now;
    c.updatedAt = now;
    // Stops at the first failed insert. Folders added before it are not undone here; a later call
    // finds them by title and goes on with the rest.
    if (auto inserted = documents.insertDocument(c); !inserted) return inserted;
    // Advanced after an insert and not for a skipped folder, so the new numbers have no gaps.
    ++next;
  }
  return {};
}

// Keeps two cases apart: a failed query is an error, while an id without a row is a success
// holding none. Callers test both before using the record.
Result<std::optional<ProjectEntity>, DatabaseError> ProjectRepository::getProjectById(const std::string& projectId) {
  auto row = database::ProjectOperations(*db_).getProjectById(projectId);
  if (!row) return fail(row.error());
  if (!row.value()) return std::optional<ProjectEntity>();
  return std::optional<ProjectEntity>(mapToEntity(*row.value()));
}

Result<std::vector<ProjectEntity>, DatabaseError> ProjectRepository::getAllProjects() {
  auto rows = database::ProjectOperations(*db_).getAllProjects();
  if (!rows) return fail(rows.error());
  return toEntities(rows.value());
}

Stream<std::optional<ProjectEntity>> ProjectRepository::watchProject(const std::string& projectId) {
  // A missing row is passed on as none, so watchers handle the same two shapes as callers of
  // getProjectById.
  return database::mapStream<std::optional<ProjectEntry>, std::optional<ProjectEntity>>(
      database::ProjectOperations(*db_).watchProject(projectId), [](const std::optional<ProjectEntry>& row) {
        return row ? std::optional<ProjectEntity>(mapToEntity(*row)) : std::nullopt;
      });
}

Stream<std::vector<ProjectEntity>> ProjectRepository::watchAllProjects() {
  return database::mapStream<std::vector<ProjectEntry>, std::vector<ProjectEntity>>(
      database::ProjectOperations(*db_).watchAllProjects(), &toEntities);
}

Stream<std::vector<ProjectEntity>> ProjectRepository::watchDeletedProjects() {
  return database::mapStream<std::vector<ProjectEntry>, std::vector<ProjectEntity>>(
      database::ProjectOperations(*db_).watchDeletedProjects(), &toEntities);
}

// The whole record is written, so an empty optional field clears its column. Pass a record read
// recently; a stale one puts its old values back over newer ones.
Result<void, DatabaseError> ProjectRepository::updateProject(const ProjectEntity& project) {
  ProjectsTableCompanion c;
  c.id = project.id;
  c.title = project.title;
  c.description = project.description;
  c.projectType = projectTypeStoredName(project.projectType);
  c.author = project.author;
  c.targetWordCount = project.targetWordCount;
  c.currentWordCount = project.currentWordCount;
  c.status = projectStatusName(project.status);
  c.colorLabel = project.colorLabel;
  c.coverImagePath = project.coverImagePath;
  // Metadata is stored as JSON text, and a record without any writes null over what was there.
  c.metadata = project.metadata ? Value<std::string>(dumpJson(*project.metadata)) : Value<std::string>::null();
  c.sortOrder = project.sortOrder;  // left out by the query group
  c.createdAt = project.createdAt.toUtc();
  // The record's own updatedAt is ignored: the write stamps the current time, which makes changes
  // made through setStoryTemplate and archiveProject count as modifications too.
  c.updatedAt = nowUtc();
  c.lastOpenedAt = stored(project.lastOpenedAt);
  return asVoid(database::ProjectOperations(*db_).updateProject(c));
}

Result<void, DatabaseError> ProjectRepository::updateProjectDetails(const std::string& projectId,
                                                                    const std::string& title,
                                                                    const std::optional<std::string>& description) {
  // Title, description and the modification stamp are set and nothing else, so this is the
  // narrower choice when the caller holds no full record. An absent description clears the stored
  // one.
  ProjectsTableCompanion c;
  c.title = title;
  c.description = description;
  c.updatedAt = nowUtc();
  return asVoid(db_->projectsTable().update(c, Where{"id = ?", {projectId}}));
}

Result<void, DatabaseError> ProjectRepository::updateProjectMetadata(const std::string& projectId,
                                                                     const Json& metadata) {
  return asVoid(database::ProjectOperations(*db_).updateProjectMetadata(projectId, metadata));
}

Result<void, DatabaseError> ProjectRepository::updateDocumentMetadata(const std::string& documentId,
                                                                      const Json& metadata) {
  return asVoid(database::DocumentOperations(*db_).updateDocumentMetadata(documentId, metadata));
}

Result<void, DatabaseError> ProjectRepository::setStoryTemplate(const std::string& projectId,
                                                                const std::optional<std::string>& templateId) {
  auto project = getProjectById(projectId);
  if (!project) return fail(project.error());
  if (!project.value()) return {};
  // Starts from the stored object so that unrelated metadata keys survive the rewrite.
  Json metadata = project.value()->metadata.value_or(Json::object());
  metadata["storyTemplateId"] = templateId ? Json(*templateId) : Json(nullptr);
  // The old list has to go, because storyTemplateIdOf falls back to it when the id is null. With
  // {"storyTemplateId": null, "appliedTemplates": ["a"]} a template just cleared would come back
  // as "a".
  metadata.erase("appliedTemplates");
  // The first argument is the status, and none leaves it as it is.
  return updateProject(project.value()->copyWith(std::nullopt, metadata));
}

std::optional<std::string> ProjectRepository::storyTemplateIdOf(const std::optional<ProjectEntity>& project) {
  if (!project || !project->metadata) return std::nullopt;
  const Json& metadata = *project->metadata;
  // A null id counts as not set and lets the search go on to the older list.
  if (const Json* id = jsonFind(metadata, "storyTemplateId"); id && !id->is_null()) {
    if (id->is_string()) return id->get<std::string>();
    // An id that is not a string is returned as its JSON text, so the number 7 reads as "7".
    return dumpJson(*id);
  }
  if (const Json* applied = jsonFind(metadata, "appliedTemplates"); applied && applied->is_array() &&
                                                                     !applied->empty()) {
    const Json& first = applied->front();
    return first.is_string() ? first.get<std::string>() : dumpJson(first);
  }
  return std::nullopt;
}

Result<std::optional<std::string>, DatabaseError> ProjectRepository::getStoryTemplateId(const std::string& projectId) {
  auto project = getProjectById(projectId);
  if (!project) return fail(project.error());
  return storyTemplateIdOf(project.value());
}

Stream<std::optional<std::string>> ProjectRepository::watchStoryTemplateId(const std::string& projectId) {
  // Uses the same function as getStoryTemplateId, so a watch and a single read cannot disagree on
  // which template applies.
  return database::mapStream<std::optional<ProjectEntity>, std::optional<std::string>>(watchProject(projectId),
                                                                                      &storyTemplateIdOf);
}

Result<void, DatabaseError> ProjectRepository::updateProjectSortOrder(const std::string& projectId,
                                                                      std::int64_t sortOrder) {
  ProjectsTableCompanion c;
  c.sortOrder = sortOrder;
  return asVoid(db_->projectsTable().update(c, Where{"id = ?", {projectId}}));
}

Result<void, DatabaseError> ProjectRepository::batchUpdateSortOrders(
    const std::vector<std::pair<std::string, std::int64_t>>& orders) {
  // The transaction body can report an SqlError alone, so the original database error is kept out
  // here for the caller.
  std::optional<DatabaseError> failure;
  auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
    // A project listed twice ends with its later number: ("a", 1000) then ("a", 2000) leaves 2000.
    for (const auto& [id, order] : orders) {
      ProjectsTableCompanion c;
      c.sortOrder = order;
      auto updated = db_->projectsTable().update(c, Where{"id = ?", {id}});
      if (!updated) {
        failure = updated.error();
        // This error makes the body fail; it does not reach the caller, since the kept failure is
        // returned first.
        return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = updated.error().message()});
      }
    }
    return {};
  });
  // Checked before the transaction's own result, which matters just when no update failed but the
  // transaction itself did.
  if (failure) return fail(*failure);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

Result<void, DatabaseError> ProjectRepository::updateLastOpened(const std::string& projectId) {
  return asVoid(database::ProjectOperations(*db_).updateProjectLastOpened(projectId));
}

Result<void, DatabaseError> ProjectRepository::archiveProject(const std::string& projectId) {
  auto project = getProjectById(projectId);
  if (!project) return fail(project.error());
  // Archiving a project that is gone succeeds without a write.
  if (!project.value()) return {};
  return updateProject(project.value()->copyWith(ProjectStatus::archived));
}

Result<bool, DatabaseError> ProjectRepository::isOwnedByAnother(const std::string& projectId) {
  const std::optional<std::string> me = currentUserId_ ? currentUserId_() : std::nullopt;
  // Without a known user there is nobody to compare with, so the answer is false and the ownership
  // check lets the operation through.
  if (!me || me->empty()) return false;
  auto row = database::ProjectOperations(*db_).getProjectById(projectId);
  if (!row) return fail(row.error());
  if (!row.value()) return false;
  const std::optional<std::string>& owner = row.value()->userId;
  // A null or empty owner counts as nobody's. For the user "u1", the owner "u2" gives true, while
  // "u1" and an empty owner give false.
  return owner && !owner->empty() && *owner != *me;
}

// The refusal is recognised by error type and exact text together. A new refusal reason must be
// added here, or it will pass for an ordinary failure.
bool ProjectRepository::isOwnerOnlyRefusal(const DatabaseError& error) {
  const auto* refused = error.as<database::ArgumentError>();
  return refused && (refused->message == sync::kOwnerDeletesReason || refused->message == kOwnerRestoresReason);
}

namespace {
// The backend refuses a member's delete; here it is refused before the local
// purge would queue deletes of the project's rows, which members may delete.
Result<void, DatabaseError> ownerOnly(ProjectRepository& repository, const std::string& projectId,
                                      const char* reason = sync::kOwnerDeletesReason) {
  // If the owner cannot be looked up, the operation fails with that error instead of going ahead.
  auto another = repository.isOwnedByAnother(projectId);
  if (!another) return fail(another.error());
  if (another.value()) return fail(DatabaseError(database::ArgumentError{reason}));
  return {};
}
}  // namespace

Result<void, DatabaseError> ProjectRepository::deleteProject(const std::string& projectId) {
  if (auto allowed = ownerOnly(*this, projectId); !allowed) return allowed;
  // The row stays in the table, which is what lets restoreDeletedProject bring it back.
  return asVoid(database::ProjectOperations(*db_).softDeleteProject(projectId));
}

Result<void, DatabaseError> ProjectRepository::restoreDeletedProject(const std::string& projectId) {
  // Gives its own reason, so the writer reads about restoring and not about deleting.
  if (auto allowed = ownerOnly(*this, projectId, kOwnerRestoresReason); !allowed) return allowed;
  return database::ProjectOperations(*db_).restoreSoftDeletedProject(projectId);
}

Result<void, DatabaseError> ProjectRepository::permanentlyDeleteProject(const std::string& projectId) {
  // The check must come before the purge, for once the row is gone there is no owner left to
  // compare.
  if (auto allowed = ownerOnly(*this, projectId); !allowed) return allowed;
  return database::ProjectOperations(*db_).deleteProject(projectId);
}

Result<void, DatabaseError> ProjectRepository::repairProjectRows() { return database::repairProjectsTableDefaults(*db_); }

}  // namespace tellwick::projects
