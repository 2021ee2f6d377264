// The chat's conversation road without a network: the friendly texts, the
// choice between the hosted provider and the writer's own, the session's
// refresh, and the budget fallback, over in-process providers.

#include <gmock/gmock.h>

#include <QProcess>
#include <QPromise>

#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/scripted_provider.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {
namespace {

using testing::FixedWallClock;

using testing::ScriptedProvider;

// Drives the chat bloc over fakes held in memory and reads its state once the queued events have
// run. make() builds a fresh bloc from the fixture's shared fakes, load() opens project "P", and a
// test then feeds or fails a reply through ScriptedProvider's stream controller, or queues a tool
// answer before the message that will take it. The fakes outlive the bloc, so recorded chats,
// stored preferences and refresh counts carry over from one make() to the next within a test. The
// first test stands apart and checks the error texts directly, without a bloc.
TEST(FriendlyErrorTest, TheFirstMatchingRowDecidesCaseSensitively) {
  const std::string unreachable = "Could not reach the AI service. Check your internet connection and try again.";
  const std::string slow =
      "The AI service took too long to respond. Try again, or reduce the amount of context (characters, locations, "
      "etc.) to speed things up.";
  const std::string secure = "Secure connection failed. Check your network settings and try again.";
  struct Case {
    const char* error;
    std::string shown;
  };
  // The first error holds both "SocketException" and "timed out". The latter alone gives the slow
  // text, as the fourth row shows, so this row pins that the connection check comes first. An
  // exception prefix is cut in either case and wherever it stands: "FormatException: exception:
  // odd" loses "Exception: " and then "exception: ", which leaves "Formatodd". A link loses its
  // query but the words after it stay.
  const std::vector<Case> cases = {
      {"SocketException: timed out", unreachable},
      {"Connection reset by peer", unreachable},
      {"TimeoutException after 30s", slow},
      {"the request timed out", slow},
      {"HandshakeException: CERTIFICATE_VERIFY_FAILED", secure},
      {"bad certificate", "bad certificate"},  // case-sensitive: no row matches
      {"Exception: Invalid key", "Invalid key"},
      {"FormatException: exception: odd", "Format" "odd"},
      {"Failed at https://x.test/v1?key=abc now", "Failed at https://x.test/v1 now"},
      {"Authorization: Bearer abcdefghijklmnop", "Authorization: Bearer [redacted]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(friendlyErrorMessage(c.error), c.shown);
  }
}

// A signed-in session the tests can change between steps. refreshSession() returns a future that
// is already finished, so a refresh needs no server and no waiting.
class FakeBackend final : public AiChatBackend {
 public:
  bool hasClient() const override { return client; }
  std::optional<AiBackendSession> currentSession() const override { return session; }
  QFuture<Result<std::optional<AiBackendSession>, QString>> refreshSession() override {
    ++refreshes;
    QPromise<Result<std::optional<AiBackendSession>, QString>> promise;
    promise.start();
    // A failed refresh leaves the session as it was, so the old token stays in use afterwards.
    if (refreshFails) {
      promise.addResult(fail(*refreshFails));
    } else {
      // With no refreshed session set, the call still succeeds but carries nullopt, and the
      // current session is kept.
      if (refreshed) session = refreshed;
      promise.addResult(refreshed);
    }
    promise.finish();
    return promise.future();
  }
  std::optional<QString> configValue(const QString& key) const override {
    if (key == QLatin1String("SUPABASE_URL")) return url;
    if (key == QLatin1String("SUPABASE_ANON_KEY")) return QStringLiteral("anon");
    return std::nullopt;
  }

  bool client = true;
  std::optional<AiBackendSession> session;
  std::optional<QString> url = QStringLiteral("http://127.0.0.1:9/t/x");
  std::optional<QString> refreshFails;
  std::optional<AiBackendSession> refreshed;
  int refreshes = 0;
};

class AiChatFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs = std::make_shared<InMemoryPreferenceStore>();
    secure = std::make_shared<InMemorySecureStore>();
    config = std::make_shared<AiConfigRepository>(secure, prefs);
    // The clock counts microseconds and the expiry counts seconds, hence the division: 1765972800
    // + 3600 = 1765976400. An hour lies well outside the two-minute margin, so tests that keep
    // this session start without a refresh.
    backend->session = AiBackendSession{QStringLiteral("token-1"), wall->now / 1000000 + 3600};
  }
  void TearDown() override { bloc.reset(); }

