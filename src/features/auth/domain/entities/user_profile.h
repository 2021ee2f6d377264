#pragma once

// The signed-in user's profile as the backend's `user_profiles` row keeps it
// (one row per user, keyed by the auth user's id), and its JSON form, which
// is also the offline copy under the preference "user_profile".

#include <QString>

#include <optional>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::auth {

struct UserProfile {
  QString id;
  QString email;
  std::optional<QString> displayName;
  std::optional<QString> avatarUrl;
  DateTime createdAt;
  DateTime updatedAt;
  bool qobLinked = false;
  std::optional<QString> linkedQobUid;
  std::optional<DateTime> qobLinkedAt;

  // A missing or non-text id, or a present value of the wrong type, fails;
  // missing times are `now`.
  static Result<UserProfile, QString> fromJson(const Json& json, const DateTime& now);
  // The keys in the order above; the two link keys only when present.
  Json toJson() const;

  UserProfile copyWith(std::optional<QString> displayName, DateTime updatedAt) const;

  friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

}  // namespace tellwick::auth
