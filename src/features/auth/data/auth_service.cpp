/*
 * Wraps the backend client's auth calls so that their outcomes, dropped calls included, come back
 * as an AuthResult. Methods ask the client source anew on each call and answer at once when it has
 * none. Single calls go through answerOf, while account deletion and the browser sign-in chain
 * several futures and flatten them with unwrap(). The browser sign-in starts a local listener,
 * sends the user to the provider, waits for a code, exchanges it and reads the user back. Its
 * listener is shared through pendingOAuthServer_, which is how cancelPendingOAuth reaches a
 * running flow.
 */
#include "features/auth/data/auth_service.h"

#include <QJsonDocument>
#include <QObject>
#include <QStringList>

#include "core/backend/rest_client.h"
#include "core/backend/supabase_service.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::auth {

namespace {

constexpr char kDeleteAccountFunction[] = "delete-account";

// Inside this namespace the bare name is the application's own type, so the backend's needs its
// prefix. Only id and e-mail cross over.
AuthUser appUser(const tellwick::AuthUser& user) { return AuthUser{user.id, user.email}; }

// An absent code matches no list, and the comparison is exact, including case.
bool codeIn(const std::optional<QString>& code, const QStringList& codes) { return code && codes.contains(*code); }

AuthResult unexpected() {
  return AuthResult::failure(QString::fromLatin1(kUnexpectedAuthErrorMessage), AuthErrorCode::unknown);
}

AuthResult authFailure(const AuthClientError& error) {
  return AuthResult::failure(error.message, mapAuthExceptionToErrorCode(error));
}

// The common failure shape over one backend auth call: `onOk` turns its value
// into the answer, an auth error keeps its own message, and anything else
// (the call dropped, a throw) is the unexpected failure. `logged` adds the
// sign-in's log lines.
template <class T, class F>
QFuture<AuthResult> answerOf(QObject* context, QFuture<Result<T, AuthClientError>> call, F onOk, bool logged = false) {
  // Takes the future itself rather than its value, so that a dropped call can be noticed before a
  // result is read.
  return continueIn(context, call, [onOk = std::move(onOk), logged](QFuture<Result<T, AuthClientError>> done) {
    try {
      // Must precede result(), which has nothing to give for a dropped call. The throw ends in the
      // catch below, as does an exception from result() or onOk, and all of them become the
      // unexpected failure.
      if (done.isCanceled() || done.resultCount() == 0) throw std::runtime_error("the backend client has closed");
      const Result<T, AuthClientError> outcome = done.result();
      if (!outcome.ok()) {
        if (logged) logDebug(QStringLiteral("AuthService: AuthException - ") + outcome.error().message);
        return authFailure(outcome.error());
      }
      // A call without a value, such as resetPassword or signOut, has nothing to pass on, so its
      // onOk takes no argument.
      if constexpr (std::is_void_v<T>) {
        return onOk();
      } else {
        return onOk(outcome.value());
      }
    } catch (const std::exception& e) {
      if (logged) logDebug(QStringLiteral("AuthService: Unexpected error - ") + QString::fromUtf8(e.what()));
      return unexpected();
    }
  });
}

// Goes through compact JSON text to get from Qt's variants to the client's Json type. Text that
// does not parse to an object gives an empty object, so the caller always has an object to send.
Json jsonOf(const QVariantMap& data) {
  auto parsed = parseJson(QJsonDocument::fromVariant(QVariant(data)).toJson(QJsonDocument::Compact));
  return parsed && parsed->is_object() ? *parsed : Json::object();
}

}  // namespace

