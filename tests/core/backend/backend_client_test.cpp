// The backend client against the test backend: sessions in the key store
// and their refresh on an injected clock, browser sign-in, table calls,
// server functions, and offline mode during a restore.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QTimer>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPromise>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/backend/supabase_service.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/log/debug_log.h"
#include "platform/net/network_access.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/time/timer_source.h"
#include "core/backend/backend_http.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

using tellwick::testing::awaitResult;

// One hand-moved time for the timers and the time of day, so a session's
// expiry and the refresh timer agree.
class HandClock final : public TimerSource, public WallClock {
 public:
  qint64 nowMs() const override { return timers_.nowMs(); }
  qint64 nowUs() const override { return start_ + (timers_.nowMs() - wallBackMs_) * 1000; }
  std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) override {
    return timers_.startSingleShot(ms, std::move(fire));
  }
  void advance(qint64 ms) { timers_.advance(ms); }
  // Sets the time of day back and leaves the timers where they are.
  void setWallBack(qint64 ms) { wallBackMs_ += ms; }

 private:
  qint64 start_ = QDateTime::currentMSecsSinceEpoch() * 1000;
  qint64 wallBackMs_ = 0;
  editing::FakeEditorTimers timers_;
};

// Plays the browser: follows the authorize address to its redirect and keeps the code.
class BrowserDouble final : public BrowserLauncher {
 public:
  bool open(const QUrl& address) override {
    opened = address;
    auto network = makeOwnedNetworkAccessManager();
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A backend that never answers fails the test instead of holding the run.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    location = QString::fromUtf8(reply->rawHeader("Location"));
    code = QUrlQuery(QUrl(location)).queryItemValue(QStringLiteral("code"));
    delete reply;
    return true;
  }
  QUrl opened;
  QString location;
  QString code;
};

QStringList kinds(const std::vector<AuthEvent>& events) {
  static const char* names[] = {"initialSession", "signedIn",         "signedOut",           "tokenRefreshed", "userUpdated",
                                "userDeleted",    "passwordRecovery", "mfaChallengeVerified", "sessionExpired"};
  QStringList out;
  for (const auto& e : events) out << QString::fromLatin1(names[static_cast<int>(e.kind)]);
  return out;
}

class BackendClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    user = tenant->addUser(QStringLiteral("writer@example.test"));
    SupabaseService::setDependencies({store, clock, clock, browser});
    start();
  }
  void TearDown() override {
    subscription.cancel();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }

  void start() {
    subscription.cancel();
    events.clear();
    SupabaseService::resetForTesting();
    SupabaseService::loadEnvFromText(tenant->envText());
    ASSERT_TRUE(awaitResult(SupabaseService::initialize()).ok());
    ASSERT_TRUE(SupabaseService::isAvailable());
    subscription = SupabaseService::authStateChanges()->listen([this](const AuthEvent& e) { events.push_back(e); });
  }
  AuthClient& auth() { return (*SupabaseService::requireClient())->auth(); }
  RestClient& rest() { return (*SupabaseService::requireClient())->rest(); }
  void signIn() {
    auto signedIn = awaitResult(auth().signInWithPassword(user.email, user.password));
    ASSERT_TRUE(signedIn.ok()) << signedIn.error().message.toStdString();
  }
  // Moves the clock to the session's refresh and no further, so the
  // refresh's own time-out does not pass with it.
  void advanceToRefresh() {
    const qint64 due = *auth().currentSession()->expiresAt * 1000 - clock->nowUs() / 1000 - kSessionRefreshMarginMs;
    clock->advance(std::max<qint64>(due, 0) + 1);
  }
  int requestsTo(const QString& path) const {
    int n = 0;
    for (const auto& r : tenant->requests()) n += r.toObject().value(QStringLiteral("path")).toString() == path;
    return n;
  }

  TestTenant* tenant = nullptr;
  testing::TestUser user;
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
  std::shared_ptr<BrowserDouble> browser = std::make_shared<BrowserDouble>();
  std::vector<AuthEvent> events;
  Subscription subscription;
};

