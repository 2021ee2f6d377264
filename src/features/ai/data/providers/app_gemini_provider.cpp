/*
 * Sends chats and tool turns to one proxy address and keeps the budget figures that come back. A
 * request is built without its token, then wrapped in a function that signs a fresh copy for each
 * attempt. A streamed chat finds the figures in a line of their own, a tool turn in a member of
 * its reply; both write them to one shared slot that is emptied beforehand. Status failures go
 * through one function for both, with a body only for the tool turn.
 */
#include "features/ai/data/providers/app_gemini_provider.h"

#include <limits>

#include "features/ai/domain/providers/ai_format.h"
#include "features/ai/data/providers/ai_requests.h"
#include "features/ai/domain/providers/gemini_message_formatter.h"
#include "platform/json/json.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

// A member that is absent reads as `fallback`; one that is present must be an integer.
bool readBudgetFigure(const Json& object, std::string_view key, std::int64_t fallback, std::int64_t& out) {
  const Json* value = jsonFind(object, key);
  if (!value) {
    out = fallback;
    return true;
  }
  // Checked first because a value above the signed maximum would turn negative in the cast:
  // 9223372036854775808 is refused here instead.
  if (value->is_number_unsigned()) {
    const auto unsignedValue = value->get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(unsignedValue);
    return true;
  }
  // Negative integers pass; a fraction, a string or even 5.0 does not.
  if (!value->is_number_integer()) return false;
  out = value->get<std::int64_t>();
  return true;
}

}  // namespace

Result<AppAiBudgetMetadata, AiProviderError> AppAiBudgetMetadata::fromJson(const Json& json) {
  if (!json.is_object()) return fail(AiProviderError::parse());
  AppAiBudgetMetadata figures;
  // These two figures are only checked: a "remainingBudget" of "10" in quotes fails the whole
  // object although its value is never used.
  std::int64_t ignored = 0;
  if (!readBudgetFigure(json, "tokensUsedThisMonth", 0, figures.tokensUsedThisMonth) ||
      !readBudgetFigure(json, "budgetLimit", kAppAiDefaultBudgetLimit, figures.budgetLimit) ||
      !readBudgetFigure(json, "tokensUsedThisRequest", 0, ignored) ||
      !readBudgetFigure(json, "remainingBudget", 0, ignored)) {
    return fail(AiProviderError::parse());
  }
  return figures;
}

std::optional<Result<AppAiBudgetMetadata, AiProviderError>> appGeminiBudgetOfLine(const QString& line) {
  // A cheap search that spares most lines the JSON parse. It is no proof, since a chat text may
  // contain the same word, so the member itself is looked up below.
  if (!line.contains(QLatin1String("_budgetMetadata"))) return std::nullopt;
  const std::optional<Json> event = sseEventObject(line);
  if (!event) return std::nullopt;
  const Json* figures = jsonFind(*event, "_budgetMetadata");
  if (!figures) return std::nullopt;
  return AppAiBudgetMetadata::fromJson(*figures);
}

QStringList appGeminiTextsOfLine(const QString& line) {
  QStringList texts;
  const std::optional<Json> event = sseEventObject(line);
  // A budget event gives no text, even if it also has candidates.
  if (!event || jsonFind(*event, "_budgetMetadata")) return texts;
  const Json* candidates = jsonFind(*event, "candidates");
  if (!candidates || !candidates->is_array() || candidates->empty()) return texts;
  const Json* parts = jsonFind(jsonObject((*candidates)[0], "content"), "parts");
  if (!parts || !parts->is_array()) return texts;
  for (const Json& part : *parts) {
    // Parts are skipped one by one, so the rest still count: a thought "a", a text "b", a part
    // without text and a text "c" give "b" and "c".
    if (jsonBool(part, "thought")) continue;
    const Json* text = jsonFind(part, "text");
    if (!text || !text->is_string()) continue;
    texts << toQString(text->get_ref<const std::string&>());
  }
  return texts;
}

std::optional<AiProviderError> appGeminiStatusFailure(int status, const QByteArray* body) {
  switch (status) {
    case 200: return std::nullopt;
    case 401: return AiProviderError::service(QStringLiteral("Authentication failed. Please sign in again."));
    case 402: {
      BudgetExhaustedException budget;
      // Without a body, as in a streamed chat, or with one that does not parse, the failure keeps
      // this struct's initial figures.
      if (body) {
        // Figures that are missing or unreadable take the defaults.
        const auto parsed = parseJson(*body);
        if (parsed.ok()) {
          budget.tokensUsed = jsonInt(parsed.value(), "tokensUsed", 0);
          budget.budgetLimit = jsonInt(parsed.value(), "budgetLimit", kAppAiDefaultBudgetLimit);
        }
      }
      return AiProviderError::budgetExhausted(budget);
    }
    // Only the status is passed in, not the headers, so this text cannot name a number of seconds.
    case 429: return AiProviderError::service(QStringLiteral("Rate limited. Please wait a moment and try again."));
    default: return AiProviderError::service(QStringLiteral("AI service error (%1)").arg(status));
  }
}

// The budget slot is created once and never replaced, only its content changes. The getter
// dereferences it unchecked, and requests under way hold pointers to it.
AppGeminiProvider::AppGeminiProvider(QString baseUrl, std::optional<QString> anonKey,
                                     AccessTokenProvider accessTokenProvider, AiSessionRefresher sessionRefresher,
                                     std::shared_ptr<TimerSource> timers, const AiNetworkFactory& network,
                                     std::shared_ptr<WallClock> clock)
    : baseUrl_(std::move(baseUrl)),
      anonKey_(std::move(anonKey)),
      accessTokenProvider_(std::move(accessTokenProvider)),
      sessionRefresher_(std::move(sessionRefresher)),
      timers_(timers ? std::move(timers) : makeQtTimerSource()),
      network_(network()),
      clock_(clock ? std::move(clock) : makeSystemWallClock()),
      lastBudget_(std::make_shared<std::optional<AppAiBudgetMetadata>>()) {
  while (baseUrl_.endsWith(u'/')) baseUrl_.chop(1);
}

