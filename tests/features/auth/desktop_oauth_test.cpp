// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The browser sign-in: the loopback listener on its own, then the whole flow
// against the test backend with a double playing the browser.

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/backend/supabase_service.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "features/auth/data/desktop_oauth_server.h"
#include "features/auth/data/oauth_request.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/log/debug_log.h"
#include "platform/net/network_access.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::auth {
namespace {

using tellwick::testing::waitUntil;

// Port 0 lets the system choose a free port. The probe closes when it goes out of scope, so the
// number is free again for the listener under test.
quint16 freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Sends raw bytes and gives what came back once the listener closed the
// connection (or nothing when `waitMs` passed first).
QByteArray exchange(quint16 port, const QByteArray& bytes, int waitMs = 5000) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  // This text begins no HTTP answer, so a check for a status line fails and the cause is readable.
  if (!socket.waitForConnected(2000)) return "no connection";
  socket.write(bytes);
  QByteArray answer;
  // Reading happens inside the wait, so the answer is gathered piece by piece until the other side
  // closes. A time-out is not reported; the caller gets what has arrived so far.
  waitUntil([&] {
    answer += socket.readAll();
    return socket.state() == QAbstractSocket::UnconnectedState;
  }, waitMs);
  // Picks up bytes that came in after the last read in the loop.
  return answer + socket.readAll();
}

// Feeds raw bytes to the parser without a socket. Three outcomes are kept apart: complete,
// incomplete as long as more bytes could still make it valid, and refused once they could not.
TEST(OAuthRequestTest, OnlyAWellFormedHeadWithinTheLimitCounts) {
  using S = OAuthRequest::Status;
  struct Case {
    const char* name;
    QByteArray bytes;
    S status;
    QString path;
    std::optional<QString> code;
  };
  // The code arrives percent-decoded: a%2Bb becomes a+b. The two size rows cover both ways over
  // the limit. In one a header value alone is as long as the limit, and in the other there is no
  // line end at all, which must be refused and not wait for more.
  const Case cases[] = {
      {"callback with a code", "GET /callback?code=a%2Bb&state=x HTTP/1.1\r\nHost: localhost\r\n\r\n", S::complete,
       "/callback", QString("a+b")},
      {"no headers, no code", "GET /callback HTTP/1.0\r\n\r\n", S::complete, "/callback", std::nullopt},
      {"half a request line", "GET /callb", S::incomplete, {}, std::nullopt},
      {"network-path target", "G // HTTP/1.1\r\n\r\n", S::refused, {}, std::nullopt},
      {"absolute target", "GET http://evil/callback?code=x HTTP/1.1\r\n\r\n", S::refused, {}, std::nullopt},
      {"bare line feed in a header", "GET /callback HTTP/1.1\r\nA: b\nC: d\r\n\r\n", S::refused, {}, std::nullopt},
      {"header without a name", "GET /callback HTTP/1.1\r\n: b\r\n\r\n", S::refused, {}, std::nullopt},
      {"other protocol", "GET /callback SPDY/3\r\n\r\n", S::refused, {}, std::nullopt},
      {"head over the limit", "GET /callback HTTP/1.1\r\nX: " + QByteArray(kOAuthRequestHeadLimit, 'a') + "\r\n\r\n",
       S::refused, {}, std::nullopt},
      {"endless line", QByteArray(kOAuthRequestHeadLimit + 1, 'G'), S::refused, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OAuthRequest request = parseOAuthRequest(c.bytes);
    EXPECT_EQ(request.status, c.status);
    // Path and code are compared only for a complete request, so the other rows leave them empty.
    if (c.status != S::complete) continue;
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.code, c.code);
  }
}