TEST_F(BackendClientTest, ASignInIsKeptOnlyInTheKeyStoreAndRestoredByTheNextStart) {
  LogCapture log;
  signIn();
  const AuthSession session = *auth().currentSession();
  auto stored = awaitResult(store->read(kBackendSessionKey));
  ASSERT_TRUE(stored.ok() && stored.value());
  EXPECT_NE(stored.value()->find(session.refreshToken.toStdString()), std::string::npos);
  EXPECT_EQ(SupabaseService::currentUser()->email, user.email);
  EXPECT_TRUE(SupabaseService::isAuthenticated());

  // Neither token in the log nor in any file of the data folder (preferences among them).
  for (const QString& token : {session.accessToken, session.refreshToken}) {
    EXPECT_FALSE(log.contains(token));
    QDirIterator files(qEnvironmentVariable("TELLWICK_DATA_ROOT"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      QFile file(files.next());
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_FALSE(file.readAll().contains(token.toUtf8())) << file.fileName().toStdString();
    }
  }

  // A listener that comes later hears the sign-in at once.
  std::vector<AuthEvent> late;
  Subscription lateListener = SupabaseService::authStateChanges()->listen([&](const AuthEvent& e) { late.push_back(e); });
  EXPECT_EQ(kinds(late), QStringList{QStringLiteral("signedIn")});

  start();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(kinds(events).first(), QStringLiteral("initialSession"));
  ASSERT_TRUE(events.front().session);
  EXPECT_EQ(events.front().session->user.id, user.id);
}

TEST_F(BackendClientTest, ASessionIsRefreshedBeforeItExpiresAndARefusedRefreshOnlyEndsIt) {
  tenant->settings({{"token_lifetime", 90}});
  LogCapture log;
  signIn();
  const QString firstRefresh = auth().currentSession()->refreshToken;
  // The backend stamps the expiry by its own clock, which ran on while the
  // sign-in took its time: count from that expiry, not from 60 s.
  const qint64 due = *auth().currentSession()->expiresAt * 1000 - clock->nowUs() / 1000 - kSessionRefreshMarginMs;
  EXPECT_GE(due, 58000);
  clock->advance(due - 1000);
  EXPECT_EQ(requestsTo(QStringLiteral("/auth/v1/token")), 1);  // the sign-in only
  clock->advance(2000);
  ASSERT_TRUE(waitUntil([&] { return kinds(events).contains(QStringLiteral("tokenRefreshed")); }, 10000));
  EXPECT_NE(auth().currentSession()->refreshToken, firstRefresh);
  EXPECT_FALSE(log.contains(firstRefresh));
  EXPECT_FALSE(log.contains(auth().currentSession()->refreshToken));

  // No answer: the session stays and the refresh is tried again.
  // Twice: Qt sends a request again once when a kept-alive connection drops.
  tenant->script({{"path", "/auth/v1/token"}, {"times", 2}, {"close", true}});
  advanceToRefresh();
  ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("trying again in 5 s:")); }, 10000));
  EXPECT_TRUE(SupabaseService::isAuthenticated());
  EXPECT_EQ(kinds(events).count(QStringLiteral("tokenRefreshed")), 1);
  clock->advance(kSessionRefreshFirstRetryMs);
  ASSERT_TRUE(waitUntil([&] { return kinds(events).count(QStringLiteral("tokenRefreshed")) == 2; }, 10000));

  // Refused: the session ends as expired, never as a sign-out.
  // (Once the key store, looked at twice, holds no newer session of another instance.)
  tenant->sql(QStringLiteral("UPDATE tw_refresh_tokens SET revoked = true"));
  advanceToRefresh();
  ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("looking for another instance's session again")); }, 10000));
  EXPECT_FALSE(kinds(events).contains(QStringLiteral("sessionExpired")));
  clock->advance(kSessionRefreshFirstRetryMs);
  ASSERT_TRUE(waitUntil([&] { return kinds(events).contains(QStringLiteral("sessionExpired")); }, 10000));
  EXPECT_FALSE(kinds(events).contains(QStringLiteral("signedOut")));
  EXPECT_FALSE(SupabaseService::isAuthenticated());
  auto stored = awaitResult(store->read(kBackendSessionKey));
  EXPECT_TRUE(stored.ok() && !stored.value());
}

