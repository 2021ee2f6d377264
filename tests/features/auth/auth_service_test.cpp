// GCC 12 reports moves of a std::variant holding QStrings inside the
// bloc's std::function sink as maybe-uninitialized (a false positive).
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Accounts against the test backend: the service's requests and answers,
// the state holder following both its requests and the client's auth events.

#include <QJsonDocument>
#include <gtest/gtest.h>

#include "core/backend/supabase_service.h"
#include "features/auth/bloc/auth_bloc.h"
#include "features/auth/data/auth_service.h"
#include "platform/log/debug_log.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::auth {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// Expected when the delete call answers 500; a 204 has a wording of its own.
constexpr char kUnexpected[] = "An unexpected error occurred. Please try again.";

using tellwick::testing::awaitResult;

// Each row goes straight to the mapping function, without service or backend. Several rows carry
// two signals that point to different codes, so the expected value shows which one is looked at
// first.
TEST(AuthErrorMappingTest, TheFirstMatchingRuleWins) {
  using Kind = AuthClientErrorKind;
  struct Case {
    const char* name;
    AuthClientError error;
    AuthErrorCode expected;
  };
  // Stands for a status or a code that the error does not carry.
  const std::optional<QString> none;
  // The order shows in rows that differ in one part. Status 429 with validation_failed gives
  // invalidEmail, but 429 with slow_down gives tooManyRequests, so the known code is tried before
  // the status. The weak password row also carries validation_failed and still gives weakPassword,
  // so the kind is tried before both. The status is text: "429.0" is not "429" and falls through
  // to unknown.
  const Case cases[] = {
      {"weak password before its code", {"weak", QString("422"), QString("validation_failed"), Kind::weakPassword},
       AuthErrorCode::weakPassword},
      {"unparseable answer", {"?", QString("200"), QString("invalid_credentials"), Kind::unparseable},
       AuthErrorCode::networkError},
      {"no answer", {"refused", none, none, Kind::retryable}, AuthErrorCode::networkError},
      {"bad jwt", {"m", QString("401"), QString("bad_jwt"), Kind::api}, AuthErrorCode::invalidCredentials},
      {"identity exists", {"m", QString("422"), QString("identity_already_exists"), Kind::api},
       AuthErrorCode::emailAlreadyInUse},
      {"user not found", {"m", QString("404"), QString("user_not_found"), Kind::api}, AuthErrorCode::userNotFound},
      {"needs verification", {"m", QString("400"), QString("provider_email_needs_verification"), Kind::api},
       AuthErrorCode::emailNotConfirmed},
      {"sms rate limit", {"m", QString("400"), QString("over_sms_send_rate_limit"), Kind::api},
       AuthErrorCode::tooManyRequests},
      {"banned", {"m", QString("400"), QString("user_banned"), Kind::api}, AuthErrorCode::userDisabled},
      {"validation before the status 429", {"m", QString("429"), QString("validation_failed"), Kind::api},
       AuthErrorCode::invalidEmail},
      {"429 with an unlisted code", {"m", QString("429"), QString("slow_down"), Kind::api},
       AuthErrorCode::tooManyRequests},
      {"429 compared as text", {"m", QString("429.0"), none, Kind::api}, AuthErrorCode::unknown},
      {"codes compared exactly", {"m", QString("400"), QString("Invalid_Credentials"), Kind::api}, AuthErrorCode::unknown},
      {"neither status nor code", {"m", none, none, Kind::api}, AuthErrorCode::networkError},
      {"unlisted code with a status", {"m", QString("400"), QString("something_new"), Kind::api},
       AuthErrorCode::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mapAuthExceptionToErrorCode(c.error), c.expected);
  }
}

