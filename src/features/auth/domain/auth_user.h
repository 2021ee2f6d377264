#pragma once

// The signed-in backend user, as far as the application reads it.

#include <QString>

#include "features/auth/domain/local_user.h"

namespace tellwick::auth {

struct AuthUser {
  QString id;
  QString email;

  friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

}  // namespace tellwick::auth
