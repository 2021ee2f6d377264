#pragma once

// A share_links row made into the link the sharing feature handles.

#include "features/collaboration/domain/share_link_entity.h"

namespace tellwick::database {
struct ShareLinkEntry;
}

namespace tellwick::collaboration {

struct ShareLinkMapper {
  static ShareLinkEntity fromEntry(const database::ShareLinkEntry& row);
};

}  // namespace tellwick::collaboration
