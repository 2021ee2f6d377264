#include "features/collaboration/domain/share_link_entity.h"

#include "core/database/tables/share_links_table.h"

namespace tellwick::collaboration {

std::string_view storedPermissionText(SharePermission permission) {
  return permission == SharePermission::readComment ? "readComment" : "readOnly";
}

SharePermission permissionFromStored(std::string_view text) {
  return text == "readComment" ? SharePermission::readComment : SharePermission::readOnly;
}

ShareLinkEntity ShareLinkEntity::fromEntry(const database::ShareLinkEntry& row) {
  ShareLinkEntity link;
  link.id = row.id;
  link.projectId = row.projectId;
  link.documentId = row.documentId;
  link.permission = permissionFromStored(row.permissions);
  link.token = row.token;
  if (row.expiresAt) link.expiresAt = row.expiresAt->toLocal();
  link.createdBy = row.createdBy;
  link.createdAt = row.createdAt.toLocal();
  link.isRevoked = row.isRevoked;
  return link;
}

std::string shareAddress(std::string_view token) { return shareOrigin() + "/shared/" + std::string(token); }

}  // namespace tellwick::collaboration
