/*
 * Bridges the layout repository's immediate results to the futures the editor waits on, and checks
 * that a document belongs to a project.
 */
#include "features/page_layout/data/repositories/layout_editor_store.h"

#include <QPromise>

#include "core/database/operations/document_operations.h"

namespace tellwick::page_layout {

QFuture<void> finishedWrite(const LayoutResult<void>& result) {
  QPromise<void> promise;
  QFuture<void> future = promise.future();
  promise.start();
  // The exception reaches whoever waits on the future; finish() is still needed after it.
  if (!result) promise.setException(std::make_exception_ptr(LayoutStoreError(result.error())));
  promise.finish();
  return future;
}

LayoutResult<bool> RepositoryLayoutStore::documentInProject(const QString& documentId,
                                                            const QString& projectId) const {
  const auto found = database::DocumentOperations(*db_).getDocumentById(documentId.toStdString());
  if (!found) return fail(LayoutError{LayoutErrorKind::database, found.error()});
  const auto& entry = *found;
  // A missing document answers false; only a failed query is an error.
  return entry.has_value() && !entry->isDeleted && entry->projectId == projectId.toStdString();
}

}  // namespace tellwick::page_layout
