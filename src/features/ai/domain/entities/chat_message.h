#pragma once

// One message of the assistant's conversation. The JSON is the form older
// versions kept whole conversations in, read when they move into the table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/ai/domain/models/ai_tool_call.h"
#include "platform/json/json.h"
#include "platform/result/result.h"
#include "platform/time/date_time.h"

namespace tellwick::ai {

enum class ChatRole { system, user, assistant, toolResult };

std::string_view chatRoleName(ChatRole role);
// An unknown name reads as system.
ChatRole chatRoleFromName(std::string_view name);

struct ChatMessage {
  ChatRole role = ChatRole::user;
  std::string content{};
  DateTime timestamp{};  // local
  std::optional<std::vector<AiToolCall>> toolCalls{};  // an assistant message that asked for tools
  std::optional<std::string> toolCallId{};             // a tool result: the call it answers
  std::optional<std::string> toolName{};
  std::optional<std::string> providerLabel{};  // an assistant message: who wrote it

  // "role", "content", "timestamp", then "toolCalls" (only when not empty)
  // and "toolCallId", "toolName", "providerLabel" (each only when present).
  Json toJson() const;
  // "role", "content" and "timestamp" must be texts; "toolCalls" when
  // present a list of readable calls; the other keys optional texts.
  static Result<ChatMessage, std::string> fromJson(const Json& json);

  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

}  // namespace tellwick::ai
