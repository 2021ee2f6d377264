/*
 * Talks to OpenAI over HTTP, with the openai helpers turning messages and tools into JSON and
 * replies back into text, tool responses or model names. Chat and tool turns post to the same
 * endpoint but take different roads: chat is streamed through openChatStream and read line by
 * line, a tool turn is fetched complete through sendWhole. All requests start in one private
 * helper that adds the key. The reply callbacks capture no pointer to the provider, only copies of
 * what they use.
 */
#include "features/ai/data/providers/openai_provider.h"

#include "features/ai/data/providers/ai_requests.h"
#include "features/ai/domain/providers/openai_format.h"
#include "platform/json/json.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

// Serialises to the UTF-8 bytes that go out as the request body, for chat and tool turns alike.
QByteArray bodyOf(const Json& json) { return QByteArray::fromStdString(dumpJson(json)); }

const AiStatusTexts kOpenAiTexts{&openai::accessMessage, &openai::friendlyStatusMessage};

}  // namespace

OpenAiProvider::OpenAiProvider(QString apiKey, QString model, QString origin, std::shared_ptr<TimerSource> timers,
                               const AiNetworkFactory& network)
    : apiKey_(std::move(apiKey)),
      model_(model.isEmpty() ? QString::fromLatin1(kOpenAiDefaultModel) : std::move(model)),
      origin_(std::move(origin)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()),
      network_(network()) {
  while (origin_.endsWith(u'/')) origin_.chop(1);
}

// The base of all three requests, differing in method, path and time limit. The two POST callers
// add their own Content-Type and body to the returned value.
AiHttpRequest OpenAiProvider::request(const QByteArray& method, const QString& path, int timeoutMs) const {
  AiHttpRequest request;
  request.method = method;
  request.url = QUrl(origin_ + path);
  request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + apiKey_.toUtf8()));
  request.timeoutMs = timeoutMs;
  return request;
}

Stream<QString> OpenAiProvider::chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                     const AiChatOptions& options) {
  AiStreamPlan plan;
  plan.request = request("POST", QStringLiteral("/v1/chat/completions"), kAiStreamHeadTimeoutMs);
  plan.request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  plan.request.body = bodyOf(openai::chatBody(model_, messages, systemPrompt, options.temperature));
  plan.failureOf = headFailureOf(kOpenAiTexts);
  plan.chunksOf = [](const QString& line, const std::function<void(const QString&)>& emitChunk) {
    // Lines without chat text give no chunk and are skipped, so nothing empty is emitted for them.
    if (auto chunk = openai::chunkOfLine(line)) emitChunk(*chunk);
  };
  // The whole line has to be equal to the end marker, so a chunk whose text merely contains
  // "[DONE]" does not end the reply.
  plan.isEndLine = [](const QString& line) { return line == QLatin1String("data: [DONE]"); };
  return openChatStream(timers_, network_, std::move(plan));
}

AiOutcome<AiToolResponse> OpenAiProvider::chatWithTools(const std::vector<ChatMessage>& messages,
                                                        const QString& systemPrompt,
                                                        const std::vector<AiToolDefinition>& tools) {
  AiHttpRequest sent = request("POST", QStringLiteral("/v1/chat/completions"), kAiToolChatTimeoutMs);
  sent.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  sent.body = bodyOf(openai::toolChatBody(model_, messages, systemPrompt, tools));
  return sendWhole<AiToolResponse>(
      timers_, network_, sent, [tools](const AiHttpReply& reply) -> Result<AiToolResponse, AiProviderError> {
        if (reply.status == 200) return openai::parseToolReply(reply.body, tools);
        return fail(statusFailure(reply, kOpenAiTexts, &reply.body));
      });
}

AiOutcome<QStringList> OpenAiProvider::listModels() {
  return sendWhole<QStringList>(timers_, network_, request("GET", QStringLiteral("/v1/models"), kAiModelListTimeoutMs),
                                [](const AiHttpReply& reply) -> Result<QStringList, AiProviderError> {
                                  // The status is looked at before the body, so a refused key is
                                  // reported as such and not as a model list that could not be
                                  // read.
                                  if (auto text = openai::accessMessage(reply.status)) {
                                    return fail(AiProviderError::service(*text));
                                  }
                                  return openai::parseModelList(reply.body);
                                });
}

// The outcome follows the model list: the key passes when the list can be fetched and read, and
// the names themselves are discarded.
AiOutcome<void> OpenAiProvider::testConnection() {
  return succeedsWhenListed(listModels());
}

}  // namespace tellwick::ai
