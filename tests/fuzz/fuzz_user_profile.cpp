// The stored user profile (the backend's row, the offline copy) on arbitrary
// bytes: a profile that reads back writes JSON that reads back to the same
// profile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "features/auth/domain/entities/user_profile.h"
#include "platform/json/json.h"

using tellwick::DateTime;
using tellwick::auth::UserProfile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = tellwick::parseJson(text);
  if (!json) return 0;
  const DateTime now = DateTime::utc(2026, 1, 1);
  auto profile = UserProfile::fromJson(json.value(), now);
  if (!profile) return 0;
  auto again = UserProfile::fromJson(tellwick::parseJson(tellwick::dumpJson(profile.value().toJson())).value(), now);
  if (!again) std::abort();
  const UserProfile& a = profile.value();
  const UserProfile& b = again.value();
  if (a.id != b.id || a.email != b.email || a.displayName != b.displayName || a.qobLinked != b.qobLinked ||
      !a.createdAt.isSameInstant(b.createdAt) || !a.updatedAt.isSameInstant(b.updatedAt) ||
      a.linkedQobUid != b.linkedQobUid || a.qobLinkedAt.has_value() != b.qobLinkedAt.has_value()) {
    std::abort();
  }
  return 0;
}
