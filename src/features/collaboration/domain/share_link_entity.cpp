/*
 * Converts a permission to its stored text and back, with read-only as the fallback both ways, and
 * builds a link's address from the origin and its token.
 */
#include "features/collaboration/domain/share_link_entity.h"

namespace tellwick::collaboration {

std::string_view storedPermissionText(SharePermission permission) {
  return permission == SharePermission::readComment ? "readComment" : "readOnly";
}

SharePermission permissionFromStored(std::string_view text) {
  return text == "readComment" ? SharePermission::readComment : SharePermission::readOnly;
}

std::string shareAddress(std::string_view token) { return shareOrigin() + "/shared/" + std::string(token); }

}  // namespace tellwick::collaboration
