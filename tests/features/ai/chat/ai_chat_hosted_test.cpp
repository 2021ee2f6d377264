// The chat with the hosted provider against the test backend: a signed-in
// writer of a tenant, its server function answering in the Gemini shape, a
// 401 answered once by a refresh, and a 402 budget reply.

#include <gmock/gmock.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/backend/supabase_service.h"
#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/scripted_provider.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/providers/app_gemini_provider.h"
#include "features/ai/presentation/services/supabase_chat_backend.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "platform/time/timer_source.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

const QString kProxy = QString::fromLatin1(kAppGeminiProxyPath);

QString textEvent(const QString& text, bool last = false) {
  QJsonObject candidate{{"content", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", text}}}}, {"role", "model"}}}};
  if (last) candidate.insert("finishReason", "STOP");
  return QStringLiteral("data: ") +
         QString::fromUtf8(QJsonDocument(QJsonObject{{"candidates", QJsonArray{candidate}}}).toJson(QJsonDocument::Compact)) +
         QStringLiteral("\r\n\r\n");
}

// The proxy's streamed reply: its budget figures, then the pieces.
QJsonObject streamedReply(const QStringList& pieces, int used = 500, int limit = 1000) {
  QJsonArray chunks;
  chunks.append(QJsonObject{{"data", QStringLiteral("data: {\"_budgetMetadata\":{\"tokensUsedThisMonth\":%1,\"budgetLimit\":%2}}\r\n\r\n")
                                          .arg(used)
                                          .arg(limit)}});
  for (int i = 0; i < pieces.size(); ++i) chunks.append(QJsonObject{{"data", textEvent(pieces[i], i + 1 == pieces.size())}});
  return QJsonObject{{"path", kProxy},
                     {"times", 1},
                     {"reply", QJsonObject{{"status", 200}, {"headers", QJsonObject{{"content-type", "text/event-stream"}}}}},
                     {"chunks", chunks}};
}

class AiChatHostedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    user = tenant->addUser(QStringLiteral("writer@example.test"));
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({std::make_shared<InMemorySecureStore>(), nullptr, nullptr, nullptr});
    SupabaseService::loadEnvFromText(tenant->envText());
    auto ready = SupabaseService::initialize();
    ASSERT_TRUE(waitUntil([&] { return ready.isFinished(); }));
    ASSERT_TRUE(ready.result().ok());
    auto signedIn = SupabaseService::requireClient().value()->auth().signInWithPassword(user.email, user.password);
    ASSERT_TRUE(waitUntil([&] { return signedIn.isFinished(); }));
    ASSERT_TRUE(signedIn.result().ok());
    // The writer's own provider: OpenAI at the tenant's fake.
    EXPECT_TRUE(prefs->setString(kAiProviderIdKey, "openai").ok());
    (void)secure->write("ai_key_openai", tenant->aiKey(QStringLiteral("openai")).toStdString());
    tenant->clearScripts();
    // Time measured from the session's own expiry.
    expiresAt = *SupabaseService::requireClient().value()->auth().currentSession()->expiresAt;
    wall->now = (expiresAt - 3600) * 1000000;
  }
  void TearDown() override {
    bloc.reset();
    SupabaseService::resetForTesting();
    SupabaseService::setDependencies({});
  }

  void make() {
    AiProviderEnvironment environment;
    environment.origins.openai = tenant->aiOrigin(QStringLiteral("openai"));
    environment.timers = timers;
    auto config = std::make_shared<AiConfigRepository>(secure, prefs, environment);
    AiChatBlocServices services;
    services.config = config;
    services.backend = makeSupabaseChatBackend();
    services.makeHostedProvider = [this](AiHostedProviderSetup setup) {
      return std::make_shared<AppGeminiProvider>(setup.baseUrl, setup.anonKey, std::move(setup.accessToken),
                                                 std::move(setup.refreshSession), timers);
    };
    services.budget = budget;
    services.wallClock = wall;
    services.executor = std::make_shared<AiToolExecutor>();
    bloc = std::make_unique<AiChatBloc>(std::move(services));
  }
  bool until(const std::function<bool()>& done) {
    return waitUntil([&] {
      timers->advance(50);
      return done();
    });
  }
  void load() {
    bloc->add(LoadChatHistory("P"));
    ASSERT_TRUE(until([this] { return bloc->state().projectId.has_value(); }));
  }
  void send(const std::string& text) {
    bloc->add(SendMessage(text));
    ASSERT_TRUE(until([this] { return !bloc->state().isStreaming && !bloc->state().messages.empty(); }));
  }
  std::vector<QString> bearersTo(const QString& path) const {
    std::vector<QString> tokens;
    for (const QJsonValue& entry : tenant->requests()) {
      const QJsonObject request = entry.toObject();
      if (request.value("path").toString() == path) {
        tokens.push_back(request.value("headers").toObject().value("authorization").toString());
      }
    }
    return tokens;
  }
  int requestsStartingWith(const QString& path) const {
    int n = 0;
    for (const QJsonValue& entry : tenant->requests()) n += entry.toObject().value("path").toString().startsWith(path);
    return n;
  }

  TestTenant* tenant = nullptr;
  tellwick::testing::TestUser user;
  qint64 expiresAt = 0;
  std::shared_ptr<InMemoryPreferenceStore> prefs = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<testing::FixedWallClock> wall = std::make_shared<FixedWallClock>();
  std::shared_ptr<AiBudgetCubit> budget = std::make_shared<AiBudgetCubit>();
  std::unique_ptr<AiChatBloc> bloc;
};

