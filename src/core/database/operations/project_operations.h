#pragma once

// The queries over the projects table, and the deletion of a project with
// every row that belongs to it. A small class over AppDatabase, like
// DocumentOperations. Projects are trashed by deletedAt alone.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/projects_table.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {

class AppDatabase;

class ProjectOperations {
 public:
  explicit ProjectOperations(AppDatabase& db) : db_(&db) {}

  // Type "general", status "active", word count 0 and both times now when
  // absent; never writes deletedAt. Replaces a row with the same id whole.
  Result<void, DatabaseError> insertProject(const ProjectsTableCompanion& companion) const;
  // Writes the given columns other than id, userId, sortOrder and deletedAt,
  // with updatedAt = now. The companion must give id.
  Result<int, DatabaseError> updateProject(const ProjectsTableCompanion& companion) const;
  Result<int, DatabaseError> updateProjectMetadata(const std::string& id, const Json& metadata) const;
  // lastOpenedAt = now, and the word count brought up to date; updatedAt stays.
  Result<int, DatabaseError> updateProjectLastOpened(const std::string& id) const;
  // currentWordCount = the sum of the stored word counts of the project's
  // manuscript: its documents out of the trash that the compile takes (notes
  // and worldbuilding entries are left out). Written only when it differs;
  // updatedAt stays, so counting is no edit of the project.
  Result<void, DatabaseError> refreshManuscriptWordCount(const std::string& id) const;
  // deletedAt = now; updatedAt stays.
  Result<int, DatabaseError> softDeleteProject(const std::string& id) const;
  // deletedAt cleared and updatedAt = now; no row, nothing happens.
  Result<void, DatabaseError> restoreSoftDeletedProject(const std::string& id) const;
  // One transaction over every table holding the project's rows (trashed
  // documents included), then the project's folders (assets, research, ...).
  Result<void, DatabaseError> deleteProject(const std::string& id) const;
  // The rows alone, in a transaction (a savepoint inside an open one), so a
  // caller that replaces the project in its own transaction keeps the old
  // rows when it fails; it removes the project's folders after its commit.
  Result<void, DatabaseError> deleteProjectRows(const std::string& id) const;
  // Every folder under documentsDir() that holds the project's files.
  static void removeProjectFolders(const std::string& id);

  // Deleted or not; the first row when sync left duplicates.
  Result<std::optional<ProjectEntry>, DatabaseError> getProjectById(const std::string& id) const;
  Stream<std::optional<ProjectEntry>> watchProject(const std::string& id) const;
  // Live projects, last opened first (never opened last), then last updated.
  Result<std::vector<ProjectEntry>, DatabaseError> getAllProjects() const;
  Stream<std::vector<ProjectEntry>> watchAllProjects() const;
  // Trashed projects, most recently deleted first.
  Stream<std::vector<ProjectEntry>> watchDeletedProjects() const;

  static ProjectsTableCompanion normalizedProjectCompanion(const ProjectsTableCompanion& companion);

 private:
  AppDatabase* db_;
};

}  // namespace tellwick::database