// Looks at the kind first, then the code, then the status. Past the kind tests, the code
// over_request_rate_limit gives tooManyRequests whatever the status, an unlisted code with status
// 429 gives the same through the later status test, and status 500 without a code falls through to
// unknown.
AuthErrorCode mapAuthExceptionToErrorCode(const AuthClientError& error) {
  if (error.kind == AuthClientErrorKind::weakPassword) return AuthErrorCode::weakPassword;
  if (error.kind == AuthClientErrorKind::unparseable || error.kind == AuthClientErrorKind::retryable) {
    return AuthErrorCode::networkError;
  }
  const auto& code = error.code;
  if (codeIn(code, {"invalid_grant", "invalid_credentials", "bad_jwt"})) return AuthErrorCode::invalidCredentials;
  if (codeIn(code, {"email_exists", "user_already_exists", "identity_already_exists"})) {
    return AuthErrorCode::emailAlreadyInUse;
  }
  if (codeIn(code, {"user_not_found"})) return AuthErrorCode::userNotFound;
  if (codeIn(code, {"email_not_confirmed", "provider_email_needs_verification"})) return AuthErrorCode::emailNotConfirmed;
  if (codeIn(code, {"over_request_rate_limit", "over_email_send_rate_limit", "over_sms_send_rate_limit"})) {
    return AuthErrorCode::tooManyRequests;
  }
  if (codeIn(code, {"user_banned"})) return AuthErrorCode::userDisabled;
  if (codeIn(code, {"validation_failed"})) return AuthErrorCode::invalidEmail;
  if (error.status == QStringLiteral("429")) return AuthErrorCode::tooManyRequests;
  // With neither a status nor a code nothing shows that the backend answered, so this counts as a
  // network failure. Either one alone is enough to end in unknown instead.
  if (!error.status && !error.code) return AuthErrorCode::networkError;
  return AuthErrorCode::unknown;
}

// Passes an empty function as the source, which client() reads as having no backend.
AuthService::AuthService() : AuthService(ClientSource()) {}

AuthService::AuthService(ClientSource client, DesktopSignInOptions desktop)
    : client_(std::move(client)), desktop_(std::move(desktop)), context_(std::make_unique<QObject>()) {
  // Filled in once here, so the browser sign-in can hand the timers to its listener without
  // testing them.
  if (!desktop_.timers) desktop_.timers = makeQtTimerSource();
}

// Defined here because the header only declares QObject, and destroying context_ needs the
// complete type.
AuthService::~AuthService() = default;

QFuture<AuthResult> AuthService::unavailable() {
  return QtFuture::makeReadyFuture(
      AuthResult::failure(QString::fromLatin1(kAuthUnavailableMessage), AuthErrorCode::authUnavailable));
}

// The source is tested first because calling an empty std::function throws. The result is not
// stored, so a client that appears or goes away later is noticed by the next call.
std::shared_ptr<SupabaseClient> AuthService::client() const { return client_ ? client_() : nullptr; }

bool AuthService::isBackendAvailable() const { return client() != nullptr; }

std::optional<AuthUser> AuthService::currentUser() const {
  const auto backend = client();
  if (!backend) return std::nullopt;
  const auto user = backend->auth().currentUser();
  if (!user) return std::nullopt;
  return appUser(*user);
}

std::optional<Stream<tellwick::AuthEvent>> AuthService::authStateChanges() const {
  const auto backend = client();
  if (!backend) return std::nullopt;
  return backend->auth().authStateChanges();
}

QFuture<AuthResult> AuthService::signIn(const QString& email, const QString& password) {
  const auto backend = client();
  if (!backend) return unavailable();
  // The final argument turns on answerOf's log lines, which the other operations leave off.
  return answerOf(
      context_.get(), backend->auth().signInWithPassword(email.trimmed(), password),
      [](const AuthSession& session) { return AuthResult::success(appUser(session.user)); }, true);
}

QFuture<AuthResult> AuthService::signUp(const QString& email, const QString& password) {
  const auto backend = client();
  if (!backend) return unavailable();
  return answerOf(context_.get(), backend->auth().signUp(email.trimmed(), password), [](const SignUpAnswer& answer) {
    // The call itself succeeded but brought no user. This is reported as a failure with
    // emailNotConfirmed, so the caller shows the hint about the confirmation mail instead of a
    // signed-in state.
    if (!answer.user) {
      return AuthResult::failure(QStringLiteral("Sign up failed. Please check your email for confirmation."),
                                 AuthErrorCode::emailNotConfirmed);
    }
    return AuthResult::success(appUser(*answer.user));
  });
}

QFuture<AuthResult> AuthService::resetPassword(const QString& email) {
  const auto backend = client();
  if (!backend) return unavailable();
  return answerOf(context_.get(), backend->auth().resetPasswordForEmail(email.trimmed()), [] { return AuthResult::empty(); });
}