  // The writer's own provider, built as `name`, and the hosted one as a scripted provider.
  void make(bool ownProvider = true) {
    // False skips the writing but removes nothing. A test that called make() before must remove
    // kAiProviderIdKey itself to be without an own provider.
    if (ownProvider) {
      EXPECT_TRUE(prefs->setString(kAiProviderIdKey, "openai").ok());
      (void)secure->write("ai_key_openai", "sk-test-made-up");
    }
    AiChatBlocServices services;
    services.config = config;
    // Has three outcomes: the error in ownBuildFails, the own provider, or a null pointer when no
    // provider id is stored. The id is read at the time of the call, so a test can change it after
    // the bloc is built.
    services.buildActiveProvider = [this] {
      QPromise<Result<std::shared_ptr<AiProvider>, AiConfigError>> promise;
      promise.start();
      if (ownBuildFails) {
        promise.addResult(fail(AiConfigError{*ownBuildFails}));
      } else {
        auto id = prefs->getString(kAiProviderIdKey);
        promise.addResult(id.ok() && id.value() ? std::shared_ptr<AiProvider>(own) : std::shared_ptr<AiProvider>());
      }
      promise.finish();
      return promise.future();
    };
    services.backend = backend;
    // Keeps the setup so that a test can call its token and refresh functions later, and counts
    // the builds to show when the hosted provider was not wanted.
    services.makeHostedProvider = [this](AiHostedProviderSetup setup) {
      lastSetup = setup;
      ++hostedBuilt;
      return std::shared_ptr<AiProvider>(hosted);
    };
    services.budget = budget;
    services.wallClock = wall;
    services.executor = executor;
    bloc = std::make_unique<AiChatBloc>(std::move(services));
  }
  // One pass may run a step that queues the next one, so a single pass is not enough. Nothing here
  // waits on real time, which is why a fixed number of passes will do; a longer chain of queued
  // steps would need more.
  static void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  void load() {
    bloc->add(LoadChatHistory("P"));
    settle();
  }
  // A reply stream carries its errors as text, so the typed budget error is turned into that form.
  // Tool turns hand over the typed error itself through answerWithError().
  static std::string budgetError(const char* used = "990") {
    return AiProviderError::budgetExhausted(BudgetExhaustedException{std::stoll(used), 1000}).toStreamError();
  }

  std::shared_ptr<InMemoryPreferenceStore> prefs;
  std::shared_ptr<InMemorySecureStore> secure;
  std::shared_ptr<AiConfigRepository> config;
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  std::shared_ptr<FixedWallClock> wall = std::make_shared<FixedWallClock>();
  std::shared_ptr<AiBudgetCubit> budget = std::make_shared<AiBudgetCubit>();
  std::shared_ptr<AiToolExecutor> executor = std::make_shared<AiToolExecutor>();
  std::shared_ptr<ScriptedProvider> own = std::make_shared<ScriptedProvider>(QStringLiteral("OpenAI"));
  std::shared_ptr<ScriptedProvider> hosted = std::make_shared<ScriptedProvider>(QStringLiteral("Gemini Flash"));
  // When set, it wins over the stored provider id and makes the build fail with this text.
  std::optional<QString> ownBuildFails;
  std::optional<AiHostedProviderSetup> lastSetup;
  int hostedBuilt = 0;
  std::unique_ptr<AiChatBloc> bloc;
};

