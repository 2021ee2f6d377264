/*
 * Turns a chat, a tool turn and a key test into POSTs to one address that differ in body and time
 * limit. The anthropic functions write the bodies and read the replies; the shared request helpers
 * do the sending, the repeat and the transport failures. Chat fills a plan whose callbacks judge
 * the head and then the lines, while the other two read a whole reply. The provider's fields are
 * set in the constructor and no call here changes them.
 */
#include "features/ai/data/providers/anthropic_provider.h"

#include <QPromise>

#include "features/ai/data/providers/ai_requests.h"
#include "features/ai/domain/providers/anthropic_format.h"
#include "platform/json/json.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

const AiStatusTexts kAnthropicTexts{&anthropic::accessMessage, &anthropic::friendlyStatusMessage};

}  // namespace

AnthropicProvider::AnthropicProvider(QString apiKey, QString model, QString origin,
                                     std::shared_ptr<TimerSource> timers, const AiNetworkFactory& network)
    : apiKey_(std::move(apiKey)),
      model_(model.isEmpty() ? QString::fromLatin1(kAnthropicDefaultModel) : std::move(model)),
      origin_(std::move(origin)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()),
      network_(network()) {
  while (origin_.endsWith(u'/')) origin_.chop(1);
}

AiHttpRequest AnthropicProvider::request(const QByteArray& body, int timeoutMs) const {
  AiHttpRequest request;
  request.method = "POST";
  request.url = QUrl(origin_ + QStringLiteral("/v1/messages"));
  request.headers.append(qMakePair(QByteArray("x-api-key"), apiKey_.toUtf8()));
  request.headers.append(qMakePair(QByteArray("anthropic-version"), QByteArray("2023-06-01")));
  request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  request.body = body;
  request.timeoutMs = timeoutMs;
  return request;
}

Stream<QString> AnthropicProvider::chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                        const AiChatOptions& options) {
  AiStreamPlan plan;
  // The body is written now, so later changes to the messages do not reach a stream that is
  // listened to later.
  plan.request = request(
      QByteArray::fromStdString(dumpJson(anthropic::chatBody(model_, messages, systemPrompt, options.temperature))),
      kAiStreamHeadTimeoutMs);
  plan.failureOf = headFailureOf(kAnthropicTexts);
  plan.chunksOf = [](const QString& line, const std::function<void(const QString&)>& emitChunk) {
    if (auto chunk = anthropic::chunkOfLine(line)) emitChunk(*chunk);
  };
  plan.isEndLine = [](const QString& line) { return anthropic::isEndOfMessage(line); };
  return openChatStream(timers_, network_, std::move(plan));
}

AiOutcome<AiToolResponse> AnthropicProvider::chatWithTools(const std::vector<ChatMessage>& messages,
                                                           const QString& systemPrompt,
                                                           const std::vector<AiToolDefinition>& tools) {
  const QByteArray body =
      QByteArray::fromStdString(dumpJson(anthropic::toolChatBody(model_, messages, systemPrompt, tools)));
  // This form of sendWhole takes no session refresher, so a 401 is final. The tools are copied
  // into the reader because the reply comes after this call has returned.
  return sendWhole<AiToolResponse>(
      timers_, network_, request(body, kAiToolChatTimeoutMs),
      [tools](const AiHttpReply& reply) -> Result<AiToolResponse, AiProviderError> {
        if (reply.status == 200) return anthropic::parseToolReply(reply.body, tools);
        return fail(statusFailure(reply, kAnthropicTexts, &reply.body));
      });
}

// The future is already finished when it is returned. Nothing is sent, so a list says nothing
// about the key; that is why the connection test makes a request of its own.
AiOutcome<QStringList> AnthropicProvider::listModels() {
  QPromise<Result<QStringList, AiProviderError>> promise;
  promise.start();
  promise.addResult(QStringList{QStringLiteral("claude-sonnet-4-20250514"), QStringLiteral("claude-opus-4-20250514"),
                                QStringLiteral("claude-haiku-4-5-20251001")});
  promise.finish();
  return promise.future();
}

AiOutcome<void> AnthropicProvider::testConnection() {
  const QByteArray body = QByteArray::fromStdString(dumpJson(anthropic::connectionTestBody(model_)));
  return sendWhole<bool>(timers_, network_, request(body, kAiModelListTimeoutMs),
                         [](const AiHttpReply& reply) -> Result<bool, AiProviderError> {
                           // A time-out or lost connection has failed before this reader runs. Of
                           // the answered statuses only 401 fails: a 404 passes, and so does a 500
                           // that came back again after its one repeat. The dereference needs
                           // accessMessage to have a text for 401.
                           if (reply.status == 401) {
                             return fail(AiProviderError::service(*anthropic::accessMessage(401)));
                           }
                           return true;
                         })
      .then([](const Result<bool, AiProviderError>& tested) -> Result<void, AiProviderError> {
        // The bool is only ever true, so just the error is carried over.
        if (!tested.ok()) return fail(tested.error());
        return {};
      });
}

}  // namespace tellwick::ai
