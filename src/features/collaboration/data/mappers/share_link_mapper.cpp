/*
 * Copies a stored share link field by field, turning the stored permission into its enum value and
 * the times into local time.
 */
#include "features/collaboration/data/mappers/share_link_mapper.h"

#include "core/database/tables/share_links_table.h"

namespace tellwick::collaboration {

ShareLinkEntity ShareLinkMapper::fromEntry(const database::ShareLinkEntry& row) {
  ShareLinkEntity link;
  link.id = row.id;
  link.projectId = row.projectId;
  link.documentId = row.documentId;
  link.permission = permissionFromStored(row.permissions);
  link.token = row.token;
  // A missing expiry stays missing instead of becoming some default time.
  if (row.expiresAt) link.expiresAt = row.expiresAt->toLocal();
  link.createdBy = row.createdBy;
  link.createdAt = row.createdAt.toLocal();
  link.isRevoked = row.isRevoked;
  return link;
}

}  // namespace tellwick::collaboration
