/*
 * Holds the application's one connection to Supabase and decides whether the application runs
 * online or offline. The settings are read once; an attempt then checks them, asks the backend's
 * health address, restores the stored session and only then publishes the client. Attempts are
 * numbered, so one that was overtaken by offline mode or by a newer attempt drops its session and
 * does not become the client. tryInitialize turns a failure into offline mode, and
 * tryInitializeWithin also limits how long the caller waits. Everything shares one unlocked State,
 * so the calls belong on a single thread.
 */
#include "core/backend/supabase_service.h"

#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPromise>
#include <QUrl>

#include "core/backend/backend_http.h"
#include "core/backend/env_file.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/log/redact.h"
#include "core/backend/realtime_client.h"
#include "platform/net/network_access.h"
#include "platform/secure/keychain_secure_store.h"
#include "platform/time/timer_source.h"
#include "platform/state/continue_in.h"

namespace tellwick {

namespace {

// A health check that never ends would block every later attempt, which
// shares the one in flight; start-up itself waits far less.
constexpr int kHealthCheckTransferTimeoutMs = 30000;
// The fields change together: a client is published by finishAttempt and dropped by
// enterOfflineMode.
struct State {
  EnvValues config;
  // True once loading was tried, even if no file was found, so the file is looked for once.
  bool configLoaded = false;

  std::shared_ptr<SupabaseClient> client;
  // Also true in offline mode, where there is no client. It means the decision was made, not that
  // the backend can be reached.
  bool initialized = false;
  bool offline = false;
  // Raised by each new attempt and by entering offline mode. An attempt that started as 1 and
  // finds 2 here when it ends knows it was overtaken.
  int generation = 0;
  std::optional<QString> lastError;
  // Set only while an attempt is pending; callers that arrive meanwhile share this future.
  std::optional<QFuture<Result<void, SupabaseError>>> inFlight;
  int inFlightGeneration = 0;
  // The attempt's client while it restores the stored session.
  std::shared_ptr<SupabaseClient> restoring;