// The time of day of a machine that slept: the hand-moved time plus the sleep.
class SleptWallClock final : public WallClock {
 public:
  explicit SleptWallClock(std::shared_ptr<HandClock> awake) : awake_(std::move(awake)) {}
  qint64 nowUs() const override { return awake_->nowUs() + sleptUs; }
  qint64 sleptUs = 0;

 private:
  std::shared_ptr<HandClock> awake_;
};

// A monotonic timer stands still while the machine sleeps: the refresh that
// fell due meanwhile follows the time of day within a minute of waking.
TEST_F(BackendClientTest, ARefreshThatFellDueDuringASleepHappensWithinAMinuteOfWaking) {
  auto network = makeOwnedNetworkAccessManager();
  auto wall = std::make_shared<SleptWallClock>(clock);
  auto client = std::make_shared<AuthClient>(std::make_shared<BackendHttp>(tenant->baseUrl(), tenant->anonKey(), network.get(), clock),
                                             std::make_shared<InMemorySecureStore>(), wall, browser);
  std::vector<AuthEvent> heard;
  Subscription listening = client->authStateChanges().listen([&](const AuthEvent& e) { heard.push_back(e); });
  ASSERT_TRUE(awaitResult(client->signInWithPassword(user.email, user.password)).ok());
  const QString before = client->currentSession()->accessToken;
  clock->advance(kSessionWallClockCheckMs);
  EXPECT_FALSE(kinds(heard).contains(QStringLiteral("tokenRefreshed")));  // an hour to go
  wall->sleptUs = 2LL * 3600 * 1000000;  // two hours asleep
  clock->advance(kSessionWallClockCheckMs);
  ASSERT_TRUE(waitUntil([&] { return kinds(heard).contains(QStringLiteral("tokenRefreshed")); }, 10000));
  EXPECT_NE(client->currentSession()->accessToken, before);
}

// Two data folders, one key store: both refresh at the same moment with the
// same token, the backend takes it once, and the other takes up the session
// the winner stored.
TEST_F(BackendClientTest, TwoInstancesOnOneKeyStoreStaySignedInThroughTwoRefreshes) {
  tenant->settings({{"token_lifetime", 90}});
  LogCapture log;
  signIn();
  auto network = makeOwnedNetworkAccessManager();
  auto other = std::make_shared<AuthClient>(std::make_shared<BackendHttp>(tenant->baseUrl(), tenant->anonKey(), network.get(), clock),
                                            store, clock, browser);
  std::vector<AuthEvent> otherEvents;
  Subscription heard = other->authStateChanges().listen([&](const AuthEvent& e) { otherEvents.push_back(e); });
  QFuture<void> restored = other->restore();
  ASSERT_TRUE(waitUntil([&] { return restored.isFinished(); }, 15000));
  ASSERT_TRUE(other->currentSession());
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    const int refreshesBefore = requestsTo(QStringLiteral("/auth/v1/token"));
    advanceToRefresh();
    // Both asked; the one refused looks at the key store, now or a little later.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/auth/v1/token")) >= refreshesBefore + 2; }, 10000));
    const auto bothRefreshed = [&] {
      return kinds(events).count(QStringLiteral("tokenRefreshed")) == round &&
             kinds(otherEvents).count(QStringLiteral("tokenRefreshed")) == round;
    };
    if (!waitUntil(bothRefreshed, 3000)) {
      // The backend dates each session by its own clock, which the time of
      // day here has run ahead of: the winner's next refresh is due about
      // now. Held back, it stays ahead of the loser's second look, and does
      // not use up the token both are to hold.
      clock->setWallBack(2 * kSessionRefreshFirstRetryMs);
      clock->advance(kSessionRefreshFirstRetryMs);
      ASSERT_TRUE(waitUntil(bothRefreshed, 10000));
    }
    ASSERT_TRUE(SupabaseService::isAuthenticated());
    ASSERT_TRUE(other->currentSession());
    EXPECT_EQ(other->currentSession()->refreshToken, auth().currentSession()->refreshToken);
  }
  EXPECT_FALSE(kinds(events).contains(QStringLiteral("sessionExpired")));
  EXPECT_FALSE(kinds(otherEvents).contains(QStringLiteral("sessionExpired")));
  EXPECT_FALSE(log.contains(auth().currentSession()->refreshToken));
  // Still good at the backend: a third refresh of either is taken.
  EXPECT_TRUE(awaitResult(other->refreshSession()).ok());
}

