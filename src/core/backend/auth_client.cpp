/*
 * Keeps one backend sign-in alive: it restores the session from the key store, gets a new one by
 * password, sign-up or browser code, refreshes it before it expires and reports changes through
 * events_. A session from the backend is parsed by sessionFrom() and installed by setSession(),
 * which stores it, schedules its refresh and then reports it; endSession() is the counterpart.
 * Answers arrive later through continueIn() with a weak pointer, so a shared_ptr must own the
 * client and callbacks check that it still exists. After discard(), late answers no longer install
 * a session.
 */
#include "core/backend/auth_client.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QPromise>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <limits>
#include <utility>

#include "core/backend/backend_http.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "platform/secure/secure_store.h"
#include "platform/time/timer_source.h"
#include "platform/state/continue_in.h"

namespace tellwick {

namespace {

constexpr char kAuthSource[] = "AuthClient";

// For outcomes known without asking the backend, so that callers get a future either way.
template <class T>
QFuture<T> readyAuth(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

// The URL alphabet without padding, which a code verifier and its challenge require: 32 bytes
// become 43 characters.
QByteArray base64Url(const QByteArray& bytes) {
  return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray jsonBody(const Json& value) { return QByteArray::fromStdString(dumpJson(value)); }

// Does not judge what it reads: callers that need a real user check that the id is not empty.
AuthUser userFrom(const Json& json) {
  AuthUser user;
  user.id = jsonString(json, "id");
  user.email = jsonString(json, "email");
  if (const Json* meta = jsonFind(json, "user_metadata"); meta && meta->is_object()) user.metadata = *meta;
  return user;
}

// Uses the same keys as the backend's user object, so userFrom() reads a stored user and a
// received one alike.
Json userJson(const AuthUser& user) {
  return Json{{"id", toStdString(user.id)}, {"email", toStdString(user.email)}, {"user_metadata", user.metadata}};
}

// An answer outside 2xx, or no answer at all, as the error the caller sees.
AuthClientError errorFrom(const BackendAnswer& answer) {
  if (answer.transport != BackendTransport::answered) {
    // No status is set, since there was no HTTP answer. refreshSession() relies on this kind to
    // keep the session and try again.
    return {answer.transportError, std::nullopt, std::nullopt, AuthClientErrorKind::retryable};
  }
  const QString status = QString::number(answer.status);
  auto parsed = parseJson(answer.body);
  if (!parsed || !parsed->is_object()) {
    return {QStringLiteral("the backend's answer could not be read (HTTP %1)").arg(status), status, std::nullopt,
            AuthClientErrorKind::unparseable};
  }
  QString message;
  // The first key with a text wins, so the order matters: with both "error_description" and
  // "error" present, the description is shown. When none has a text the message falls back to the
  // status, such as "HTTP 500".
  for (const char* key : {"msg", "message", "error_description", "error"}) {
    message = jsonString(*parsed, key);
    if (!message.isEmpty()) break;
  }
  std::optional<QString> code;
  if (const QString text = jsonString(*parsed, "error_code"); !text.isEmpty()) code = text;
  if (message.isEmpty()) message = QStringLiteral("HTTP ") + status;
  // Either sign is enough: the error code, or a "weak_password" member whatever its content.
  const bool weak = code == QStringLiteral("weak_password") || jsonFind(*parsed, "weak_password") != nullptr;
  return {message, status, code, weak ? AuthClientErrorKind::weakPassword : AuthClientErrorKind::api};
}

// The backend no longer knows the session's user: the account was deleted.
bool userIsGone(const AuthClientError& error) { return error.code == QStringLiteral("user_not_found"); }

AuthClientError unparseable(const QString& what) {
  return {what, std::nullopt, std::nullopt, AuthClientErrorKind::unparseable};
}

// These kinds mean there is no store to use, and they switch the client to memoryOnly_. Other
// errors are taken as passing ones, so the next change of session tries the store again.
bool storeIsMissing(const SecureStoreError& error) {
  return error.kind == SecureStoreErrorKind::unavailable || error.kind == SecureStoreErrorKind::noSession ||
         error.kind == SecureStoreErrorKind::noService;
}

class DesktopBrowserLauncher final : public BrowserLauncher {
 public:
  bool open(const QUrl& address) override { return QDesktopServices::openUrl(address); }
};

}  // namespace

std::shared_ptr<BrowserLauncher> makeDesktopBrowserLauncher() { return std::make_shared<DesktopBrowserLauncher>(); }

QString AuthSession::toJsonText() const {
  Json json{{"access_token", toStdString(accessToken)},
            {"refresh_token", toStdString(refreshToken)},
            {"user", userJson(user)}};
  // An unknown expiry is written as null. fromJsonText() accepts only a number there, so null
  // comes back as nullopt.
  json["expires_at"] = expiresAt ? Json(*expiresAt) : Json();
  return dumpJsonString(json);
}

std::optional<AuthSession> AuthSession::fromJsonText(const QString& text) {
  auto parsed = parseJson(text.toUtf8());
  if (!parsed || !parsed->is_object()) return std::nullopt;
  AuthSession session;
  session.accessToken = jsonString(*parsed, "access_token");
  session.refreshToken = jsonString(*parsed, "refresh_token");
  if (const Json* at = jsonFind(*parsed, "expires_at"); at && at->is_number()) session.expiresAt = at->get<qint64>();
  session.user = userFrom(jsonObject(*parsed, "user"));
  // Both tokens and the user's id are required; a missing expiry is accepted, and such a session
  // just gets no timed refresh.
  if (session.accessToken.isEmpty() || session.refreshToken.isEmpty() || session.user.id.isEmpty()) return std::nullopt;
  return session;
}

// Starts no work: weak_from_this() yields nothing until a shared_ptr owns the object, so reading
// the store is left to restore().
AuthClient::AuthClient(std::shared_ptr<BackendHttp> http, std::shared_ptr<SecureStore> store,
                       std::shared_ptr<WallClock> wall, std::shared_ptr<BrowserLauncher> browser)
    : http_(std::move(http)), store_(std::move(store)), wall_(std::move(wall)), browser_(std::move(browser)),
      context_(std::make_unique<QObject>()) {}

AuthClient::~AuthClient() = default;

std::optional<AuthUser> AuthClient::currentUser() const {
  if (!session_) return std::nullopt;
  return session_->user;
}

// The future carries no value; what was found is told by an initialSession event. The store's read
// and a timer share the flag `settled`: the first to set it decides what that event says and
// finishes the future.
QFuture<void> AuthClient::restore() {
  std::weak_ptr<AuthClient> weak = weak_from_this();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  auto finish = [promise] { promise->finish(); };
  // Whichever comes first, the key store's answer or its bound, ends the restore.
  auto settled = std::make_shared<bool>(false);
  readingStoredSession_ = true;
  continueIn(context_.get(), store_->read(kBackendSessionKey), [weak, finish, settled](const SecureStore::ReadResult& read) {
    auto self = weak.lock();
    if (!self) return finish();
    // Tests and claims in one step. If the timer has claimed it already, the future is finished
    // and the answer can only be taken up as a late session.
    if (std::exchange(*settled, true)) return self->takeUpLateSession(read);
    self->readingStoredSession_ = false;
    self->restoreBound_.reset();
    if (self->discarded_) return finish();
    self->takeStoredSession(read, finish);
  });
  // The answer may have run inside continueIn() itself. The race is then over, and no timer must
  // be started for it.
  if (*settled) return done;
  restoreBound_ = http_->timers()->startSingleShot(kSessionStoreAnswerMs, [weak, finish, settled] {
    // On a busy machine the answer can be in, still queued behind this
    // thread's work: it is taken first.
    for (int round = 0; round < kQueuedAnswerRounds && !*settled; ++round) QCoreApplication::sendPostedEvents();
    // Looked at only after the loop, because the events sent there can settle the race or drop the
    // client.
    auto self = weak.lock();
    if (!self || *settled) return;
    *settled = true;
    self->readingStoredSession_ = false;
    if (self->discarded_) return finish();
    logDebug(QString::fromLatin1(kAuthSource),
             QStringLiteral("the key store did not answer in time; a session it holds is taken up once it answers"));
    // Listeners start as signed out rather than wait longer. If a session is taken up later, they
    // get a second initialSession event.
    self->events_.add(AuthEvent{AuthEventKind::initialSession, std::nullopt});
    finish();
  });
  return done;
}

// Tells three answers apart: a failed read, a stored text and an empty store. `finish` is called
// after the initialSession event has been added, so whoever waits for restore() finds the event
// already there.
void AuthClient::takeStoredSession(const SecureStore::ReadResult& read, const std::function<void()>& finish) {
  std::optional<AuthSession> stored;
  if (!read) {
    // From here on persist() does nothing, and the session lives only as long as the client.
    if (storeIsMissing(read.error())) memoryOnly_ = true;
    logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("the key store could not be read for the session (%1)")
                                                  .arg(QString::fromLatin1(secureStoreErrorKindName(read.error().kind))));
  } else if (read.value()) {
    stored = AuthSession::fromJsonText(QString::fromStdString(*read.value()));
    if (!stored) logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("the stored session could not be read"));
  } else {
    logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("the key store holds no session"));
  }
  if (!stored) {
    events_.add(AuthEvent{AuthEventKind::initialSession, std::nullopt});
    return finish();
  }
  logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("restored the stored session"));
  // Assigned directly, not through setSession(), because it was just read from the store and need
  // not be written back.
  session_ = *stored;
  const std::optional<qint64> dueMs = msUntilRefresh();
  // An unknown expiry counts as not due. A token with less than kSessionRefreshMarginMs left
  // counts as expired, since msUntilRefresh() has already taken the margin off.
  if (!dueMs || *dueMs > 0) {
    scheduleRefresh();
    events_.add(AuthEvent{AuthEventKind::initialSession, session_});
    return finish();
  }
  // Expired while the application was closed: the first event carries the fresh tokens.
  std::weak_ptr<AuthClient> weak = weak_from_this();
  // The result is ignored because session_ already shows it: the new session after a success, none
  // after a refusal, the old one after a network failure. The refresh's own event, such as
  // tokenRefreshed, is added before this one.
  continueIn(context_.get(), refreshSession(), [weak, finish](const Result<AuthSession, AuthClientError>&) {
    if (auto again = weak.lock(); again && !again->discarded_) {
      again->events_.add(AuthEvent{AuthEventKind::initialSession, again->session_});
    }
    finish();
  });
}