  std::unique_ptr<QNetworkAccessManager> network;
  std::unique_ptr<QObject> context;
  SupabaseDependencies dependencies;
};

// Built on first use, so no other static object can meet it before it is constructed.
State& state() {
  static State instance;
  return instance;
}

// The receiver for continuations and signal connections. Deleting it drops those still waiting,
// which resetForTesting relies on. It lives in the thread of the first caller.
QObject* context() {
  auto& s = state();
  if (!s.context) s.context = std::make_unique<QObject>();
  return s.context.get();
}

// Created on first need and shared by the health check and the clients. The clients get a plain
// pointer, so the manager has to stay as long as they are used.
QNetworkAccessManager* network() {
  auto& s = state();
  if (!s.network) s.network = makeOwnedNetworkAccessManager();
  return s.network.get();
}

// The type is written out where fail() is passed, as deduction would otherwise pick the type of
// fail()'s own result.
template <class T>
QFuture<T> ready(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

SupabaseError configError(const QString& message) { return {SupabaseErrorKind::config, message}; }

// The text of a failed answer: the backend's JSON error (message and code)
// when it sent one, else the status or the transport error.
QString describeFailure(QNetworkReply& reply, const QByteArray& body) {
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means that no HTTP answer arrived, so only the transport can say what went wrong.
  if (!status.isValid()) return reply.errorString();
  const int code = status.toInt();
  if (auto parsed = parseJson(body); parsed && parsed->is_object()) {
    const QString message = jsonString(*parsed, "message");
    const QString errorCode = jsonString(*parsed, "code");
    if (!message.isEmpty() || !errorCode.isEmpty()) {
      // Message "denied" with code "42501" and status 403 gives "denied (code 42501, HTTP 403)".
      return QStringLiteral("%1 (code %2, HTTP %3)").arg(message, errorCode).arg(code);
    }
  }
  // Other bodies, such as a proxy's page, are cut to 200 bytes to keep the log line short. A 502
  // with the body "Bad Gateway" gives "HTTP 502: Bad Gateway".
  const QString text = QString::fromUtf8(body.left(200)).trimmed();
  return text.isEmpty() ? QStringLiteral("HTTP %1").arg(code) : QStringLiteral("HTTP %1: %2").arg(code).arg(text);
}

// A reply without a status reads as 0 here and so counts as failed.
bool isSuccess(const QNetworkReply& reply) {
  const int code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  return code >= 200 && code < 300;
}

// The single place where an attempt's outcome enters the state. It is called before the attempt's
// promise is finished, so whoever waits on the future already sees the new state.
void finishAttempt(int generation, const std::shared_ptr<SupabaseClient>& client,
                   const std::optional<QString>& failure) {
  auto& s = state();
  // The number is compared so that a late attempt cannot clear the future of another one.
  if (s.inFlight && s.inFlightGeneration == generation) s.inFlight.reset();
  if (failure) {
    s.lastError = failure;
    return;
  }
  // Offline mode or a newer attempt has taken this one's place: its restored
  // session goes with it.
  if (s.offline || s.generation != generation) {
    if (client) client->auth().discard();
    return;
  }
  s.client = client;
  // The cast gives null in a program without a GUI application; the client then gets no notice of
  // becoming active.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // A weak pointer, because the connection lasts as long as the context object. A strong one
    // would keep a dropped client alive; this way the handler does nothing once its client is
    // gone.
    std::weak_ptr<SupabaseClient> weak = client;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, context(), [weak](Qt::ApplicationState now) {
      if (auto alive = weak.lock(); alive && now == Qt::ApplicationActive) alive->auth().applicationBecameActive();
    });
  }
  s.initialized = true;
  s.lastError.reset();
}

// The configuration checks, then the health check; records the outcome.
QFuture<Result<void, SupabaseError>> runInitialization(int generation) {
  // Has to come first, as readConfigValue answers none until the settings are loaded.
  SupabaseService::loadEnv();
  const std::optional<QString> url = SupabaseService::readConfigValue(QString::fromLatin1(kSupabaseUrlKey));
  const std::optional<QString> key = SupabaseService::readConfigValue(QString::fromLatin1(kSupabaseAnonKeyKey));

  // The first problem found is the one reported, so a missing address hides a missing key.
  std::optional<QString> problem;
  if (!url) {
    problem = QStringLiteral(
        "SUPABASE_URL is not configured. Set it in .env or pass SUPABASE_URL=... in src/core/backend/.env "
        "before configuring the build");
  } else if (!key) {
    problem = QStringLiteral(
        "SUPABASE_ANON_KEY is not configured. Set it in .env or pass SUPABASE_ANON_KEY=... in "
        "src/core/backend/.env before configuring the build");
  } else if (url->contains(QLatin1String(kSupabaseUrlPlaceholder))) {
    problem = QStringLiteral("SUPABASE_URL contains placeholder value. Please configure your Supabase project URL.");
  } else if (key->contains(QLatin1String(kSupabaseAnonKeyPlaceholder))) {
    problem = QStringLiteral("SUPABASE_ANON_KEY contains placeholder value. Please configure your Supabase anon key.");
  }
  QString base = url.value_or(QString());
  while (base.endsWith(u'/')) base.chop(1);
  const QUrl healthUrl(base + QStringLiteral("/auth/v1/health"));
  if (!problem && (!healthUrl.isValid() || (healthUrl.scheme() != QLatin1String("http") &&
                                            healthUrl.scheme() != QLatin1String("https")))) {
    problem = QStringLiteral("Failed to initialize Supabase: SUPABASE_URL is not an http or https address");
  }
  if (problem) {
    // A configuration problem ends the attempt at once: no request is sent and the returned future
    // is already finished.
    finishAttempt(generation, nullptr, problem);
    return ready<Result<void, SupabaseError>>(fail(configError(*problem)));
  }

  // Shared because a QPromise cannot be copied while the signal handler has to be. If the handlers
  // are destroyed before finishing it, the last owner cancels the future.
  auto promise = std::make_shared<QPromise<Result<void, SupabaseError>>>();
  promise->start();
  QFuture<Result<void, SupabaseError>> future = promise->future();

  QNetworkRequest request(healthUrl);
  request.setRawHeader("apikey", key->toUtf8());
  request.setTransferTimeout(kHealthCheckTransferTimeoutMs);
  QNetworkAccessManager* manager = network();
  QNetworkReply* reply = manager->get(request);
  // Built before the answer is known but held only by the handler, so after a failed check it
  // disappears without having been published. The dependencies are taken at this moment; later
  // changes do not reach this client.
  auto client = std::make_shared<SupabaseClient>(base, *key, manager, state().dependencies);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, client, generation] {
    // Deletion is deferred because the reply is still emitting the signal that runs this code.
    reply->deleteLater();
    const QByteArray body = reply->readAll();
    if (isSuccess(*reply)) {
      // Success waits for the stored session; the key store has a bound of its own.
      state().restoring = client;
      continueIn(context(), client->auth().restore(), [promise, client, generation] {
        if (state().restoring == client) state().restoring.reset();
        finishAttempt(generation, client, std::nullopt);
        // The result is a success even if finishAttempt discarded the client as overtaken. That is
        // why tryInitialize asks isAvailable() afterwards.
        promise->addResult(Result<void, SupabaseError>());
        promise->finish();
      });
      // The promise stays open here; the continuation above finishes it once the session is
      // restored.
      return;
    } else {
      const QString text = QStringLiteral("Failed to initialize Supabase: ") + describeFailure(*reply, body);
      finishAttempt(generation, nullptr, text);
      promise->addResult(Result<void, SupabaseError>(fail(configError(text))));
    }
    promise->finish();
  });
  return future;
}

}  // namespace

