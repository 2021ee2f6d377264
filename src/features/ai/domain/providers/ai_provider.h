#pragma once

// The one way the assistant talks to a language model. Every provider offers
// a streamed chat, a tool turn, its model list and a connection test, and
// fails with an AiProviderError that carries one text for the writer.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/domain/entities/chat_message.h"
#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/tools/ai_tool_definition.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::ai {

// Declared in the order of their thinking budgets (0, 1024, 4096, 8192).
enum class AiThinkingLevel { none, low, medium, high };
int thinkingBudget(AiThinkingLevel level);
QString toString(AiThinkingLevel level);  // "AiThinkingLevel.low"

enum class AiProviderStatus { notConfigured, configured, tested };
QString toString(AiProviderStatus status);  // "AiProviderStatus.tested"

struct AiUsageMetadata {
  std::int64_t promptTokens = 0;
  std::int64_t completionTokens = 0;
  std::int64_t totalTokens = 0;

  bool operator==(const AiUsageMetadata&) const = default;
};

struct AiToolResponse {
  std::optional<QString> content;
  std::vector<AiToolCall> toolCalls;
  std::optional<AiUsageMetadata> usage;

  bool hasToolCalls() const { return !toolCalls.empty(); }
};

enum class AiErrorKind {
  service,          // the service answered with a failure; `message` says which
  timeout,          // no answer within the request's limit
  connection,       // refused, reset, unreachable, failed handshake
  parse,            // a reply that is not what the service documents
  budgetExhausted,  // the hosted assistant's monthly budget is used up; `budget` holds the figures
};

// The hosted assistant refused a request because the month's tokens are used up.
struct BudgetExhaustedException {
  std::int64_t tokensUsed = 0;
  std::int64_t budgetLimit = 1000000;

  // "BudgetExhaustedException: <used> / <limit> tokens used"
  QString toString() const;
  bool operator==(const BudgetExhaustedException&) const = default;
};

struct AiProviderError {
  AiErrorKind kind = AiErrorKind::service;
  QString message;  // for the writer; never holds a key
  QString detail;   // Qt's text of a lost connection, for a log line; never shown

  static AiProviderError service(QString message) { return {AiErrorKind::service, std::move(message), {}, {}}; }
  static AiProviderError timeout();
  static AiProviderError connection(QString detail = {});
  static AiProviderError parse();
  // Its message is the exception's text form.
  static AiProviderError budgetExhausted(BudgetExhaustedException budget);

  // Set exactly when `kind` is budgetExhausted.
  std::optional<BudgetExhaustedException> budget;

  // A chat stream's error events are texts: these carry the kind (and an
  // exhausted budget's figures) through them.
  std::string toStreamError() const;
  static AiProviderError fromStreamError(const std::string& text);

  bool operator==(const AiProviderError&) const = default;
};

template <class T>
using AiOutcome = QFuture<Result<T, AiProviderError>>;

struct AiChatOptions {
  std::optional<double> temperature;
  std::optional<int> maxTokens;  // accepted and ignored by every provider
  std::optional<AiThinkingLevel> thinkingLevel;
};

class AiProvider {
 public:
  virtual ~AiProvider() = default;

  virtual QString id() const = 0;
  virtual QString displayName() const = 0;
  // Whether tool turns get the model's own tool calls; without it a tool
  // turn is the plain chat's reply and the chat streams instead.
  virtual bool supportsToolCalling() const { return true; }
  // Lazy: nothing is requested until the stream is listened to, and
  // cancelling the last subscription aborts the reply. Chunks may be empty;
  // a failure is one error event (see AiProviderError::fromStreamError), then the end.
  virtual Stream<QString> chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                               const AiChatOptions& options = {}) = 0;
  // Without tool support of its own a provider answers with its plain chat at
  // level low: the non-empty chunks joined, no calls, no usage.
  virtual AiOutcome<AiToolResponse> chatWithTools(const std::vector<ChatMessage>& messages,
                                                  const QString& systemPrompt,
                                                  const std::vector<AiToolDefinition>& tools);
  virtual AiOutcome<QStringList> listModels() = 0;
  virtual AiOutcome<void> testConnection() = 0;
  // The connection test, then the model list, as the settings screen asks
  // for them; a provider whose test is its model list asks only once. Keep
  // the provider alive until it has finished.
  virtual AiOutcome<QStringList> testAndListModels();
};

// The providers this layer knows.
struct AiProviderInfo {
  QString id;
  QString displayName;
  QString defaultModel;  // empty: the server chooses
};
const std::vector<AiProviderInfo>& aiProviderTable();
const AiProviderInfo* findAiProvider(const QString& id);

// A call the model asked for: described as "name(k1, k2)", with the risk of
// the first definition of that name (safe for none), pending. Arguments that
// are not an object fail the call alone ("The arguments of <name> could not
// be read").
AiToolCall buildToolCall(const std::string& id, const std::string& name, const Json& arguments,
                         const std::vector<AiToolDefinition>& tools);

}  // namespace tellwick::ai
