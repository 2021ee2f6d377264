#pragma once

// Google Gemini's content generation with the writer's own key, which
// travels only in the "x-goog-api-key" header: plain chat streamed as
// server-sent events, one whole request per tool turn, the account's gemini-
// models, and a key test that lists them.

#include <QString>
#include <memory>

#include "features/ai/data/providers/ai_http.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/domain/providers/gemini_message_formatter.h"

namespace tellwick {
class TimerSource;
class WallClock;
}  // namespace tellwick

namespace tellwick::ai {

inline constexpr char kGeminiDefaultOrigin[] = "https://generativelanguage.googleapis.com";
inline constexpr char kGeminiDefaultModel[] = "gemini-2.0-flash";

class GeminiProvider final : public AiProvider {
 public:
  // `clock` stamps the ids of the calls a reply asks for.
  GeminiProvider(QString apiKey, QString model = {}, QString origin = QString::fromLatin1(kGeminiDefaultOrigin),
                 std::shared_ptr<TimerSource> timers = {}, const AiNetworkFactory& network = defaultAiNetworkFactory(),
                 std::shared_ptr<WallClock> clock = {});

  QString id() const override { return QStringLiteral("gemini"); }
  QString displayName() const override { return QStringLiteral("Google Gemini"); }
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
  QString modelPath(const char* action) const;

  QString apiKey_;
  QString model_;
  QString origin_;
  std::shared_ptr<TimerSource> timers_;
  AiNetwork network_;
  std::shared_ptr<WallClock> clock_;
};

}  // namespace tellwick::ai
