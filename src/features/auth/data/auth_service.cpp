#include "features/auth/data/auth_service.h"

namespace tellwick::auth {

AuthService::~AuthService() = default;

QFuture<AuthResult> AuthService::unavailable() {
  return QtFuture::makeReadyFuture(
      AuthResult::failure(QString::fromLatin1(kAuthUnavailableMessage), AuthErrorCode::authUnavailable));
}

bool AuthService::isBackendAvailable() const { return false; }

std::optional<AuthUser> AuthService::currentUser() const { return std::nullopt; }

QFuture<AuthResult> AuthService::signIn(const QString&, const QString&) { return unavailable(); }
QFuture<AuthResult> AuthService::signUp(const QString&, const QString&) { return unavailable(); }
QFuture<AuthResult> AuthService::resetPassword(const QString&) { return unavailable(); }
QFuture<AuthResult> AuthService::signOut() { return unavailable(); }
QFuture<AuthResult> AuthService::deleteAccount() { return unavailable(); }
QFuture<AuthResult> AuthService::signInWithGoogle() { return unavailable(); }
QFuture<AuthResult> AuthService::signInWithApple() { return unavailable(); }

QFuture<void> AuthService::exchangeOAuthCode(const QString&) { return QtFuture::makeReadyFuture(); }
void AuthService::cancelPendingOAuth() {}
void AuthService::updateUserMetadata(const QVariantMap&) {}

}  // namespace tellwick::auth