// A key store whose reads are held until the test lets them through; they
// then come as queued calls, as a reply from the session bus does. Writes
// go through at once.
class SlowKeyStore final : public SecureStore {
 public:
  explicit SlowKeyStore(std::shared_ptr<SecureStore> inner) : inner_(std::move(inner)) {}
  QFuture<ReadResult> read(const std::string& key) override {
    auto promise = std::make_shared<QPromise<ReadResult>>();
    promise->start();
    held_.push_back([promise, value = inner_->read(key).result()] {
      QMetaObject::invokeMethod(
          qApp, [promise, value] {
            promise->addResult(value);
            promise->finish();
          },
          Qt::QueuedConnection);
    });
    return promise->future();
  }
  QFuture<WriteResult> write(const std::string& key, const std::string& value) override { return inner_->write(key, value); }
  QFuture<WriteResult> remove(const std::string& key) override { return inner_->remove(key); }
  std::size_t held() const { return held_.size(); }
  void answer() {
    for (auto& post : std::exchange(held_, {})) post();
  }

 private:
  std::shared_ptr<SecureStore> inner_;
  std::vector<std::function<void()>> held_;
};

class SlowKeyStoreStartTest : public BackendClientTest {
 protected:
  // A signed-in library starts again over a slow key store, start-up waiting
  // at most `bound` for the backend.
  QFuture<std::optional<bool>> restart(std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
    signIn();
    signedInAs = auth().currentSession()->user.id;
    subscription.cancel();
    events.clear();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({slow, clock, clock, browser});
    SupabaseService::loadEnvFromText(tenant->envText());
    auto waited = SupabaseService::tryInitializeWithin(bound);
    EXPECT_TRUE(waitUntil([&] { return slow->held() > 0; }, 15000)) << "the session was never read";
    return waited;
  }
  std::shared_ptr<SlowKeyStore> slow = std::make_shared<SlowKeyStore>(store);
  QString signedInAs;
};

// The key store answers after start-up's bound for the backend has passed:
// the writer is signed in all the same, whether the answer is handled before
// the key store's own bound or is still queued when that bound fires.
TEST_F(SlowKeyStoreStartTest, AKeyStoreSlowerThanTheBackendsBoundKeepsTheWriterSignedIn) {
  for (const bool queuedAtItsBound : {false, true}) {
    SCOPED_TRACE(queuedAtItsBound ? "queued when the key store's bound fires" : "in before the key store's bound");
    QFuture<std::optional<bool>> waited = restart();
    clock->advance(5001);  // start-up's bound passes while the key store is read
    QCoreApplication::processEvents();
    EXPECT_FALSE(waited.isFinished());
    slow->answer();
    if (queuedAtItsBound) clock->advance(kSessionStoreAnswerMs);  // before the loop runs again
    ASSERT_TRUE(waitUntil([&] { return waited.isFinished(); }, 15000));
    ASSERT_TRUE(waited.result().has_value()) << "start-up gave up on the backend";
    EXPECT_TRUE(*waited.result());
    ASSERT_TRUE(SupabaseService::currentUser());
    EXPECT_EQ(SupabaseService::currentUser()->id, signedInAs);
    std::vector<AuthEvent> heard;
    Subscription listener = SupabaseService::authStateChanges()->listen([&](const AuthEvent& e) { heard.push_back(e); });
    ASSERT_EQ(kinds(heard), QStringList{QStringLiteral("initialSession")});
    EXPECT_TRUE(heard.front().session);
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({store, clock, clock, browser});
    start();
  }
}

