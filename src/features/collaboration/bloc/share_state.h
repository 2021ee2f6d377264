/*
 * The four states of the share dialog, held in one variant so that exactly one applies at a time.
 * They compare by value, links and token included.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "features/collaboration/domain/share_link_entity.h"

namespace tellwick::collaboration {

struct ShareInitial {
  friend bool operator==(const ShareInitial&, const ShareInitial&) = default;
};

struct ShareLoading {
  friend bool operator==(const ShareLoading&, const ShareLoading&) = default;
};

struct ShareLoaded {
  std::vector<ShareLinkEntity> links;  // newest first
  // Set only by the state that follows a successful creation; loads and watch updates leave it
  // empty.
  std::optional<std::string> lastCreatedToken;
  friend bool operator==(const ShareLoaded&, const ShareLoaded&) = default;
};

struct ShareError {
  std::string message;
  friend bool operator==(const ShareError&, const ShareError&) = default;
};

using ShareState = std::variant<ShareInitial, ShareLoading, ShareLoaded, ShareError>;

}  // namespace tellwick::collaboration
