/*
 * Writes a title to the document first and then to the worldbuilding entry linked to it, if its
 * type has one. Execute and undo share this path and differ only in the title they pass.
 */
#include "features/binder/data/commands/rename_document_command.h"

#include "core/sync/worldbuilding_sync_service.h"
#include "platform/time/date_time.h"

namespace tellwick::binder {

DbResult<void> RenameDocumentCommand::apply(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding,
                                            const std::string& title) const {
  database::DocumentsTableCompanion c;
  c.title = title;
  c.updatedAt = DateTime::nowUtc();
  if (auto written = db.updateDocument(documentId_, c); !written) return fail(written.error());
  // The type is the one given at construction, not read again from the row. A failed sync becomes
  // the command's own failure, so BinderHistory does not record it; other types have nothing to
  // sync and succeed.
  if (documentType_ == "character") return worldbuilding.syncDocNameToCharacter(documentId_, title);
  if (documentType_ == "location") return worldbuilding.syncDocNameToLocation(documentId_, title);
  if (documentType_ == "organization") return worldbuilding.syncDocNameToOrganization(documentId_, title);
  return {};
}

DbResult<void> RenameDocumentCommand::execute(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) {
  return apply(db, worldbuilding, newTitle_);
}

DbResult<void> RenameDocumentCommand::undo(BinderDocumentQueries& db, WorldbuildingSyncService& worldbuilding) {
  return apply(db, worldbuilding, oldTitle_);
}

std::string RenameDocumentCommand::description() const {
  return "Rename '" + oldTitle_ + "' to '" + newTitle_ + "'";
}

}  // namespace tellwick::binder
