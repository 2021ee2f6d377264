#pragma once

// The document queries the binder, its commands and its history use: a thin
// layer over DocumentOperations, so a test can make one of them fail.
// The project lists (live and trashed) carry no content: the binder shows
// none, and an autosave would otherwise copy every document's text through
// the watch, the state holder and the entities. Read a document's content
// by id (getDocumentById) where it is needed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "core/database/tables/documents_table.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"
#include "platform/time/date_time.h"

namespace tellwick::database {
class AppDatabase;
class ProjectDocumentList;
}

namespace tellwick::binder {

template <class T>
using DbResult = Result<T, database::DatabaseError>;

class BinderDocumentQueries {
 public:
  explicit BinderDocumentQueries(database::AppDatabase& db) : db_(&db) {}
  virtual ~BinderDocumentQueries();
  BinderDocumentQueries(const BinderDocumentQueries&) = delete;
  BinderDocumentQueries& operator=(const BinderDocumentQueries&) = delete;

  // After watchDocumentsByProject of the same project, the read goes through
  // that watch's list, so the watch's first run does not read the rows again.
  virtual DbResult<std::vector<database::DocumentEntry>> getDocumentsByProject(const std::string& projectId);
  virtual DbResult<std::vector<database::DocumentEntry>> getRootDocuments(const std::string& projectId);
  virtual DbResult<std::vector<database::DocumentEntry>> getChildDocuments(const std::string& parentId);
  virtual DbResult<std::optional<database::DocumentEntry>> getDocumentById(const std::string& id);
  virtual DbResult<void> insertDocument(const database::DocumentsTableCompanion& companion);
  virtual DbResult<int> updateDocument(const std::string& id, const database::DocumentsTableCompanion& companion);
  virtual DbResult<int> updateDocumentMetadata(const std::string& id, const Json& metadata);
  virtual DbResult<void> reorderDocuments(const std::vector<std::string>& ids);
  virtual DbResult<void> softDeleteDocument(const std::string& id);
  virtual DbResult<void> restoreDocument(const std::string& id);
  virtual DbResult<void> repairDocumentsTableDefaults();
  // Adds `delta` to the stored depth of every descendant of the item, trashed
  // ones included (a cycle in the stored parents ends the walk).
  virtual DbResult<void> shiftDescendantDepths(const std::string& id, std::int64_t delta);
  virtual Stream<std::vector<database::DocumentEntry>> watchDocumentsByProject(const std::string& projectId);
  // The project's trashed rows, newest deletion first, again after every change.
  virtual Stream<std::vector<database::DocumentEntry>> watchDeletedDocuments(const std::string& projectId);
  // For good, in one transaction: the trashed row and the trashed rows below
  // it (live ones stay), each with what hangs on it by document id: bookmarks,
  // snapshots, tag links, comments, custom field values, tracked changes.
  virtual DbResult<void> permanentlyDeleteDocument(const std::string& id);
  // Every trashed row of the project, likewise.
  virtual DbResult<void> emptyTrash(const std::string& projectId);
  // The trashed rows deleted at or before `cutoff`, likewise.
  virtual DbResult<void> purgeTrash(const std::string& projectId, const DateTime& cutoff);
  // Runs `body` in one transaction; its first failure rolls everything back.
  virtual DbResult<void> transaction(const std::function<DbResult<void>()>& body);

  database::AppDatabase& database() const { return *db_; }

 private:
  database::AppDatabase* db_;
  std::shared_ptr<database::ProjectDocumentList> listing_;  // of the last watchDocumentsByProject
  Stream<std::vector<database::DocumentEntry>> listingUpdates_;  // its stream, listened to again on a reload
};

}  // namespace tellwick::binder