TEST_F(AiChatFlowTest, TheHostedProviderComesFirstWhenSignedInUnlessTheWriterChoseTheirOwn) {
  make();
  load();
  EXPECT_EQ(bloc->state().providerName, "Gemini Flash");
  EXPECT_TRUE(bloc->state().appAiAvailable);
  // Loading sent FetchBudget to itself: the budget's own figures, now loaded.
  EXPECT_TRUE(budget->state().isLoaded);
  EXPECT_EQ(budget->state().budgetLimit, 1000000);
  EXPECT_TRUE(bloc->state().isConfigured);
  EXPECT_EQ(bloc->state().availableModels, std::vector<std::string>{"m1"});  // the own provider's list

  // Signed out: the writer's own.
  backend->session.reset();
  make();
  load();
  EXPECT_EQ(bloc->state().providerName, "OpenAI");
  EXPECT_FALSE(bloc->state().appAiAvailable);

  // "Use this provider when signed in": the own provider, and the hosted one is never made.
  backend->session = AiBackendSession{QStringLiteral("token-1"), std::nullopt};
  ASSERT_TRUE(config->setPreferOwnProvider(true).result().ok());
  // The first stage built the hosted provider, so the count starts again here. The own provider's
  // chats need no reset, because no earlier stage sent a message.
  hostedBuilt = 0;
  make();
  load();
  EXPECT_EQ(bloc->state().providerName, "OpenAI");
  bloc->add(SendMessage("Hi"));
  settle();
  EXPECT_EQ(hostedBuilt, 0);
  EXPECT_EQ(own->chats.size(), 1u);
  EXPECT_EQ(own->levels.back(), AiThinkingLevel::low);
}

