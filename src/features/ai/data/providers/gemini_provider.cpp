/*
 * Talks to Gemini over HTTP: a call has GeminiMessageFormatter build its JSON body, puts that in
 * an AiHttpRequest that carries the key, and hands the request to a shared sender along with
 * callbacks that read the reply. Streamed chat goes through openChatStream with callbacks that
 * work line by line, while tool turns and the model list go through sendWhole with a callback that
 * gets the status and body together. The callbacks hold copies of what they need and not the
 * provider itself, so they do not depend on its lifetime. The connection test is the model list
 * request with the names dropped.
 */
#include "features/ai/data/providers/gemini_provider.h"

#include "features/ai/data/providers/ai_requests.h"
#include "platform/json/json.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

// Shared by the streamed chat, the tool turn and the model list, so that a given status is worded
// alike in all three.
const AiStatusTexts kGeminiTexts{&GeminiMessageFormatter::accessMessage, &GeminiMessageFormatter::friendlyStatusMessage};

}  // namespace

// An empty model, a null timer source and a null clock are replaced by defaults, so the methods
// use these members without checking them. The factory is called once, here, and its network
// serves all later requests. Trailing slashes are cut from the origin because the request paths
// begin with one: an origin ending in "//" loses both.
GeminiProvider::GeminiProvider(QString apiKey, QString model, QString origin, std::shared_ptr<TimerSource> timers,
                               const AiNetworkFactory& network, std::shared_ptr<WallClock> clock)
    : apiKey_(std::move(apiKey)),
      model_(model.isEmpty() ? QString::fromLatin1(kGeminiDefaultModel) : std::move(model)),
      origin_(std::move(origin)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()),
      network_(network()),
      clock_(clock ? std::move(clock) : makeSystemWallClock()) {
  while (origin_.endsWith(u'/')) origin_.chop(1);
}

// Sets what all calls share. Callers with a body add the Content-Type header and the body
// afterwards, so the GET for the model list goes out with neither.
AiHttpRequest GeminiProvider::request(const QByteArray& method, const QString& path, int timeoutMs) const {
  AiHttpRequest request;
  request.method = method;
  request.url = QUrl(origin_ + path);
  request.headers.append(qMakePair(QByteArray("x-goog-api-key"), apiKey_.toUtf8()));
  request.timeoutMs = timeoutMs;
  return request;
}

// The model name is the writer's text: encoded, it stays one segment of the path.
QString GeminiProvider::modelPath(const char* action) const {
  // The action is joined unencoded, because its colon and its query must keep their meaning, so
  // pass only fixed text here. A model "a/b" with ":generateContent" ends in
  // "models/a%2Fb:generateContent".
  return QStringLiteral("/v1beta/models/") + QString::fromLatin1(QUrl::toPercentEncoding(model_)) +
         QLatin1String(action);
}

Stream<QString> GeminiProvider::chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                     const AiChatOptions& options) {
  const Json body = GeminiMessageFormatter::chatBody(messages, systemPrompt, options);

  AiStreamPlan plan;
  plan.request = request("POST", modelPath(":streamGenerateContent?alt=sse"), kAiStreamHeadTimeoutMs);
  plan.request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  plan.request.body = QByteArray::fromStdString(dumpJson(body));
  plan.failureOf = headFailureOf(kGeminiTexts);
  plan.chunksOf = [](const QString& line, const std::function<void(const QString&)>& emitChunk) {
    // A line that yields no chunk is passed over without ending the stream; the end is judged
    // separately by isEndLine.
    if (auto chunk = GeminiMessageFormatter::chunkOfLine(line)) emitChunk(*chunk);
  };
  plan.isEndLine = [](const QString& line) { return GeminiMessageFormatter::isLastEvent(line); };
  return openChatStream(timers_, network_, std::move(plan));
}

AiOutcome<AiToolResponse> GeminiProvider::chatWithTools(const std::vector<ChatMessage>& messages,
                                                        const QString& systemPrompt,
                                                        const std::vector<AiToolDefinition>& tools) {
  const Json body = GeminiMessageFormatter::toolBody(messages, systemPrompt, tools);
  AiHttpRequest sent = request("POST", modelPath(":generateContent"), kAiToolChatTimeoutMs);
  sent.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  sent.body = QByteArray::fromStdString(dumpJson(body));
  return sendWhole<AiToolResponse>(
      timers_, network_, sent,
      [tools, clock = clock_](const AiHttpReply& reply) -> Result<AiToolResponse, AiProviderError> {
        if (reply.status == 200) {
          return GeminiMessageFormatter::parseToolReply(reply.body, QStringLiteral("gemini"), tools, clock->nowUs());
        }
        return fail(statusFailure(reply, kGeminiTexts, &reply.body));
      });
}

AiOutcome<QStringList> GeminiProvider::listModels() {
  return sendWhole<QStringList>(
      timers_, network_, request("GET", QStringLiteral("/v1beta/models"), kAiModelListTimeoutMs),
      [](const AiHttpReply& reply) -> Result<QStringList, AiProviderError> {
        if (reply.status == 401 || reply.status == 403) return fail(*accessOrRateFailure(reply, kGeminiTexts));
        auto parsed = parseJson(reply.body);
        // The pointer leads into the parsed document, so parsed has to stay in scope until the
        // loop below is done.
        const Json* models = parsed.ok() ? jsonFind(parsed.value(), "models") : nullptr;
        if (!models || !models->is_array()) {
          // The service answers a wrong key with 400: its status text says so, where "unreadable" would not.
          if (reply.status < 200 || reply.status >= 300) {
            return fail(AiProviderError::service(GeminiMessageFormatter::friendlyStatusMessage(reply.status, &reply.body)));
          }
          return fail(AiProviderError::parse());
        }
        QStringList names;
        for (const Json& entry : *models) {
          QString name = jsonString(entry, "name");
          // Cuts the seven characters of "models/", turning "models/gemini-2.0-flash" into
          // "gemini-2.0-flash". This has to come before the prefix test, which would otherwise
          // reject the name. The short form is also what modelPath expects, since it adds
          // "models/" itself.
          if (const qsizetype at = name.indexOf(QLatin1String("models/")); at >= 0) name.remove(at, 7);
          if (name.startsWith(QLatin1String("gemini-"))) names << name;
        }
        return names;
      });
}

AiOutcome<void> GeminiProvider::testConnection() {
  return succeedsWhenListed(listModels());
}

}  // namespace tellwick::ai
