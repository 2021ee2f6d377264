#include "features/collaboration/domain/tracked_change_entity.h"

#include "core/database/tables/tracked_changes_table.h"

namespace tellwick::collaboration {

std::string changeTypeText(ChangeType type) {
  return type == ChangeType::insertion ? "ChangeType.insertion" : "ChangeType.deletion";
}

std::string changeStatusText(ChangeStatus status) { return "ChangeStatus." + std::string(storedStatusText(status)); }

std::string_view storedStatusText(ChangeStatus status) {
  switch (status) {
    case ChangeStatus::accepted: return "accepted";
    case ChangeStatus::rejected: return "rejected";
    case ChangeStatus::pending: break;
  }
  return "pending";
}

ChangeType changeTypeFromStored(std::string_view text) {
  return text == "insertion" ? ChangeType::insertion : ChangeType::deletion;
}

ChangeStatus changeStatusFromStored(std::string_view text) {
  if (text == "accepted") return ChangeStatus::accepted;
  if (text == "rejected") return ChangeStatus::rejected;
  return ChangeStatus::pending;
}

TrackedChangeEntity TrackedChangeEntity::fromRow(const database::TrackedChangeRow& row) {
  return TrackedChangeEntity{row.id,       row.documentId, changeTypeFromStored(row.changeType),
                             row.nodeId,   row.offset,     row.length,
                             row.oldText,  row.newText,    row.authorId,
                             row.authorName, row.revisionPass, changeStatusFromStored(row.status),
                             row.createdAt};
}

}  // namespace tellwick::collaboration
