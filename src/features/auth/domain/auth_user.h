#pragma once

// The signed-in backend user, as far as the application reads it.

#include <QString>

namespace tellwick::auth {

// The user id synced rows carry while nobody is signed in.
inline constexpr char kLocalUserId[] = "local-user";

struct AuthUser {
  QString id;
  QString email;

  friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

}  // namespace tellwick::auth