// Runs the real service, bloc and client against one tenant of the test server. The secure store
// belongs to the fixture and not to start(), so a test can call start() again and find the session
// that an earlier sign-in saved.
class AuthServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    // The server may have no tenant to give. The fatal check ends SetUp here, before the pointer
    // is used, and gtest then skips the test body.
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    // The spaces around the password are deliberate: they show that only the address is trimmed
    // and the password is sent as typed.
    user = tenant->addUser(QStringLiteral("writer@example.test"), QStringLiteral(" pass word 1 "));
    // Set once, before the first start(). The same store has to serve every later start(), or a
    // restart would find no session.
    SupabaseService::setDependencies({store, nullptr, nullptr, nullptr});
    start();
  }
  void TearDown() override {
    // Taken down from the user to the used: the bloc holds the service, and the service asks
    // SupabaseService for its client. The empty dependencies at the end keep this test's store
    // from reaching the next test.
    bloc.reset();
    service.reset();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }

  // A fresh process: the backend set up again, the service and bloc made anew.
  void start() {
    // The old bloc and service go first, so that neither is still at work on the client that
    // resetForTesting() drops.
    bloc.reset();
    service.reset();
    SupabaseService::resetForTesting();
    SupabaseService::loadEnvFromText(tenant->envText());
    // A failure leaves only start(), with service and bloc still null. During SetUp gtest then
    // skips the test body.
    ASSERT_TRUE(awaitResult(SupabaseService::initialize()).ok());
    // The client is looked up on each call instead of being captured, so the service holds on to
    // no client of its own here. Without a client the lambda gives null, which stands for no
    // backend.
    service = std::make_shared<AuthService>([]() -> std::shared_ptr<SupabaseClient> {
      auto client = SupabaseService::requireClient();
      return client ? client.value() : nullptr;
    });
    // Reports of the previous run are dropped, so counts and back() in a test speak only of the
    // service made last.
    events.clear();
    listening = service->authStateChanges()->listen([this](const tellwick::AuthEvent& e) { events.push_back(e.kind); });
    bloc = std::make_shared<AuthBloc>(service);
  }

  // Sends the event and waits until the state settles past AuthLoading.
  AuthBlocState settle(std::shared_ptr<const AuthEvent> event) {
    // This relies on the bloc entering AuthLoading inside add(). If it did so later, the wait
    // below would end at once with the old state.
    bloc->add(std::move(event));
    // A time-out is recorded as a failure but does not stop the test; the state returned is then
    // still AuthLoading, and the caller's comparison fails as well.
    EXPECT_TRUE(waitUntil([&] { return !std::holds_alternative<AuthLoading>(bloc->state()); }, 15000));
    return bloc->state();
  }
  void signIn() {
    // The fatal check leaves only this helper, not the test that called it.
    ASSERT_EQ(settle(std::make_shared<AuthSignInRequested>(user.email, user.password)),
              AuthBlocState(AuthAuthenticated{{user.id, user.email}}));
  }
  // Compares the whole path, so a longer path below it does not count. The result keeps the order
  // of the tenant's record, which lets callers use last() for the newest call.
  QJsonArray requestsTo(const QString& path) const {
    QJsonArray out;
    for (const auto& r : tenant->requests()) {
      if (r.toObject().value(QStringLiteral("path")).toString() == path) out.append(r);
    }
    return out;
  }
  static QJsonObject bodyOf(const QJsonValue& request) {
    // The tenant records the body as text. A body that is empty or no JSON object gives an empty
    // object here, so a lookup in it yields an empty value and the comparison fails without a
    // crash.
    return QJsonDocument::fromJson(request.toObject().value(QStringLiteral("body")).toString().toUtf8()).object();
  }
  AuthBlocState authenticated() const { return AuthAuthenticated{{user.id, user.email}}; }

  TestTenant* tenant = nullptr;
  testing::TestUser user;
  // Made with the fixture and shared with SupabaseService, so it outlives every client that
  // start() creates.
  std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<AuthService> service;
  std::shared_ptr<AuthBloc> bloc;
  std::vector<AuthEventKind> events;
  // Its callback writes to events. Members are destroyed in reverse order, so declaring it after
  // events makes the subscription go first.
  Subscription listening;
};

