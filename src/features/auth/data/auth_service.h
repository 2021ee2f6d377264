#pragma once

// Sign-in, sign-up, password reset, sign-out and account deletion against
// the backend's authentication. Every operation answers an AuthResult rather
// than failing.
//
// This build's backend client has no sign-in API, so accounts are offline
// even when the backend answers: there is never a current user, and every
// operation that answers an AuthResult fails at once with
// "Cloud authentication is disabled or not configured." (authUnavailable),
// without any network call.

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "features/auth/domain/auth_result.h"
#include "features/auth/domain/auth_user.h"

namespace tellwick::auth {

inline constexpr char kAuthUnavailableMessage[] = "Cloud authentication is disabled or not configured.";

class AuthService {
 public:
  AuthService() = default;
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;
  virtual ~AuthService();

  // Whether the backend's sign-in can be reached.
  virtual bool isBackendAvailable() const;
  virtual std::optional<AuthUser> currentUser() const;
  bool isSignedIn() const { return currentUser().has_value(); }

  // The e-mail is sent trimmed, the password as given.
  virtual QFuture<AuthResult> signIn(const QString& email, const QString& password);
  virtual QFuture<AuthResult> signUp(const QString& email, const QString& password);
  virtual QFuture<AuthResult> resetPassword(const QString& email);
  virtual QFuture<AuthResult> signOut();
  virtual QFuture<AuthResult> deleteAccount();
  virtual QFuture<AuthResult> signInWithGoogle();
  virtual QFuture<AuthResult> signInWithApple();

  // Hands a sign-in return code to the backend; does nothing without one.
  // Failures are only logged.
  virtual QFuture<void> exchangeOAuthCode(const QString& code);
  virtual void cancelPendingOAuth();
  // Merges the keys into the signed-in user's metadata; nothing while
  // signed out or offline, and errors are swallowed.
  virtual void updateUserMetadata(const QVariantMap& data);

 protected:
  // The failure every account operation answers while offline.
  static QFuture<AuthResult> unavailable();
};

}  // namespace tellwick::auth
