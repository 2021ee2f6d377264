/*
 * Applies and reverses a move through the same moveTo, with the target or the starting place as
 * its goal.
 */
#include "features/binder/data/commands/move_document_command.h"

#include "platform/time/date_time.h"

namespace tellwick::binder {

DbResult<void> MoveDocumentCommand::moveTo(BinderDocumentQueries& db, const Place& place) const {
  return db.transaction([&]() -> DbResult<void> {
    auto row = db.getDocumentById(documentId_);
    if (!row) return fail(row.error());
    // The depth must be read before the update overwrites it. Taking the difference from the
    // stored value, not from from_, keeps descendants in step: stored 2 and target 0 give -2, so a
    // child at 3 becomes 1.
    const std::int64_t storedDepth = row.value() ? row.value()->depth : place.depth;
    database::DocumentsTableCompanion c;
    c.parentId = place.parentId;  // none writes NULL
    c.sortOrder = place.sortOrder;
    c.depth = place.depth;
    c.updatedAt = DateTime::nowUtc();
    if (auto written = db.updateDocument(documentId_, c); !written) return fail(written.error());
    // A missing item counts as success, with no descendants to shift.
    if (!row.value()) return {};
    return db.shiftDescendantDepths(documentId_, place.depth - storedDepth);
  });
}

DbResult<void> MoveDocumentCommand::execute(BinderDocumentQueries& db, WorldbuildingSyncService&) {
  return moveTo(db, to_);
}

DbResult<void> MoveDocumentCommand::undo(BinderDocumentQueries& db, WorldbuildingSyncService&) {
  return moveTo(db, from_);
}

std::string MoveDocumentCommand::description() const { return "Move '" + title_ + "'"; }

}  // namespace tellwick::binder