TEST_F(AuthServiceTest, SigningInSendsTheTrimmedAddressAndTheStreamConfirmsTheState) {
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthUnauthenticated{}));  // the replayed initial session has no user
  // Has to exist before the request, because the lines checked below are written while it runs.
  LogCapture log;
  std::vector<AuthBlocState> seen;
  Subscription watching = bloc->stream().listen([&](const AuthBlocState& s) { seen.push_back(s); });
  EXPECT_EQ(settle(std::make_shared<AuthSignInRequested>("  " + user.email + " ", user.password)), authenticated());

  const QJsonArray sent = requestsTo(QStringLiteral("/auth/v1/token"));
  // Exactly one request: the padded address must not lead to a second attempt.
  ASSERT_EQ(sent.size(), 1);
  // The bloc was given the address with two spaces in front and one behind, while the backend
  // receives it bare. The password below keeps its own spaces.
  EXPECT_EQ(bodyOf(sent[0]).value(QStringLiteral("email")).toString(), user.email);
  EXPECT_EQ(bodyOf(sent[0]).value(QStringLiteral("password")).toString(), QStringLiteral(" pass word 1 "));
  EXPECT_EQ(events.back(), AuthEventKind::signedIn);
  // Only the two ends are compared. Both the stream and the request's own answer report the
  // sign-in, so the number of states in between is left open.
  EXPECT_EQ(seen.front(), AuthBlocState(AuthLoading{}));
  EXPECT_EQ(seen.back(), authenticated());
  for (const QString& line : {QStringLiteral("AuthBloc: Sign-in requested"), QStringLiteral("AuthBloc: Sign-in result - success=true"),
                              QStringLiteral("AuthBloc: User authenticated - ") + user.id}) {
    EXPECT_TRUE(log.contains(line)) << line.toStdString();
  }
  // Neither the service nor the bloc may write the password to the log, on whatever line.
  EXPECT_FALSE(log.contains(user.password));

  // The stream's own report of the sign-in yields the same state again.
  bloc->add(AuthStateChanged(AuthEventKind::signedIn, AuthUser{user.id, user.email}));
  EXPECT_EQ(bloc->state(), authenticated());
}

TEST_F(AuthServiceTest, BackendRefusalsArriveWithTheBackendsMessageAndTheirCode) {
  // No password is given here. The row below signs in with pass-word-1 and expects the ban as the
  // answer, not wrong credentials.
  tenant->addUser(QStringLiteral("banned@example.test"));
  tenant->sql(QStringLiteral("UPDATE tw_auth_users SET banned = true WHERE email = 'banned@example.test'"));
  struct Case {
    const char* name;
    std::shared_ptr<const AuthEvent> event;
    AuthBlocState expected;
  };
  // Each row expects the message as well as the code, since the bloc passes the backend's text on.
  // Asking for a reset is the exception: an address without an account still gets
  // AuthPasswordResetSent, so the answer does not tell whether the account exists.
  const Case cases[] = {
      {"wrong password", std::make_shared<AuthSignInRequested>(user.email, "not it"),
       AuthError{"Invalid login credentials", AuthErrorCode::invalidCredentials}},
      {"banned", std::make_shared<AuthSignInRequested>("banned@example.test", "pass-word-1"),
       AuthError{"User is banned", AuthErrorCode::userDisabled}},
      {"weak password", std::make_shared<AuthSignUpRequested>("new@example.test", "abc"),
       AuthError{"Password should be at least 6 characters.", AuthErrorCode::weakPassword}},
      {"taken address", std::make_shared<AuthSignUpRequested>(user.email, "long enough"),
       AuthError{"User already registered", AuthErrorCode::emailAlreadyInUse}},
      {"no address", std::make_shared<AuthResetPasswordRequested>("nobody"), AuthPasswordResetSent{"nobody"}},
  };
  LogCapture log;
  // All rows share one bloc, so each request starts from the error the one before it left. That
  // error must not leak into the next result.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settle(c.event), c.expected);
  }
  // One refusal is logged twice, first by the service that caught it and then by the bloc that
  // turned it into a state.
  EXPECT_TRUE(log.contains(QStringLiteral("AuthService: AuthException - Invalid login credentials")));
  EXPECT_TRUE(log.contains(QStringLiteral("AuthBloc: Sign-in failed - Invalid login credentials")));

  // An answer that cannot be read is a network failure.
  tenant->script({{"path", "/auth/v1/token"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 502}, {"headers", QJsonObject{{"Content-Type", "text/html"}}},
                                        {"body", "<html>Bad gateway</html>"}}}});
  // The credentials are right, so only the scripted 502 page can make this fail. The service is
  // called directly because the code it returns is what counts here.
  const AuthResult html = awaitResult(service->signIn(user.email, user.password));
  EXPECT_EQ(html.errorCode, AuthErrorCode::networkError);
  EXPECT_FALSE(service->isSignedIn());
}

