#pragma once

// The assistant's settings: the chosen provider and model, the Ollama
// address, the global instructions and the chat panel's own keys in the
// preference store; each provider's API key only in the system key store,
// never in a plain file. It tells whether the assistant is set up and builds
// the chosen keyed provider. Every operation is asynchronous, and a failing
// store reaches the caller in the writer's words.

#include <QFuture>
#include <QString>
#include <memory>
#include <optional>

#include "features/ai/domain/models/ai_context_keys.h"
#include "features/ai/domain/models/ai_tool_settings.h"
#include "features/ai/data/providers/ai_http.h"
#include "features/ai/domain/providers/ai_origins.h"
#include "platform/result/result.h"

namespace tellwick {
class PreferenceStore;
class SecureStore;
class TimerSource;
}  // namespace tellwick

namespace tellwick::ai {

class AiProvider;

inline constexpr char kAiProviderIdKey[] = "ai_provider_id";
inline constexpr char kAiModelKey[] = "ai_model";
inline constexpr char kOllamaBaseUrlKey[] = "ollama_base_url";
inline constexpr char kAiGlobalInstructionsKey[] = "ai_global_instructions";
inline constexpr char kAiChatPanelWidthKey[] = "ai_chat_panel_width";
inline constexpr char kAiContextHintSeenKey[] = "ai_context_hint_seen";
inline constexpr char kAiPreferOwnProviderKey[] = "ai_prefer_own_provider";
inline constexpr char kAiKeyPrefix[] = "ai_key_";  // + provider id, in the key store only
inline constexpr char kAiToolSettingsKey[] = "ai_tool_settings";
inline constexpr char kAiToolUsePrefix[] = "ai_tool_use_";          // + project id
inline constexpr char kAiInstructionsPrefix[] = "ai_instructions_";  // + project id
inline constexpr char kAiTogglePrefix[] = "ai_toggle_";              // + project id + "_" + context key
inline constexpr double kAiDefaultChatPanelWidth = 350;

struct AiConfigError {
  QString message;  // for the writer; never holds a key
};

template <class T>
using AiConfigOutcome = QFuture<Result<T, AiConfigError>>;

// How the providers built here reach their services.
struct AiProviderEnvironment {
  AiOrigins origins;
  std::shared_ptr<TimerSource> timers;  // unset: Qt timers
  AiNetworkFactory network = defaultAiNetworkFactory();
};

class AiConfigRepository {
 public:
  AiConfigRepository(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<PreferenceStore> preferences,
                     AiProviderEnvironment environment = {});

  AiConfigOutcome<std::optional<QString>> getSelectedProviderId() const;
  AiConfigOutcome<void> setSelectedProviderId(const QString& providerId);
  // One model for every provider: whichever was chosen last.
  AiConfigOutcome<std::optional<QString>> getSelectedModel() const;
  AiConfigOutcome<void> setSelectedModel(const QString& model);
  AiConfigOutcome<std::optional<QString>> getApiKey(const QString& providerId) const;
  AiConfigOutcome<void> setApiKey(const QString& providerId, const QString& key);
  AiConfigOutcome<void> deleteApiKey(const QString& providerId);
  AiConfigOutcome<QString> getOllamaBaseUrl() const;  // the local default when none is stored
  AiConfigOutcome<void> setOllamaBaseUrl(const QString& baseUrl);
  AiConfigOutcome<QString> getGlobalCustomInstructions() const;
  AiConfigOutcome<void> setGlobalCustomInstructions(const QString& text);
  AiConfigOutcome<double> getChatPanelWidth() const;
  AiConfigOutcome<void> setChatPanelWidth(double width);
  AiConfigOutcome<bool> getHasSeenContextHint() const;
  AiConfigOutcome<void> setHasSeenContextHint();
  // Whether the writer chose their own provider over the hosted one while
  // signed in; none when they never said.
  AiConfigOutcome<std::optional<bool>> getPreferOwnProvider() const;
  AiConfigOutcome<void> setPreferOwnProvider(bool prefer);

  // The agent's limits for every project, stored as one JSON object of all
  // four members. Nothing stored, or anything malformed (not JSON, not an
  // object, a member of another type, an unknown trust level), gives all
  // four defaults.
  AiConfigOutcome<AiToolSettings> getToolSettings() const;
  AiConfigOutcome<void> setToolSettings(const AiToolSettings& settings);

  // Per project. A flag stored with another type (by an older build or a
  // hand-edited file) reads as its default with one log line naming the
  // key; the next write stores a flag. The same holds for instructions
  // stored as anything but a text.
  AiConfigOutcome<bool> getToolUseEnabled(const QString& projectId) const;  // agent mode, off by default
  AiConfigOutcome<void> setToolUseEnabled(const QString& projectId, bool enabled);
  // Empty when unset; an empty stored text means the project follows the global instructions.
  AiConfigOutcome<QString> getProjectCustomInstructions(const QString& projectId) const;
  AiConfigOutcome<void> setProjectCustomInstructions(const QString& projectId, const QString& text);
  // The four context switches in order, each the stored flag or its default.
  AiConfigOutcome<AiContextToggles> getContextToggles(const QString& projectId) const;
  AiConfigOutcome<void> setContextToggle(const QString& projectId, const QString& key, bool on);

  // A provider is chosen and, unless it is Ollama, has a key that is not empty.
  AiConfigOutcome<bool> isConfigured() const;
  // The chosen provider, or null when the choice is incomplete (no id, no
  // key, an id that names no keyed provider). Fails for an Ollama address
  // the plain-HTTP rule refuses, with that rule's text.
  AiConfigOutcome<std::shared_ptr<AiProvider>> buildActiveProvider() const;

  // The provider for these values, as the store and the settings screen
  // build it: null for an empty key or an unknown id; the refusal's text for
  // an Ollama address the rule refuses. An empty model is the provider's default.
  Result<std::shared_ptr<AiProvider>, QString> makeProvider(const QString& providerId, const QString& key,
                                                            const QString& model, const QString& ollamaBaseUrl) const;

 private:
  std::shared_ptr<SecureStore> secure_;
  std::shared_ptr<PreferenceStore> preferences_;
  AiProviderEnvironment environment_;
};

}  // namespace tellwick::ai
