#pragma once

// What an Ollama server reads and writes, apart from the network: the chat
// body, the newline-delimited chunks and the model list. Qt Core and JSON only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::ai::ollama {

// Every message, unfiltered, "toolResult" included.
Json chatBody(const QString& model, const std::vector<ChatMessage>& messages, const QString& systemPrompt,
              std::optional<double> temperature);
// The "message"."content" of one line of the stream (also empty).
std::optional<QString> chunkOfLine(const QString& line);
// Whether the line is the stream's last, the one with "done": true.
bool isDoneLine(const QString& line);
// The "name" of each entry of "models", in the server's order.
Result<QStringList, AiProviderError> parseModelList(const QByteArray& body);

QString cannotReachMessage(const QString& baseUrl);
QString modelNotFoundMessage(const QString& model);
QString statusMessage(int status, const QString& model);

}  // namespace tellwick::ai::ollama