void AuthClient::takeUpLateSession(const SecureStore::ReadResult& read) {
  // A sign-in made meanwhile, or offline mode, wins over the stored session.
  if (discarded_ || session_) return;
  // A failed, empty or unreadable late answer changes nothing, as listeners have already been told
  // that there is no session.
  if (!read || !read.value() || !AuthSession::fromJsonText(QString::fromStdString(*read.value()))) return;
  logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("took up the stored session the key store answered late"));
  // `finish` is empty because the timer has already finished the future of restore().
  takeStoredSession(read, [] {});
}

// Only reads the answer and changes no state, so callers decide whether the session is installed.
Result<AuthSession, AuthClientError> AuthClient::sessionFrom(const BackendAnswer& reply) const {
  if (!reply.ok()) return fail(errorFrom(reply));
  auto parsed = parseJson(reply.body);
  if (!parsed || !parsed->is_object()) return fail(unparseable(QStringLiteral("the backend's answer could not be read")));
  AuthSession session;
  session.accessToken = jsonString(*parsed, "access_token");
  session.refreshToken = jsonString(*parsed, "refresh_token");
  session.user = userFrom(jsonObject(*parsed, "user"));
  if (session.accessToken.isEmpty() || session.refreshToken.isEmpty() || session.user.id.isEmpty()) {
    return fail(unparseable(QStringLiteral("the backend's answer holds no session")));
  }
  // An absolute expiry wins over a lifetime, which is counted from the local clock: at
  // 1,700,000,000 s an "expires_in" of 3600 gives 1,700,003,600. With neither, the expiry stays
  // unset.
  if (const Json* at = jsonFind(*parsed, "expires_at"); at && at->is_number()) {
    session.expiresAt = at->get<qint64>();
  } else if (const Json* in = jsonFind(*parsed, "expires_in"); in && in->is_number()) {
    session.expiresAt = wall_->nowUs() / 1000000 + in->get<qint64>();
  }
  return session;
}