// Takes one listener through a whole wait: a stalled client and several stray requests leave it
// waiting, the first proper callback ends it, and the port is then free for another.
TEST(DesktopOAuthServerTest, StrayRequestsAreTurnedAwayAndTheFirstCallbackEndsTheWait) {
  // Time stands still until advance() is called, so the limits can be tested without waiting for
  // them.
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  const quint16 port = freePort();
  DesktopOAuthServer server(timers, port);
  LogCapture log;
  ASSERT_TRUE(server.start().ok());
  EXPECT_TRUE(log.contains(QStringLiteral("DesktopOAuthServer: listening on port %1").arg(port)));
  DesktopOAuthServer second(timers, port);
  EXPECT_FALSE(second.start().ok());  // the port is held by one listener only
  // The wait starts before any client connects, so every stray request below could end it if the
  // listener were too lenient.
  QFuture<std::optional<QString>> code = server.waitForCode();

  // A client that sends half a request line and stops is dropped after 5 s.
  QTcpSocket slow;
  slow.connectToHost(QHostAddress::LocalHost, port);
  ASSERT_TRUE(slow.waitForConnected(2000));
  slow.write("GET /call");
  // Runs the event loop once, so that the listener can take the connection and start its limit
  // before the clock jumps. The time comparison only ends the wait.
  ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return timers->nowMs() >= 0; }));
  timers->advance(kDesktopOAuthRequestMs);
  EXPECT_TRUE(waitUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }));

  struct Case {
    const char* name;
    QByteArray request;
    QByteArray answerStart;
  };
  // Two of the strays carry a code of their own. The unfinished future after each one shows that
  // neither a wrong method nor a longer path gets its code accepted.
  const Case strays[] = {
      {"icon", "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 404"},
      {"post", "POST /callback?code=p HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 404"},
      {"path with more", "GET /callback/x?code=p HTTP/1.1\r\n\r\n", "HTTP/1.1 404"},
      {"huge header", "GET /callback?code=h HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n", ""},
  };
  for (const Case& c : strays) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(exchange(port, c.request).startsWith(c.answerStart));
    EXPECT_FALSE(code.isFinished());
  }

  const QByteArray page = exchange(port, "GET /callback?code=abc HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(page.startsWith("HTTP/1.1 200"));
  for (const char* part : {"<title>Tellwick</title>", "Sign-in successful", "You can close this tab and return to Tellwick.",
                           "2000"}) {
    EXPECT_TRUE(page.contains(part)) << part;
  }
  // The page can reach the client before the future finishes, so the code needs a wait of its own.
  ASSERT_TRUE(waitUntil([&] { return code.isFinished(); }));
  EXPECT_EQ(code.result(), QString("abc"));
  EXPECT_TRUE(log.contains(QStringLiteral("DesktopOAuthServer: stopped")));
  // Stopped: the port is free again, and stopping twice is harmless.
  server.stop();
  // The same object whose start() failed above now succeeds, which shows that the first listener
  // let go of the port and that a failed start can be repeated.
  EXPECT_TRUE(second.start().ok());
  second.stop();
}

TEST(DesktopOAuthServerTest, CancelAndTimeOutEndTheWaitWithoutACode) {
  auto timers = std::make_shared<editing::FakeEditorTimers>();
  const quint16 port = freePort();
  {
    // The scope ends this listener before the next one binds the same port.
    DesktopOAuthServer server(timers, port);
    ASSERT_TRUE(server.start().ok());
    QFuture<std::optional<QString>> code = server.waitForCode();
    LogCapture log;
    server.cancel();
    // No event loop runs between cancel() and this check, so cancelling has to finish the future
    // on the spot.
    ASSERT_TRUE(code.isFinished());
    EXPECT_EQ(code.result(), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("DesktopOAuthServer: cancelled")));
    EXPECT_FALSE(server.isListening());
  }
  DesktopOAuthServer late(timers, port);
  // The mark neither prevents start() nor shortens the wait that follows; it is still readable at
  // the end through cancelled().
  late.cancel();  // before the wait: only marks it
  ASSERT_TRUE(late.start().ok());
  QFuture<std::optional<QString>> code = late.waitForCode();
  // Checks the limit to the millisecond: one short of it the wait is still open, and the last one
  // ends it.
  timers->advance(kDesktopOAuthWaitMs - 1);
  EXPECT_FALSE(code.isFinished());
  timers->advance(1);
  ASSERT_TRUE(code.isFinished());
  EXPECT_EQ(code.result(), std::nullopt);
  EXPECT_TRUE(late.cancelled());
}