// The key store answers only after its own bound: start-up goes on with the
// backend, signed out for now, and the answer then signs the writer in.
TEST_F(SlowKeyStoreStartTest, AKeyStoreThatAnswersAfterItsBoundStillSignsTheWriterIn) {
  LogCapture log;
  QFuture<std::optional<bool>> waited = restart();
  clock->advance(kSessionStoreAnswerMs + 1);
  ASSERT_TRUE(waitUntil([&] { return waited.isFinished(); }, 15000));
  ASSERT_TRUE(waited.result().has_value()) << "start-up gave up on the backend";
  EXPECT_TRUE(*waited.result());
  EXPECT_FALSE(SupabaseService::currentUser());
  std::vector<AuthEvent> heard;
  Subscription listener = SupabaseService::authStateChanges()->listen([&](const AuthEvent& e) { heard.push_back(e); });
  EXPECT_TRUE(log.contains("the key store did not answer in time"));

  slow->answer();
  ASSERT_TRUE(waitUntil([] { return SupabaseService::isAuthenticated(); }, 15000));
  EXPECT_EQ(SupabaseService::currentUser()->id, signedInAs);
  ASSERT_EQ(kinds(heard), (QStringList{QStringLiteral("initialSession"), QStringLiteral("initialSession")}));
  EXPECT_FALSE(heard.front().session);
  ASSERT_TRUE(heard.back().session);
  EXPECT_EQ(heard.back().session->user.id, signedInAs);
}

// A sign-in made while the key store was still silent wins over what it answers later.
TEST_F(SlowKeyStoreStartTest, ASignInWhileTheKeyStoreIsSilentIsNotReplacedByItsLateAnswer) {
  QFuture<std::optional<bool>> waited = restart();
  clock->advance(kSessionStoreAnswerMs + 1);
  ASSERT_TRUE(waitUntil([&] { return waited.isFinished(); }, 15000));
  signIn();
  const QString fresh = auth().currentSession()->accessToken;
  slow->answer();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(auth().currentSession());
  EXPECT_EQ(auth().currentSession()->accessToken, fresh);
}

TEST_F(BackendClientTest, ABrowserSignInSendsTheChallengeOfTheVerifierItExchanges) {
  tenant->settings({{"oauth_user", QJsonObject{{"email", "browser@example.test"}}}});
  ASSERT_TRUE(auth().signInWithOAuth(QStringLiteral("google"), QUrl(QStringLiteral("http://localhost:9298/callback"))));
  ASSERT_FALSE(browser->code.isEmpty()) << browser->opened.toString().toStdString() << " -> " << browser->location.toStdString();
  tenant->clearScripts();
  auto exchanged = awaitResult(auth().exchangeCodeForSession(browser->code));
  ASSERT_TRUE(exchanged.ok()) << exchanged.error().message.toStdString();
  EXPECT_EQ(kinds(events).last(), QStringLiteral("signedIn"));
  EXPECT_EQ(exchanged.value().user.email, QStringLiteral("browser@example.test"));

  QString challenge;
  QString verifier;
  for (const auto& value : tenant->requests()) {
    const QJsonObject r = value.toObject();
    if (r.value(QStringLiteral("path")).toString() == QStringLiteral("/auth/v1/authorize")) {
      challenge = r.value(QStringLiteral("query")).toObject().value(QStringLiteral("code_challenge")).toString();
    }
    if (r.value(QStringLiteral("query")).toObject().value(QStringLiteral("grant_type")).toString() == QStringLiteral("pkce")) {
      verifier = QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8())
                     .object().value(QStringLiteral("code_verifier")).toString();
    }
  }
  ASSERT_EQ(verifier.size(), 43);  // 32 bytes, base64url without padding
  EXPECT_EQ(challenge, QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                               .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
  // A code is used once.
  EXPECT_FALSE(awaitResult(auth().exchangeCodeForSession(browser->code)).ok());
}