QString SupabaseError::toString() const {
  switch (kind) {
    case SupabaseErrorKind::config:
      return QStringLiteral("SupabaseConfigException: ") + message;
    case SupabaseErrorKind::notAvailable:
      return QStringLiteral("SupabaseNotAvailableException: ") + message;
    case SupabaseErrorKind::request:
      break;
  }
  // Request failures show their message without a prefix.
  return message;
}

// Every dependency left null gets the real implementation, so tests replace just what they need.
// HTTP and realtime share one timer source.
SupabaseClient::SupabaseClient(QString url, QString anonKey, QNetworkAccessManager* network,
                               const SupabaseDependencies& dependencies)
    : url_(std::move(url)), anonKey_(std::move(anonKey)), network_(network) {
  auto timers = dependencies.timers ? dependencies.timers : makeQtTimerSource();
  http_ = std::make_shared<BackendHttp>(url_, anonKey_, network, timers);
  auth_ = std::make_shared<AuthClient>(
      http_, dependencies.secureStore ? dependencies.secureStore : std::make_shared<KeychainSecureStore>(),
      dependencies.wallClock ? dependencies.wallClock : makeSystemWallClock(),
      dependencies.browser ? dependencies.browser : makeDesktopBrowserLauncher());
  // The token functions below hold the auth client weakly, so they do not keep it alive. They read
  // the session when called and therefore give the newest token.
  std::weak_ptr<AuthClient> weak = auth_;
  // A call without a session goes with the public key, as the backend expects.
  rest_ = std::make_unique<RestClient>(http_, [weak]() -> std::optional<QString> {
    auto auth = weak.lock();
    if (!auth || !auth->currentSession()) return std::nullopt;
    return auth->currentSession()->accessToken;
  });
  realtime_ = std::make_shared<RealtimeClient>(url_, anonKey_, timers, [weak]() -> std::optional<QString> {
    auto auth = weak.lock();
    if (!auth || !auth->currentSession()) return std::nullopt;
    return auth->currentSession()->accessToken;
  });
  // Joined channels hear of each new token, as the backend checks it again.
  std::weak_ptr<RealtimeClient> realtime = realtime_;
  // The subscription is kept as a member so that it lasts as long as this client. Events without a
  // session, and kinds other than sign-in and refresh, leave the channels' token as it is.
  tokenUpdates_ = auth_->authStateChanges().listen([realtime](const AuthEvent& event) {
    auto client = realtime.lock();
    if (!client || !event.session) return;
    if (event.kind == AuthEventKind::tokenRefreshed || event.kind == AuthEventKind::signedIn)
      client->setAuth(event.session->accessToken);
  });
}