TEST_F(AuthServiceTest, DeletingTheAccountSignsOutOnlyOnStatus200) {
  // Signed out: nothing is called.
  EXPECT_EQ(settle(std::make_shared<AuthDeleteAccountRequested>()),
            AuthBlocState(AuthError{"You must be signed in to delete your account", AuthErrorCode::userNotFound}));
  // The refusal above comes from the missing session alone, before any call is made.
  EXPECT_TRUE(requestsTo(QStringLiteral("/functions/v1/delete-account")).isEmpty());

  signIn();
  struct Case {
    int status;
    const char* message;
  };
  // 204 is a success in HTTP, yet here it counts as a failed deletion, and it has a different
  // message from the 500. After both the user must still be signed in, which the next round and
  // the real deletion below also need.
  for (const Case& c : {Case{204, "Account deletion failed. Please try again or contact support."}, Case{500, kUnexpected}}) {
    SCOPED_TRACE(c.status);
    // The scripted answer serves one request and is then used up, so the deletion after the loop
    // reaches the backend's own handler.
    tenant->script({{"path", "/functions/v1/delete-account"}, {"times", 1}, {"reply", QJsonObject{{"status", c.status}}}});
    EXPECT_EQ(settle(std::make_shared<AuthDeleteAccountRequested>()),
              AuthBlocState(AuthError{c.message, AuthErrorCode::unknown}));
    EXPECT_TRUE(service->isSignedIn());
  }

  // The refused attempts are on record already, so the real call is counted against this number
  // and not against zero.
  const QJsonArray before = requestsTo(QStringLiteral("/functions/v1/delete-account"));
  // The stream's sign-out report comes first; the request's own answer ends it.
  bloc->add(AuthDeleteAccountRequested{});
  // settle() would not do here: the sign-out report can move the bloc out of AuthLoading before
  // the deletion's answer arrives, and it would return that earlier state. So the wait is for the
  // final state itself.
  EXPECT_TRUE(waitUntil([&] { return bloc->state() == AuthBlocState(AuthAccountDeleted{}); }, 15000));
  const QJsonArray calls = requestsTo(QStringLiteral("/functions/v1/delete-account"));
  ASSERT_EQ(calls.size(), before.size() + 1);
  EXPECT_EQ(calls.last().toObject().value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
  // The body is empty, so the call names no account in it.
  EXPECT_TRUE(calls.last().toObject().value(QStringLiteral("body")).toString().isEmpty());
  EXPECT_EQ(events.back(), AuthEventKind::signedOut);
  EXPECT_FALSE(service->isSignedIn());
  // The account is gone on the backend.
  EXPECT_EQ(awaitResult(service->signIn(user.email, user.password)).errorCode, AuthErrorCode::invalidCredentials);
}

TEST_F(AuthServiceTest, SignUpAndResetAnswerWithoutASession) {
  // With confirmation on, signing up creates the account but opens no session until the mailed
  // link is used.
  tenant->settings({{"confirmation", true}});
  // The state keeps the address as it was typed, with its leading space, while the mail checked
  // further down goes to the trimmed one.
  EXPECT_EQ(settle(std::make_shared<AuthSignUpRequested>(" new@example.test", "long enough")),
            AuthBlocState(AuthSignUpSuccess{" new@example.test"}));
  EXPECT_FALSE(service->isSignedIn());

  // A 200 whose body holds neither user nor session. The service must not take the status alone
  // for success.
  tenant->script({{"path", "/auth/v1/signup"}, {"times", 1}, {"reply", QJsonObject{{"status", 200}, {"body", QJsonObject{}}}}});
  EXPECT_EQ(settle(std::make_shared<AuthSignUpRequested>("other@example.test", "long enough")),
            AuthBlocState(AuthError{"Sign up failed. Please check your email for confirmation.",
                                    AuthErrorCode::emailNotConfirmed}));

  EXPECT_EQ(settle(std::make_shared<AuthResetPasswordRequested>(" " + user.email)),
            AuthBlocState(AuthPasswordResetSent{" " + user.email}));
  // Each mail is flattened to its kind and recipient, so that one comparison covers content, order
  // and number.
  QStringList mail;
  for (const auto& m : tenant->mailbox()) {
    mail << m.toObject().value(QStringLiteral("kind")).toString() + " " + m.toObject().value(QStringLiteral("to")).toString();
  }
  EXPECT_EQ(mail, (QStringList{"confirmation new@example.test", "recovery " + user.email}));

  // The account signs in once the mail's link is opened, and not before.
  EXPECT_EQ(awaitResult(service->signIn("new@example.test", "long enough")).errorCode,
            AuthErrorCode::emailNotConfirmed);
  EXPECT_TRUE(tenant->confirmSignUp("new@example.test"));
  EXPECT_FALSE(tenant->confirmSignUp("new@example.test"));  // a link works once
  EXPECT_TRUE(awaitResult(service->signIn("new@example.test", "long enough")).isSignedIn());
}

TEST_F(AuthServiceTest, TheStateFollowsRestartsReportsAndEndedSessions) {
  signIn();
  // Stands for a restart of the program. Service, bloc and client are new, and only the secure
  // store carries the session over.
  start();
  EXPECT_EQ(bloc->state(), authenticated());

  // While a user is signed in, trouble on the stream does not displace that user. The same event
  // further down, with nobody signed in, becomes an error.
  bloc->add(AuthStateStreamError(QStringLiteral("socket closed")));
  EXPECT_EQ(bloc->state(), authenticated());
  bloc->add(AuthClearError{});
  EXPECT_EQ(bloc->state(), authenticated());

  // A refresh the backend refuses ends the session without a sign-out.
  tenant->sql(QStringLiteral("UPDATE tw_refresh_tokens SET revoked = true"));
  // The refusal is expected, so the result is dropped; what counts is the state and the event it
  // leaves behind. Waiting for it matters, because the checks below do not wait.
  static_cast<void>(awaitResult((*SupabaseService::requireClient())->auth().refreshSession()));
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthUnauthenticated{}));
  EXPECT_EQ(events.back(), AuthEventKind::sessionExpired);
  // An ended session is told apart from a sign-out by the user. start() emptied the list, so the
  // count covers everything since the restart.
  EXPECT_EQ(std::count(events.begin(), events.end(), AuthEventKind::signedOut), 0);

  // Signed out, a stream error is shown.
  bloc->add(AuthStateStreamError(QStringLiteral("socket closed")));
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthError{"socket closed", AuthErrorCode::unknown}));
  // Nobody signed in: signing out calls nothing.
  const int before = tenant->requests().size();
  // The empty result is neither a success with a user nor an error.
  EXPECT_EQ(awaitResult(service->signOut()), AuthResult::empty());
  EXPECT_EQ(tenant->requests().size(), before);
}