AuthClient::Outcome<AuthSession> AuthClient::takeSession(QFuture<BackendAnswer> answer, AuthEventKind kind) {
  std::weak_ptr<AuthClient> weak = weak_from_this();
  return continueIn(context_.get(), answer, [weak, kind](const BackendAnswer& reply) -> Result<AuthSession, AuthClientError> {
    auto self = weak.lock();
    if (!self) return fail(unparseable(QStringLiteral("the client has closed")));
    auto outcome = self->sessionFrom(reply);
    // A failure leaves the present session as it is. After discard() the caller still gets the
    // outcome, but nothing is installed.
    if (outcome && !self->discarded_) self->setSession(outcome.value(), kind);
    return outcome;
  });
}

AuthClient::Outcome<AuthSession> AuthClient::signInWithPassword(const QString& email, const QString& password) {
  QUrl url = http_->address(QStringLiteral("/auth/v1/token"));
  url.setQuery(QStringLiteral("grant_type=password"));
  BackendRequest request{"POST", url, jsonBody({{"email", toStdString(email)}, {"password", toStdString(password)}})};
  return takeSession(http_->send(request), AuthEventKind::signedIn);
}

// A good answer comes in two forms: a session, which signs the user in at once, or only a user who
// has yet to confirm the address.
AuthClient::Outcome<SignUpAnswer> AuthClient::signUp(const QString& email, const QString& password, const Json& metadata) {
  Json body{{"email", toStdString(email)}, {"password", toStdString(password)}};
  if (metadata.is_object()) body["data"] = metadata;
  BackendRequest request{"POST", http_->address(QStringLiteral("/auth/v1/signup")), jsonBody(body)};
  std::weak_ptr<AuthClient> weak = weak_from_this();
  return continueIn(context_.get(), http_->send(request), [weak](const BackendAnswer& reply) -> Result<SignUpAnswer, AuthClientError> {
    if (!reply.ok()) return fail(errorFrom(reply));
    auto parsed = parseJson(reply.body);
    if (!parsed || !parsed->is_object()) return fail(unparseable(QStringLiteral("the backend's answer could not be read")));
    if (jsonString(*parsed, "access_token").isEmpty()) {
      // Confirmation first: the answer is the user itself (or holds it).
      const Json& held = jsonFind(*parsed, "user") ? jsonObject(*parsed, "user") : *parsed;
      SignUpAnswer answer;
      // Without an id the answer holds neither user nor session, yet still counts as a success. No
      // event is sent on this path, as no one is signed in.
      if (AuthUser user = userFrom(held); !user.id.isEmpty()) answer.user = user;
      return answer;
    }
    auto self = weak.lock();
    if (!self) return fail(unparseable(QStringLiteral("the client has closed")));
    auto session = self->sessionFrom(reply);
    if (!session) return fail(session.error());
    if (!self->discarded_) self->setSession(session.value(), AuthEventKind::signedIn);
    return SignUpAnswer{session.value().user, session.value()};
  });
}