TEST_F(BackendClientTest, TheResetLinksCodeIsAPasswordRecoveryNotASignIn) {
  ASSERT_TRUE(awaitResult(auth().resetPasswordForEmail(user.email)).ok());
  QString code;
  for (const auto& letter : tenant->mailbox()) {
    if (letter.toObject().value(QStringLiteral("kind")).toString() == QStringLiteral("recovery")) {
      code = letter.toObject().value(QStringLiteral("code")).toString();
    }
  }
  ASSERT_FALSE(code.isEmpty());
  auto exchanged = awaitResult(auth().exchangeCodeForSession(code));
  ASSERT_TRUE(exchanged.ok()) << exchanged.error().message.toStdString();
  EXPECT_EQ(kinds(events).last(), QStringLiteral("passwordRecovery"));
  ASSERT_TRUE(events.back().session);
  EXPECT_EQ(events.back().session->user.id, user.id);
  EXPECT_FALSE(kinds(events).contains(QStringLiteral("signedIn")));

  // A browser sign-in after it is a sign-in again.
  tenant->settings({{"oauth_user", QJsonObject{{"email", "browser@example.test"}}}});
  ASSERT_TRUE(auth().signInWithOAuth(QStringLiteral("google"), QUrl(QStringLiteral("http://localhost:9298/callback"))));
  tenant->clearScripts();
  ASSERT_TRUE(awaitResult(auth().exchangeCodeForSession(browser->code)).ok());
  EXPECT_EQ(kinds(events).last(), QStringLiteral("signedIn"));
}

TEST_F(BackendClientTest, AUserTheBackendNoLongerKnowsEndsTheSessionAsDeleted) {
  tenant->settings({{"token_lifetime", 90}});
  signIn();
  // Another failure of an update leaves the session alone.
  tenant->script({{"path", "/auth/v1/user"}, {"times", 1}, {"reply", QJsonObject{{"status", 500}}}});
  EXPECT_FALSE(awaitResult(auth().updateUser(Json{{"k", 1}})).ok());
  EXPECT_TRUE(SupabaseService::isAuthenticated());

  tenant->sql(QStringLiteral("DELETE FROM tw_auth_users"));
  EXPECT_FALSE(awaitResult(auth().updateUser(Json{{"k", 1}})).ok());
  EXPECT_EQ(kinds(events).last(), QStringLiteral("userDeleted"));
  EXPECT_FALSE(SupabaseService::isAuthenticated());
  auto stored = awaitResult(store->read(kBackendSessionKey));
  EXPECT_TRUE(stored.ok() && !stored.value());

  // At a refresh: the backend answers that the user is gone.
  events.clear();
  user = tenant->addUser(QStringLiteral("second@example.test"));
  signIn();
  tenant->script({{"path", "/auth/v1/token"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 403}, {"body", QJsonObject{{"error_code", "user_not_found"},
                                                                               {"msg", "User not found"}}}}}});
  advanceToRefresh();
  ASSERT_TRUE(waitUntil([&] { return kinds(events).contains(QStringLiteral("userDeleted")); }, 10000));
  EXPECT_FALSE(kinds(events).contains(QStringLiteral("sessionExpired")));
  EXPECT_FALSE(SupabaseService::isAuthenticated());
}

