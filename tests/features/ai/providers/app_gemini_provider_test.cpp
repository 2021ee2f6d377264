#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>

#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/providers/app_gemini_provider.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::TestUser;
using tellwick::testing::waitUntil;

const QString kHostedProxyPath = QString::fromLatin1(kAppGeminiProxyPath);

struct HostedHeard {
  QStringList chunks;
  std::optional<AiProviderError> error;
  bool done = false;
};

class AppGeminiProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    user = tenant->addUser(QStringLiteral("writer@example.test"));
    token = user.accessToken;
  }

  // Signs with `token` as it is at each attempt; the refresher renews it
  // through the backend's token endpoint, as the backend client does.
  std::unique_ptr<AppGeminiProvider> provider(bool refresher = true, std::optional<QString> anonKey = {}) {
    AiSessionRefresher refresh;
    if (refresher) {
      refresh = [this] {
        ++refreshes;
        return renewSession();
      };
    }
    return std::make_unique<AppGeminiProvider>(tenant->baseUrl(), anonKey ? anonKey : tenant->anonKey(),
                                               [this] { return token; }, refresh, timers);
  }

  QFuture<bool> renewSession() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QNetworkRequest request(QUrl(tenant->baseUrl() + QStringLiteral("/auth/v1/token?grant_type=refresh_token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("apikey", tenant->anonKey().toUtf8());
    QNetworkReply* reply = network.post(
        request, QJsonDocument(QJsonObject{{"refresh_token", user.refreshToken}}).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, promise] {
      reply->deleteLater();
      const QJsonObject session = QJsonDocument::fromJson(reply->readAll()).object();
      const QString renewed = session.value("access_token").toString();
      if (!renewed.isEmpty()) {
        token = renewed;
        user.refreshToken = session.value("refresh_token").toString();
      }
      promise->addResult(!renewed.isEmpty());
      promise->finish();
    });
    return promise->future();
  }

  HostedHeard stream(AppGeminiProvider& hosted, const AiChatOptions& options = {}) {
    HostedHeard heard;
    ChatMessage hi;
    hi.content = "Hi";
    Subscription subscription =
        hosted.chat({hi}, QStringLiteral("S"), options)
            .listen([&](const QString& c) { heard.chunks << c; },
                    [&](const std::string& e) { heard.error = AiProviderError::fromStreamError(e); },
                    [&] { heard.done = true; });
    // A repeat waits on the injected clock. Small steps: a loaded fake
    // answers late, and big ones would pass the head's time-out first.
    EXPECT_TRUE(waitUntil([&] {
      timers->advance(100);
      return heard.done;
    }));
    return heard;
  }

  Result<AiToolResponse, AiProviderError> tools(AppGeminiProvider& hosted) {
    auto outcome = hosted.chatWithTools({}, QStringLiteral("S"), {});
    EXPECT_TRUE(waitUntil([&] {
      timers->advance(100);
      return outcome.isFinished();
    }));
    return outcome.result();
  }

  QList<QJsonObject> proxyRequests() const {
    QList<QJsonObject> found;
    for (const QJsonValue& entry : tenant->requests()) {
      if (entry.toObject().value("path").toString() == kHostedProxyPath) found << entry.toObject();
    }
    return found;
  }

  void script(const QJsonObject& part, int times = 1) {
    QJsonObject entry{{"path", kHostedProxyPath}, {"times", times}};
    for (auto it = part.begin(); it != part.end(); ++it) entry.insert(it.key(), it.value());
    tenant->script(entry);
  }

  TestTenant* tenant = nullptr;
  TestUser user;
  QString token;
  int refreshes = 0;
  QNetworkAccessManager network;
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
};