AuthClient::Outcome<void> AuthClient::resetPasswordForEmail(const QString& email) {
  // The link in the e-mail returns a code; its exchange is the recovery.
  const QByteArray challenge = startCodeFlow(true);
  BackendRequest request{"POST", http_->address(QStringLiteral("/auth/v1/recover")),
                         jsonBody({{"email", toStdString(email)},
                                   {"code_challenge", challenge.toStdString()},
                                   {"code_challenge_method", "s256"}})};
  // Success means only that the backend accepted the request. The session comes later, from
  // exchangeCodeForSession(), with a passwordRecovery event.
  return continueIn(context_.get(), http_->send(request), [](const BackendAnswer& reply) -> Result<void, AuthClientError> {
    if (!reply.ok()) return fail(errorFrom(reply));
    return {};
  });
}

AuthClient::Outcome<void> AuthClient::signOut() {
  if (!session_) {
    // Run even without a session: it removes what the key store may still hold and lets listeners
    // see the sign-out.
    endSession(AuthEventKind::signedOut);
    return readyAuth(Result<void, AuthClientError>());
  }
  BackendRequest request{"POST", http_->address(QStringLiteral("/auth/v1/logout")), std::nullopt, session_->accessToken};
  std::weak_ptr<AuthClient> weak = weak_from_this();
  // Built and sent before endSession(), which clears the session the access token is taken from.
  QFuture<BackendAnswer> sent = http_->send(request);
  // Signed out here at once; the backend only learns of it.
  endSession(AuthEventKind::signedOut);
  return continueIn(context_.get(), sent, [](const BackendAnswer& reply) -> Result<void, AuthClientError> {
    // A 401 means the backend no longer accepts the token, which is what signing out was to
    // achieve. Other failures are reported but do not bring the session back.
    if (!reply.ok() && reply.status != 401) return fail(errorFrom(reply));
    return {};
  });
}

