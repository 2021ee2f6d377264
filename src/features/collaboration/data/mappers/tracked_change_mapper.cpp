/*
 * Copies a stored tracked change into the entity, turning the stored type and status into their
 * enum values and passing the rest through unchanged.
 */
#include "features/collaboration/data/mappers/tracked_change_mapper.h"

#include "core/database/tables/tracked_changes_table.h"

namespace tellwick::collaboration {

TrackedChangeEntity TrackedChangeMapper::fromRow(const database::TrackedChangeRow& row) {
  // The values are given by position, so their order must follow the entity's.
  return TrackedChangeEntity{row.id,       row.documentId, changeTypeFromStored(row.changeType),
                             row.nodeId,   row.offset,     row.length,
                             row.oldText,  row.newText,    row.authorId,
                             row.authorName, row.revisionPass, changeStatusFromStored(row.status),
                             row.createdAt};
}

}  // namespace tellwick::collaboration
