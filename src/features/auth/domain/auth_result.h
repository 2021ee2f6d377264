#pragma once

// The answer of every sign-in operation: a user, a failure (message and
// code), or neither (a sign-out or reset that went through).

#include <QString>
#include <optional>

#include "features/auth/domain/auth_error_code.h"
#include "features/auth/domain/auth_user.h"

namespace tellwick::auth {

struct AuthResult {
  std::optional<AuthUser> user;
  std::optional<QString> errorMessage;
  std::optional<AuthErrorCode> errorCode;

  static AuthResult success(AuthUser signedIn) { return {std::move(signedIn), std::nullopt, std::nullopt}; }
  static AuthResult failure(QString message, AuthErrorCode code) { return {std::nullopt, std::move(message), code}; }
  static AuthResult empty() { return {}; }

  bool hasError() const { return errorMessage.has_value(); }
  // What a caller that needs a signed-in user counts as success.
  bool isSignedIn() const { return user.has_value() && !errorMessage.has_value(); }

  friend bool operator==(const AuthResult&, const AuthResult&) = default;
};

}  // namespace tellwick::auth