AuthClient::Outcome<AuthSession> AuthClient::refreshSession() {
  // Callers that come while a refresh is under way share its future. A second request with the
  // same refresh token could be refused once the first has replaced it.
  if (refreshing_) return *refreshing_;
  if (!session_) {
    return readyAuth(Result<AuthSession, AuthClientError>(
        fail(AuthClientError{QStringLiteral("there is no session to refresh"), std::nullopt, std::nullopt,
                             AuthClientErrorKind::api})));
  }
  refreshTimer_.reset();
  QUrl url = http_->address(QStringLiteral("/auth/v1/token"));
  url.setQuery(QStringLiteral("grant_type=refresh_token"));
  // Kept for takeUpStoredSession(), which compares it with the stored token to tell whether
  // another instance has refreshed since.
  const QString usedToken = session_->refreshToken;
  BackendRequest request{"POST", url, jsonBody({{"refresh_token", toStdString(usedToken)}})};
  std::weak_ptr<AuthClient> weak = weak_from_this();
  // A promise of its own, because a refused refresh is settled only after a look in the key store
  // and perhaps a wait. Each path has to call `settle` once, or the callers sharing the future
  // would wait for good.
  auto promise = std::make_shared<QPromise<Result<AuthSession, AuthClientError>>>();
  promise->start();
  Outcome<AuthSession> flight = promise->future();
  const auto settle = [promise](Result<AuthSession, AuthClientError> outcome) {
    promise->addResult(std::move(outcome));
    promise->finish();
  };
  continueIn(
      context_.get(), http_->send(request), [weak, settle, usedToken](const BackendAnswer& reply) {
        auto self = weak.lock();
        if (!self) return settle(fail(unparseable(QStringLiteral("the client has closed"))));
        auto outcome = self->sessionFrom(reply);
        if (self->discarded_) {
          self->refreshing_.reset();
          return settle(std::move(outcome));
        }
        if (outcome) {
          // Over before the new session's timer can ask for the next refresh.
          self->refreshing_.reset();
          self->retryMs_ = kSessionRefreshFirstRetryMs;
          self->setSession(outcome.value(), AuthEventKind::tokenRefreshed);
          return settle(std::move(outcome));
        }
        const AuthClientError error = outcome.error();
        // Any 4xx counts, even with an unreadable body, since the status alone decides. A 503 or
        // no answer at all is not a refusal and leads to a retry.
        const bool refused = error.kind != AuthClientErrorKind::retryable && error.status &&
                             error.status->toInt() >= 400 && error.status->toInt() < 500;
        // A deleted account cannot be rescued by newer tokens, and without a key store there is no
        // place to look for them.
        if (refused && !userIsGone(error) && !self->memoryOnly_) {
          // Another instance sharing the key store may have rotated the token:
          // its newer session is taken up before this one gives up.
          self->takeUpStoredSession(usedToken, error, true, settle);
          // refreshing_ stays set, so new callers keep joining this refresh until
          // takeUpStoredSession() settles it.
          return;
        }
        self->refreshing_.reset();
        if (refused) {
          logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("the backend refused the session's refresh"));
          self->endSession(userIsGone(error) ? AuthEventKind::userDeleted : AuthEventKind::sessionExpired);
        } else {
          // The network or the backend failed: keep the session and try again later.
          logDebug(QString::fromLatin1(kAuthSource),
                   QStringLiteral("refreshing the session failed, trying again in %1 s: %2")
                       .arg(self->retryMs_ / 1000)
                       .arg(redactSecrets(error.message)));
          self->scheduleRefresh(self->retryMs_);
          // The present wait is used first and doubled for the next time: from w it goes w, 2w, 4w
          // up to kSessionRefreshLastRetryMs. A success sets it back to the first value.
          self->retryMs_ = std::min(self->retryMs_ * 2, kSessionRefreshLastRetryMs);
        }
        settle(std::move(outcome));
      });
  // The answer may already have been handled inside continueIn(). Keeping a finished future would
  // make later calls return that old outcome instead of refreshing.
  if (!flight.isFinished()) refreshing_ = flight;
  return flight;
}

