#pragma once

// What both Gemini-shaped providers share (the keyed one and the hosted
// one): the conversation as Gemini "contents", tool schemas cut down to what
// Gemini accepts, a reply's parts as an AiToolResponse, its usage, the
// thinking budget of a level, and the texts for stopped, blocked or failed
// replies. Qt Core and JSON only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/tools/ai_tool_definition.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::ai {

class GeminiMessageFormatter {
 public:
  static Json systemInstruction(const QString& systemPrompt);
  static Json formatStreamingContents(const std::vector<ChatMessage>& messages);
  // Runs of tool results become one "function" entry; a result that answers
  // no earlier call (a reloaded chat stores none) is left out.
  static Json formatToolContents(const std::vector<ChatMessage>& messages);
  static Json sanitizeSchema(const Json& schema);
  static QString toGeminiType(const QString& type);
  static int thinkingBudgetFor(AiThinkingLevel level);
  // The request bodies both providers send: a chat's "contents",
  // "systemInstruction" and "generationConfig" (a temperature and a thinking
  // budget when given), and a tool turn's with "tools" and "toolConfig" when
  // there are tools and a thinking budget of 1024.
  static Json chatBody(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                       const AiChatOptions& options);
  static Json toolBody(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                       const std::vector<AiToolDefinition>& tools);

  // A streamed event whose candidate says why it stopped: the last one.
  static bool isLastEvent(const QString& line);
  // The text of the first part of one streamed event line.
  static std::optional<QString> chunkOfLine(const QString& line);
  // Call ids are "<label>_<nowUs>_<part index>": Gemini sends none.
  static Result<AiToolResponse, AiProviderError> parseGeminiParts(const Json& parts, const QString& label,
                                                                  const Json& body,
                                                                  const std::vector<AiToolDefinition>& tools,
                                                                  std::int64_t nowUs);
  static std::optional<AiUsageMetadata> parseGeminiUsage(const Json& body);
  // A whole 200 reply of a tool chat: its parts, or the text of an empty,
  // stopped or blocked reply.
  static Result<AiToolResponse, AiProviderError> parseToolReply(const QByteArray& body, const QString& label,
                                                                const std::vector<AiToolDefinition>& tools,
                                                                std::int64_t nowUs);

  static QString friendlyFinishMessage(const QString& reason);
  static QString friendlyBlockMessage(const QString& reason);
  // The body only picks one of the fixed texts; its own words are never shown.
  static std::optional<QString> accessMessage(int status);  // 401, 403
  static QString friendlyStatusMessage(int status, const QByteArray* body);
};

}  // namespace tellwick::ai
