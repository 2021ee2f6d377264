#pragma once

// OpenAI's chat-completions interface with the writer's own key: plain chat
// streamed as server-sent events, one whole request per tool turn, the chat
// models of the account, and a key test that lists them.

#include <QString>
#include <memory>

#include "features/ai/data/providers/ai_http.h"
#include "features/ai/domain/providers/ai_provider.h"

namespace tellwick {
class TimerSource;
}

namespace tellwick::ai {

inline constexpr char kOpenAiDefaultOrigin[] = "https://api.openai.com";
inline constexpr char kOpenAiDefaultModel[] = "gpt-4o";

class OpenAiProvider final : public AiProvider {
 public:
  // An empty model is the default one; `origin` is scheme, host and port.
  OpenAiProvider(QString apiKey, QString model = {}, QString origin = QString::fromLatin1(kOpenAiDefaultOrigin),
                 std::shared_ptr<TimerSource> timers = {}, const AiNetworkFactory& network = defaultAiNetworkFactory());

  QString id() const override { return QStringLiteral("openai"); }
  QString displayName() const override { return QStringLiteral("OpenAI"); }
  const QString& model() const { return model_; }

  Stream<QString> chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                       const AiChatOptions& options = {}) override;
  AiOutcome<AiToolResponse> chatWithTools(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                          const std::vector<AiToolDefinition>& tools) override;
  AiOutcome<QStringList> listModels() override;
  AiOutcome<void> testConnection() override;
  // The test is the model list: one request gives both.
  AiOutcome<QStringList> testAndListModels() override { return listModels(); }

 private:
  AiHttpRequest request(const QByteArray& method, const QString& path, int timeoutMs) const;

  QString apiKey_;
  QString model_;
  QString origin_;
  std::shared_ptr<TimerSource> timers_;
  AiNetwork network_;
};

}  // namespace tellwick::ai