// Calls a database function. Both headers carry the public key, so the call does not run as the
// signed-in user, unlike those made through RestClient.
QFuture<Result<Json, SupabaseError>> SupabaseClient::rpc(const QString& name, const Json& params) const {
  using Answer = Result<Json, SupabaseError>;
  if (!network_) return ready<Answer>(fail(SupabaseError{SupabaseErrorKind::request, QStringLiteral("network access is closed")}));

  // The name goes into the path encoded, so it cannot reach another endpoint.
  const QUrl address(url_ + QStringLiteral("/rest/v1/rpc/") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
  QNetworkRequest request(address);
  request.setRawHeader("apikey", anonKey_.toUtf8());
  request.setRawHeader("Authorization", "Bearer " + anonKey_.toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("Accept", "application/json");

  auto promise = std::make_shared<QPromise<Answer>>();
  promise->start();
  QFuture<Answer> future = promise->future();
  QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(dumpJson(params)));
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
    reply->deleteLater();
    const QByteArray body = reply->readAll();
    if (!isSuccess(*reply)) {
      promise->addResult(Answer(fail(SupabaseError{SupabaseErrorKind::request, describeFailure(*reply, body)})));
    } else if (body.trimmed().isEmpty()) {
      // A function that returns nothing answers with an empty body, which is a success with an
      // empty Json and not a parse error.
      promise->addResult(Answer(Json()));
    } else if (auto parsed = parseJson(body)) {
      promise->addResult(Answer(std::move(*parsed)));
    } else {
      // A 2xx answer that cannot be parsed is still a failed request for the caller.
      promise->addResult(Answer(fail(SupabaseError{
          SupabaseErrorKind::request, QStringLiteral("the answer is not JSON: ") + parsed.error().message})));
    }
    promise->finish();
  });
  return future;
}

void SupabaseService::loadEnv() {
  // Later calls change nothing, including after loadEnvFromText was called directly: the text
  // given there stays in force.
  if (state().configLoaded) return;
  QString path = QString::fromLatin1(kEnvResourcePath);
#ifdef TELLWICK_TEST_HOOKS
  // Lets the real binary run against the test backend; a shipping build has no such door.
  if (const QString testFile = qEnvironmentVariable("TELLWICK_TEST_ENV_FILE"); !testFile.isEmpty()) path = testFile;
#endif
  QFile file(path);
  if (!file.exists()) {
    // A missing file is an expected case and is not logged. The settings count as loaded but
    // empty, so initialize() reports the missing address.
    loadEnvFromText(std::nullopt);
    return;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    logDebug(QStringLiteral("SupabaseService: Failed to load .env, offline mode: ") + redactSecrets(file.errorString()));
    loadEnvFromText(QString());
    return;
  }
  loadEnvFromText(QString::fromUtf8(file.readAll()));
}

// Replaces the settings as a whole; values from an earlier text do not survive. None stands for no
// file, while blank text is logged as a failure.
void SupabaseService::loadEnvFromText(const std::optional<QString>& text) {
  auto& s = state();
  s.config.clear();
  s.configLoaded = true;
  if (!text) return;
  if (text->trimmed().isEmpty()) {
    logDebug(QStringLiteral("SupabaseService: Failed to load .env, offline mode: the .env file is empty"));
    return;
  }
  s.config = parseEnvFile(*text);
}

// Says that loading was tried, not that any setting was found.
bool SupabaseService::isEnvLoaded() { return state().configLoaded; }

// An empty value counts as not set, so "KEY=" and a missing line mean the same to callers. This
// does not load the settings itself.
std::optional<QString> SupabaseService::readConfigValue(const QString& key) {
  const auto& s = state();
  if (!s.configLoaded) return std::nullopt;
  const QString value = s.config.value(key);
  if (value.isEmpty()) return std::nullopt;
  return value;
}

namespace {

// Tells a real setting from the sample text of a template; the placeholder counts wherever it
// appears in the value.
bool isSetWithout(const char* key, const char* placeholder) {
  const auto value = SupabaseService::readConfigValue(QString::fromLatin1(key));
  return value && !value->contains(QLatin1String(placeholder));
}

}  // namespace

