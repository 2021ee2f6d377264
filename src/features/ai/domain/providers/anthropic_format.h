#pragma once

// What Anthropic's messages interface reads and writes, apart from the
// network: the request bodies with their cached system block and tools, the
// streamed deltas, the tool reply and the texts for failing statuses. Qt Core
// and JSON only.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/tools/ai_tool_definition.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::ai::anthropic {

Json chatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
              std::optional<double> temperature);
Json toolChatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                  const std::vector<AiToolDefinition>& tools);
Json connectionTestBody(const QString& model);

// The event that closes a complete message ("message_stop").
bool isEndOfMessage(const QString& line);
// The "delta"."text" of a "content_block_delta" event line.
std::optional<QString> chunkOfLine(const QString& line);

Result<AiToolResponse, AiProviderError> parseToolReply(const QByteArray& body,
                                                       const std::vector<AiToolDefinition>& tools);

std::optional<QString> accessMessage(int status);  // 401, 403
QString friendlyStatusMessage(int status, const QByteArray* body);

}  // namespace tellwick::ai::anthropic
