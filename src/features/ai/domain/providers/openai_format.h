#pragma once

// What OpenAI's chat-completions interface reads and writes, apart from the
// network: the request bodies, the streamed events, the tool reply, the
// model list and the texts for failing statuses. Qt Core and JSON only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/providers/ai_format.h"
#include "features/ai/domain/tools/ai_tool_definition.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::ai {

namespace openai {

Json chatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
              std::optional<double> temperature);
Json toolChatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                  const std::vector<AiToolDefinition>& tools);

// The text chunk of one line of the stream, when it carries one (also empty).
std::optional<QString> chunkOfLine(const QString& line);

Result<AiToolResponse, AiProviderError> parseToolReply(const QByteArray& body,
                                                       const std::vector<AiToolDefinition>& tools);
Result<QStringList, AiProviderError> parseModelList(const QByteArray& body);

// The texts of the statuses every request shares (401, 403), or none.
std::optional<QString> accessMessage(int status);
// `body` is given for tool chat, which reads the service's error message.
QString friendlyStatusMessage(int status, const QByteArray* body);

}  // namespace openai
}  // namespace tellwick::ai