TEST_F(AppGeminiProviderTest, StreamsTextSkipsThoughtsAndKeepsTheBudgetFigures) {
  auto hosted = provider();
  EXPECT_EQ(hosted->id(), QStringLiteral("app_gemini"));
  EXPECT_EQ(hosted->displayName(), QStringLiteral("Gemini Flash"));
  const QString oneEvent = QStringLiteral(
      "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Thinking\",\"thought\":true},{\"text\":\"One\"},"
      "{\"text\":\" two\"}]}}]}\r\n\r\n");
  script({{"ai", QJsonObject{{"chunks", QJsonArray{QJsonObject{{"raw", oneEvent}}}},
                             {"budget", QJsonObject{{"tokensUsedThisMonth", 950000}, {"budgetLimit", 1000000}}}}}});
  AiChatOptions options;
  options.temperature = 0.2;
  options.thinkingLevel = AiThinkingLevel::high;
  const HostedHeard heard = stream(*hosted, options);
  EXPECT_FALSE(heard.error.has_value());
  // The budget event gives no text; the closing event's empty text is the last chunk.
  EXPECT_EQ(heard.chunks, (QStringList{"One", " two", ""}));
  ASSERT_TRUE(hosted->lastBudgetMetadata().has_value());
  EXPECT_EQ(*hosted->lastBudgetMetadata(), (AppAiBudgetMetadata{950000, 1000000}));

  AiBudgetCubit budget;
  budget.updateFromResponse(hosted->lastBudgetMetadata()->budgetLimit, hosted->lastBudgetMetadata()->tokensUsedThisMonth);
  EXPECT_TRUE(budget.state().showWarning);
  budget.updateFromResponse(1000000, 960000);
  EXPECT_FALSE(budget.state().showWarning);

  const QJsonObject sent = proxyRequests().last();
  EXPECT_EQ(sent.value("method").toString(), QStringLiteral("POST"));
  EXPECT_EQ(dumpJson(parseJson(sent.value("body").toString()).value()),
            R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],"systemInstruction":{"parts":[{"text":"S"}]},)"
            R"("generationConfig":{"temperature":0.2,"thinkingConfig":{"thinkingBudget":8192}},"stream":true})");
  const QJsonObject headers = sent.value("headers").toObject();
  EXPECT_EQ(headers.value("authorization").toString(), QStringLiteral("Bearer ") + user.accessToken);
  EXPECT_EQ(headers.value("apikey").toString(), tenant->anonKey());
  EXPECT_EQ(headers.value("content-type").toString(), QStringLiteral("application/json"));

  // The proxy's own count, reported again by a whole reply; a new request first forgets the old figures.
  auto reply = tools(*hosted);
  ASSERT_TRUE(reply.ok()) << reply.error().message.toStdString();
  EXPECT_EQ(reply->content, QStringLiteral("Hello from the fake."));
  ASSERT_TRUE(hosted->lastBudgetMetadata().has_value());
  EXPECT_EQ(hosted->lastBudgetMetadata()->budgetLimit, 1000000);
  EXPECT_GT(hosted->lastBudgetMetadata()->tokensUsedThisMonth, 0);
  EXPECT_EQ(dumpJson(parseJson(proxyRequests().last().value("body").toString()).value()),
            R"({"contents":[],"systemInstruction":{"parts":[{"text":"S"}]},)"
            R"("generationConfig":{"thinkingConfig":{"thinkingBudget":1024}},"stream":false})");

  auto models = hosted->listModels();
  ASSERT_TRUE(models.isFinished());
  EXPECT_EQ(models.result().value(), QStringList{"gemini-3.1-flash-lite"});
  EXPECT_TRUE(hosted->testConnection().result().ok());
  EXPECT_EQ(proxyRequests().size(), 2);
}

