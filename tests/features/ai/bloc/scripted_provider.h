#pragma once

// A provider inside the test process for the chat's own logic: tool turns
// answer from a queue (no calls once it is empty), chats stream from a
// controller the test drives. The network paths run against the test
// backend's fakes instead (ai_chat_fakes_test.cpp).

#include <QPromise>
#include <deque>
#include <memory>
#include <optional>

#include "features/ai/domain/providers/ai_provider.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai::testing {

// The wall clock at a time the test sets.
class FixedWallClock final : public WallClock {
 public:
  qint64 nowUs() const override { return now; }
  qint64 now = 1765972800LL * 1000000;  // 2025-12-17 12:00 UTC
};

class ScriptedProvider final : public AiProvider {
 public:
  explicit ScriptedProvider(QString name = QStringLiteral("Scripted"), bool tools = true)
      : name_(std::move(name)), tools_(tools) {}

  QString id() const override { return QStringLiteral("scripted"); }
  QString displayName() const override { return name_; }
  bool supportsToolCalling() const override { return tools_; }

  Stream<QString> chat(const std::vector<ChatMessage>& messages, const QString&, const AiChatOptions& options) override {
    chats.push_back(messages);
    levels.push_back(options.thinkingLevel);
    reply = std::make_shared<StreamController<QString>>();
    return reply->stream();
  }
  AiOutcome<AiToolResponse> chatWithTools(const std::vector<ChatMessage>& messages, const QString& prompt,
                                          const std::vector<AiToolDefinition>& tools) override {
    turns.push_back(messages);
    prompts.push_back(prompt);
    toolCounts.push_back(tools.size());
    if (held) return held->future();
    Result<AiToolResponse, AiProviderError> answer = AiToolResponse{QStringLiteral("Done."), {}, {}};
    if (!answers.empty()) {
      answer = std::move(answers.front());
      answers.pop_front();
    }
    QPromise<Result<AiToolResponse, AiProviderError>> promise;
    promise.start();
    promise.addResult(std::move(answer));
    promise.finish();
    return promise.future();
  }
  AiOutcome<QStringList> listModels() override {
    QPromise<Result<QStringList, AiProviderError>> promise;
    promise.start();
    promise.addResult(QStringList{QStringLiteral("m1")});
    promise.finish();
    return promise.future();
  }
  AiOutcome<void> testConnection() override {
    QPromise<Result<void, AiProviderError>> promise;
    promise.start();
    promise.addResult(Result<void, AiProviderError>());
    promise.finish();
    return promise.future();
  }

  // A tool turn that answers with these calls (and text).
  void answerWithCalls(std::vector<AiToolCall> calls, QString text = {}) {
    answers.push_back(AiToolResponse{text.isEmpty() ? std::nullopt : std::optional<QString>(text), std::move(calls), {}});
  }
  void answerWithError(AiProviderError error) { answers.push_back(fail(std::move(error))); }

  std::deque<Result<AiToolResponse, AiProviderError>> answers;
  // Set: tool turns wait on it.
  std::optional<QPromise<Result<AiToolResponse, AiProviderError>>> held;
  std::shared_ptr<StreamController<QString>> reply;
  std::vector<std::vector<ChatMessage>> chats;
  std::vector<std::optional<AiThinkingLevel>> levels;
  std::vector<std::vector<ChatMessage>> turns;
  std::vector<QString> prompts;
  std::vector<std::size_t> toolCounts;

 private:
  QString name_;
  bool tools_;
};

}  // namespace tellwick::ai::testing