bool SupabaseService::areAuthCredentialsConfigured() {
  return isSetWithout(kSupabaseUrlKey, kSupabaseUrlPlaceholder) &&
         isSetWithout(kSupabaseAnonKeyKey, kSupabaseAnonKeyPlaceholder);
}

// Sync needs its own address on top of what sign-in needs, so this can be false while
// areAuthCredentialsConfigured() is true.
bool SupabaseService::areCredentialsConfigured() {
  return areAuthCredentialsConfigured() && isSetWithout(kPowerSyncUrlKey, kPowerSyncUrlPlaceholder);
}

bool SupabaseService::isCloudSyncEnabledInEnv() {
  const auto value = readConfigValue(QString::fromLatin1(kCloudSyncEnabledKey));
  // Only the word "true", in any case, turns sync on. A missing value, "1" and "yes" leave it off.
  return value && value->toLower() == QLatin1String("true");
}

std::optional<QString> SupabaseService::powersyncUrl() {
  // Two different marker texts both mean that no address was given, so the value has to be free of
  // each.
  if (!isSetWithout(kPowerSyncUrlKey, kPowerSyncUrlPlaceholder) ||
      !isSetWithout(kPowerSyncUrlKey, kPowerSyncUrlNotConfigured)) {
    return std::nullopt;
  }
  return readConfigValue(QString::fromLatin1(kPowerSyncUrlKey));
}

// Safe to repeat: a connected service answers at once, a pending attempt is shared, and otherwise
// a new one starts. After a failure or in offline mode a call is therefore a retry.
QFuture<Result<void, SupabaseError>> SupabaseService::initialize() {
  auto& s = state();
  if (s.client && !s.offline) return ready(Result<void, SupabaseError>());
  if (s.inFlight) return *s.inFlight;

  // Leaving offline mode comes before the attempt, as finishAttempt would otherwise discard its
  // client.
  s.offline = false;
  const int generation = ++s.generation;
  QFuture<Result<void, SupabaseError>> attempt = runInitialization(generation);
  // A configuration problem has already finished the future, and finishAttempt has already run.
  // Storing it would leave an attempt in flight that nothing clears.
  if (!attempt.isFinished()) {
    s.inFlight = attempt;
    s.inFlightGeneration = generation;
  }
  return attempt;
}

QFuture<bool> SupabaseService::tryInitialize() {
  return continueIn(context(), initialize(), [](const Result<void, SupabaseError>& outcome) {
    // The attempt may have succeeded and still been overtaken by offline mode, so the answer is
    // taken from the state.
    if (outcome) return isAvailable();
    logDebug(QStringLiteral("SupabaseService: Initialization failed, falling back to offline mode: ") +
             redactSecrets(outcome.error().toString()));
    enterOfflineMode();
    return false;
  });
}

// Answers true when connected, false when offline mode was entered, and none when the time ran
// out. After none the attempt goes on and may still connect the service later.
QFuture<std::optional<bool>> SupabaseService::tryInitializeWithin(std::chrono::milliseconds bound) {
  struct Wait {
    QPromise<std::optional<bool>> promise;
    std::shared_ptr<TimerSource> timers;
    // The timer that fired stays until the next one fires: none is deleted in its own call.
    std::unique_ptr<Timer> timer;
    std::unique_ptr<Timer> fired;
    std::function<void()> arm;
    bool finished = false;
    // The timer and the attempt both end here; the first one counts, since a promise must not be
    // finished twice.
    void finish(std::optional<bool> answer) {
      if (finished) return;
      finished = true;
      promise.addResult(answer);
      promise.finish();
    }
  };
  auto wait = std::make_shared<Wait>();
  wait->promise.start();
  wait->timers = state().dependencies.timers ? state().dependencies.timers : makeQtTimerSource();
  QFuture<std::optional<bool>> waited = wait->promise.future();
  std::weak_ptr<Wait> weak = wait;
  // Wait owns this function, so a strong pointer inside it would form a cycle that is never freed.
  // The continuation of tryInitialize below is what keeps Wait alive.
  wait->arm = [weak, bound] {
    auto self = weak.lock();
    if (!self) return;
    // When called from a firing timer, this moves that timer aside before its replacement is
    // stored, which would otherwise delete it during its own callback.
    self->fired = std::move(self->timer);
    self->timer = self->timers->startSingleShot(static_cast<int>(bound.count()), [weak] {
      auto again = weak.lock();
      if (!again || again->finished) return;
      // A slow key store is no slow backend: while it is read the wait goes
      // on, bounded by the restore's own wait for it.
      const auto& restoring = state().restoring;
      // Starts a full new period. With a bound of 2000 ms and a key store read that takes 5000 ms,
      // the checks at 2000 and 4000 go on and the one at 6000 may end the wait.
      if (restoring && restoring->auth().isReadingStoredSession()) return again->arm();
      // An answer that is in but still queued behind a busy start-up counts.
      for (int round = 0; round < kQueuedAnswerRounds && !again->finished; ++round) QCoreApplication::sendPostedEvents();
      again->finish(std::nullopt);
    });
  };
  // Armed before the attempt begins, so the time spent starting it counts towards the bound.
  wait->arm();
  continueIn(context(), tryInitialize(), [wait](bool answer) { wait->finish(answer); });
  return waited;
}