TEST_F(AppGeminiProviderTest, ToolRepliesReadTheirBudgetAndCallsWithTheHostedLabel) {
  auto hosted = provider();
  script({{"ai", QJsonObject{{"parts", QJsonArray{QJsonObject{{"functionCall", QJsonObject{{"name", "list_characters"}}}}}},
                             {"budget", QJsonObject{{"tokensUsedThisMonth", 7}}}}}});
  auto reply = tools(*hosted);
  ASSERT_TRUE(reply.ok()) << reply.error().message.toStdString();
  ASSERT_EQ(reply->toolCalls.size(), 1u);
  EXPECT_EQ(QString::fromStdString(reply->toolCalls[0].id).section(u'_', 0, 1), QStringLiteral("app_gemini"));
  EXPECT_EQ(*reply->usage, (AiUsageMetadata{10, 5, 15}));
  // A limit the reply leaves out is the default one.
  EXPECT_EQ(*hosted->lastBudgetMetadata(), (AppAiBudgetMetadata{7, 1000000}));

  // Figures that are not integers fail the request, streamed or whole.
  for (const QJsonValue& figure : {QJsonValue("many"), QJsonValue(2.5), QJsonValue(QJsonValue::Null)}) {
    SCOPED_TRACE(QJsonDocument(QJsonArray{figure}).toJson().toStdString());
    const QJsonObject budget{{"tokensUsedThisMonth", figure}};
    script({{"ai", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", "x"}}}}, {"budget", budget}}}});
    auto whole = tools(*hosted);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(whole.error().kind, AiErrorKind::parse);
    EXPECT_FALSE(hosted->lastBudgetMetadata().has_value());
    script({{"ai", QJsonObject{{"chunks", QJsonArray{"x"}}, {"budget", budget}}}});
    const HostedHeard heard = stream(*hosted);
    ASSERT_TRUE(heard.error.has_value());
    EXPECT_EQ(heard.error->kind, AiErrorKind::parse);
    EXPECT_TRUE(heard.chunks.isEmpty());
  }
}

TEST_F(AppGeminiProviderTest, A401IsSentOnceMoreAfterARefreshedSession) {
  for (const bool streamed : {true, false}) {
    SCOPED_TRACE(streamed ? "streamed" : "tool chat");
    tenant->reset();
    user = tenant->addUser(QStringLiteral("writer@example.test"));
    token = user.accessToken;
    refreshes = 0;
    auto hosted = provider();
    const auto send = [&](AppGeminiProvider& p) -> std::optional<AiProviderError> {
      if (streamed) return stream(p).error;
      auto whole = tools(p);
      return whole.ok() ? std::nullopt : std::optional<AiProviderError>(whole.error());
    };

    script({{"reply", QJsonObject{{"status", 401}}}});
    EXPECT_FALSE(send(*hosted).has_value());
    EXPECT_EQ(refreshes, 1);
    const QList<QJsonObject> sent = proxyRequests();
    ASSERT_EQ(sent.size(), 2);
    const QString first = sent[0].value("headers").toObject().value("authorization").toString();
    const QString second = sent[1].value("headers").toObject().value("authorization").toString();
    EXPECT_EQ(first, QStringLiteral("Bearer ") + user.accessToken);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, QStringLiteral("Bearer ") + token);

    // Refused twice: one refresh, one repeat, then the sign-in text.
    script({{"reply", QJsonObject{{"status", 401}}}}, 2);
    auto failed = send(*hosted);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->message, QStringLiteral("Authentication failed. Please sign in again."));
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(proxyRequests().size(), 4);

    // Without a refresher a 401 fails at once.
    script({{"reply", QJsonObject{{"status", 401}}}});
    auto alone = provider(false);
    failed = send(*alone);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->message, QStringLiteral("Authentication failed. Please sign in again."));
    EXPECT_EQ(proxyRequests().size(), 5);

    // A token the backend does not know is its own 401, and a refresh that fails leaves it standing.
    token = QStringLiteral("not-a-session");
    user.refreshToken = QStringLiteral("not-a-refresh-token");
    failed = send(*hosted);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->message, QStringLiteral("Authentication failed. Please sign in again."));
    EXPECT_EQ(refreshes, 3);
    EXPECT_EQ(proxyRequests().size(), 6);
  }
}

TEST_F(AppGeminiProviderTest, AnExhaustedBudgetIsItsOwnFailureWithItsFigures) {
  auto hosted = provider();
  script({{"reply", QJsonObject{{"status", 402}, {"body", QJsonObject{{"tokensUsed", 5}, {"budgetLimit", 10}}}}}});
  auto whole = tools(*hosted);
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error().kind, AiErrorKind::budgetExhausted);
  EXPECT_EQ(whole.error().budget, (BudgetExhaustedException{5, 10}));
  EXPECT_EQ(whole.error().message, QStringLiteral("BudgetExhaustedException: 5 / 10 tokens used"));

  // Unreadable figures take the defaults; a streamed reply's body is never read.
  script({{"reply", QJsonObject{{"status", 402}, {"body", QJsonObject{{"tokensUsed", "five"}}}}}});
  whole = tools(*hosted);
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error().budget, (BudgetExhaustedException{0, 1000000}));
  script({{"reply", QJsonObject{{"status", 402}, {"body", QJsonObject{{"tokensUsed", 5}, {"budgetLimit", 10}}}}}});
  HostedHeard heard = stream(*hosted);
  ASSERT_TRUE(heard.error.has_value());
  EXPECT_EQ(heard.error->kind, AiErrorKind::budgetExhausted);
  EXPECT_EQ(heard.error->budget, (BudgetExhaustedException{0, 1000000}));
  EXPECT_EQ(heard.error->message, QStringLiteral("BudgetExhaustedException: 0 / 1000000 tokens used"));

  // The proxy's own count: a used-up month is refused without asking the model.
  tenant->settings({{"ai_budget_limit", 40}, {"ai_tokens_used", 40}});
  whole = tools(*hosted);
  ASSERT_FALSE(whole.ok());
  EXPECT_EQ(whole.error().budget, (BudgetExhaustedException{40, 40}));
  EXPECT_EQ(proxyRequests().size(), 4);
}

