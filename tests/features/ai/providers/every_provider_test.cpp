/*
 * Puts four chat providers, OpenAI, Anthropic, Gemini and Ollama, through the same failures and
 * recoveries against a fake server. A table gives each service its paths, expected texts and a
 * factory, and both tests loop over that table. The fixture subscribes to a chat stream and moves
 * a fake clock, so retry waits and time-outs pass without real waiting. Requests are counted from
 * the tenant's log, which is why each loop resets the tenant before it scripts anything.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "features/ai/data/providers/anthropic_provider.h"
#include "features/ai/data/providers/gemini_provider.h"
#include "features/ai/data/providers/ollama_provider.h"
#include "features/ai/data/providers/openai_provider.h"
#include "features/editor/fake_editor_timers.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

struct Service {
  // Labels failures and is also passed to aiKey, so it picks the service's key too.
  const char* name;
  QString streamPath;  // below the tenant's base
  // Differs from streamPath only for Gemini. The wrong-key check counts here because it goes
  // through chatWithTools, not the stream.
  QString toolPath;
  QString wrongKeyText;  // empty: the service takes no key
  QString greeting;      // what its fake says unscripted
  QString malformedHex;  // a body line holding malformed UTF-8
  // A limit met twice, or a wait the service names: its text.
  std::function<QString(const char* retryAfter)> rateLimitText;
  // A body cut off: the lost connection's text.
  QString cutText;
  // The provider shares the caller's timers, so advancing them in the test drives its retries and
  // time-outs.
  std::function<std::unique_ptr<AiProvider>(TestTenant&, const QString& key, std::shared_ptr<TimerSource>)> make;
};

// Null stands for a reply without the header. The header's value goes in as text, so "7" gives
// "Please try again in 7 seconds."
QString keyedRateLimitText(const char* retryAfter) {
  if (!retryAfter) return QStringLiteral("Rate limited. Please wait a moment and try again.");
  return QStringLiteral("Rate limited. Please try again in %1 seconds.").arg(QLatin1String(retryAfter));
}

const char kSseMalformedHex[] = "646174613a20ff0a0a";

// Needs the tenant because Ollama's lost-connection text ends with the tenant's own origin, so the
// table cannot be a constant.
std::vector<Service> allServices(TestTenant& tenant) {
  const QString lost = AiProviderError::connection().message;
  return {
      {"openai", "/ai/openai/v1/chat/completions", "/ai/openai/v1/chat/completions",
       "Invalid API key. Check your OpenAI API key in Settings.", "Hello from the fake.", kSseMalformedHex,
       keyedRateLimitText, lost,
       [](TestTenant& t, const QString& key, std::shared_ptr<TimerSource> timers) -> std::unique_ptr<AiProvider> {
         return std::make_unique<OpenAiProvider>(key, QString(), t.aiOrigin("openai"), std::move(timers));
       }},
      {"anthropic", "/ai/anthropic/v1/messages", "/ai/anthropic/v1/messages",
       "Invalid API key. Check your Anthropic API key in Settings.", "Hello from the fake.", kSseMalformedHex,
       keyedRateLimitText, lost,
       [](TestTenant& t, const QString& key, std::shared_ptr<TimerSource> timers) -> std::unique_ptr<AiProvider> {
         return std::make_unique<AnthropicProvider>(key, QString(), t.aiOrigin("anthropic"), std::move(timers));
       }},
      // Gemini answers a wrong key with 400 "API_KEY_INVALID".
      {"gemini", "/ai/gemini/v1beta/models/gemini-2.0-flash:streamGenerateContent",
       "/ai/gemini/v1beta/models/gemini-2.0-flash:generateContent",
       "Your API key appears to be malformed. Check that you copied the full key.", "Hello from the fake.",
       kSseMalformedHex, keyedRateLimitText, lost,
       [](TestTenant& t, const QString& key, std::shared_ptr<TimerSource> timers) -> std::unique_ptr<AiProvider> {
         return std::make_unique<GeminiProvider>(key, QString(), t.aiOrigin("gemini"), std::move(timers));
       }},
      // No key, and no rate-limit text of its own: any status but 200 and 404 is its status text.
      {"ollama", "/ai/ollama/api/chat", "/ai/ollama/api/chat", QString(), "Hello from Ollama.", "7b22ff227d0a",
       [](const char*) {
         // Ignores the wait, so both rounds of the rate-limit loop expect this same text.
         return QStringLiteral("Ollama error (429). Make sure Ollama is running and the model \"llama3\" is available.");
       },
       QStringLiteral("Cannot reach Ollama. Make sure it is running on ") + tenant.aiOrigin("ollama"),
       [](TestTenant& t, const QString&, std::shared_ptr<TimerSource> timers) -> std::unique_ptr<AiProvider> {
         // The key is dropped, and the origin comes first where the other three constructors take
         // the key.
         return std::make_unique<OllamaProvider>(t.aiOrigin("ollama"), QString(), std::move(timers));
       }},
  };
}

class EveryProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    // A fatal failure in SetUp keeps the test body from running, so the tests use tenant without
    // checking it again.
    ASSERT_NE(tenant, nullptr);
  }
  // Counts exact path matches over the whole log since the last reset; each comparison adds 0 or
  // 1.
  int madeTo(const QString& path) const {
    int made = 0;
    for (const QJsonValue& entry : tenant->requests()) made += entry.toObject().value("path").toString() == path;
    return made;
  }
  // The callbacks write to the caller's variables by reference, so those must outlive the
  // subscription; callers declare them first. An error does not set done, only the end of the
  // stream does, so a wait on done also requires a failed stream to close.
  Subscription listen(AiProvider& provider, QStringList& chunks, std::optional<AiProviderError>& error, bool& done) {
    ChatMessage hi;
    hi.content = "Hi";
    return provider.chat({hi}, QStringLiteral("S"))
        .listen([&](const QString& c) { chunks << c; },
                [&](const std::string& e) { error = AiProviderError::fromStreamError(e); }, [&] { done = true; });
  }
  // The stream's chunks and error; the fake clock moves on in small steps, so retry waits pass.
  std::pair<QStringList, std::optional<AiProviderError>> play(AiProvider& provider) {
    QStringList chunks;
    std::optional<AiProviderError> error;
    bool done = false;
    Subscription subscription = listen(provider, chunks, error, done);
    // Each poll moves the clock 50 ms, so a two-second wait takes about 40 polls. A far larger
    // step could reach the head time-out while a real reply is still on its way. EXPECT is used
    // because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(waitUntil([&] {
      timers->advance(50);
      return done;
    }));
    return {chunks, error};
  }

  TestTenant* tenant = nullptr;
  // Providers keep the clock they were made with, so a test that replaces this one must do so
  // before calling make.
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
};

// After the wrong-key check, one provider per service goes through all the failures in turn, so
// each step also shows that the one before left it usable.
TEST_F(EveryProviderTest, EachServiceFailsInItsOwnWordsAndKinds) {
  for (const Service& service : allServices(*tenant)) {
    SCOPED_TRACE(service.name);
    tenant->reset();
    const QString key = tenant->aiKey(QString::fromLatin1(service.name));

    if (!service.wrongKeyText.isEmpty()) {
      // A wrong key: the service's text, asked once.
      auto wrong = service.make(*tenant, key + QStringLiteral("x"), timers)->chatWithTools({}, QString(), {});
      // The clock stands still here, so the refusal has to arrive without any retry wait.
      ASSERT_TRUE(waitUntil([&] { return wrong.isFinished(); }));
      ASSERT_FALSE(wrong.result().ok());
      EXPECT_EQ(wrong.result().error().message, service.wrongKeyText);
      EXPECT_EQ(wrong.result().error().kind, AiErrorKind::service);
      EXPECT_EQ(madeTo(service.toolPath), 1);
    }

    auto provider = service.make(*tenant, key, timers);
    // Rate limited twice, with and without a wait named: asked twice, then the service's text.
    for (const char* retryAfter : {static_cast<const char*>(nullptr), "7"}) {
      SCOPED_TRACE(retryAfter ? retryAfter : "no retry-after");
      // OpenAI and Anthropic already have the wrong-key request on this path, so their first round
      // goes from 1 to 3 and the second from 3 to 5.
      const int before = madeTo(service.streamPath);
      QJsonObject reply{{"status", 429}};
      if (retryAfter) reply.insert("headers", QJsonObject{{"retry-after", retryAfter}});
      // Two replies cover the first attempt and its one retry. A third attempt would get the
      // unscripted greeting and no error.
      tenant->script({{"path", service.streamPath}, {"times", 2}, {"reply", reply}});
      auto [limitedChunks, limited] = play(*provider);
      ASSERT_TRUE(limited.has_value());
      EXPECT_EQ(limited->message, service.rateLimitText(retryAfter));
      EXPECT_EQ(limited->kind, AiErrorKind::service);
      EXPECT_EQ(madeTo(service.streamPath), before + 2);
    }

    // 503, then the service's own stream.
    tenant->script({{"path", service.streamPath}, {"times", 1}, {"reply", QJsonObject{{"status", 503}}}});
    // The script is spent on the first attempt, so the retry gets the greeting. Chunks are joined
    // because the table does not say where a service splits its text.
    auto [chunks, recovered] = play(*provider);
    EXPECT_FALSE(recovered.has_value());
    EXPECT_EQ(chunks.join(QString()), service.greeting);

    // Malformed text and a cut connection keep their kinds, after what arrived.
    tenant->script({{"path", service.streamPath},
                    {"times", 1},
                    {"ai", QJsonObject{{"chunks", QJsonArray{"A", QJsonObject{{"raw_hex", service.malformedHex}}}}}}});
    auto [malformedChunks, malformed] = play(*provider);
    // A retry at this point would add the unscripted greeting, so the exact list also shows that a
    // stream is not restarted once text has arrived.
    EXPECT_EQ(malformedChunks, QStringList{"A"});
    ASSERT_TRUE(malformed.has_value());
    EXPECT_EQ(malformed->kind, AiErrorKind::parse);
    tenant->script({{"path", service.streamPath},
                    {"times", 1},
                    {"ai", QJsonObject{{"chunks", QJsonArray{"A", "B", QJsonObject{{"close", true}}}}, {"done", false}}}});
    auto [cutChunks, cut] = play(*provider);
    EXPECT_EQ(cutChunks, (QStringList{"A", "B"}));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->kind, AiErrorKind::connection);
    EXPECT_EQ(cut->message, service.cutText);

    // Closed cleanly before the service's last event or line: cut off all the same.
    tenant->script({{"path", service.streamPath}, {"times", 1}, {"ai", QJsonObject{{"chunks", QJsonArray{"A"}}, {"done", false}}}});
    auto [unfinishedChunks, unfinished] = play(*provider);
    EXPECT_EQ(unfinishedChunks, QStringList{"A"});
    ASSERT_TRUE(unfinished.has_value());
    EXPECT_EQ(unfinished->kind, AiErrorKind::connection);
  }
}

// A request that gets no head in time is made once more after two seconds,
// and a second silence ends the stream as a time-out, for every service.
TEST_F(EveryProviderTest, ASilentServiceTimesOutTwiceThenFails) {
  for (const Service& service : allServices(*tenant)) {
    SCOPED_TRACE(service.name);
    tenant->reset();
    // A fresh clock keeps timers and elapsed time of the previous service out of this one.
    timers = std::make_shared<editing::FakeEditorTimers>();
    tenant->script({{"path", service.streamPath}, {"times", 2}, {"stall", "nothing"}, {"stall_ms", 30000}});
    auto provider = service.make(*tenant, tenant->aiKey(QString::fromLatin1(service.name)), timers);
    QStringList chunks;
    std::optional<AiProviderError> error;
    bool done = false;
    Subscription subscription = listen(*provider, chunks, error, done);
    // The clock may move only once the first request is logged; otherwise the time-out could pass
    // before the fake has seen it.
    ASSERT_TRUE(waitUntil([&] { return madeTo(service.streamPath) == 1; }));
    // One step spans the head time-out and the 2000 ms pause, so the second request's own time-out
    // counts from the end of this step.
    timers->advance(kAiStreamHeadTimeoutMs + 2000);
    ASSERT_TRUE(waitUntil([&] { return madeTo(service.streamPath) == 2; }));
    // Stops one millisecond short of the second time-out. Pending events are then processed, so
    // done is not false merely because a callback was still queued; the last millisecond must end
    // the stream.
    timers->advance(kAiStreamHeadTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    timers->advance(1);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, AiErrorKind::timeout);
    EXPECT_TRUE(chunks.isEmpty());
  }
}

}  // namespace
}  // namespace tellwick::ai
