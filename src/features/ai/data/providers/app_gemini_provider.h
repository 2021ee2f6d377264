#pragma once

// The hosted assistant: Gemini-shaped requests to the backend's server
// function "ai-chat-proxy", signed with the signed-in writer's session, so
// no key of the writer's own is needed. The server chooses the model and
// counts the writer's tokens against a monthly budget, whose figures it
// reports in every reply; the provider keeps the latest ones for the chat's
// state holder. A 401 is sent once more after the session was refreshed; an
// exhausted budget fails with its own kind (BudgetExhaustedException).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "features/ai/data/providers/ai_http.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick {
class TimerSource;
class WallClock;
}  // namespace tellwick

namespace tellwick::ai {

inline constexpr char kAppGeminiProviderId[] = "app_gemini";
inline constexpr char kAppGeminiProxyPath[] = "/functions/v1/ai-chat-proxy";
inline constexpr char kAppGeminiModel[] = "gemini-3.1-flash-lite";
inline constexpr std::int64_t kAppAiDefaultBudgetLimit = 1000000;

// The budget figures a reply of the proxy reports.
struct AppAiBudgetMetadata {
  std::int64_t tokensUsedThisMonth = 0;
  std::int64_t budgetLimit = kAppAiDefaultBudgetLimit;

  // From {"tokensUsedThisMonth", "budgetLimit"} (0 and 1000000 when missing;
  // "tokensUsedThisRequest" and "remainingBudget" are read and not kept). A
  // present value that is not an integer, or a value that is no object,
  // fails as an unreadable reply.
  static Result<AppAiBudgetMetadata, AiProviderError> fromJson(const Json& json);
  bool operator==(const AppAiBudgetMetadata&) const = default;
};

class AppGeminiProvider final : public AiProvider {
 public:
  using AccessTokenProvider = std::function<QString()>;

  // `baseUrl` is the backend's address (SUPABASE_URL), `anonKey` its public
  // key (sent as "apikey" only when not empty). `accessTokenProvider` is
  // asked for the session's token at every attempt. Without a refresher a
  // 401 fails at once. `clock` stamps the ids of the calls a reply asks for.
  AppGeminiProvider(QString baseUrl, std::optional<QString> anonKey, AccessTokenProvider accessTokenProvider,
                    AiSessionRefresher sessionRefresher = {}, std::shared_ptr<TimerSource> timers = {},
                    const AiNetworkFactory& network = defaultAiNetworkFactory(), std::shared_ptr<WallClock> clock = {});

  QString id() const override { return QString::fromLatin1(kAppGeminiProviderId); }
  QString displayName() const override { return QStringLiteral("Gemini Flash"); }

  Stream<QString> chat(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                       const AiChatOptions& options = {}) override;
  AiOutcome<AiToolResponse> chatWithTools(const std::vector<ChatMessage>& messages, const QString& systemPrompt,
                                          const std::vector<AiToolDefinition>& tools) override;
  // The one model the server uses; no request is made.
  AiOutcome<QStringList> listModels() override;
  AiOutcome<void> testConnection() override;
  AiOutcome<QStringList> testAndListModels() override { return listModels(); }

  const QString& baseUrl() const { return baseUrl_; }
  const std::optional<QString>& anonKey() const { return anonKey_; }
  bool hasSessionRefresher() const { return bool(sessionRefresher_); }
  // The figures of the most recent request; cleared when a request starts.
  std::optional<AppAiBudgetMetadata> lastBudgetMetadata() const { return *lastBudget_; }

 private:
  QString proxyUrl() const;
  AiHttpRequest buildRequest(const QByteArray& body, int timeoutMs) const;
  std::function<AiHttpRequest()> signedRequest(AiHttpRequest request) const;

  QString baseUrl_;
  std::optional<QString> anonKey_;
  AccessTokenProvider accessTokenProvider_;
  AiSessionRefresher sessionRefresher_;
  std::shared_ptr<TimerSource> timers_;
  AiNetwork network_;
  std::shared_ptr<WallClock> clock_;
  // Shared with the requests under way, which may outlive the provider.
  std::shared_ptr<std::optional<AppAiBudgetMetadata>> lastBudget_;
};

// The failure a status of the proxy stands for, or none for 200. `body` is
// the reply of a tool chat (a streamed one gives none): it holds a 402's
// figures.
std::optional<AiProviderError> appGeminiStatusFailure(int status, const QByteArray* body);

// A streamed line of the proxy: the figures of its "_budgetMetadata" event
// (a failure when they are unreadable), or none for any other line.
std::optional<Result<AppAiBudgetMetadata, AiProviderError>> appGeminiBudgetOfLine(const QString& line);
// The texts of a streamed line's first candidate in order, thought parts left out.
QStringList appGeminiTextsOfLine(const QString& line);

}  // namespace tellwick::ai
