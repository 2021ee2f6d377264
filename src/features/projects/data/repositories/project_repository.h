#pragma once

// The gateway between project records and the projects table: creation with
// its place in the manual order, the default binder folders of a project
// type, reads and watches, whole-record and single-column writes, the story
// template kept in the metadata, and Recently Deleted.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/plotting/data/services/story_structure_services.h"
#include "features/projects/domain/project_entity.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
struct ProjectEntry;
}  // namespace tellwick::database

namespace tellwick::projects {

// One default root folder: its title and its stored folder type.
// A member's restore is refused as its delete is: the backend takes a change of
// `deleted_at` from the project's owner only.
inline constexpr char kOwnerRestoresReason[] = "Only the project's owner can restore it";

struct DefaultFolderSpec {
  std::string title;
  std::string folderType;
  friend bool operator==(const DefaultFolderSpec&, const DefaultFolderSpec&) = default;
};

class ProjectRepository : public plotting::ProjectStoryTemplates {
 public:
  using DatabaseError = database::DatabaseError;
  // The signed-in user's id, none when nobody is signed in.
  using CurrentUserId = std::function<std::optional<std::string>()>;

  explicit ProjectRepository(database::AppDatabase& db, CurrentUserId currentUserId = {});

  // A live project 1000 past the largest live sort order, opened now.
  Result<ProjectEntity, DatabaseError> createProject(const std::string& title,
                                                     const std::optional<std::string>& description,
                                                     ProjectType projectType);
  // Adds the type's root folders the binder lacks (a live root folder of the
  // same title counts); "novel" when no type is given.
  Result<void, DatabaseError> ensureDefaultBinderStructure(const std::string& projectId,
                                                           const std::optional<std::string>& projectType = std::nullopt);
  static std::vector<DefaultFolderSpec> defaultFoldersForProjectType(std::string_view storedType);

  Result<std::optional<ProjectEntity>, DatabaseError> getProjectById(const std::string& projectId);
  Result<std::vector<ProjectEntity>, DatabaseError> getAllProjects();
  Stream<std::optional<ProjectEntity>> watchProject(const std::string& projectId);
  Stream<std::vector<ProjectEntity>> watchAllProjects();
  Stream<std::vector<ProjectEntity>> watchDeletedProjects();

  // Writes the record back; sort order, owner and deletion time are not written.
  Result<void, DatabaseError> updateProject(const ProjectEntity& project);
  Result<void, DatabaseError> updateProjectDetails(const std::string& projectId, const std::string& title,
                                                   const std::optional<std::string>& description);
  Result<void, DatabaseError> updateProjectMetadata(const std::string& projectId, const Json& metadata);
  Result<void, DatabaseError> updateDocumentMetadata(const std::string& documentId, const Json& metadata);

  // "storyTemplateId" set (null for none), the older "appliedTemplates"
  // removed; nothing for a missing project.
  Result<void, DatabaseError> setStoryTemplate(const std::string& projectId,
                                               const std::optional<std::string>& templateId) override;
  // "storyTemplateId", else the first of "appliedTemplates", else none.
  Result<std::optional<std::string>, DatabaseError> getStoryTemplateId(const std::string& projectId) override;
  Stream<std::optional<std::string>> watchStoryTemplateId(const std::string& projectId) override;

  // Sort order only; updated_at stays.
  Result<void, DatabaseError> updateProjectSortOrder(const std::string& projectId, std::int64_t sortOrder);
  // In one transaction, in the given order.
  Result<void, DatabaseError> batchUpdateSortOrders(const std::vector<std::pair<std::string, std::int64_t>>& orders);
  Result<void, DatabaseError> updateLastOpened(const std::string& projectId);
  Result<void, DatabaseError> archiveProject(const std::string& projectId);

  // Into Recently Deleted, back out of it, and gone with all its data. A
  // project another writer owns (one shared with this writer) is neither
  // moved, restored nor purged: the refusal (see isOwnerOnlyRefusal) comes
  // before any row is written, so nothing of it is queued for the backend.
  Result<void, DatabaseError> deleteProject(const std::string& projectId);
  Result<void, DatabaseError> restoreDeletedProject(const std::string& projectId);
  Result<void, DatabaseError> permanentlyDeleteProject(const std::string& projectId);
  Result<void, DatabaseError> repairProjectRows();

  // Whether the stored owner is a writer other than the signed-in one; false
  // while nobody is signed in, for a project without an owner and for one
  // that is gone.
  Result<bool, DatabaseError> isOwnedByAnother(const std::string& projectId);
  // The error of a delete, restore or purge refused for that reason; its
  // message is the text the writer is shown.
  static bool isOwnerOnlyRefusal(const DatabaseError& error);

  // Never fails on stored data: unknown type and status fall back, metadata
  // that is not a JSON object becomes none, a missing sort order 0.
  static ProjectEntity mapToEntity(const database::ProjectEntry& row);
  static std::optional<std::string> storyTemplateIdOf(const std::optional<ProjectEntity>& project);

 private:
  Result<std::int64_t, DatabaseError> nextSortOrder();

  database::AppDatabase* db_;
  CurrentUserId currentUserId_;
};

}  // namespace tellwick::projects
