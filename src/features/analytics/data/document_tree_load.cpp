#include "features/analytics/data/document_tree_load.h"

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"

namespace tellwick::analytics {

Result<binder::DocumentTree, database::DatabaseError> loadDocumentTree(database::AppDatabase& db,
                                                                       const std::string& projectId) {
  auto rows = database::DocumentOperations(db).getDocumentsByProject(projectId);
  if (!rows) return fail(rows.error());
  auto documents = std::make_shared<binder::DocumentList>();
  documents->reserve(rows.value().size());
  for (const database::DocumentEntry& row : rows.value()) {
    binder::DocumentEntity entity = binder::DocumentEntity::fromEntry(row);
    entity.content.clear();  // the pacing reads counts, never text
    documents->push_back(std::move(entity));
  }
  return binder::buildDocumentTree(documents);
}

}  // namespace tellwick::analytics
