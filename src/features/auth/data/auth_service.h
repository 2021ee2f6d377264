#pragma once

// Sign-in, sign-up, password reset, sign-out and account deletion against
// the backend's authentication. Every operation answers an AuthResult rather
// than failing; the session itself belongs to the backend client.
//
// Without a backend client (offline mode, or a service made without one)
// there is never a current user, and every operation that answers an
// AuthResult fails at once with "Cloud authentication is disabled or not
// configured." (authUnavailable), without any network call.

#include <QFuture>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "core/backend/auth_client.h"
#include "features/auth/data/desktop_oauth_server.h"
#include "features/auth/domain/auth_result.h"
#include "features/auth/domain/auth_user.h"
#include "core/backend/user_metadata_writer.h"
#include "platform/stream/stream.h"

class QObject;

namespace tellwick {
class SupabaseClient;
class TimerSource;
}

namespace tellwick::auth {

inline constexpr char kAuthUnavailableMessage[] = "Cloud authentication is disabled or not configured.";
inline constexpr char kUnexpectedAuthErrorMessage[] = "An unexpected error occurred. Please try again.";

// The code a backend auth error stands for; the first matching rule wins.
AuthErrorCode mapAuthExceptionToErrorCode(const AuthClientError& error);

// Where the browser sign-in listens and on what it waits.
struct DesktopSignInOptions {
  quint16 port = kDesktopOAuthPort;  // tests only give another loopback port
  std::shared_ptr<TimerSource> timers;  // unset: Qt's timers
};

class AuthService : public UserMetadataWriter {
 public:
  // The backend client while there is one, else null.
  using ClientSource = std::function<std::shared_ptr<SupabaseClient>()>;

  // Offline: no backend client ever.
  AuthService();
  explicit AuthService(ClientSource client, DesktopSignInOptions desktop = {});
  AuthService(const AuthService&) = delete;
  AuthService& operator=(const AuthService&) = delete;
  virtual ~AuthService();

  // Whether the backend's sign-in can be reached.
  virtual bool isBackendAvailable() const;
  virtual std::optional<AuthUser> currentUser() const;
  bool isSignedIn() const { return currentUser().has_value(); }
  // The backend client's auth events, the latest first; none without a client.
  virtual std::optional<Stream<tellwick::AuthEvent>> authStateChanges() const;

  // The e-mail is sent trimmed, the password as given.
  virtual QFuture<AuthResult> signIn(const QString& email, const QString& password);
  virtual QFuture<AuthResult> signUp(const QString& email, const QString& password);
  virtual QFuture<AuthResult> resetPassword(const QString& email);
  // Nothing is called while nobody is signed in.
  virtual QFuture<AuthResult> signOut();
  // Runs the server function "delete-account"; only its 200 signs out.
  virtual QFuture<AuthResult> deleteAccount();
  // The sign-in in the writer's own browser, back through the loopback
  // listener; the empty result when cancelled.
  virtual QFuture<AuthResult> signInWithGoogle();
  virtual QFuture<AuthResult> signInWithApple();

  // Hands a sign-in return code to the backend. Failures are only logged.
  virtual QFuture<void> exchangeOAuthCode(const QString& code);
  // Ends the browser sign-in that runs, if any.
  virtual void cancelPendingOAuth();
  // Merges the keys into the signed-in user's metadata; nothing while
  // signed out or offline, and errors are swallowed.
  void updateUserMetadata(const QVariantMap& data) override;

 protected:
  // The failure every account operation answers while offline.
  static QFuture<AuthResult> unavailable();

 private:
  std::shared_ptr<SupabaseClient> client() const;
  QFuture<AuthResult> desktopOAuthFlow(const QString& provider, const QString& label);

  ClientSource client_;
  DesktopSignInOptions desktop_;
  // The listener of the newest browser sign-in, while it runs.
  std::shared_ptr<DesktopOAuthServer> pendingOAuthServer_;
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::auth
