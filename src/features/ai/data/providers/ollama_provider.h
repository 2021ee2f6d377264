#pragma once

// An Ollama server of the writer's own, local or on their network: plain
// chat streamed as newline-delimited JSON, the models pulled on it, and a
// test that lists them. It has no tool support of its own, so a tool turn is
// the plain chat's whole reply. No key.

#include <QString>
#include <memory>
#include <optional>

#include "features/ai/data/providers/ai_http.h"
#include "features/ai/domain/providers/ai_provider.h"

namespace tellwick {
class TimerSource;
}

namespace tellwick::ai {

inline constexpr char kOllamaDefaultBaseUrl[] = "http://localhost:11434";
inline constexpr char kOllamaDefaultModel[] = "llama3";

class OllamaProvider final : public AiProvider {
 public:
  // An empty model is the default one. Check the base with validateBaseUrl first.
  explicit OllamaProvider(QString baseUrl = QString::fromLatin1(kOllamaDefaultBaseUrl), QString model = {},
                          std::shared_ptr<TimerSource> timers = {},
                          const AiNetworkFactory& network = defaultAiNetworkFactory());

  QString id() const override { return QStringLiteral("ollama"); }
  QString displayName() const override { return QStringLiteral("Ollama (Local)"); }
  bool supportsToolCalling() const override { return false; }
  const QString& baseUrl() const { return baseUrl_; }
  const QString& model() const { return model_; }

  Stream<QString> chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                       const AiChatOptions& options = {}) override;
  AiOutcome<QStringList> listModels() override;
  AiOutcome<void> testConnection() override;
  // The test is the model list: one request gives both.
  AiOutcome<QStringList> testAndListModels() override { return listModels(); }

  // The writer's text when a plain-HTTP base names a host that is neither
  // this computer nor a literal private IPv4 address; none when the base may be used.
  static std::optional<QString> validateBaseUrl(const QString& baseUrl);
  static bool isLocalOrPrivateHost(const QString& host);

 private:
  QString baseUrl_;
  QString model_;
  std::shared_ptr<TimerSource> timers_;
  AiNetwork network_;
};

}  // namespace tellwick::ai