// Plays the browser: follows the authorize address to the backend's redirect,
// then, once the flow waits, calls the listener with what `callbacks` makes of
// the redirect's code.
class BrowserDouble final : public BrowserLauncher {
 public:
  bool open(const QUrl& address) override {
    // Recorded before canOpen is looked at, so a refused attempt leaves its address too.
    opened = address;
    if (!canOpen) return false;
    // Runs while the flow is still inside open(), before its wait has begun. A test uses this
    // moment to cancel early.
    if (onOpen) onOpen();
    auto network = makeOwnedNetworkAccessManager();
    QNetworkRequest request(address);
    // The redirect must be read and not followed: its Location holds the code, and calling the
    // listener is left to the callbacks.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network->get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A backend that never answers fails the test instead of holding the run.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    // Without this check a reply that had already finished would leave the loop running until the
    // timer fires.
    if (!reply->isFinished()) loop.exec();
    QUrl back(QString::fromUtf8(reply->rawHeader("Location")));
    // The reply goes before the network manager that made it, which ends with this function.
    delete reply;
    code = QUrlQuery(back).queryItemValue(QStringLiteral("code"));
    back.setHost(QStringLiteral("127.0.0.1"));
    // Without callbacks the list stays empty and the listener is never called, so the flow can
    // only end by its limit or by a cancel.
    QStringList queries = callbacks ? callbacks(code) : QStringList{};
    // Put off until open() has returned, because the flow starts to wait only then. The address
    // and queries are captured by value, since open()'s own variables are gone by that time.
    QTimer::singleShot(0, [back, queries] {
      for (const QString& query : queries) {
        QUrl target = back;
        target.setQuery(query);
        // Scheme and authority are removed, which leaves a target such as /callback?code=abc. The
        // parser refuses absolute targets.
        exchange(static_cast<quint16>(target.port()),
                 "GET " + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + " HTTP/1.1\r\n\r\n");
      }
    });
    return true;
  }
  bool canOpen = true;
  std::function<void()> onOpen;
  std::function<QStringList(const QString& code)> callbacks;
  QUrl opened;
  QString code;
};

// Runs the whole browser sign-in with a real listener and the test backend. Only the browser and
// the clock are doubles.
class DesktopSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = testing::TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    // The backend redirects only to addresses on its list, so the list has to name the port chosen
    // for this test. The port is a member initializer and is therefore known before SetUp runs.
    tenant->settings({{"allow_list", QJsonArray{QStringLiteral("http://localhost:%1/callback").arg(port)}},
                      {"oauth_user", QJsonObject{{"email", "browser@example.test"}}}});
    // The browser double is shared with the service, so a test can still change its behaviour
    // after the service is made.
    SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, browser});
    SupabaseService::resetForTesting();
    SupabaseService::loadEnvFromText(tenant->envText());
    auto ready = SupabaseService::initialize();
    ASSERT_TRUE(waitUntil([&] { return ready.isFinished(); }, 15000));
    ASSERT_TRUE(ready.result().ok());
    service = std::make_shared<AuthService>(
        []() -> std::shared_ptr<SupabaseClient> {
          auto client = SupabaseService::requireClient();
          return client ? client.value() : nullptr;
        },
        DesktopSignInOptions{port, timers});
    bloc = std::make_shared<AuthBloc>(service);
  }
  void TearDown() override {
    bloc.reset();
    service.reset();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }
  AuthResult run() {
    QFuture<AuthResult> flow = service->signInWithGoogle();
    EXPECT_TRUE(waitUntil([&] { return flow.isFinished(); }, 15000));
    return flow.result();
  }
  // The listener is gone: the port binds again at once.
  bool portIsFree() const {
    // The probe is closed on return, so the check does not hold the port itself.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
  }

  quint16 port = freePort();
  testing::TestTenant* tenant = nullptr;
  std::shared_ptr<BrowserDouble> browser = std::make_shared<BrowserDouble>();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<AuthService> service;
  std::shared_ptr<AuthBloc> bloc;
};

TEST_F(DesktopSignInTest, TheBrowsersReturnSignsInThroughTheStream) {
  // Two returns: only the first code counts.
  browser->callbacks = [](const QString& code) { return QStringList{"code=" + code, "code=second"}; };
  bloc->add(AuthSignInWithGoogleRequested{});
  // The flag in AuthLoading is set for the browser sign-in and is there as soon as add() returns.
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthLoading{true}));
  // Waits for a user and not just for the end of AuthLoading, so a failed flow runs into the limit
  // and fails here.
  ASSERT_TRUE(waitUntil([&] { return isSignedIn(bloc->state()); }, 15000));
  EXPECT_EQ(std::get<AuthAuthenticated>(bloc->state()).user.email, QStringLiteral("browser@example.test"));
  // The return address sits percent-encoded inside the authorize address, so it has to be fully
  // decoded before it can be compared.
  EXPECT_EQ(QUrlQuery(browser->opened).queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
            QStringLiteral("http://localhost:%1/callback").arg(port));

  // Gathers the code of every exchange the backend saw. Exactly one is expected, with the code
  // from the redirect; "second" must not reach the backend.
  QStringList exchanged;
  for (const auto& value : tenant->requests()) {
    const QJsonObject r = value.toObject();
    if (r.value(QStringLiteral("query")).toObject().value(QStringLiteral("grant_type")).toString() == QStringLiteral("pkce")) {
      exchanged << QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8())
                       .object().value(QStringLiteral("auth_code")).toString();
    }
  }
  EXPECT_EQ(exchanged, QStringList{browser->code});
  EXPECT_TRUE(waitUntil([&] { return portIsFree(); }));
}

