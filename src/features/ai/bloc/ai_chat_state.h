#pragma once

// Everything the chat panel draws: the conversation, the context summaries,
// the provider and model, the agent's settings and the plan being approved
// or run. Compared by all its fields.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/models/ai_action_plan.h"
#include "features/ai/domain/models/ai_context_keys.h"
#include "features/ai/domain/models/ai_tool_result.h"
#include "features/ai/domain/models/ai_tool_settings.h"
#include "features/ai/domain/providers/ai_provider.h"

namespace tellwick::ai {

// The value that clears a field copyWith can clear (`error`, `pendingPlan`).
struct ClearField {};
inline constexpr ClearField kClearField{};

// A change of a clearable field: none keeps it, a value sets it, kClearField
// clears it. A bare std::nullopt is refused at compile time, so "keep" and
// "clear" cannot be mixed up.
template <class T>
class ClearableChange {
 public:
  ClearableChange() = default;
  ClearableChange(T value) : change_(std::optional<T>(std::move(value))) {}  // NOLINT: a change reads as its value
  ClearableChange(ClearField) : change_(std::optional<T>()) {}               // NOLINT
  ClearableChange(const char* text) requires std::same_as<T, std::string> : change_(std::optional<T>(text)) {}  // NOLINT

  std::optional<T> applyTo(const std::optional<T>& current) const { return change_ ? *change_ : current; }

 private:
  std::optional<std::optional<T>> change_;
};

struct AiChatStateChanges;

struct AiChatState {
  std::vector<ChatMessage> messages{};
  bool isStreaming = false;
  std::string streamBuffer{};
  AiContextToggles contextToggles = defaultAiContextToggles();
  std::optional<std::string> error{};
  std::optional<std::string> projectId{};
  std::string documentText{};
  std::string projectTitle{};
  std::optional<std::string> providerName{};
  std::optional<std::string> modelName{};
  std::string characterContext{};
  std::string locationContext{};
  std::string plotContext{};
  std::string previousChaptersContext{};
  std::string customInstructions{};
  std::optional<std::string> currentDocumentId{};
  bool isLoadingContext = false;
  std::map<std::string, int> contextCounts{};
  bool toolUseEnabled = false;
  std::optional<AiActionPlan> pendingPlan{};
  bool isExecutingTools = false;
  std::vector<AiToolResult> toolResults{};
  int toolLoopTurn = 0;  // plans executed since the current request began
  AiToolSettings toolSettings{};
  bool isConfigured = false;
  bool isUsingProjectInstructions = false;
  std::vector<std::string> availableModels{};
  AiProviderStatus providerStatus = AiProviderStatus::notConfigured;
  bool appAiAvailable = false;
  bool budgetFallbackPending = false;

  // Fields left out (or given as none) keep their value; `error` and
  // `pendingPlan` clear only with kClearField.
  AiChatState copyWith(const AiChatStateChanges& changes) const;

  friend bool operator==(const AiChatState&, const AiChatState&) = default;
};

struct AiChatStateChanges {
  std::optional<std::vector<ChatMessage>> messages{};
  std::optional<bool> isStreaming{};
  std::optional<std::string> streamBuffer{};
  std::optional<AiContextToggles> contextToggles{};
  ClearableChange<std::string> error{};
  std::optional<std::string> projectId{};
  std::optional<std::string> documentText{};
  std::optional<std::string> projectTitle{};
  std::optional<std::string> providerName{};
  std::optional<std::string> modelName{};
  std::optional<std::string> characterContext{};
  std::optional<std::string> locationContext{};
  std::optional<std::string> plotContext{};
  std::optional<std::string> previousChaptersContext{};
  std::optional<std::string> customInstructions{};
  std::optional<std::string> currentDocumentId{};
  std::optional<bool> isLoadingContext{};
  std::optional<std::map<std::string, int>> contextCounts{};
  std::optional<bool> toolUseEnabled{};
  ClearableChange<AiActionPlan> pendingPlan{};
  std::optional<bool> isExecutingTools{};
  std::optional<std::vector<AiToolResult>> toolResults{};
  std::optional<int> toolLoopTurn{};
  std::optional<AiToolSettings> toolSettings{};
  std::optional<bool> isConfigured{};
  std::optional<bool> isUsingProjectInstructions{};
  std::optional<std::vector<std::string>> availableModels{};
  std::optional<AiProviderStatus> providerStatus{};
  std::optional<bool> appAiAvailable{};
  std::optional<bool> budgetFallbackPending{};
};

}  // namespace tellwick::ai