QFuture<AuthResult> AuthService::signOut() {
  const auto backend = client();
  if (!backend) return unavailable();
  // Being signed out already is the wanted outcome, so the answer is the empty result and not an
  // error.
  if (!backend->auth().currentUser()) return QtFuture::makeReadyFuture(AuthResult::empty());
  return answerOf(context_.get(), backend->auth().signOut(), [] { return AuthResult::empty(); });
}

QFuture<AuthResult> AuthService::deleteAccount() {
  const auto backend = client();
  if (!backend) return unavailable();
  // Unlike signOut, a missing user is an error here, since there is no account to delete.
  if (!backend->auth().currentUser()) {
    return QtFuture::makeReadyFuture(
        AuthResult::failure(QStringLiteral("You must be signed in to delete your account"), AuthErrorCode::userNotFound));
  }
  // Held weakly so that the waiting continuation does not keep the client alive.
  std::weak_ptr<SupabaseClient> weak = backend;
  QObject* context = context_.get();
  auto invoked = backend->rest().invoke(QString::fromLatin1(kDeleteAccountFunction));
  // The lambda answers a future because the successful path still has to wait for the sign-out;
  // unwrap() at the end makes one future of the two levels.
  return continueIn(context, invoked, [weak, context](QFuture<Result<FunctionAnswer, RestError>> done) -> QFuture<AuthResult> {
    // A status outside 2xx, no answer, or the call dropped: not deleted.
    if (done.isCanceled() || done.resultCount() == 0 || !done.result().ok()) {
      return QtFuture::makeReadyFuture(unexpected());
    }
    // Stricter than the check above: a 204 passes as a 2xx answer but is still reported as a
    // failed deletion, and the session is kept.
    if (done.result().value().status != 200) {
      return QtFuture::makeReadyFuture(AuthResult::failure(
          QStringLiteral("Account deletion failed. Please try again or contact support."), AuthErrorCode::unknown));
    }
    auto still = weak.lock();
    // The deletion was already confirmed, so a client that closed meanwhile leaves nothing to sign
    // out and the answer is still success.
    if (!still) return QtFuture::makeReadyFuture(AuthResult::empty());
    // The account is gone and the session ends here whatever the backend
    // says of the sign-out, so a failed sign-out does not undo the answer.
    return continueIn(context, still->auth().signOut(), [](QFuture<Result<void, AuthClientError>>) { return AuthResult::empty(); });
  }).unwrap();
}

QFuture<AuthResult> AuthService::signInWithGoogle() {
  // Checked before the flow starts so that offline use answers authUnavailable; the flow's own
  // check would only give the unexpected failure.
  if (!client()) return unavailable();
  return desktopOAuthFlow(QStringLiteral("google"), QStringLiteral("Google"));
}

QFuture<AuthResult> AuthService::signInWithApple() {
  if (!client()) return unavailable();
  return desktopOAuthFlow(QStringLiteral("apple"), QStringLiteral("Apple"));
}