TEST_F(DesktopSignInTest, EveryOtherOutcomeEndsWithItsAnswerAndAFreePort) {
  // The line break at the end is part of the expected start; the message goes on after it.
  const QString timedOut = QStringLiteral("Google sign-in timed out or was cancelled.\n");
  // Declared outside the rows because it has to hold the port for as long as the flow runs.
  QTcpServer squatter;
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::optional<QString> message;  // none: the empty result
  };
  // Each arrange function prepares one ending. A row without a message expects the empty result:
  // cancelling is not treated as an error.
  const Case cases[] = {
      {"browser not opened", [&] { browser->canOpen = false; }, QString("Google sign-in was cancelled or failed.")},
      {"return without a code", [&] { browser->callbacks = [](const QString&) { return QStringList{"error=denied"}; }; },
       timedOut},
      {"cancelled before the wait", [&] { browser->onOpen = [&] { service->cancelPendingOAuth(); }; }, std::nullopt},
      {"port taken", [&] { ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, port)); },
       QString("An unexpected error occurred. Please try again.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    *browser = BrowserDouble{};
    // Has to follow the assignment above, which clears canOpen, onOpen and callbacks left by the
    // row before.
    c.arrange();
    LogCapture log;
    QFuture<AuthResult> flow = service->signInWithGoogle();
    // Whatever no browser return ends runs into the 120 s limit.
    waitUntil([&] { return flow.isFinished(); }, 1000);
    // The real second before this lets the flow reach its wait. If the fake clock moved earlier,
    // the limit would not yet be set and the flow would stay open. For flows that have already
    // ended, the jump changes nothing.
    timers->advance(kDesktopOAuthWaitMs);
    ASSERT_TRUE(waitUntil([&] { return flow.isFinished(); }, 15000));
    const AuthResult result = flow.result();
    if (c.message) {
      ASSERT_TRUE(result.errorMessage);
      // Compares only the beginning, since some messages go on with further details.
      EXPECT_TRUE(result.errorMessage->startsWith(*c.message)) << result.errorMessage->toStdString();
      EXPECT_EQ(result.errorCode, AuthErrorCode::unknown);
    } else {
      EXPECT_EQ(result, AuthResult::empty());
    }
    // The port is released before the next check, which would otherwise find the test's own
    // squatter and not a leftover listener.
    squatter.close();
    EXPECT_TRUE(waitUntil([&] { return portIsFree(); }));
    // Turned into a std::string because comparing the two pointers would not compare the text.
    if (std::string(c.name) == "port taken") {
      EXPECT_TRUE(log.contains(QStringLiteral("Desktop OAuth error: ")));
    }
  }
  EXPECT_FALSE(service->isSignedIn());
}

TEST_F(DesktopSignInTest, CancelFromTheBannerShowsNoError) {
  bloc->add(AuthSignInWithGoogleRequested{});
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthLoading{true}));
  std::vector<AuthBlocState> seen;
  // Subscribed after the request, so the list holds only states that follow the start of the
  // sign-in.
  Subscription watching = bloc->stream().listen([&](const AuthBlocState& s) { seen.push_back(s); });
  service->cancelPendingOAuth();
  // Sent straight after the cancel without running the event loop, so the state has to settle
  // before the cancelled flow can give its answer.
  bloc->add(AuthClearError{});
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthUnauthenticated{}));
  EXPECT_TRUE(portIsFree());
  // Lets the late answer of the cancelled flow come through. It must neither show an error nor
  // move the state, so the state is compared once more afterwards.
  QCoreApplication::processEvents();
  for (const auto& state : seen) EXPECT_FALSE(std::holds_alternative<AuthError>(state));
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthUnauthenticated{}));
}

}  // namespace
}  // namespace tellwick::auth