TEST_F(AuthServiceTest, ARequestWaitingOnTheBackendHoldsBackNoReport) {
  // The three seconds keep the sign-in open long enough for a report from elsewhere to arrive in
  // between.
  tenant->script({{"path", "/auth/v1/token"}, {"times", 1}, {"delay_ms", 3000},
                  {"reply", QJsonObject{{"status", 400}, {"body", QJsonObject{{"msg", "late"}, {"error_code", "invalid_grant"}}}}}});
  bloc->add(AuthSignInRequested(user.email, user.password));
  // A precondition for the rest: if the request were already answered, the report below would not
  // overlap with it.
  ASSERT_EQ(bloc->state(), AuthBlocState(AuthLoading{}));
  // The id elsewhere can only come from this report, never from the pending sign-in, so the next
  // check shows which of the two set the state.
  bloc->add(AuthStateChanged(AuthEventKind::signedIn, AuthUser{QStringLiteral("elsewhere"), QString()}));
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthAuthenticated{{QStringLiteral("elsewhere"), QString()}}));
  // The sign-in's own answer comes later and, as the last emitted state, wins.
  // Generous: the fake's late answer shares a loaded machine with other tests.
  ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<AuthError>(bloc->state()); }, 60000));
  // The text comes from the answer's msg, and invalid_grant is mapped to invalidCredentials.
  EXPECT_EQ(bloc->state(), AuthBlocState(AuthError{"late", AuthErrorCode::invalidCredentials}));
}

