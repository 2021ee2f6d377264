#pragma once

// The backend's auth calls and the signed-in session (core/backend). The
// session lives only in the secure store under "backend_session", as one
// JSON text; without a key store it is kept in memory for the run. It is
// refreshed shortly before it expires by the time of day (looked at once a
// minute, so a sleep does not hold it back), and again when the application
// comes back after a sleep. A refused refresh first takes up a newer session
// that another instance on the same key store wrote. A refresh the backend refuses ends the session as
// `sessionExpired`, never as a sign-out, so nothing local is wiped for it.
// Everything runs on the UI thread.

#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/json/json.h"
#include "platform/result/result.h"
#include "platform/secure/secure_store.h"
#include "platform/stream/stream.h"

namespace tellwick {

class BackendHttp;
class SecureStore;
class Timer;
class WallClock;
struct BackendAnswer;

inline constexpr char kBackendSessionKey[] = "backend_session";
// How long before its expiry a session is refreshed.
inline constexpr int kSessionRefreshMarginMs = 30000;
// How often the time of day is looked at while a refresh waits.
inline constexpr int kSessionWallClockCheckMs = 60000;
inline constexpr int kSessionRefreshFirstRetryMs = 5000;
inline constexpr int kSessionRefreshLastRetryMs = 300000;
// How long a restore waits for the key store, as the database key's read does;
// a session it answers later is still taken up.
inline constexpr int kSessionStoreAnswerMs = 10000;
// How many rounds of queued calls an answer that is already in may need when a bound fires.
inline constexpr int kQueuedAnswerRounds = 8;

struct AuthUser {
  QString id;
  QString email;
  Json metadata = Json::object();
};

struct AuthSession {
  QString accessToken;
  QString refreshToken;
  std::optional<qint64> expiresAt;  // seconds since the epoch
  AuthUser user;

  // The stored form; never logged.
  QString toJsonText() const;
  static std::optional<AuthSession> fromJsonText(const QString& text);
};

enum class AuthEventKind {
  initialSession,
  signedIn,
  signedOut,
  tokenRefreshed,
  userUpdated,
  userDeleted,
  passwordRecovery,
  mfaChallengeVerified,
  sessionExpired,
};

struct AuthEvent {
  AuthEventKind kind = AuthEventKind::initialSession;
  std::optional<AuthSession> session;
};

// A sign-up's answer: the new user, and a session unless the backend asks
// for a confirmation first. Neither when the answer names no user.
struct SignUpAnswer {
  std::optional<AuthUser> user;
  std::optional<AuthSession> session;
};

enum class AuthClientErrorKind {
  api,           // the backend answered with an error
  weakPassword,  // the backend refused the password as too weak
  unparseable,   // the answer could not be read
  retryable,     // no answer: the network or a time-out
};

struct AuthClientError {
  QString message;
  std::optional<QString> status;  // the HTTP status as text
  std::optional<QString> code;    // the backend's error code
  AuthClientErrorKind kind = AuthClientErrorKind::api;
};

// Opens an address in the writer's browser; answers whether it could.
class BrowserLauncher {
 public:
  virtual ~BrowserLauncher() = default;
  virtual bool open(const QUrl& address) = 0;
};

// Over QDesktopServices::openUrl.
std::shared_ptr<BrowserLauncher> makeDesktopBrowserLauncher();

class AuthClient : public std::enable_shared_from_this<AuthClient> {
 public:
  template <class T>
  using Outcome = QFuture<Result<T, AuthClientError>>;

  AuthClient(std::shared_ptr<BackendHttp> http, std::shared_ptr<SecureStore> store, std::shared_ptr<WallClock> wall,
             std::shared_ptr<BrowserLauncher> browser);
  ~AuthClient();
  AuthClient(const AuthClient&) = delete;
  AuthClient& operator=(const AuthClient&) = delete;

  // Reads the stored session (a stored one past its expiry is refreshed
  // first) and emits the initial-session event. Never fails. A key store
  // that has not answered within kSessionStoreAnswerMs ends the restore
  // signed out; its later answer still signs the session in (unless a
  // sign-in came first), with a second initial-session event.
  QFuture<void> restore();
  // The restore still waits for the key store.
  bool isReadingStoredSession() const { return readingStoredSession_; }

  Outcome<AuthSession> signInWithPassword(const QString& email, const QString& password);
  Outcome<SignUpAnswer> signUp(const QString& email, const QString& password, const Json& metadata = {});
  // The e-mail's link returns a code: its exchange (below) is the
  // password-recovery event rather than a sign-in.
  Outcome<void> resetPasswordForEmail(const QString& email);
  // Ends the session here whatever the backend answers.
  Outcome<void> signOut();
  // Single-flight: a call while one runs shares it.
  Outcome<AuthSession> refreshSession();
  // Merges the keys into the user's metadata. A backend that no longer knows
  // the user (here or at a refresh) ends the session as `userDeleted`.
  Outcome<AuthUser> updateUser(const Json& metadata);
  // Opens the browser at the authorize address for `provider`; answers
  // whether the browser could be opened.
  bool signInWithOAuth(const QString& provider, const QUrl& redirectTo);
  // The code from the return address, with the verifier of the flow.
  Outcome<AuthSession> exchangeCodeForSession(const QString& code);

  const std::optional<AuthSession>& currentSession() const { return session_; }
  std::optional<AuthUser> currentUser() const;
  // Hands a new listener the latest event first.
  Stream<AuthEvent> authStateChanges() const { return events_.stream(); }

  // The application is in front again (after a sleep the timer may be late).
  void applicationBecameActive();
  // Drops the session without telling the backend or the store (offline mode).
  void discard();

 private:
  Outcome<AuthSession> takeSession(QFuture<BackendAnswer> answer, AuthEventKind kind);
  Result<AuthSession, AuthClientError> sessionFrom(const BackendAnswer& reply) const;
  void takeStoredSession(const SecureStore::ReadResult& read, const std::function<void()>& finish);
  void takeUpLateSession(const SecureStore::ReadResult& read);
  void setSession(AuthSession session, std::optional<AuthEventKind> kind);
  void endSession(AuthEventKind kind);
  void persist();
  void scheduleRefresh(std::optional<int> afterMs = std::nullopt);
  // After a refused refresh: a session another instance stored since, or (once
  // more after a wait when `mayWait`) the end of this one.
  void takeUpStoredSession(const QString& usedToken, const AuthClientError& error, bool mayWait,
                           std::function<void(Result<AuthSession, AuthClientError>)> settle);
  std::optional<qint64> msUntilRefresh() const;
  // A fresh verifier for a code flow; answers its challenge.
  QByteArray startCodeFlow(bool recovery);

  std::shared_ptr<BackendHttp> http_;
  std::shared_ptr<SecureStore> store_;
  std::shared_ptr<WallClock> wall_;
  std::shared_ptr<BrowserLauncher> browser_;
  std::unique_ptr<QObject> context_;
  std::optional<AuthSession> session_;
  ReplayStreamController<AuthEvent> events_;
  std::unique_ptr<Timer> refreshTimer_;
  std::unique_ptr<Timer> storeRecheck_;
  std::unique_ptr<Timer> restoreBound_;
  bool readingStoredSession_ = false;
  std::optional<Outcome<AuthSession>> refreshing_;
  int retryMs_ = kSessionRefreshFirstRetryMs;
  std::optional<QString> codeVerifier_;
  bool codeForRecovery_ = false;
  bool memoryOnly_ = false;
  bool discarded_ = false;
};

}  // namespace tellwick
