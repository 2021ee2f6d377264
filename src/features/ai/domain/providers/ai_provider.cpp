/*
 * Holds what the providers share: error values and their text form, two composed default
 * operations, the provider table and the making of tool calls. A chat stream can only carry an
 * error as text, so toStreamError packs the kind in front of the message and fromStreamError
 * unpacks it. The default chatWithTools relies on that pair when it gathers a chat stream into a
 * single reply. Both default operations answer through a promise held by their callbacks, which
 * finishes after this code has returned.
 */
#include "features/ai/domain/providers/ai_provider.h"

#include <QPromise>
#include <memory>

#include "platform/json/json.h"

namespace tellwick::ai {

int thinkingBudget(AiThinkingLevel level) {
  switch (level) {
    case AiThinkingLevel::none: return 0;
    case AiThinkingLevel::low: return 1024;
    case AiThinkingLevel::medium: return 4096;
    case AiThinkingLevel::high: return 8192;
  }
  // Reached only by a value outside the enumeration, which gets no thinking tokens.
  return 0;
}

QString toString(AiThinkingLevel level) {
  // Indexed by the enumerator's value, so the names must stay in the order of the enum, and a new
  // level needs a name here.
  static const char* const names[] = {"none", "low", "medium", "high"};
  return QStringLiteral("AiThinkingLevel.") + QLatin1String(names[static_cast<int>(level)]);
}

QString toString(AiProviderStatus status) {
  // As above, the position in this list is the status's value.
  static const char* const names[] = {"notConfigured", "configured", "tested"};
  return QStringLiteral("AiProviderStatus.") + QLatin1String(names[static_cast<int>(status)]);
}

QString BudgetExhaustedException::toString() const {
  // With 1200000 used and a limit of 1000000 this reads "BudgetExhaustedException: 1200000 /
  // 1000000 tokens used".
  return QStringLiteral("BudgetExhaustedException: %1 / %2 tokens used").arg(tokensUsed).arg(budgetLimit);
}

AiProviderError AiProviderError::timeout() {
  return {AiErrorKind::timeout, QStringLiteral("The AI service did not answer in time. Please try again."), {}, {}};
}

AiProviderError AiProviderError::connection(QString detail) {
  return {AiErrorKind::connection, QStringLiteral("Connection error. Check your internet and try again."),
          std::move(detail), {}};
}

AiProviderError AiProviderError::parse() {
  return {AiErrorKind::parse, QStringLiteral("The AI service sent a reply that could not be read."), {}, {}};
}

AiProviderError AiProviderError::budgetExhausted(BudgetExhaustedException budget) {
  // The figures go in twice, as text in the message and as numbers in the budget, so a caller need
  // not parse the message to get them.
  return {AiErrorKind::budgetExhausted, budget.toString(), {}, budget};
}

namespace {
// The order must match AiErrorKind: toStreamError indexes this list by kind, and fromStreamError
// casts the index it finds back to a kind.
constexpr const char* kErrorKindNames[] = {"service", "timeout", "connection", "parse", "budgetExhausted"};
constexpr int kErrorKindCount = sizeof(kErrorKindNames) / sizeof(kErrorKindNames[0]);
}  // namespace

// "<kind>\n<message>"; an exhausted budget's kind is followed by " <used> <limit>".
std::string AiProviderError::toStreamError() const {
  // A time-out gives "timeout", a line break and its message; an exhausted budget of 1200000 over
  // 1000000 has the head "budgetExhausted 1200000 1000000".
  std::string head = kErrorKindNames[static_cast<int>(kind)];
  if (kind == AiErrorKind::budgetExhausted && budget) {
    head += ' ' + std::to_string(budget->tokensUsed) + ' ' + std::to_string(budget->budgetLimit);
  }
  return head + '\n' + message.toStdString();
}

// Text that does not have the exact form written by toStreamError is not lost: it becomes a
// service error with the whole text as its message.
AiProviderError AiProviderError::fromStreamError(const std::string& text) {
  // Only the first line break separates head from message, so a message may hold further line
  // breaks.
  const auto cut = text.find('\n');
  if (cut != std::string::npos) {
    const QString head = QString::fromStdString(text.substr(0, cut));
    const QString message = QString::fromStdString(text.substr(cut + 1));
    const QStringList words = head.split(u' ');
    for (int i = 0; i < kErrorKindCount; ++i) {
      if (words.front() != QLatin1String(kErrorKindNames[i])) continue;
      const auto kind = static_cast<AiErrorKind>(i);
      if (kind != AiErrorKind::budgetExhausted) {
        // A plain kind must stand alone in the head. A message whose first line merely begins with
        // such a word, as in "timeout while loading", falls through to the service error.
        if (words.size() == 1) return {kind, message, {}, {}};
        break;
      }
      bool usedOk = false;
      bool limitOk = false;
      // An exhausted budget needs exactly two figures and both must parse, so that its budget is
      // set whenever this kind is returned.
      if (words.size() == 3) {
        BudgetExhaustedException budget{words[1].toLongLong(&usedOk), words[2].toLongLong(&limitOk)};
        if (usedOk && limitOk) return {kind, message, {}, budget};
      }
      break;
    }
  }
  return service(QString::fromStdString(text));
}

// Gathers the plain chat into one reply. The tool definitions go unused, so the response has no
// calls, and a chat that ends without text gives an empty string as content rather than none.
AiOutcome<AiToolResponse> AiProvider::chatWithTools(const std::vector<ChatMessage>& messages,
                                                    const QString& systemPrompt,
                                                    const std::vector<AiToolDefinition>&) {
  struct Collect {
    QPromise<Result<AiToolResponse, AiProviderError>> promise;
    QString text;
    Subscription subscription;
  };
  auto collect = std::make_shared<Collect>();
  collect->promise.start();
  AiOutcome<AiToolResponse> future = collect->promise.future();
  AiChatOptions options;
  options.thinkingLevel = AiThinkingLevel::low;
  // The callbacks hold the state, and the state their subscription: dropping
  // the subscription at the end lets both go.
  collect->subscription = chat(messages, systemPrompt, options)
                              .listen(
                                  [collect](const QString& chunk) {
                                    if (!chunk.isEmpty()) collect->text += chunk;
                                  },
                                  [collect](const std::string& error) {
                                    // A result may be added once only. The end that follows an
                                    // error finds the promise finished and leaves the error in
                                    // place.
                                    if (collect->promise.future().isFinished()) return;
                                    collect->promise.addResult(fail(AiProviderError::fromStreamError(error)));
                                    collect->promise.finish();
                                    // The state owns the subscription whose callbacks own the
                                    // state. Moving it into a local breaks that circle when the
                                    // callback returns; left in place, neither would be freed.
                                    Subscription done = std::move(collect->subscription);
                                  },
                                  [collect] {
                                    if (!collect->promise.future().isFinished()) {
                                      AiToolResponse response;
                                      response.content = collect->text;
                                      collect->promise.addResult(std::move(response));
                                      collect->promise.finish();
                                    }
                                    Subscription done = std::move(collect->subscription);
                                  });
  return future;
}

AiOutcome<QStringList> AiProvider::testAndListModels() {
  // Shared, because the promise must outlive this function and be reachable from both
  // continuations.
  auto promise = std::make_shared<QPromise<Result<QStringList, AiProviderError>>>();
  promise->start();
  AiOutcome<QStringList> future = promise->future();
  testConnection().then([this, promise](const Result<void, AiProviderError>& tested) {
    if (!tested.ok()) {
      // A failed test ends the matter with its own error, and the models are not requested.
      promise->addResult(fail(tested.error()));
      promise->finish();
      return;
    }
    listModels().then([promise](const Result<QStringList, AiProviderError>& listed) {
      // Passed on whole, so a failed listing after a good test arrives as the listing's error.
      promise->addResult(listed);
      promise->finish();
    });
  });
  return future;
}

const std::vector<AiProviderInfo>& aiProviderTable() {
  // Built on first use and never changed, so the pointers findAiProvider gives out stay valid
  // while the program runs.
  static const std::vector<AiProviderInfo> table{
      {QStringLiteral("openai"), QStringLiteral("OpenAI"), QStringLiteral("gpt-4o")},
      {QStringLiteral("anthropic"), QStringLiteral("Anthropic"), QStringLiteral("claude-sonnet-4-20250514")},
      {QStringLiteral("gemini"), QStringLiteral("Google Gemini"), QStringLiteral("gemini-2.0-flash")},
      {QStringLiteral("ollama"), QStringLiteral("Ollama (Local)"), QStringLiteral("llama3")},
      {QStringLiteral("app_gemini"), QStringLiteral("Gemini Flash"), QString()},
  };
  return table;
}

const AiProviderInfo* findAiProvider(const QString& id) {
  for (const AiProviderInfo& info : aiProviderTable()) {
    if (info.id == id) return &info;
  }
  // An unknown id gives null, which callers must test for.
  return nullptr;
}

AiToolCall buildToolCall(const std::string& id, const std::string& name, const Json& arguments,
                         const std::vector<AiToolDefinition>& tools) {
  AiToolCall call;
  call.id = id;
  call.name = name;
  // Unreadable arguments are replaced by an empty object, so the loop over the keys below and
  // later readers can count on an object.
  call.arguments = arguments.is_object() ? arguments : Json::object();
  // One bad call fails alone: the reply's text and its other calls stand.
  if (!arguments.is_object()) {
    call.status = AiToolCallStatus::failed;
    call.error = "The arguments of " + name + " could not be read";
  }
  std::string keys;
  // The separator goes before every key but the first: keys a and b give "a, b", and no keys give
  // an empty text, described as "name()".
  for (const auto& [key, value] : call.arguments.items()) keys += (keys.empty() ? "" : ", ") + key;
  call.description = name + '(' + keys + ')';
  for (const AiToolDefinition& tool : tools) {
    if (tool.name == name) {
      call.risk = tool.risk;
      break;
    }
  }
  // The error set above decides: a call that already failed must not become pending again.
  if (!call.error) call.status = AiToolCallStatus::pending;
  return call;
}

}  // namespace tellwick::ai