TEST_F(AuthServiceTest, MetadataAndCodeExchangeReachTheBackendOnlyWhenTheyCan) {
  // Nobody is signed in yet, so this must end without a request, which is checked below.
  service->updateUserMetadata({{QStringLiteral("onboarding_completed"), true}});
  LogCapture log;
  // The future carries no value of its own, so then() gives it one for awaitResult(). The backend
  // does not know the code; the failure ends in the log and not in an exception here.
  awaitResult(service->exchangeOAuthCode(QStringLiteral("stale-code")).then([] { return true; }));
  EXPECT_TRUE(log.contains(QStringLiteral("OAuth code exchange (manual): ")));
  EXPECT_TRUE(requestsTo(QStringLiteral("/auth/v1/user")).isEmpty());

  signIn();
  service->updateUserMetadata({{QStringLiteral("tutorials_globally_enabled"), false}});
  // updateUserMetadata() hands back nothing that is waited on here, so the request record shows
  // when the call went out. The second wait is needed because the request can be recorded before
  // the row is written.
  ASSERT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("/auth/v1/user")).isEmpty(); }));
  ASSERT_TRUE(waitUntil([&] {
    const QJsonArray rows = tenant->sql(QStringLiteral("SELECT metadata FROM tw_auth_users WHERE id = $1"), {user.id});
    // Only the key is looked for; the stored value is not compared.
    return !rows.isEmpty() && rows[0].toObject().value(QStringLiteral("metadata")).toString().contains("tutorials_globally_enabled");
  }));
}

// Does not use the fixture, whose start() always initializes the backend. Set-up and clean-up are
// therefore done by hand.
TEST(AuthServiceOfflineTest, WithoutABackendEveryRequestFailsAndNothingIsSent) {
  TestTenant* tenant = TestServer::tenant();
  ASSERT_NE(tenant, nullptr);
  tenant->reset();
  SupabaseService::resetForTesting();
  // The settings are loaded before offline mode is entered, so the requests fail because of the
  // mode and not because an address is missing.
  SupabaseService::loadEnvFromText(tenant->envText());
  SupabaseService::enterOfflineMode();
  auto service = std::make_shared<AuthService>([]() -> std::shared_ptr<SupabaseClient> {
    auto client = SupabaseService::requireClient();
    return client ? client.value() : nullptr;
  });
  AuthBloc bloc(service);
  EXPECT_EQ(bloc.state(), AuthBlocState(AuthUnauthenticated{}));
  const AuthBlocState unavailable = AuthError{kAuthUnavailableMessage, AuthErrorCode::authUnavailable};
  const std::shared_ptr<const AuthEvent> requests[] = {
      std::make_shared<AuthSignInRequested>("a@b.c", "secret1234"), std::make_shared<AuthSignUpRequested>("a@b.c", "secret1234"),
      std::make_shared<AuthResetPasswordRequested>("a@b.c"),        std::make_shared<AuthSignOutRequested>(),
      std::make_shared<AuthDeleteAccountRequested>(),               std::make_shared<AuthSignInWithGoogleRequested>()};
  for (const auto& event : requests) {
    // No wait follows add(): without a client the error is there when add() returns. The result is
    // the same for all six requests.
    bloc.add(event);
    EXPECT_EQ(bloc.state(), unavailable);
  }
  service->updateUserMetadata({{QStringLiteral("onboarding_completed"), true}});
  awaitResult(service->exchangeOAuthCode(QStringLiteral("code")).then([] { return true; }));
  // Gives queued work a chance to run, so that a request posted for later would show up in the
  // record.
  QCoreApplication::processEvents();
  EXPECT_TRUE(tenant->requests().isEmpty());
  // SupabaseService is shared by the whole test program, so offline mode must not last beyond this
  // test.
  SupabaseService::resetForTesting();
}

}  // namespace
}  // namespace tellwick::auth
