#pragma once

// The project's binder tree as the analytics screen reads it: the documents
// that are not deleted, in sort order. A document whose parent is missing
// is a root; documents whose parents loop (from sync) reach no root and are
// left out, so nothing walks them.

#include <QFuture>

#include <string>

#include "core/database/tables/database_error.h"
#include "features/binder/domain/document_tree_node.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::analytics {

Result<binder::DocumentTree, database::DatabaseError> loadDocumentTree(database::AppDatabase& db,
                                                                       const std::string& projectId);
// The same with the rows read here (the library's connection is this
// thread's) and the entities and the tree made on a worker.
QFuture<Result<binder::DocumentTree, database::DatabaseError>> loadDocumentTreeInWorker(database::AppDatabase& db,
                                                                                        const std::string& projectId);

}  // namespace tellwick::analytics