TEST_F(BackendClientTest, TableCallsEncodeEveryValueAndNameOnlySchemaTables) {
  signIn();
  tenant->clearScripts();
  const int before = tenant->requests().size();
  auto refused = awaitResult(rest().remove(QStringLiteral("secrets; drop"), {{QStringLiteral("id"), QStringLiteral("x")}}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, RestErrorKind::refused);
  auto badColumn = awaitResult(rest().update(QStringLiteral("projects"), Json{{"title", "x"}},
                                             {{QStringLiteral("id&x"), QStringLiteral("1")}}));
  EXPECT_EQ(badColumn.error().kind, RestErrorKind::refused);
  EXPECT_EQ(tenant->requests().size(), before);

  ASSERT_TRUE(awaitResult(rest().remove(QStringLiteral("projects"), {{QStringLiteral("title"), QStringLiteral("a&b=c,d(e)")}})).ok());
  const QJsonObject last = tenant->requests().last().toObject();
  EXPECT_EQ(last.value(QStringLiteral("method")).toString(), QStringLiteral("DELETE"));
  EXPECT_EQ(last.value(QStringLiteral("query")).toObject(), (QJsonObject{{"title", "eq.a&b=c,d(e)"}}));
  // Row ids are UUIDs: the backend refuses another as the database does.
  auto notAnId = awaitResult(rest().remove(QStringLiteral("projects"), {{QStringLiteral("id"), QStringLiteral("p-1")}}));
  ASSERT_FALSE(notAnId.ok());
  EXPECT_EQ(notAnId.error().code, QStringLiteral("22P02"));

  // A row written and read back through the calls.
  const QString id = QStringLiteral("5d0f3c1e-8a2b-4c6d-9e7f-0a1b2c3d4e01");
  const Json row{{"id", id.toStdString()}, {"user_id", user.id.toStdString()}, {"title", "Harbour"}};
  auto put = awaitResult(rest().upsert(QStringLiteral("projects"), row));
  ASSERT_TRUE(put.ok()) << put.error().message.toStdString();
  ASSERT_TRUE(awaitResult(rest().update(QStringLiteral("projects"), Json{{"title", "Harbour, two"}},
                                        {{QStringLiteral("id"), id}})).ok());
  auto read = awaitResult(rest().selectSingle(QStringLiteral("projects"), {{QStringLiteral("id"), id}}));
  ASSERT_TRUE(read.ok() && read.value());
  EXPECT_EQ(jsonString(*read.value(), "title"), QStringLiteral("Harbour, two"));
  auto none = awaitResult(rest().selectSingle(QStringLiteral("projects"),
                                              {{QStringLiteral("id"), QStringLiteral("5d0f3c1e-8a2b-4c6d-9e7f-0a1b2c3d4e99")}}));
  EXPECT_TRUE(none.ok() && !none.value());
}

// Many rows by value in one request; values holding the list's own marks (a
// comma, a parenthesis, quotes, a backslash) neither end the list nor add a
// filter. Row ids are UUIDs, so the values are titles.
TEST_F(BackendClientTest, ASelectOfManyValuesIsOneRequestWhateverTheValuesHold) {
  signIn();
  const QStringList titles = {QStringLiteral("p-1"), QStringLiteral("p,2)"), QStringLiteral("p\"3\\"),
                              QStringLiteral("p&title=eq.x")};
  int n = 0;
  const auto put = [&](const QString& title) {
    const std::string id = "5d0f3c1e-8a2b-4c6d-9e7f-0a1b2c3d4f0" + std::to_string(n++);
    const Json row{{"id", id}, {"user_id", user.id.toStdString()}, {"title", title.toStdString()}};
    return awaitResult(rest().upsert(QStringLiteral("projects"), row)).ok();
  };
  for (const QString& title : titles) ASSERT_TRUE(put(title)) << title.toStdString();
  ASSERT_TRUE(put(QStringLiteral("p")));
  const int before = tenant->requests().size();
  auto read = awaitResult(rest().selectIn(QStringLiteral("projects"), {QStringLiteral("id"), QStringLiteral("title")},
                                          QStringLiteral("title"), titles + QStringList{QStringLiteral("nope")}));
  ASSERT_TRUE(read.ok()) << read.error().message.toStdString();
  EXPECT_EQ(tenant->requests().size(), before + 1);
  QStringList found;
  for (const Json& row : read.value()) found << jsonString(row, "title");
  found.sort();
  QStringList expected = titles;
  expected.sort();
  EXPECT_EQ(found, expected);

  auto refused = awaitResult(rest().selectIn(QStringLiteral("projects"), {QStringLiteral("title;x")}, QStringLiteral("title"), titles));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, RestErrorKind::refused);
  EXPECT_EQ(tenant->requests().size(), before + 1);
}