TEST_F(AiChatFlowTest, ASessionEndingWithinTwoMinutesIsRefreshedFirst) {
  struct Case {
    const char* name;
    std::optional<qint64> endsInSeconds;
    std::optional<QString> refreshFails;
    int refreshes;
    const char* tokenAfter;
  };
  // With the margin at 120 seconds, a session ending in 60 is refreshed and one ending in 600 is
  // not. An unknown expiry is taken as still good. When the refresh fails, the hosted provider is
  // still chosen, with the old token.
  const std::vector<Case> cases = {
      {"in 60 s", 60, std::nullopt, 1, "token-2"},
      {"in 10 minutes", 600, std::nullopt, 0, "token-1"},
      {"unknown expiry", std::nullopt, std::nullopt, 0, "token-1"},
      {"refresh fails", 60, QStringLiteral("offline at https://x.test/auth?token=abc"), 1, "token-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backend->refreshes = 0;
    backend->refreshFails = c.refreshFails;
    backend->session = AiBackendSession{
        QStringLiteral("token-1"),
        c.endsInSeconds ? std::optional<qint64>(wall->now / 1000000 + *c.endsInSeconds) : std::nullopt};
    // Set in the cases that expect no refresh too, so that an unwanted one would show up as
    // "token-2".
    backend->refreshed = AiBackendSession{QStringLiteral("token-2"), wall->now / 1000000 + 3600};
    LogCapture log;
    make();
    load();
    EXPECT_EQ(backend->refreshes, c.refreshes);
    EXPECT_EQ(bloc->state().providerName, "Gemini Flash");
    ASSERT_TRUE(lastSetup);
    EXPECT_EQ(lastSetup->accessToken(), QString::fromLatin1(c.tokenAfter));
    if (c.refreshFails) {
      EXPECT_TRUE(log.contains(QStringLiteral("[AiChatBloc] Session refresh failed: offline at https://x.test/auth")));
      EXPECT_FALSE(log.contains(QStringLiteral("abc")));
    }
  }
  // The provider's refresher: true when a session came back, false (logged) when the refresh failed.
  backend->refreshFails.reset();
  // lastSetup comes from the last case, whose bloc is still alive. That case made refreshes fail,
  // so the failure had to be cleared before this call could succeed.
  EXPECT_TRUE(lastSetup->refreshSession().result());
  backend->refreshFails = QStringLiteral("refused");
  LogCapture log;
  EXPECT_FALSE(lastSetup->refreshSession().result());
  EXPECT_TRUE(log.contains(QStringLiteral("[AiChatBloc] Session refresh on 401 failed: refused")));
}

TEST_F(AiChatFlowTest, AnOwnProviderThatCannotBeBuiltShowsWhy) {
  backend->session.reset();
  ownBuildFails = QStringLiteral("Exception: Plain HTTP is only allowed for this computer");
  make();
  bloc->add(SendMessage("Hi"));
  settle();
  // The "Exception: " prefix is cut before the text is shown. The message that could not be sent
  // is not kept in the conversation either.
  EXPECT_EQ(bloc->state().error, "Plain HTTP is only allowed for this computer");
  EXPECT_TRUE(bloc->state().messages.empty());
}

TEST_F(AiChatFlowTest, ABudgetFailureAsksOnceThenFallsBackWithoutAsking) {
  make();
  load();
  bloc->add(SendMessage("First"));
  settle();
  ASSERT_TRUE(hosted->reply);
  // A piece arrives before the failure, to check that the half-written reply is dropped and does
  // not reach the own provider: after consent that one gets just "First".
  hosted->reply->add(QStringLiteral("Par"));
  hosted->reply->addError(budgetError());
  settle();
  EXPECT_TRUE(bloc->state().budgetFallbackPending);
  EXPECT_FALSE(bloc->state().isStreaming);
  EXPECT_EQ(bloc->state().streamBuffer, "");
  EXPECT_TRUE(own->chats.empty());

  bloc->add(BudgetFallbackApproved());
  settle();
  EXPECT_FALSE(bloc->state().budgetFallbackPending);
  EXPECT_EQ(bloc->state().providerName, "OpenAI");
  ASSERT_EQ(own->chats.size(), 1u);
  ASSERT_EQ(own->chats[0].size(), 1u);
  EXPECT_EQ(own->chats[0][0].content, "First");
  own->reply->add(QStringLiteral("Mine"));
  own->reply->close();
  settle();
  ASSERT_EQ(bloc->state().messages.size(), 2u);
  EXPECT_EQ(bloc->state().messages[1].providerLabel, "OpenAI");

  // Later in the same chat: no question.
  bloc->add(SendMessage("Second"));
  settle();
  // chat() makes a new controller for each reply, so this one belongs to "Second". It exists
  // because the hosted provider is tried first again, even after the earlier fallback. The own
  // provider then gets three messages: "First", "Mine" and "Second".
  hosted->reply->addError(budgetError());
  settle();
  EXPECT_FALSE(bloc->state().budgetFallbackPending);
  EXPECT_EQ(own->chats.size(), 2u);
  EXPECT_EQ(own->chats[1].size(), 3u);
}

TEST_F(AiChatFlowTest, DecliningOrHavingNoOwnProviderShowsTheBudgetTextWithNextMonthsFirstDay) {
  QProcess date;
  date.setProcessEnvironment([] {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
  }());
  date.start(QStringLiteral("date"), {QStringLiteral("-d"), QStringLiteral("2025-12-01 +1 month"), QStringLiteral("+%B %-d, %Y")});
  ASSERT_TRUE(date.waitForFinished(5000));
  const std::string reset = QString::fromLocal8Bit(date.readAllStandardOutput()).trimmed().toStdString();
  // The fixed clock stands at 17 December 2025, so the reset day also crosses into a new year. The
  // C locale keeps the month's name in English, and this check stops the test early if the date
  // command gives something else.
  ASSERT_EQ(reset, "January 1, 2026");
  const std::string text = "Your monthly AI budget has been used up. Set up your own API key in AI Settings for "
                           "unlimited access, or wait for your budget to reset on " + reset + ".";

  make();
  load();
  bloc->add(SendMessage("Hi"));
  settle();
  hosted->reply->addError(budgetError());
  settle();
  ASSERT_TRUE(bloc->state().budgetFallbackPending);
  // There is no settle() after this: the state must have changed by the time add() returns.
  bloc->add(BudgetFallbackDeclined());
  EXPECT_FALSE(bloc->state().budgetFallbackPending);
  EXPECT_EQ(bloc->state().error, text);
  EXPECT_TRUE(own->chats.empty());

  // No own provider: the text at once, no question.
  EXPECT_TRUE(prefs->remove(kAiProviderIdKey).ok());
  make(false);
  load();
  bloc->add(SendMessage("Hi"));
  settle();
  hosted->reply->addError(budgetError());
  settle();
  EXPECT_FALSE(bloc->state().budgetFallbackPending);
  EXPECT_EQ(bloc->state().error, text);
}

TEST_F(AiChatFlowTest, OtherHostedFailuresFallBackSilentlyOrShowTheFriendlyText) {
  make();
  load();
  bloc->add(SendMessage("Hi"));
  settle();
  hosted->reply->addError(AiProviderError::service(QStringLiteral("AI service error (500)")).toStreamError());
  settle();
  EXPECT_EQ(bloc->state().error, std::nullopt);
  EXPECT_EQ(own->chats.size(), 1u);
  // The own provider's reply was opened and not closed, so the chat is still streaming, now from
  // the fallback.
  EXPECT_TRUE(bloc->state().isStreaming);

  EXPECT_TRUE(prefs->remove(kAiProviderIdKey).ok());
  make(false);
  load();
  bloc->add(SendMessage("Hi"));
  settle();
  hosted->reply->addError(AiProviderError::service(QStringLiteral("Exception: AI service error (500)")).toStreamError());
  settle();
  EXPECT_EQ(bloc->state().error, "AI service error (500)");
  EXPECT_FALSE(bloc->state().isStreaming);
}

TEST_F(AiChatFlowTest, AToolTurnsBudgetFailureWaitsForConsentAndThenRerunsOnTheOwnProvider) {
  make();
  load();
  bloc->add(ToggleToolUse());
  hosted->answerWithError(AiProviderError::budgetExhausted({1000, 1000}));
  bloc->add(SendMessage("Plan it"));
  settle();
  EXPECT_TRUE(bloc->state().budgetFallbackPending);
  // Queued before the approval, because approving starts the rerun and a tool turn takes its
  // answer when it is called. With an empty queue it would get "Done." and no plan.
  own->answerWithCalls({AiToolCall{.id = "a", .name = "list_documents", .arguments = {{"projectId", "P"}}}});
  bloc->add(BudgetFallbackApproved());
  settle();
  ASSERT_EQ(own->turns.size(), 1u);
  EXPECT_EQ(own->turns[0].back().content, "Plan it");
  EXPECT_EQ(own->toolCounts[0], kAiToolCount);
  ASSERT_TRUE(bloc->state().pendingPlan);
  EXPECT_EQ(bloc->state().pendingPlan->toolCalls[0].id, "a");
  // The plan's id is the wall clock's microseconds.
  EXPECT_EQ(bloc->state().pendingPlan->id, std::to_string(wall->now));

  // Consent given: the next budget failure of a tool turn reruns at once.
  bloc->add(RejectToolCalls(bloc->state().pendingPlan->id));
  hosted->answerWithError(AiProviderError::budgetExhausted({1000, 1000}));
  bloc->add(SendMessage("Again"));
  settle();
  EXPECT_FALSE(bloc->state().budgetFallbackPending);
  // Nothing was queued for this turn, so the own provider answered it with plain text. The count
  // alone shows that the rerun took place.
  EXPECT_EQ(own->turns.size(), 2u);
}

TEST_F(AiChatFlowTest, EventsForAnotherPlanChangeNothing) {
  backend->session.reset();
  make();
  load();
  bloc->add(ToggleToolUse());
  own->answerWithCalls({AiToolCall{.id = "a", .name = "list_documents"}}, QStringLiteral("Let me look."));
  bloc->add(SendMessage("Go"));
  settle();
  ASSERT_TRUE(bloc->state().pendingPlan);
  EXPECT_EQ(bloc->state().pendingPlan->description, "Let me look.");
  const AiChatState before = bloc->state();
  // The call id "a" is right and just the plan id is wrong, so it is the plan id that must turn
  // these events away.
  bloc->add(ApproveToolCalls("other", {"a"}));
  bloc->add(RejectToolCalls("other"));
  bloc->add(UndoAiSession("other"));
  settle();
  EXPECT_EQ(bloc->state(), before);
}

}  // namespace
}  // namespace tellwick::ai
