#pragma once

// One message of an assistant conversation.

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "features/ai/domain/models/ai_tool_call.h"

namespace tellwick::ai {

enum class ChatRole { system, user, assistant, toolResult };

struct ChatMessage {
  ChatRole role = ChatRole::user;
  QString content;
  QDateTime timestamp;
  std::optional<std::vector<AiToolCall>> toolCalls;  // on an assistant message that asked for tools
  std::optional<QString> toolCallId;                 // on a tool result: the call it answers
  std::optional<QString> toolName;
  std::optional<QString> providerLabel;

  bool operator==(const ChatMessage&) const = default;
};

}  // namespace tellwick::ai
