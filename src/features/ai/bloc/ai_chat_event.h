#pragma once

// What the chat's state holder is told, in the order it registers their
// handlers. Each event is a value compared by its fields.

#include <optional>
#include <string>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/models/ai_tool_settings.h"

namespace tellwick::ai {

struct AiChatEvent {
  virtual ~AiChatEvent() = default;
};

// A user message and its streamed reply; the panel's send and quick actions.
struct SendMessage : AiChatEvent {
  explicit SendMessage(std::string text) : message(std::move(text)) {}
  std::string message;
  friend bool operator==(const SendMessage&, const SendMessage&) = default;
};

// Steps of a streamed reply.
struct StreamChunkReceived : AiChatEvent {
  explicit StreamChunkReceived(std::string text) : chunk(std::move(text)) {}
  std::string chunk;
  friend bool operator==(const StreamChunkReceived&, const StreamChunkReceived&) = default;
};
struct StreamCompleted : AiChatEvent {
  friend bool operator==(const StreamCompleted&, const StreamCompleted&) { return true; }
};
struct StreamErrored : AiChatEvent {
  explicit StreamErrored(std::string text) : error(std::move(text)) {}
  std::string error;
  friend bool operator==(const StreamErrored&, const StreamErrored&) = default;
};

struct ClearHistory : AiChatEvent {
  friend bool operator==(const ClearHistory&, const ClearHistory&) { return true; }
};

// One context summary switched on or off; the panel's context switches.
struct ToggleContext : AiChatEvent {
  explicit ToggleContext(std::string contextKey) : key(std::move(contextKey)) {}
  std::string key;
  friend bool operator==(const ToggleContext&, const ToggleContext&) = default;
};

// Sent by the editor screen when it opens and when it moves to another document.
struct LoadChatHistory : AiChatEvent {
  explicit LoadChatHistory(std::string id) : projectId(std::move(id)) {}
  std::string projectId;
  friend bool operator==(const LoadChatHistory&, const LoadChatHistory&) = default;
};

// Sent by the editor screen 3 s after the open document's content last changed.
struct UpdateDocumentContext : AiChatEvent {
  UpdateDocumentContext(std::string text, std::string title)
      : documentText(std::move(text)), projectTitle(std::move(title)) {}
  std::string documentText;
  std::string projectTitle;
  friend bool operator==(const UpdateDocumentContext&, const UpdateDocumentContext&) = default;
};

// Sent by the editor screen when it opens.
struct LoadProjectContext : AiChatEvent {
  LoadProjectContext(std::string project, std::optional<std::string> document)
      : projectId(std::move(project)), documentId(std::move(document)) {}
  std::string projectId;
  std::optional<std::string> documentId;
  friend bool operator==(const LoadProjectContext&, const LoadProjectContext&) = default;
};

struct RefreshProjectContext : AiChatEvent {
  friend bool operator==(const RefreshProjectContext&, const RefreshProjectContext&) { return true; }
};

struct UpdateCustomInstructions : AiChatEvent {
  explicit UpdateCustomInstructions(std::string text) : instructions(std::move(text)) {}
  std::string instructions;
  friend bool operator==(const UpdateCustomInstructions&, const UpdateCustomInstructions&) = default;
};

// A user message sent with the tool catalogue (agent mode).
struct SendMessageWithTools : AiChatEvent {
  explicit SendMessageWithTools(std::string text) : message(std::move(text)) {}
  std::string message;
  friend bool operator==(const SendMessageWithTools&, const SendMessageWithTools&) = default;
};

// A plan card's approval: the calls the user left selected.
struct ApproveToolCalls : AiChatEvent {
  ApproveToolCalls(std::string plan, std::vector<std::string> ids)
      : planId(std::move(plan)), approvedIds(std::move(ids)) {}
  std::string planId;
  std::vector<std::string> approvedIds;
  friend bool operator==(const ApproveToolCalls&, const ApproveToolCalls&) = default;
};

struct RejectToolCalls : AiChatEvent {
  explicit RejectToolCalls(std::string plan) : planId(std::move(plan)) {}
  std::string planId;
  friend bool operator==(const RejectToolCalls&, const RejectToolCalls&) = default;
};

// The conversation with the tool results goes back to the model; added by plan execution.
struct ToolLoopContinue : AiChatEvent {
  friend bool operator==(const ToolLoopContinue&, const ToolLoopContinue&) { return true; }
};

struct ToggleToolUse : AiChatEvent {
  friend bool operator==(const ToggleToolUse&, const ToggleToolUse&) { return true; }
};

struct UpdateToolSettings : AiChatEvent {
  explicit UpdateToolSettings(AiToolSettings value) : settings(value) {}
  AiToolSettings settings;
  friend bool operator==(const UpdateToolSettings&, const UpdateToolSettings&) = default;
};

// A plan card's undo of that plan's edit session.
struct UndoAiSession : AiChatEvent {
  explicit UndoAiSession(std::string plan) : planId(std::move(plan)) {}
  std::string planId;
  friend bool operator==(const UndoAiSession&, const UndoAiSession&) = default;
};

struct SwitchModel : AiChatEvent {
  explicit SwitchModel(std::string name) : model(std::move(name)) {}
  std::string model;
  friend bool operator==(const SwitchModel&, const SwitchModel&) = default;
};

struct LoadAvailableModels : AiChatEvent {
  friend bool operator==(const LoadAvailableModels&, const LoadAvailableModels&) { return true; }
};

struct CheckConfiguration : AiChatEvent {
  friend bool operator==(const CheckConfiguration&, const CheckConfiguration&) { return true; }
};

// The hosted provider failed during a streamed reply.
struct AppAiStreamFailed : AiChatEvent {
  AppAiStreamFailed(std::vector<ChatMessage> list, std::string prompt, std::string text)
      : messages(std::move(list)), systemPrompt(std::move(prompt)), error(std::move(text)) {}
  std::vector<ChatMessage> messages;
  std::string systemPrompt;
  std::string error;
  friend bool operator==(const AppAiStreamFailed&, const AppAiStreamFailed&) = default;
};

struct BudgetFallbackApproved : AiChatEvent {
  friend bool operator==(const BudgetFallbackApproved&, const BudgetFallbackApproved&) { return true; }
};

struct BudgetFallbackDeclined : AiChatEvent {
  friend bool operator==(const BudgetFallbackDeclined&, const BudgetFallbackDeclined&) { return true; }
};

// Stops the reply being streamed.
struct CancelStream : AiChatEvent {
  friend bool operator==(const CancelStream&, const CancelStream&) { return true; }
};

// Refreshes the hosted provider's budget display.
struct FetchBudget : AiChatEvent {
  friend bool operator==(const FetchBudget&, const FetchBudget&) { return true; }
};

}  // namespace tellwick::ai
