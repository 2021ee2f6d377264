/*
 * Trashes and restores an item by id alone. No content is copied, so undo relies on the row still
 * being in the trash.
 */
#include "features/binder/data/commands/delete_document_command.h"

namespace tellwick::binder {

DocumentSnapshot DocumentSnapshot::fromEntry(const database::DocumentEntry& row) {
  return DocumentSnapshot{row.id, row.documentType};
}

// The title is copied for the description, which keeps the wording from the time of capture even
// if the item is renamed later.
std::unique_ptr<DeleteDocumentCommand> DeleteDocumentCommand::capture(const database::DocumentEntry& row) {
  return std::make_unique<DeleteDocumentCommand>(row.title, DocumentSnapshot::fromEntry(row));
}

DbResult<void> DeleteDocumentCommand::execute(BinderDocumentQueries& db, WorldbuildingSyncService&) {
  return db.softDeleteDocument(snapshot_.id);
}

DbResult<void> DeleteDocumentCommand::undo(BinderDocumentQueries& db, WorldbuildingSyncService&) {
  return db.restoreDocument(snapshot_.id);
}

std::string DeleteDocumentCommand::description() const { return "Delete '" + title_ + "'"; }

}  // namespace tellwick::binder
