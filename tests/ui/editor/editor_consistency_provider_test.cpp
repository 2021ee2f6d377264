// Which provider the editor's consistency check asks, over the AI settings'
// real store (in-memory key and preference stores).

#include <gtest/gtest.h>

#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/providers/app_gemini_provider.h"
#include "features/editor/presentation/screens/editor_consistency_provider.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_support.h"

namespace tellwick::editor {
namespace {

using tellwick::testing::waitUntil;

template <class T>
void awaitChoice(QFuture<T> future) {
  ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
}

TEST(ConsistencyProviderChoiceTest, AnExplicitOwnProviderWinsThenTheHostedOneThenTheSettings) {
  struct Case {
    const char* name;
    const char* providerId;  // null: none chosen
    const char* key;
    std::optional<bool> preferOwn;
    bool signedIn;
    const char* chosen;  // the provider's id; "" none; "!" a failure
  } cases[] = {
      {"nothing set up, signed out", nullptr, "", std::nullopt, false, ""},
      {"nothing set up, signed in", nullptr, "", std::nullopt, true, "app_gemini"},
      {"a keyed provider, signed in", "openai", "sk-test-0000", std::nullopt, true, "app_gemini"},
      {"a keyed provider chosen over the hosted one", "openai", "sk-test-0000", true, true, "openai"},
      {"the hosted one chosen back", "openai", "sk-test-0000", false, true, "app_gemini"},
      {"an own provider preferred but without a key", "openai", "", true, true, "app_gemini"},
      {"a keyed provider, signed out", "anthropic", "sk-ant-test-0000", std::nullopt, false, "anthropic"},
      {"an address the plain-HTTP rule refuses", "ollama", "", std::nullopt, false, "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = std::make_shared<ai::AiConfigRepository>(std::make_shared<InMemorySecureStore>(),
                                                           std::make_shared<InMemoryPreferenceStore>());
    if (c.providerId) {
      awaitChoice(config->setSelectedProviderId(QString::fromLatin1(c.providerId)));
      if (*c.key) awaitChoice(config->setApiKey(QString::fromLatin1(c.providerId), QString::fromLatin1(c.key)));
    }
    if (QLatin1String(c.providerId ? c.providerId : "") == QLatin1String("ollama")) {
      awaitChoice(config->setOllamaBaseUrl(QStringLiteral("http://models.example.com:11434")));
    }
    if (c.preferOwn) awaitChoice(config->setPreferOwnProvider(*c.preferOwn));
    int hostedAsked = 0;
    auto hosted = [&]() -> std::shared_ptr<ai::AiProvider> {
      ++hostedAsked;
      if (!c.signedIn) return nullptr;
      return std::make_shared<ai::AppGeminiProvider>(QStringLiteral("http://127.0.0.1:1"), std::nullopt,
                                                     [] { return QStringLiteral("token"); });
    };
    auto choice = chooseConsistencyProvider(config, hosted)();
    awaitChoice(choice);
    const auto chosen = choice.result();
    if (QLatin1String(c.chosen) == QLatin1String("!")) {
      ASSERT_FALSE(chosen.ok());
      EXPECT_FALSE(chosen.error().isEmpty());
      continue;
    }
    ASSERT_TRUE(chosen.ok()) << chosen.error().toStdString();
    EXPECT_EQ(chosen.value() ? chosen.value()->id() : QString(), QString::fromLatin1(c.chosen));
    // The hosted provider is not even built when the writer's own is taken.
    if (QLatin1String(c.chosen) == QLatin1String("openai")) {
      EXPECT_EQ(hostedAsked, 0);
    }
  }
  // Without a settings store only the hosted provider can answer.
  auto none = chooseConsistencyProvider(nullptr, [] { return std::shared_ptr<ai::AiProvider>(); })();
  awaitChoice(none);
  ASSERT_TRUE(none.result().ok());
  EXPECT_FALSE(none.result().value());
}

}  // namespace
}  // namespace tellwick::editor
