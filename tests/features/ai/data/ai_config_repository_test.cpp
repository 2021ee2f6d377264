#include <gtest/gtest.h>

#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/data/providers/anthropic_provider.h"
#include "features/ai/data/providers/gemini_provider.h"
#include "features/ai/data/providers/ollama_provider.h"
#include "features/ai/data/providers/openai_provider.h"
#include "platform/log/debug_log.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"

namespace tellwick::ai {
namespace {

template <class T>
Result<T, AiConfigError> settled(const AiConfigOutcome<T>& outcome) {
  EXPECT_TRUE(outcome.isFinished());
  return outcome.result();
}

// The model and address a built provider carries, or "none".
QString described(const std::shared_ptr<AiProvider>& provider) {
  if (!provider) return QStringLiteral("none");
  if (auto* p = dynamic_cast<OpenAiProvider*>(provider.get())) return "openai " + p->model();
  if (auto* p = dynamic_cast<AnthropicProvider*>(provider.get())) return "anthropic " + p->model();
  if (auto* p = dynamic_cast<GeminiProvider*>(provider.get())) return "gemini " + p->model();
  if (auto* p = dynamic_cast<OllamaProvider*>(provider.get())) return "ollama " + p->model() + " at " + p->baseUrl();
  return QStringLiteral("other");
}

class AiConfigRepositoryTest : public ::testing::Test {
 protected:
  std::shared_ptr<InMemorySecureStore> keys = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  AiConfigRepository repository{keys, preferences};
};

TEST_F(AiConfigRepositoryTest, WhatIsStoredDecidesWhetherAndWhatIsBuilt) {
  struct Case {
    const char* name;
    const char* providerId;  // null: none stored
    const char* key;         // null: none stored
    const char* model;
    const char* baseUrl;
    bool configured;
    const char* built;  // or the build's failure
  } cases[] = {
      {"nothing chosen", nullptr, nullptr, nullptr, nullptr, false, "none"},
      {"ollama alone", "ollama", nullptr, nullptr, nullptr, true, "ollama llama3 at http://localhost:11434"},
      {"ollama on a public plain-HTTP host", "ollama", nullptr, nullptr, "http://203.0.113.9:11434", true,
       "Remote Ollama URLs must use HTTPS. HTTP is only allowed for local and private network addresses."},
      {"ollama on the network", "ollama", nullptr, "mistral:7b", "http://192.168.1.20:11434", true,
       "ollama mistral:7b at http://192.168.1.20:11434"},
      {"anthropic with a key and no model", "anthropic", "sk-ant-1", nullptr, nullptr, true,
       "anthropic claude-sonnet-4-20250514"},
      {"gemini with OpenAI's model left over", "gemini", "AIza-1", "gpt-4o-mini", nullptr, true, "gemini gpt-4o-mini"},
      {"openai with its key deleted", "openai", nullptr, "gpt-4o", nullptr, false, "none"},
      {"openai with a key", "openai", " sk-1 ", nullptr, nullptr, true, "openai gpt-4o"},
      // An empty stored key: not configured, yet built, as the store has always done.
      {"openai with an empty key", "openai", "", nullptr, nullptr, false, "openai gpt-4o"},
      {"the hosted provider", "app_gemini", "k", nullptr, nullptr, false, "none"},
      {"an unknown id", "mistral", "k", nullptr, nullptr, false, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keys = std::make_shared<InMemorySecureStore>();
    preferences = std::make_shared<InMemoryPreferenceStore>();
    AiConfigRepository store(keys, preferences);
    if (c.providerId) {
      ASSERT_TRUE(settled(store.setSelectedProviderId(QString::fromLatin1(c.providerId))).ok());
    }
    if (c.key) {
      ASSERT_TRUE(settled(store.setApiKey(QString::fromLatin1(c.providerId), QString::fromLatin1(c.key))).ok());
    }
    if (c.model) {
      ASSERT_TRUE(settled(store.setSelectedModel(QString::fromLatin1(c.model))).ok());
    }
    if (c.baseUrl) {
      ASSERT_TRUE(settled(store.setOllamaBaseUrl(QString::fromLatin1(c.baseUrl))).ok());
    }

    auto configured = settled(store.isConfigured());
    ASSERT_TRUE(configured.ok());
    EXPECT_EQ(configured.value(), c.configured);
    auto built = settled(store.buildActiveProvider());
    EXPECT_EQ(built.ok() ? described(built.value()) : built.error().message, QString::fromLatin1(c.built));
  }
}

TEST_F(AiConfigRepositoryTest, KeysLiveOnlyInTheKeyStoreAndTheRestHasItsDefaults) {
  EXPECT_EQ(settled(repository.getChatPanelWidth()).value(), 350.0);
  EXPECT_EQ(settled(repository.getOllamaBaseUrl()).value(), QStringLiteral("http://localhost:11434"));
  EXPECT_EQ(settled(repository.getGlobalCustomInstructions()).value(), QString());
  EXPECT_FALSE(settled(repository.getHasSeenContextHint()).value());
  EXPECT_FALSE(settled(repository.getSelectedModel()).value().has_value());
  EXPECT_FALSE(settled(repository.getPreferOwnProvider()).value().has_value());

  ASSERT_TRUE(settled(repository.setChatPanelWidth(420.5)).ok());
  ASSERT_TRUE(settled(repository.setHasSeenContextHint()).ok());
  ASSERT_TRUE(settled(repository.setApiKey(QStringLiteral("openai"), QStringLiteral("sk-secret-1"))).ok());
  EXPECT_EQ(settled(repository.getChatPanelWidth()).value(), 420.5);
  EXPECT_TRUE(settled(repository.getHasSeenContextHint()).value());
  EXPECT_EQ(settled(repository.getApiKey(QStringLiteral("openai"))).value(), QStringLiteral("sk-secret-1"));
  EXPECT_EQ(keys->entries(), (std::map<std::string, std::string>{{"ai_key_openai", "sk-secret-1"}}));
  for (const std::string& key : preferences->keys()) {
    const auto value = preferences->value(key);
    if (const auto* text = std::get_if<std::string>(&*value)) {
      EXPECT_EQ(text->find("sk-secret"), std::string::npos) << key;
    }
  }
  ASSERT_TRUE(settled(repository.deleteApiKey(QStringLiteral("openai"))).ok());
  EXPECT_FALSE(settled(repository.getApiKey(QStringLiteral("openai"))).value().has_value());
}

TEST_F(AiConfigRepositoryTest, AFailingStoreReachesTheCallerInTheWritersWords) {
  ASSERT_TRUE(settled(repository.setSelectedProviderId(QStringLiteral("openai"))).ok());
  keys->failAll(SecureStoreErrorKind::noService);
  const QString noStore = QStringLiteral("No system key store is available, so the API key cannot be kept.");
  auto wrote = settled(repository.setApiKey(QStringLiteral("openai"), QStringLiteral("sk-1")));
  ASSERT_FALSE(wrote.ok());
  EXPECT_EQ(wrote.error().message, noStore);
  EXPECT_EQ(settled(repository.isConfigured()).error().message, noStore);
  EXPECT_EQ(settled(repository.buildActiveProvider()).error().message, noStore);
  keys->failAll(SecureStoreErrorKind::accessDenied);
  EXPECT_EQ(settled(repository.deleteApiKey(QStringLiteral("openai"))).error().message,
            QStringLiteral("The system key store refused access to the API key."));

  preferences->failWrites(PreferenceError{PreferenceErrorKind::ioFailure, "disk full"});
  EXPECT_EQ(settled(repository.setGlobalCustomInstructions(QStringLiteral("x"))).error().message,
            QStringLiteral("The settings file could not be written."));
  // A value of the wrong kind reads as a failure, not as a guess.
  preferences->failWrites(std::nullopt);
  ASSERT_TRUE(preferences->setInt(kAiProviderIdKey, 3).ok());
  EXPECT_FALSE(settled(repository.getSelectedProviderId()).ok());
}

// The per-project settings and the one tool-settings value, as the chat reads them.
TEST_F(AiConfigRepositoryTest, ProjectSettingsReadTheirStoredValuesOrTheirDefaults) {
  const QString a = QStringLiteral("A");
  const QString b = QStringLiteral("B");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, PreferenceValue>> stored;
    AiToolSettings settings;
    AiContextToggles togglesOfA;
    bool agentOfA;
    const char* logged;  // a fragment of the one log line, or null for none
  };
  const AiToolSettings defaults{3, 10, AiTrustLevel::confirmAll, true};
  const AiContextToggles defaultToggles = defaultAiContextToggles();
  const std::string tenMegabytes = "{\"maxTurns\":7,\"padding\":\"" + std::string(10 * 1024 * 1024, 'x') + "\"}";
  const Case cases[] = {
      {"nothing stored", {}, defaults, defaultToggles, false, nullptr},
      {"only maxTurns", {{"ai_tool_settings", std::string(R"({"maxTurns":5})")}}, {5, 10, AiTrustLevel::confirmAll, true},
       defaultToggles, false, nullptr},
      {"every member", {{"ai_tool_settings", std::string(R"({"maxTurns":0,"maxToolCallsPerTurn":2,"trustLevel":"autoApprove","customBlockSafeguard":false})")}},
       {0, 2, AiTrustLevel::autoApprove, false}, defaultToggles, false, nullptr},
      {"an unknown trust level", {{"ai_tool_settings", std::string(R"({"maxTurns":5,"trustLevel":"bogus"})")}}, defaults,
       defaultToggles, false, nullptr},
      {"a list", {{"ai_tool_settings", std::string("[]")}}, defaults, defaultToggles, false, nullptr},
      {"an empty text", {{"ai_tool_settings", std::string()}}, defaults, defaultToggles, false, nullptr},
      {"a number as text", {{"ai_tool_settings", std::string(R"({"maxTurns":"5"})")}}, defaults, defaultToggles, false,
       nullptr},
      {"not a text at all", {{"ai_tool_settings", std::int64_t{5}}}, defaults, defaultToggles, false, nullptr},
      {"ten megabytes", {{"ai_tool_settings", tenMegabytes}}, {7, 10, AiTrustLevel::confirmAll, true}, defaultToggles,
       false, nullptr},
      {"locations on for A",
       {{"ai_toggle_A_locations", true}, {"ai_tool_use_A", true}, {"ai_toggle_A_bogus", false}},
       defaults,
       {{"characters", true}, {"locations", true}, {"plotBeats", false}, {"previousChapters", false}},
       true,
       nullptr},
      {"every switch stored", {{"ai_toggle_A_characters", false}, {"ai_toggle_A_previousChapters", true}}, defaults,
       {{"characters", false}, {"locations", false}, {"plotBeats", false}, {"previousChapters", true}}, false, nullptr},
      {"a switch stored as the text true", {{"ai_toggle_A_plotBeats", std::string("true")}}, defaults, defaultToggles,
       false, "\"ai_toggle_A_plotBeats\" is stored as a value of type string"},
      {"the agent switch stored as a number", {{"ai_tool_use_A", std::int64_t{1}}}, defaults, defaultToggles, false,
       "\"ai_tool_use_A\" is stored as a value of type int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    preferences = std::make_shared<InMemoryPreferenceStore>();
    AiConfigRepository store(keys, preferences);
    for (const auto& [key, value] : c.stored) ASSERT_TRUE(preferences->setValue(key, value).ok());
    LogCapture log;
    EXPECT_EQ(settled(store.getToolSettings()).value(), c.settings);
    EXPECT_EQ(settled(store.getContextToggles(a)).value(), c.togglesOfA);
    EXPECT_EQ(settled(store.getToolUseEnabled(a)).value(), c.agentOfA);
    EXPECT_EQ(settled(store.getContextToggles(b)).value(), defaultToggles);
    EXPECT_FALSE(settled(store.getToolUseEnabled(b)).value());
    if (c.logged) {
      ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
      EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.lines()[0].toStdString();
    } else {
      EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    }
  }
}

TEST_F(AiConfigRepositoryTest, ProjectSettingsAreWrittenWithTheirOwnTypes) {
  const QString a = QStringLiteral("A");
  ASSERT_TRUE(preferences->setString("ai_toggle_A_locations", "true").ok());
  ASSERT_TRUE(settled(repository.setContextToggle(a, QStringLiteral("locations"), true)).ok());
  EXPECT_EQ(preferences->value("ai_toggle_A_locations"), PreferenceValue(true));
  ASSERT_TRUE(settled(repository.setToolUseEnabled(a, true)).ok());
  EXPECT_EQ(preferences->value("ai_tool_use_A"), PreferenceValue(true));

  EXPECT_EQ(settled(repository.getProjectCustomInstructions(a)).value(), QString());
  ASSERT_TRUE(settled(repository.setProjectCustomInstructions(a, QStringLiteral("Use British spelling."))).ok());
  EXPECT_EQ(settled(repository.getProjectCustomInstructions(a)).value(), QStringLiteral("Use British spelling."));
  ASSERT_TRUE(settled(repository.setProjectCustomInstructions(a, QString())).ok());
  EXPECT_EQ(preferences->value("ai_instructions_A"), PreferenceValue(std::string()));

  ASSERT_TRUE(settled(repository.setToolSettings(AiToolSettings{.maxTurns = 5})).ok());
  EXPECT_EQ(preferences->value("ai_tool_settings"),
            PreferenceValue(std::string(R"({"maxTurns":5,"maxToolCallsPerTurn":10,"trustLevel":"confirmAll","customBlockSafeguard":true})")));
}

}  // namespace
}  // namespace tellwick::ai
