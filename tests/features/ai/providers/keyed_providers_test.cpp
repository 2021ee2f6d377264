/*
 * Runs one failure script against the OpenAI, Anthropic and Gemini providers, so that their
 * differing paths and wording are held to the same behaviour. keyedServices supplies a row for
 * each provider, and the test builds the provider from its row against the tenant's fake server.
 * Failures are scripted on that server by path and number of times, and play drives a chat stream
 * to its end while moving the fake clock. The server's record of requests then tells whether a
 * failure was repeated. The rows share one tenant and one clock, so the tenant is reset before
 * each row.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "features/ai/domain/providers/anthropic_provider.h"
#include "features/ai/domain/providers/gemini_provider.h"
#include "features/ai/domain/providers/ollama_provider.h"
#include "features/ai/domain/providers/openai_provider.h"
#include "features/editor/fake_editor_timers.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// One row of the test. The paths must equal those in the server's record exactly, since both the
// scripts and the counts go by them.
struct Service {
  const char* name;
  QString streamPath;  // below the tenant's base
  QString toolPath;
  QString wrongKeyText;
  // Makes a new provider that the caller owns. The rows pass an empty model name, so the provider
  // falls back to its default, which shows in Gemini's paths because the model is part of them.
  std::function<std::unique_ptr<AiProvider>(TestTenant&, const QString& key, std::shared_ptr<TimerSource>)> make;
};

// OpenAI and Anthropic use one path for streamed and whole replies, while Gemini has a path for
// each. A count on a path therefore mixes both kinds of request for the first two.
std::vector<Service> keyedServices() {
  return {
      {"openai", "/ai/openai/v1/chat/completions", "/ai/openai/v1/chat/completions",
       "Invalid API key. Check your OpenAI API key in Settings.",
       [](TestTenant& t, const QString& key, std::shared_ptr<TimerSource> timers) -> std::unique_ptr<AiProvider> {
         return std::make_unique<OpenAiProvider>(key, QString(), t.aiOrigin("openai"), std::move(timers));
       }},
      {"anthropic", "/ai/anthropic/v1/messages", "/ai/anthropic/v1/messages",
       "Invalid API key. Check your Anthropic API key in Settings.",
       [](TestTenant& t, const QString& key, std::shared_ptr<TimerSource> timers) -> std::unique_ptr<AiProvider> {
         return std::make_unique<AnthropicProvider>(key, QString(), t.aiOrigin("anthropic"), std::move(timers));
       }},
      // Gemini answers a wrong key with 400 "API_KEY_INVALID".
      {"gemini", "/ai/gemini/v1beta/models/gemini-2.0-flash:streamGenerateContent",
       "/ai/gemini/v1beta/models/gemini-2.0-flash:generateContent",
       "Your API key appears to be malformed. Check that you copied the full key.",
       [](TestTenant& t, const QString& key, std::shared_ptr<TimerSource> timers) -> std::unique_ptr<AiProvider> {
         return std::make_unique<GeminiProvider>(key, QString(), t.aiOrigin("gemini"), std::move(timers));
       }},
  };
}

class KeyedProvidersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    // A fatal failure here keeps the test body from running, so the test can use tenant without
    // checking it.
    ASSERT_NE(tenant, nullptr);
  }
  int madeTo(const QString& path) const {
    int made = 0;
    // Each comparison adds 1 for a match and 0 otherwise.
    for (const QJsonValue& entry : tenant->requests()) made += entry.toObject().value("path").toString() == path;
    return made;
  }
  // The stream's chunks and error; the fake clock moves on in small steps, so retry waits pass.
  std::pair<QStringList, std::optional<AiProviderError>> play(AiProvider& provider) {
    QStringList chunks;
    std::optional<AiProviderError> error;
    bool done = false;
    ChatMessage hi;
    hi.content = "Hi";
    Subscription subscription = provider.chat({hi}, QStringLiteral("S"))
                                    .listen([&](const QString& c) { chunks << c; },
                                            [&](const std::string& e) { error = AiProviderError::fromStreamError(e); },
                                            [&] { done = true; });
    // The wait before a retry runs on the fake clock and would not end unless this loop moved it.
    // A wait of 2000 ms, for example, passes after 40 rounds of 50.
    EXPECT_TRUE(waitUntil([&] {
      timers->advance(50);
      return done;
    }));
    return {chunks, error};
  }

  TestTenant* tenant = nullptr;
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
};

TEST_F(KeyedProvidersTest, EachServiceFailsInItsOwnWordsAndKinds) {
  for (const Service& service : keyedServices()) {
    SCOPED_TRACE(service.name);
    tenant->reset();
    const QString key = tenant->aiKey(QString::fromLatin1(service.name));

    // A wrong key: the service's text, asked once.
    auto wrong = service.make(*tenant, key + QStringLiteral("x"), timers)->chatWithTools({}, QString(), {});
    // The clock stands still here, so a wrong key has to settle without any retry wait.
    ASSERT_TRUE(waitUntil([&] { return wrong.isFinished(); }));
    ASSERT_FALSE(wrong.result().ok());
    EXPECT_EQ(wrong.result().error().message, service.wrongKeyText);
    EXPECT_EQ(madeTo(service.toolPath), 1);

    auto provider = service.make(*tenant, key, timers);
    // Rate limited twice without a wait named: asked twice, then the general text.
    const int before = madeTo(service.streamPath);
    tenant->script({{"path", service.streamPath}, {"times", 2}, {"reply", QJsonObject{{"status", 429}}}});
    auto [limitedChunks, limited] = play(*provider);
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(limited->message, QStringLiteral("Rate limited. Please wait a moment and try again."));
    EXPECT_EQ(madeTo(service.streamPath), before + 2);

    // 503, then the service's own stream.
    tenant->script({{"path", service.streamPath}, {"times", 1}, {"reply", QJsonObject{{"status", 503}}}});
    // The script is used up by the first request, so the repeat gets the server's ordinary stream,
    // and no error may remain from the failed attempt.
    auto [chunks, recovered] = play(*provider);
    EXPECT_FALSE(recovered.has_value());
    // The text is joined first because where it is split into chunks may differ between services.
    EXPECT_TRUE(chunks.join(QString()).contains(QStringLiteral("Hello from the fake.")));

    // Malformed text and a cut connection keep their kinds, after what arrived.
    tenant->script({{"path", service.streamPath},
                    {"times", 1},
                    {"ai", QJsonObject{{"chunks", QJsonArray{"A", QJsonObject{{"raw_hex", "646174613a20ff0a0a"}}}}}}});
    auto [malformedChunks, malformed] = play(*provider);
    EXPECT_EQ(malformedChunks, QStringList{"A"});
    ASSERT_TRUE(malformed.has_value());
    EXPECT_EQ(malformed->kind, AiErrorKind::parse);
    tenant->script({{"path", service.streamPath},
                    {"times", 1},
                    {"ai", QJsonObject{{"chunks", QJsonArray{"A", "B", QJsonObject{{"close", true}}}}, {"done", false}}}});
    auto [cutChunks, cut] = play(*provider);
    EXPECT_EQ(cutChunks, (QStringList{"A", "B"}));
    ASSERT_TRUE(cut.has_value());
    // The server closes the connection after "B", so the stream must not pass for a finished one.
    EXPECT_EQ(cut->kind, AiErrorKind::connection);
  }
}

}  // namespace
}  // namespace tellwick::ai