// The provider is the name sent to the backend, the label the one shown in messages. Every path
// after the listener is created must leave through finish, directly or by way of failed, or the
// listener would be left running.
QFuture<AuthResult> AuthService::desktopOAuthFlow(const QString& provider, const QString& label) {
  auto server = std::make_shared<DesktopOAuthServer>(desktop_.timers, desktop_.port);
  pendingOAuthServer_ = server;
  QObject* context = context_.get();
  // In every outcome the listener stops, and only this flow's own is forgotten.
  const auto finish = [this, server](AuthResult result) {
    server->stop();
    // A newer flow may have put its own listener here during the wait; clearing that one would
    // leave cancelPendingOAuth with nothing to cancel.
    if (pendingOAuthServer_ == server) pendingOAuthServer_.reset();
    return QtFuture::makeReadyFuture(std::move(result));
  };
  // The detail goes to the log only, and the user gets the general message.
  const auto failed = [finish](const QString& error) {
    logDebug(QStringLiteral("Desktop OAuth error: ") + error);
    return finish(unexpected());
  };
  const auto backend = client();
  // Asks the source again, as the caller kept only the fact that there was a client.
  if (!backend) return finish(unexpected());
  // The listener has to run before the browser is sent off, or the redirect would find nobody. The
  // address below takes its port from the server for the same reason.
  if (auto started = server->start(); !started) return failed(started.error());
  const QUrl redirect(QStringLiteral("http://localhost:%1%2").arg(server->port()).arg(QLatin1String(kDesktopOAuthCallbackPath)));
  // A refusal here ends the flow at once, without waiting for a code that cannot come.
  if (!backend->auth().signInWithOAuth(provider, redirect)) {
    return finish(AuthResult::failure(label + QStringLiteral(" sign-in was cancelled or failed."), AuthErrorCode::unknown));
  }
  std::weak_ptr<SupabaseClient> weak = backend;
  return continueIn(context, server->waitForCode(),
                    [this, server, weak, label, finish, failed, context](
                        QFuture<std::optional<QString>> waited) -> QFuture<AuthResult> {
                      if (waited.isCanceled() || waited.resultCount() == 0) return failed(QStringLiteral("the wait was dropped"));
                      const std::optional<QString> code = waited.result();
                      // Locked only after the wait, so an open browser page does not hold the
                      // client. If the client closed meanwhile, the code cannot be exchanged and
                      // the flow fails.
                      auto backend = weak.lock();
                      if (!backend) return failed(QStringLiteral("the backend client has closed"));
                      // The order matters: a cancelled wait gives the empty result, which AuthBloc
                      // leaves without a state of its own. Next, a user who got signed in another
                      // way during the wait, for instance through exchangeOAuthCode, counts as
                      // success. Only then is it reported as a timeout.
                      if (!code) {
                        if (server->cancelled()) return finish(AuthResult::empty());
                        if (auto user = currentUser()) return finish(AuthResult::success(*user));
                        return finish(AuthResult::failure(
                            label + QStringLiteral(" sign-in timed out or was cancelled.\n") +
                                QStringLiteral("If the browser did not end on the page saying you can close the tab, "
                                               "the backend must list %1 among its allowed redirect addresses "
                                               "(see docs/backend-contract.md).")
                                    .arg(QStringLiteral("http://localhost:%1%2")
                                             .arg(server->port())
                                             .arg(QLatin1String(kDesktopOAuthCallbackPath))),
                            AuthErrorCode::unknown));
                      }
                      // The listener keeps running during the exchange, since finish is called
                      // only once the outcome is known.
                      return continueIn(context, backend->auth().exchangeCodeForSession(*code),
                                        [this, label, finish, failed](QFuture<Result<AuthSession, AuthClientError>> done) {
                                          if (done.isCanceled() || done.resultCount() == 0) {
                                            return failed(QStringLiteral("the backend client has closed"));
                                          }
                                          if (!done.result().ok()) return finish(authFailure(done.result().error()));
                                          // Reads the user from the client and not from the
                                          // session just returned, so success means that the
                                          // client really holds a signed-in user.
                                          if (auto user = currentUser()) return finish(AuthResult::success(*user));
                                          return finish(AuthResult::failure(
                                              label + QStringLiteral(" sign-in failed during code exchange."),
                                              AuthErrorCode::unknown));
                                        })
                          .unwrap();
                    })
      .unwrap();
}

// The future finishes alike on success, failure and without a client, so it says only that the
// attempt is over. A successful exchange shows in currentUser.
QFuture<void> AuthService::exchangeOAuthCode(const QString& code) {
  const auto backend = client();
  if (!backend) return QtFuture::makeReadyFuture();
  return continueIn(context_.get(), backend->auth().exchangeCodeForSession(code),
                    [](QFuture<Result<AuthSession, AuthClientError>> done) {
                      if (done.isCanceled() || done.resultCount() == 0) {
                        logDebug(QStringLiteral("OAuth code exchange (manual): the backend client has closed"));
                      } else if (!done.result().ok()) {
                        logDebug(QStringLiteral("OAuth code exchange (manual): ") + done.result().error().message);
                      }
                    });
}

void AuthService::cancelPendingOAuth() {
  // Only signals the listener. The flow that waits on it then runs its own finish, which stops the
  // server and clears the pointer.
  if (pendingOAuthServer_) pendingOAuthServer_->cancel();
}

void AuthService::updateUserMetadata(const QVariantMap& data) {
  const auto backend = client();
  // The client is tested first because the user is read through it. Without a signed-in user there
  // is no metadata to merge into, so the call is dropped silently.
  if (!backend || !backend->auth().currentUser()) return;
  // The answer is not awaited: errors are swallowed.
  static_cast<void>(backend->auth().updateUser(jsonOf(data)));
}

}  // namespace tellwick::auth