QString AppGeminiProvider::proxyUrl() const { return baseUrl_ + QLatin1String(kAppGeminiProxyPath); }

// Without its "Authorization": signedRequest adds that at every attempt.
AiHttpRequest AppGeminiProvider::buildRequest(const QByteArray& body, int timeoutMs) const {
  AiHttpRequest request;
  request.method = "POST";
  request.url = QUrl(proxyUrl());
  // Must stay the first header: signedRequest inserts the token at index 1, which needs one entry
  // before it.
  request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
  if (anonKey_ && !anonKey_->isEmpty()) request.headers.append(qMakePair(QByteArray("apikey"), anonKey_->toUtf8()));
  request.body = body;
  request.timeoutMs = timeoutMs;
  return request;
}

// The headers are made anew for every attempt, so a refreshed session signs
// the repeat. The builder holds copies only: a request may outlive its provider.
std::function<AiHttpRequest()> AppGeminiProvider::signedRequest(AiHttpRequest request) const {
  return [request = std::move(request), token = accessTokenProvider_] {
    // Signing a copy leaves the captured request without a token, so a repeat carries one
    // "Authorization" header and not two.
    AiHttpRequest sent = request;
    const QString current = token ? token() : QString();
    sent.headers.insert(1, qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + current.toUtf8()));
    return sent;
  };
}

Stream<QString> AppGeminiProvider::chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                        const AiChatOptions& options) {
  // The proxy's one addition to Gemini's body: whether the reply streams.
  Json body = GeminiMessageFormatter::chatBody(messages, systemPrompt, options);
  body["stream"] = true;
  const QByteArray sent = QByteArray::fromStdString(dumpJson(body));

  AiStreamPlan plan;
  // Held weakly, so a stream that outlives the provider just stops recording figures.
  std::weak_ptr<std::optional<AppAiBudgetMetadata>> budget = lastBudget_;
  // The slot is emptied at every attempt and not when chat is called, so a stream nobody listens
  // to leaves the earlier figures in place.
  plan.buildRequest = [sign = signedRequest(buildRequest(sent, kAiStreamHeadTimeoutMs)), budget] {
    if (auto slot = budget.lock()) slot->reset();
    return sign();
  };
  plan.refreshSession = sessionRefresher_;
  plan.failureOf = [](const AiHttpReply& head) { return appGeminiStatusFailure(head.status, nullptr); };
  plan.readLine = [budget](const QString& line) -> std::optional<AiProviderError> {
    auto figures = appGeminiBudgetOfLine(line);
    if (!figures) return std::nullopt;
    // Unreadable figures end the stream with a parse failure, even when text has already been
    // handed on.
    if (!figures->ok()) return figures->error();
    if (auto slot = budget.lock()) *slot = figures->value();
    return std::nullopt;
  };
  plan.chunksOf = [](const QString& line, const std::function<void(const QString&)>& emitChunk) {
    for (const QString& text : appGeminiTextsOfLine(line)) emitChunk(text);
  };
  plan.isEndLine = [](const QString& line) { return GeminiMessageFormatter::isLastEvent(line); };
  return openChatStream(timers_, network_, std::move(plan));
}

AiOutcome<AiToolResponse> AppGeminiProvider::chatWithTools(const std::vector<ChatMessage>& messages,
                                                           const QString& systemPrompt,
                                                           const std::vector<AiToolDefinition>& tools) {
  // Emptied once per call, before sending, so a turn that fails on its status leaves no figures of
  // an earlier one.
  lastBudget_->reset();
  Json body = GeminiMessageFormatter::toolBody(messages, systemPrompt, tools);
  body["stream"] = false;

  // The reader owns its tools and shares the clock and the slot, so it can run after the provider
  // is gone.
  return sendWhole<AiToolResponse>(
      timers_, network_, signedRequest(buildRequest(QByteArray::fromStdString(dumpJson(body)), kAiToolChatTimeoutMs)),
      sessionRefresher_,
      [tools, clock = clock_, budget = lastBudget_](const AiHttpReply& reply) -> Result<AiToolResponse, AiProviderError> {
        if (auto failure = appGeminiStatusFailure(reply.status, &reply.body)) return fail(std::move(*failure));
        const auto parsed = parseJson(reply.body);
        if (!parsed.ok() || !parsed.value().is_object()) return fail(AiProviderError::parse());
        // A reply without "_budget" is accepted and the slot stays empty. The figures are stored
        // before the tool reply is parsed, so they remain even if that parse fails.
        if (const Json* figures = jsonFind(parsed.value(), "_budget")) {
          auto read = AppAiBudgetMetadata::fromJson(*figures);
          if (!read.ok()) return fail(read.error());
          *budget = read.value();
        }
        return GeminiMessageFormatter::parseToolReply(reply.body, QString::fromLatin1(kAppGeminiProviderId), tools,
                                                      clock->nowUs());
      });
}

AiOutcome<QStringList> AppGeminiProvider::listModels() {
  return QtFuture::makeReadyFuture(Result<QStringList, AiProviderError>(QStringList{QString::fromLatin1(kAppGeminiModel)}));
}

// The list above is fixed and cannot fail, so this succeeds without contacting the server or
// checking the session.
AiOutcome<void> AppGeminiProvider::testConnection() { return succeedsWhenListed(listModels()); }

}  // namespace tellwick::ai