// Runs after the backend refused `usedToken`. It looks in the store at most twice, the second time
// with `mayWait` false, and either takes up a newer session or ends this one. `error` is what the
// callers get if nothing is found.
void AuthClient::takeUpStoredSession(const QString& usedToken, const AuthClientError& error, bool mayWait,
                                     std::function<void(Result<AuthSession, AuthClientError>)> settle) {
  std::weak_ptr<AuthClient> weak = weak_from_this();
  continueIn(context_.get(), store_->read(kBackendSessionKey),
             [weak, settle, usedToken, error, mayWait](const SecureStore::ReadResult& read) {
               auto self = weak.lock();
               if (!self) return settle(fail(error));
               if (self->discarded_) {
                 self->refreshing_.reset();
                 return settle(fail(error));
               }
               std::optional<AuthSession> stored;
               if (read && read.value()) stored = AuthSession::fromJsonText(QString::fromStdString(*read.value()));
               // The token must differ, or it is the one just refused. The user must be the same,
               // or this instance would switch accounts when the other one signs in as someone
               // else.
               const bool newer = stored && stored->refreshToken != usedToken && self->session_ &&
                                  stored->user.id == self->session_->user.id;
               if (newer) {
                 logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("took up the newer session another instance stored"));
                 self->refreshing_.reset();
                 self->retryMs_ = kSessionRefreshFirstRetryMs;
                 // Set without persist(), since the store already holds exactly this session.
                 self->session_ = *stored;
                 self->scheduleRefresh();
                 self->events_.add(AuthEvent{AuthEventKind::tokenRefreshed, self->session_});
                 return settle(*stored);
               }
               if (mayWait) {
                 // Both instances refresh at the same moment: the other one's
                 // answer may not be stored yet. Look once more a little later.
                 logDebug(QString::fromLatin1(kAuthSource),
                          QStringLiteral("the refresh was refused; looking for another instance's session again in %1 s")
                              .arg(kSessionRefreshFirstRetryMs / 1000));
                 self->storeRecheck_ = self->http_->timers()->startSingleShot(
                     kSessionRefreshFirstRetryMs, [weak, settle, usedToken, error] {
                       if (auto again = weak.lock()) again->takeUpStoredSession(usedToken, error, false, settle);
                     });
                 return;
               }
               self->refreshing_.reset();
               logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("the backend refused the session's refresh"));
               // Also removes the stored session, as persist() finds session_ empty.
               self->endSession(AuthEventKind::sessionExpired);
               settle(fail(error));
             });
}

AuthClient::Outcome<AuthUser> AuthClient::updateUser(const Json& metadata) {
  if (!session_) {
    return readyAuth(Result<AuthUser, AuthClientError>(fail(
        AuthClientError{QStringLiteral("no one is signed in"), std::nullopt, std::nullopt, AuthClientErrorKind::api})));
  }
  BackendRequest request{"PUT", http_->address(QStringLiteral("/auth/v1/user")), jsonBody({{"data", metadata}}),
                         session_->accessToken};
  std::weak_ptr<AuthClient> weak = weak_from_this();
  return continueIn(context_.get(), http_->send(request), [weak](const BackendAnswer& reply) -> Result<AuthUser, AuthClientError> {
    if (!reply.ok()) {
      AuthClientError error = errorFrom(reply);
      auto self = weak.lock();
      // Looked at again on arrival, because a sign-out during the request has already reported its
      // own end.
      if (self && !self->discarded_ && self->session_ && userIsGone(error)) self->endSession(AuthEventKind::userDeleted);
      return fail(std::move(error));
    }
    auto parsed = parseJson(reply.body);
    if (!parsed || !parsed->is_object()) return fail(unparseable(QStringLiteral("the backend's answer could not be read")));
    AuthUser user = userFrom(*parsed);
    auto self = weak.lock();
    // The answer counts only for the user who is still signed in; by now another may have taken
    // the place.
    if (self && !self->discarded_ && self->session_ && self->session_->user.id == user.id) {
      // Starts from the present session, not the one the request was sent with, so tokens
      // refreshed in between are kept.
      AuthSession session = *self->session_;
      session.user = user;
      self->setSession(session, AuthEventKind::userUpdated);
    }
    return user;
  });
}

