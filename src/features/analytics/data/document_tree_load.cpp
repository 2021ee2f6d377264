/*
 * Reads a project's document rows and turns them into a tree, either wholly in the calling thread
 * or with the tree built on a pool thread. Both loaders query in the caller's thread, hand a
 * database error back and share buildTree, which needs only the rows it is given and so can run
 * away from the connection.
 */
#include "features/analytics/data/document_tree_load.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "core/database/app_database.h"
#include "core/database/operations/document_operations.h"

namespace tellwick::analytics {

namespace {

binder::DocumentTree buildTree(const std::vector<database::DocumentEntry>& rows) {
  auto documents = std::make_shared<binder::DocumentList>();
  documents->reserve(rows.size());
  for (const database::DocumentEntry& row : rows) {
    binder::DocumentEntity entity = binder::DocumentEntity::fromEntry(row);
    entity.content.clear();  // the pacing reads counts, never text
    documents->push_back(std::move(entity));
  }
  return binder::buildDocumentTree(documents);
}

}  // namespace

Result<binder::DocumentTree, database::DatabaseError> loadDocumentTree(database::AppDatabase& db,
                                                                       const std::string& projectId) {
  auto rows = database::DocumentOperations(db).getDocumentsByProject(projectId);
  if (!rows) return fail(rows.error());
  return buildTree(rows.value());
}

QFuture<Result<binder::DocumentTree, database::DatabaseError>> loadDocumentTreeInWorker(database::AppDatabase& db,
                                                                                        const std::string& projectId) {
  using Out = Result<binder::DocumentTree, database::DatabaseError>;
  auto rows = database::DocumentOperations(db).getDocumentsByProject(projectId);
  if (!rows) {
    // A failed query starts no worker; an already finished future carries the error, so callers
    // handle both outcomes alike.
    QPromise<Out> failed;
    failed.start();
    failed.addResult(Out(fail(rows.error())));
    failed.finish();
    return failed.future();
  }
  // The job owns the moved rows and captures neither db nor projectId, so it does not depend on
  // their lifetime.
  return QtConcurrent::run([rows = std::move(rows.value())]() -> Out { return buildTree(rows); });
}

}  // namespace tellwick::analytics
