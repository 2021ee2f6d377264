#pragma once

// The kinds of sign-in failure, in declaration order, and the fixed text the
// sign-in screens show for each.

#include <QString>

namespace tellwick::auth {

enum class AuthErrorCode {
  invalidEmail,
  weakPassword,
  emailAlreadyInUse,
  invalidCredentials,
  userNotFound,
  tooManyRequests,
  networkError,
  authUnavailable,
  userDisabled,
  emailNotConfirmed,
  unknown,
};

// "invalidEmail", …
QString name(AuthErrorCode code);
// "AuthErrorCode.invalidEmail", for logs.
QString toString(AuthErrorCode code);
// "Please enter a valid email address", …
QString userText(AuthErrorCode code);

}  // namespace tellwick::auth
