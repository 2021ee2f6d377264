/*
 * Each edit is wrapped in a command object and handed to the shared history, which gets the
 * queries and the worldbuilding service along with it; the history's result goes back to the
 * caller as it is.
 */
#include "features/binder/data/history_binder_edits.h"

#include "features/binder/data/binder_document_queries.h"
#include "features/binder/data/binder_history.h"
#include "features/binder/data/commands/delete_document_command.h"
#include "features/binder/data/commands/move_document_command.h"

namespace tellwick::binder {

HistoryBinderEdits::HistoryBinderEdits(database::AppDatabase& db, std::shared_ptr<BinderHistory> history,
                                       std::shared_ptr<WorldbuildingSyncService> worldbuilding)
    : db_(&db), history_(std::move(history)), worldbuilding_(std::move(worldbuilding)) {}

Result<void, database::DatabaseError> HistoryBinderEdits::moveDocument(const std::string& documentId,
                                                                       const std::string& title,
                                                                       const BinderPlace& from, const BinderPlace& to) {
  // The queries object lives only for this call. Commands get it as an argument on execute and
  // undo, so a command must not keep a reference to it.
  BinderDocumentQueries queries(*db_);
  return history_->execute(std::make_unique<MoveDocumentCommand>(documentId, title, from, to), queries,
                           *worldbuilding_);
}

Result<void, database::DatabaseError> HistoryBinderEdits::deleteDocument(const database::DocumentEntry& row) {
  BinderDocumentQueries queries(*db_);
  // The command is built from the row before anything is deleted.
  return history_->execute(DeleteDocumentCommand::capture(row), queries, *worldbuilding_);
}

}  // namespace tellwick::binder
