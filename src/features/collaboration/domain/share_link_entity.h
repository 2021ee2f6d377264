#pragma once

// A share link: read access to one document, or a whole project, for whoever
// holds its token. The value every part of the sharing feature handles.

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::collaboration {

enum class SharePermission { readOnly, readComment };

// "readOnly" or "readComment".
std::string_view storedPermissionText(SharePermission permission);
// Exactly "readComment" gives readComment; any other text, empty or unknown, readOnly.
SharePermission permissionFromStored(std::string_view text);

struct ShareLinkEntity {
  std::string id;  // hyphenated UUID v4
  std::string projectId;
  std::optional<std::string> documentId;  // none: the whole project
  SharePermission permission = SharePermission::readOnly;
  std::string token;                    // 32 lower-case hexadecimal digits
  std::optional<DateTime> expiresAt;    // none: never expires
  std::string createdBy;
  DateTime createdAt;
  bool isRevoked = false;

  // Strictly after the expiry: a link whose expiry is `now` is still live.
  bool isExpiredAt(const DateTime& now) const { return expiresAt && now.isAfter(*expiresAt); }
  bool isActiveAt(const DateTime& now) const { return !isRevoked && !isExpiredAt(now); }
  bool isExpired() const { return isExpiredAt(DateTime::now()); }
  bool isActive() const { return isActiveAt(DateTime::now()); }

  friend bool operator==(const ShareLinkEntity&, const ShareLinkEntity&) = default;
};

// The origin set when the application is built (TELLWICK_SHARE_ORIGIN), no
// trailing slash.
std::string shareOrigin();
// "<origin>/shared/<token>".
std::string shareAddress(std::string_view token);

}  // namespace tellwick::collaboration