// Makes a random verifier, keeps it here and returns only its hash for the backend. The exchange
// later proves with the verifier that the same client started the flow. There is room for one: a
// new sign-in or password reset replaces a flow still waiting, and the verifier does not outlast
// the client.
QByteArray AuthClient::startCodeFlow(bool recovery) {
  QByteArray random(32, Qt::Uninitialized);
  // The generator writes whole 32-bit words, so the size must be a multiple of four; 32 bytes are
  // eight words.
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(random.data()),
                                       reinterpret_cast<quint32*>(random.data() + random.size()));
  const QByteArray verifier = base64Url(random);
  codeVerifier_ = QString::fromLatin1(verifier);
  codeForRecovery_ = recovery;
  // The encoded text is hashed, not the raw bytes, because that text is what the exchange sends
  // and the backend hashes.
  return base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
}

// True means only that the browser was opened. The session arrives once the returned code is
// passed to exchangeCodeForSession().
bool AuthClient::signInWithOAuth(const QString& provider, const QUrl& redirectTo) {
  const QByteArray challenge = startCodeFlow(false);

  QUrl url = http_->address(QStringLiteral("/auth/v1/authorize"));
  QUrlQuery query;
  const auto add = [&query](const QString& key, const QString& value) {
    // Encoded first because a value such as the redirect address has its own "&" and "=", which
    // would end the parameter early: "a&b" is sent as "a%26b".
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
  };
  add(QStringLiteral("provider"), provider);
  add(QStringLiteral("redirect_to"), redirectTo.toString(QUrl::FullyEncoded));
  add(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
  add(QStringLiteral("code_challenge_method"), QStringLiteral("s256"));
  url.setQuery(query);
  return browser_ && browser_->open(url);
}

AuthClient::Outcome<AuthSession> AuthClient::exchangeCodeForSession(const QString& code) {
  // Only a flow started by this client can be completed; a code that arrives after a restart or
  // for the second time stops here.
  if (!codeVerifier_) {
    return readyAuth(Result<AuthSession, AuthClientError>(fail(AuthClientError{
        QStringLiteral("no browser sign-in is waiting for a code"), std::nullopt, std::nullopt, AuthClientErrorKind::api})));
  }
  QUrl url = http_->address(QStringLiteral("/auth/v1/token"));
  url.setQuery(QStringLiteral("grant_type=pkce"));
  BackendRequest request{"POST", url,
                         jsonBody({{"auth_code", toStdString(code)}, {"code_verifier", toStdString(*codeVerifier_)}})};
  codeVerifier_.reset();  // a code is used once
  // Read and cleared together, so the flag of a password reset cannot mark a later sign-in as a
  // recovery.
  const bool recovery = std::exchange(codeForRecovery_, false);
  return takeSession(http_->send(request), recovery ? AuthEventKind::passwordRecovery : AuthEventKind::signedIn);
}

// Catches up after a time in which timers may have stood still: a refresh that is due runs now,
// otherwise the timer is set anew from the present time of day.
void AuthClient::applicationBecameActive() {
  if (!session_ || refreshing_) return;
  const std::optional<qint64> due = msUntilRefresh();
  if (due && *due <= 0) {
    refreshSession();
  } else {
    scheduleRefresh();
  }
}

// Unlike endSession() it neither touches the key store nor sends an event, so a stored session is
// still there for the next run. Requests under way are not stopped; their callbacks see discarded_
// and leave the session alone.
void AuthClient::discard() {
  discarded_ = true;
  restoreBound_.reset();
  refreshTimer_.reset();
  session_.reset();
  codeVerifier_.reset();
}

void AuthClient::setSession(AuthSession session, std::optional<AuthEventKind> kind) {
  // Assigned first, because persist() and scheduleRefresh() both work from session_.
  session_ = std::move(session);
  persist();
  scheduleRefresh();
  if (kind) events_.add(AuthEvent{*kind, session_});
}

void AuthClient::endSession(AuthEventKind kind) {
  refreshTimer_.reset();
  // Cleared before persist(), which removes the stored entry only when it finds no session.
  session_.reset();
  persist();
  events_.add(AuthEvent{kind, std::nullopt});
}

// Brings the store in line with session_ by writing or removing its entry. It does not wait for
// the store, and a failure leaves the session in use here.
void AuthClient::persist() {
  if (memoryOnly_) return;
  std::weak_ptr<AuthClient> weak = weak_from_this();
  auto written = session_ ? store_->write(kBackendSessionKey, session_->toJsonText().toStdString())
                          : store_->remove(kBackendSessionKey);
  continueIn(context_.get(), written, [weak](const SecureStore::WriteResult& outcome) {
    auto self = weak.lock();
    if (!self || outcome) return;
    if (storeIsMissing(outcome.error())) {
      // Several writes can be under way when the store proves to be missing; the message is logged
      // only for the first.
      if (!self->memoryOnly_) {
        logDebug(QString::fromLatin1(kAuthSource),
                 QStringLiteral("no key store is available: the sign-in is kept for this run only and will not "
                                "survive a restart"));
      }
      self->memoryOnly_ = true;
    } else {
      logDebug(QString::fromLatin1(kAuthSource), QStringLiteral("the session could not be kept in the key store (%1)")
                                                    .arg(QString::fromLatin1(secureStoreErrorKindName(outcome.error().kind))));
    }
  });
}

// Mixes three units: the expiry in seconds, the clock in microseconds, the result in milliseconds.
// An expiry 3600 s ahead gives 3,600,000 less the margin. Zero or below means that the refresh is
// due.
std::optional<qint64> AuthClient::msUntilRefresh() const {
  if (!session_ || !session_->expiresAt) return std::nullopt;
  return *session_->expiresAt * 1000 - wall_->nowUs() / 1000 - kSessionRefreshMarginMs;
}

// Replaces a timer already set, so at most one refresh is pending. `afterMs` is a fixed wait after
// a failure; without it the wait follows from the expiry.
void AuthClient::scheduleRefresh(std::optional<int> afterMs) {
  refreshTimer_.reset();
  if (!session_ || discarded_) return;
  qint64 delay = 0;
  if (afterMs) {
    delay = *afterMs;
  } else if (const auto due = msUntilRefresh()) {
    delay = *due;
  } else {
    return;  // a session without an expiry is never refreshed on its own
  }
  // A monotonic timer stands still while the machine sleeps: the time of day
  // is looked at again at least once a minute, so a refresh that fell due
  // during a sleep happens within a minute of waking.
  const bool byWallClock = !afterMs;
  if (byWallClock) delay = std::min<qint64>(delay, kSessionWallClockCheckMs);
  // An overdue refresh gives a negative delay, which becomes 0 and fires at once. The upper bound
  // keeps the cast to int below from overflowing.
  delay = std::clamp<qint64>(delay, 0, std::numeric_limits<int>::max());
  std::weak_ptr<AuthClient> weak = weak_from_this();
  refreshTimer_ = http_->timers()->startSingleShot(static_cast<int>(delay), [weak, byWallClock] {
    auto self = weak.lock();
    if (!self) return;
    const std::optional<qint64> due = self->msUntilRefresh();
    // A timer that woke only to look at the clock is set again for the time left. One set for a
    // retry goes straight to the refresh.
    if (byWallClock && due && *due > 0) {
      self->scheduleRefresh();
    } else {
      self->refreshSession();
    }
  });
}

}  // namespace tellwick