// A pending attempt is not cancelled. The raised generation makes finishAttempt discard its
// session when it ends.
void SupabaseService::enterOfflineMode() {
  auto& s = state();
  s.offline = true;
  ++s.generation;
  s.initialized = true;
  // The session is discarded while the client is still held here, since others may share the
  // client and keep it alive after the reset.
  if (s.client) s.client->auth().discard();
  s.client.reset();
}

// None means either that nobody is signed in or that there is no client; isAvailable() tells the
// two apart.
std::optional<AuthUser> SupabaseService::currentUser() {
  const auto& s = state();
  if (!s.client) return std::nullopt;
  return s.client->auth().currentUser();
}

bool SupabaseService::isAuthenticated() { return currentUser().has_value(); }

// The stream belongs to the present client. After offline mode and a new connection, listeners
// have to ask for the new client's stream.
std::optional<Stream<AuthEvent>> SupabaseService::authStateChanges() {
  const auto& s = state();
  if (!s.client) return std::nullopt;
  return s.client->auth().authStateChanges();
}

// Applies to clients and waits created afterwards, so it belongs before initialize().
void SupabaseService::setDependencies(SupabaseDependencies dependencies) { state().dependencies = std::move(dependencies); }

bool SupabaseService::isAvailable() {
  const auto& s = state();
  return s.initialized && s.client != nullptr;
}

// Stays false for an attempt stopped by its configuration, as that one ends within the call.
bool SupabaseService::isInitializing() { return state().inFlight.has_value(); }

// The caller shares ownership, so the client object outlives a switch to offline mode for as long
// as the caller holds it.
Result<std::shared_ptr<SupabaseClient>, SupabaseError> SupabaseService::requireClient() {
  const auto& s = state();
  if (!s.client) {
    return fail(SupabaseError{SupabaseErrorKind::notAvailable, QString::fromLatin1(kSupabaseNotAvailableMessage)});
  }
  return s.client;
}

QFuture<Result<Json, SupabaseError>> SupabaseService::rpc(const QString& name, const Json& params) {
  auto client = requireClient();
  if (!client) return ready<Result<Json, SupabaseError>>(fail(client.error()));
  return (*client)->rpc(name, params);
}

// Kept after a failure, also in offline mode, until an attempt succeeds.
std::optional<QString> SupabaseService::lastInitializationError() { return state().lastError; }

void SupabaseService::resetForTesting() {
  auto& s = state();
  s.inFlight.reset();
  s.client.reset();
  s.restoring.reset();
  // Pending replies go with their manager; their promises cancel.
  s.network.reset();
  // Continuations still waiting on the old context are dropped with it, so they cannot write into
  // the fresh state.
  s.context.reset();
  // The dependencies are set aside because the assignment below clears every field, and a test's
  // replacements should survive the reset.
  SupabaseDependencies kept = std::move(s.dependencies);
  s = State{};
  s.dependencies = std::move(kept);
}

}  // namespace tellwick