TEST_F(BackendClientTest, TheServersErrorsArriveWithTheirParts) {
  signIn();
  struct Case {
    const char* code;
    int status;
  };
  for (const Case& c : {Case{"42501", 403}, Case{"23505", 409}, Case{"PGRST204", 400}}) {
    SCOPED_TRACE(c.code);
    tenant->script({{"path", "/rest/v1/projects"}, {"times", 1},
                    {"reply", QJsonObject{{"status", c.status},
                                          {"body", QJsonObject{{"code", c.code}, {"message", "m"}, {"details", "d"}, {"hint", "h"}}}}}});
    auto outcome = awaitResult(rest().upsert(QStringLiteral("projects"), Json{{"id", "p-2"}}));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().code, QString::fromLatin1(c.code));
    EXPECT_EQ(outcome.error().message, QStringLiteral("m"));
    EXPECT_EQ(outcome.error().details, QStringLiteral("d"));
    EXPECT_EQ(outcome.error().hint, QStringLiteral("h"));
    EXPECT_EQ(outcome.error().status, c.status);
  }
  tenant->script({{"path", "/rest/v1/projects"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 502}, {"headers", QJsonObject{{"Content-Type", "text/html"}}},
                                        {"body", "<html><body>Bad gateway</body></html>"}}}});
  auto html = awaitResult(rest().upsert(QStringLiteral("projects"), Json{{"id", "p-2"}}));
  ASSERT_FALSE(html.ok());
  EXPECT_EQ(html.error().kind, RestErrorKind::server);
  EXPECT_FALSE(html.error().code);
  EXPECT_EQ(html.error().status, 502);
}

TEST_F(BackendClientTest, AFunctionsStatusReachesTheCallerAndAFailureFailsTheCall) {
  signIn();
  tenant->script({{"path", "/functions/v1/echo"}, {"times", 1}, {"reply", QJsonObject{{"status", 204}}}});
  auto ok = awaitResult(rest().invoke(QStringLiteral("echo")));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value().status, 204);
  const QJsonObject sent = tenant->requests().last().toObject().value(QStringLiteral("headers")).toObject();
  EXPECT_EQ(sent.value(QStringLiteral("authorization")).toString(),
            QStringLiteral("Bearer ") + auth().currentSession()->accessToken);
  tenant->script({{"path", "/functions/v1/echo"}, {"times", 1}, {"reply", QJsonObject{{"status", 500}}}});
  auto failed = awaitResult(rest().invoke(QStringLiteral("echo"), Json{{"a", 1}}));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().status, 500);
}

TEST_F(BackendClientTest, OfflineModeDuringASlowRestoreDropsTheClientAndItsSession) {
  signIn();
  AuthSession stale = *auth().currentSession();
  stale.expiresAt = clock->nowUs() / 1000000 - 10;  // restored past its expiry, so restoring refreshes
  ASSERT_TRUE(awaitResult(store->write(kBackendSessionKey, stale.toJsonText().toStdString())).ok());
  tenant->script({{"path", "/auth/v1/token"}, {"times", 1}, {"delay_ms", 600},
                  {"reply", QJsonObject{{"status", 500}, {"body", QJsonObject{{"msg", "slow"}}}}}});
  SupabaseService::resetForTesting();
  SupabaseService::loadEnvFromText(tenant->envText());
  QFuture<bool> attempt = SupabaseService::tryInitialize();
  ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/auth/v1/token")) >= 2; }, 10000));
  SupabaseService::enterOfflineMode();
  awaitResult(attempt);
  EXPECT_FALSE(SupabaseService::isAvailable());
  EXPECT_FALSE(SupabaseService::currentUser());
  EXPECT_FALSE(SupabaseService::authStateChanges());
}

}  // namespace
}  // namespace tellwick
