/*
 * The requests the share dialog can make, and the two events a running watch sends back to the
 * same queue. The watch events carry the number of the load they belong to, which the handler
 * compares with its current one before it changes the state.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/collaboration/domain/share_link_entity.h"

namespace tellwick::collaboration {

struct ShareEvent {
  virtual ~ShareEvent() = default;
};

struct LoadShareLinks : ShareEvent {
  explicit LoadShareLinks(std::string id) : projectId(std::move(id)) {}
  // Remembered by the handler as the project to reload after a revocation.
  std::string projectId;
};

// A list from the watch of one load.
struct ShareLinksStreamUpdated : ShareEvent {
  ShareLinksStreamUpdated(std::uint64_t l, std::vector<ShareLinkEntity> delivered)
      : load(l), links(std::move(delivered)) {}
  // With loads 1 and 2 started in turn, an event carrying 1 is dropped.
  std::uint64_t load;
  std::vector<ShareLinkEntity> links;
};

// Sent by a load's watch when its read failed.
struct ShareLinksWatchFailed : ShareEvent {
  ShareLinksWatchFailed(std::uint64_t l, std::string e) : load(l), error(std::move(e)) {}
  std::uint64_t load;
  std::string error;
};

struct CreateShareLink : ShareEvent {
  CreateShareLink(std::string project, std::optional<std::string> document, SharePermission p,
                  std::optional<DateTime> expiry)
      : projectId(std::move(project)), documentId(std::move(document)), permission(p), expiresAt(expiry) {}
  std::string projectId;
  std::optional<std::string> documentId;
  SharePermission permission;
  std::optional<DateTime> expiresAt;
};

struct RevokeShareLink : ShareEvent {
  explicit RevokeShareLink(std::string id) : linkId(std::move(id)) {}
  // No project is named here: the list read again is that of the last load event.
  std::string linkId;
};

}  // namespace tellwick::collaboration
