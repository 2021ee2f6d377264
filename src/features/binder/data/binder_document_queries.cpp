#include "features/binder/data/binder_document_queries.h"

#include <set>

#include "core/database/app_database.h"
#include "core/database/migrations/row_default_repair.h"
#include "core/database/operations/document_operations.h"
#include "platform/sql/database.h"

namespace tellwick::binder {

using database::DocumentEntry;
using database::DocumentOperations;

DbResult<std::vector<DocumentEntry>> BinderDocumentQueries::getDocumentsByProject(const std::string& projectId) {
  return DocumentOperations(*db_).getDocumentsByProject(projectId);
}

DbResult<std::vector<DocumentEntry>> BinderDocumentQueries::getRootDocuments(const std::string& projectId) {
  return DocumentOperations(*db_).getRootDocuments(projectId);
}

DbResult<std::vector<DocumentEntry>> BinderDocumentQueries::getChildDocuments(const std::string& parentId) {
  return DocumentOperations(*db_).getChildDocuments(parentId);
}

DbResult<std::optional<DocumentEntry>> BinderDocumentQueries::getDocumentById(const std::string& id) {
  return DocumentOperations(*db_).getDocumentById(id);
}

DbResult<void> BinderDocumentQueries::insertDocument(const database::DocumentsTableCompanion& companion) {
  return DocumentOperations(*db_).insertDocument(companion);
}

DbResult<int> BinderDocumentQueries::updateDocument(const std::string& id,
                                                    const database::DocumentsTableCompanion& companion) {
  return DocumentOperations(*db_).updateDocument(id, companion);
}

DbResult<int> BinderDocumentQueries::updateDocumentMetadata(const std::string& id, const Json& metadata) {
  return DocumentOperations(*db_).updateDocumentMetadata(id, metadata);
}

DbResult<void> BinderDocumentQueries::reorderDocuments(const std::vector<std::string>& ids) {
  return DocumentOperations(*db_).reorderDocuments(ids);
}

DbResult<void> BinderDocumentQueries::softDeleteDocument(const std::string& id) {
  return DocumentOperations(*db_).softDeleteDocument(id);
}

DbResult<void> BinderDocumentQueries::restoreDocument(const std::string& id) {
  return DocumentOperations(*db_).restoreDocument(id);
}

DbResult<void> BinderDocumentQueries::repairDocumentsTableDefaults() {
  return database::repairDocumentsTableDefaults(*db_);
}

DbResult<void> BinderDocumentQueries::shiftDescendantDepths(const std::string& id, std::int64_t delta) {
  if (delta == 0) return {};
  std::set<std::string> visited{id};
  std::vector<std::string> pending{id};
  auto& connection = db_->connection();
  while (!pending.empty()) {
    const std::string parent = std::move(pending.back());
    pending.pop_back();
    auto rows = connection.select("SELECT id FROM documents WHERE parent_id = ?", {parent});
    if (!rows) return fail(database::DatabaseError(rows.error()));
    for (const auto& row : rows.value()) {
      if (row.at(0).isNull()) continue;
      std::string child = row.at(0).asText();
      if (!visited.insert(child).second) continue;
      auto shifted = connection.execute("UPDATE documents SET depth = depth + ? WHERE id = ?", {delta, child});
      if (!shifted) return fail(database::DatabaseError(shifted.error()));
      pending.push_back(std::move(child));
    }
  }
  return {};
}

Stream<std::vector<DocumentEntry>> BinderDocumentQueries::watchDocumentsByProject(const std::string& projectId) {
  return DocumentOperations(*db_).watchDocumentsByProject(projectId);
}

DbResult<void> BinderDocumentQueries::transaction(const std::function<DbResult<void>()>& body) {
  std::optional<database::DatabaseError> failure;
  auto done = db_->connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto ran = body();
    if (ran) return {};
    failure = ran.error();
    return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = ran.error().message()});
  });
  if (failure) return fail(*failure);
  if (!done) return fail(database::DatabaseError(done.error()));
  return {};
}

}  // namespace tellwick::binder
