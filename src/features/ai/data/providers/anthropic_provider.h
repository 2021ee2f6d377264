#pragma once

// Anthropic's messages interface with the writer's own key: plain chat
// streamed as server-sent events, one whole request per tool turn, a fixed
// model list, and a one-token request as the key test.

#include <QString>
#include <memory>

#include "features/ai/data/providers/ai_http.h"
#include "features/ai/domain/providers/ai_provider.h"

namespace tellwick {
class TimerSource;
}

namespace tellwick::ai {

inline constexpr char kAnthropicDefaultOrigin[] = "https://api.anthropic.com";
inline constexpr char kAnthropicDefaultModel[] = "claude-sonnet-4-20250514";

class AnthropicProvider final : public AiProvider {
 public:
  AnthropicProvider(QString apiKey, QString model = {},
                    QString origin = QString::fromLatin1(kAnthropicDefaultOrigin),
                    std::shared_ptr<TimerSource> timers = {},
                    const AiNetworkFactory& network = defaultAiNetworkFactory());

  QString id() const override { return QStringLiteral("anthropic"); }
  QString displayName() const override { return QStringLiteral("Anthropic"); }
  const QString& model() const { return model_; }

  Stream<QString> chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                       const AiChatOptions& options = {}) override;
  AiOutcome<AiToolResponse> chatWithTools(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                          const std::vector<AiToolDefinition>& tools) override;
  AiOutcome<QStringList> listModels() override;
  // Only a refused key fails it: an unknown model still proves the key.
  AiOutcome<void> testConnection() override;

 private:
  AiHttpRequest request(const QByteArray& body, int timeoutMs) const;

  QString apiKey_;
  QString model_;
  QString origin_;
  std::shared_ptr<TimerSource> timers_;
  AiNetwork network_;
};

}  // namespace tellwick::ai