TEST_F(AiChatHostedTest, ASignedInWriterChatsThroughTheProxyWithTheBudgetReported) {
  make();
  load();
  EXPECT_EQ(bloc->state().providerName, "Gemini Flash");
  EXPECT_TRUE(bloc->state().appAiAvailable);
  tenant->script(streamedReply({"Hel", "lo", "!"}));
  send("Hi");
  ASSERT_EQ(bloc->state().messages.size(), 2u);
  EXPECT_EQ(bloc->state().messages[1].content, "Hello!");
  EXPECT_EQ(bloc->state().messages[1].providerLabel, "Gemini Flash");
  EXPECT_EQ(budget->state().tokensUsedThisMonth, 500);
  EXPECT_EQ(budget->state().budgetLimit, 1000);
  EXPECT_EQ(bearersTo(kProxy).size(), 1u);
}

TEST_F(AiChatHostedTest, TheBackendsOwnFunctionAnswersASignedInWriterAndCountsTheBudget) {
  make();
  load();
  send("Hi");
  ASSERT_EQ(bloc->state().messages.size(), 2u);
  EXPECT_EQ(bloc->state().messages[1].content, "Hello from the fake.");
  EXPECT_EQ(bloc->state().messages[1].providerLabel, "Gemini Flash");
  EXPECT_TRUE(budget->state().isLoaded);
  EXPECT_GT(budget->state().tokensUsedThisMonth, 0);
}

TEST_F(AiChatHostedTest, AnExpiringSessionIsRefreshedBeforeTheProxyIsAsked) {
  for (const qint64 endsIn : {qint64(600), qint64(60)}) {
    SCOPED_TRACE(endsIn);
    tenant->clearScripts();
    const int before = requestsStartingWith(QStringLiteral("/auth/v1/token"));
    wall->now = (*SupabaseService::requireClient().value()->auth().currentSession()->expiresAt - endsIn) * 1000000;
    make();
    load();
    EXPECT_EQ(requestsStartingWith(QStringLiteral("/auth/v1/token")) - before, endsIn == 60 ? 1 : 0);
  }
}

TEST_F(AiChatHostedTest, A401IsAnsweredOnceByARefreshAndSentAgainWithTheNewToken) {
  // The backend stamps its tokens in whole seconds: a refresh in the sign-in's second would repeat the token.
  const qint64 signedInSecond = QDateTime::currentSecsSinceEpoch();
  ASSERT_TRUE(waitUntil([&] { return QDateTime::currentSecsSinceEpoch() > signedInSecond; }));
  make();
  load();
  tenant->script({{"path", kProxy}, {"times", 1}, {"reply", QJsonObject{{"status", 401}}}});
  tenant->script(streamedReply({"Again"}));
  send("Hi");
  ASSERT_EQ(bloc->state().messages.size(), 2u);
  EXPECT_EQ(bloc->state().messages[1].content, "Again");
  const std::vector<QString> bearers = bearersTo(kProxy);
  ASSERT_EQ(bearers.size(), 2u);
  EXPECT_NE(bearers[0], bearers[1]);
  EXPECT_EQ(bearers[1], QStringLiteral("Bearer ") +
                            SupabaseService::requireClient().value()->auth().currentSession()->accessToken);
  EXPECT_EQ(requestsStartingWith(QStringLiteral("/auth/v1/token")), 2);  // the sign-in and the refresh
}

TEST_F(AiChatHostedTest, A402AsksBeforeTheWritersOwnProviderTakesOver) {
  make();
  load();
  tenant->script({{"path", kProxy},
                  {"times", 1},
                  {"reply", QJsonObject{{"status", 402}, {"body", QJsonObject{{"tokensUsed", 1000}, {"budgetLimit", 1000}}}}}});
  bloc->add(SendMessage("Hi"));
  ASSERT_TRUE(until([this] { return bloc->state().budgetFallbackPending; }));
  EXPECT_EQ(bloc->state().messages.size(), 1u);
  tenant->script({{"path", "/ai/openai/v1/chat/completions"}, {"times", 1}, {"ai", QJsonObject{{"chunks", QJsonArray{"Own"}}}}});
  bloc->add(BudgetFallbackApproved());
  ASSERT_TRUE(until([this] { return bloc->state().messages.size() == 2u && !bloc->state().isStreaming; }));
  EXPECT_EQ(bloc->state().messages[1].content, "Own");
  EXPECT_EQ(bloc->state().messages[1].providerLabel, "OpenAI");
}

TEST_F(AiChatHostedTest, AnExplicitLocalChoiceNeverReachesTheProxy) {
  EXPECT_TRUE(prefs->setString(kAiProviderIdKey, "ollama").ok());
  EXPECT_TRUE(prefs->setString(kOllamaBaseUrlKey, tenant->aiOrigin(QStringLiteral("ollama")).toStdString()).ok());
  EXPECT_TRUE(prefs->setBool(kAiPreferOwnProviderKey, true).ok());
  make();
  load();
  EXPECT_EQ(bloc->state().providerName, "Ollama (Local)");
  tenant->script({{"path", "/ai/ollama/api/chat"}, {"times", 1}, {"ai", QJsonObject{{"chunks", QJsonArray{"Local"}}}}});
  send("Hi");
  ASSERT_EQ(bloc->state().messages.size(), 2u);
  EXPECT_EQ(bloc->state().messages[1].content, "Local");
  EXPECT_TRUE(bearersTo(kProxy).empty());
}

}  // namespace
}  // namespace tellwick::ai