TEST_F(AppGeminiProviderTest, ServerFailuresAreRepeatedOnceAndAnEmptyKeyIsNotSent) {
  struct Case {
    int status;
    const char* text;
  } cases[] = {{500, "AI service error (500)"},
               {503, "AI service error (503)"},
               {429, "Rate limited. Please wait a moment and try again."},
               {418, "AI service error (418)"}};
  auto hosted = provider();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    tenant->clearScripts();
    const qsizetype before = proxyRequests().size();
    // 429 and 5xx go twice each; anything else once.
    const bool repeated = c.status == 429 || c.status >= 500;
    const QJsonObject refused{{"reply", QJsonObject{{"status", c.status}, {"headers", QJsonObject{{"retry-after", "30"}}}}}};
    script(refused, 2);
    const HostedHeard heard = stream(*hosted);
    ASSERT_TRUE(heard.error.has_value());
    EXPECT_EQ(heard.error->message, QString::fromLatin1(c.text));
    EXPECT_EQ(proxyRequests().size() - before, repeated ? 2 : 1);
    tenant->clearScripts();
    script(refused, 2);
    auto whole = tools(*hosted);
    ASSERT_FALSE(whole.ok());
    EXPECT_EQ(whole.error().message, QString::fromLatin1(c.text));
    EXPECT_EQ(proxyRequests().size() - before, repeated ? 4 : 2);
  }

  tenant->clearScripts();
  auto keyless = provider(true, QString());
  const HostedHeard heard = stream(*keyless);
  EXPECT_FALSE(heard.error.has_value());
  EXPECT_EQ(heard.chunks.join(QString()), QStringLiteral("Hello from the fake."));
  EXPECT_FALSE(proxyRequests().last().value("headers").toObject().contains("apikey"));
  // A wrong key, when one is sent, is refused.
  auto wrong = provider(false, QStringLiteral("anon-wrong"));
  EXPECT_EQ(stream(*wrong).error->message, QStringLiteral("Authentication failed. Please sign in again."));
}

TEST(AppAiBudgetMetadataTest, FiguresReadAsIntegersAndTravelThroughStreamErrors) {
  struct Case {
    const char* json;
    std::optional<AppAiBudgetMetadata> read;
  } cases[] = {
      {R"({"tokensUsedThisMonth":5,"budgetLimit":10,"tokensUsedThisRequest":1,"remainingBudget":5})", AppAiBudgetMetadata{5, 10}},
      {R"({})", AppAiBudgetMetadata{0, 1000000}},
      {R"({"budgetLimit":-3})", AppAiBudgetMetadata{0, -3}},
      {R"({"budgetLimit":"10"})", std::nullopt},
      {R"({"tokensUsedThisMonth":1.0})", std::nullopt},
      {R"({"remainingBudget":"lots"})", std::nullopt},
      {R"({"budgetLimit":18446744073709551615})", std::nullopt},
      {R"([5,10])", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto read = AppAiBudgetMetadata::fromJson(parseJson(std::string_view(c.json)).value());
    EXPECT_EQ(read.ok(), c.read.has_value());
    if (read.ok() && c.read) {
      EXPECT_EQ(read.value(), *c.read);
    }
  }
  const AiProviderError exhausted = AiProviderError::budgetExhausted({123, 456});
  EXPECT_EQ(AiProviderError::fromStreamError(exhausted.toStreamError()), exhausted);
  EXPECT_EQ(BudgetExhaustedException({5, 10}).toString(), QStringLiteral("BudgetExhaustedException: 5 / 10 tokens used"));
}

}  // namespace
}  // namespace tellwick::ai
