/*
 * Gives each kind of sign-in failure two fixed texts, its identifier and a sentence for the user.
 * Both switches name every enumerator, and "unknown" breaks out to the return after the switch,
 * which also answers for a value outside the enumeration.
 */
#include "features/auth/domain/auth_error_code.h"

namespace tellwick::auth {

QString name(AuthErrorCode code) {
  // There is no default case, so a compiler that warns about unhandled enumerators points here
  // when one is added.
  switch (code) {
    case AuthErrorCode::invalidEmail: return QStringLiteral("invalidEmail");
    case AuthErrorCode::weakPassword: return QStringLiteral("weakPassword");
    case AuthErrorCode::emailAlreadyInUse: return QStringLiteral("emailAlreadyInUse");
    case AuthErrorCode::invalidCredentials: return QStringLiteral("invalidCredentials");
    case AuthErrorCode::userNotFound: return QStringLiteral("userNotFound");
    case AuthErrorCode::tooManyRequests: return QStringLiteral("tooManyRequests");
    case AuthErrorCode::networkError: return QStringLiteral("networkError");
    case AuthErrorCode::authUnavailable: return QStringLiteral("authUnavailable");
    case AuthErrorCode::userDisabled: return QStringLiteral("userDisabled");
    case AuthErrorCode::emailNotConfirmed: return QStringLiteral("emailNotConfirmed");
    case AuthErrorCode::unknown: break;
  }
  return QStringLiteral("unknown");
}

// Built on name(), so a new code needs no change here.
QString toString(AuthErrorCode code) { return QStringLiteral("AuthErrorCode.") + name(code); }

QString userText(AuthErrorCode code) {
  switch (code) {
    case AuthErrorCode::invalidEmail: return QStringLiteral("Please enter a valid email address");
    // The 8 is only wording; no password is checked here, so a changed length rule means changing
    // this text too.
    case AuthErrorCode::weakPassword: return QStringLiteral("Password must be at least 8 characters");
    case AuthErrorCode::emailAlreadyInUse:
      // Offers both ways on without stating that the address is already registered.
      return QStringLiteral("Account creation failed. Please try signing in or use a different email.");
    case AuthErrorCode::invalidCredentials: return QStringLiteral("Incorrect email or password");
    // Names both possible causes, so the user is not told which one applied.
    case AuthErrorCode::userNotFound: return QStringLiteral("No account found or incorrect credentials");
    case AuthErrorCode::tooManyRequests: return QStringLiteral("Too many attempts. Please wait a moment and try again.");
    case AuthErrorCode::networkError: return QStringLiteral("Unable to connect. Check your internet connection.");
    case AuthErrorCode::authUnavailable: return QStringLiteral("Cloud authentication is disabled or not configured.");
    case AuthErrorCode::userDisabled: return QStringLiteral("This account has been disabled");
    case AuthErrorCode::emailNotConfirmed: return QStringLiteral("Please check your email and confirm your account");
    case AuthErrorCode::unknown: break;
  }
  return QStringLiteral("Something went wrong. Please try again.");
}

}  // namespace tellwick::auth
