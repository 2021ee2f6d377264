/*
 * Each method asks SupabaseService afresh and stores nothing, so the object holds no state of its
 * own. Sessions are cut down to the two fields the chat needs, and failures become plain text.
 */
#include "features/ai/presentation/services/supabase_chat_backend.h"

#include <QFuture>

#include "core/backend/supabase_service.h"

namespace tellwick::ai {

namespace {

// No session stays nullopt, so signed out is told apart from a session whose token is empty.
std::optional<AiBackendSession> chatSession(const std::optional<AuthSession>& session) {
  if (!session) return std::nullopt;
  return AiBackendSession{session->accessToken, session->expiresAt};
}

class SupabaseChatBackend final : public AiChatBackend {
 public:
  bool hasClient() const override { return SupabaseService::isAvailable(); }

  std::optional<AiBackendSession> currentSession() const override {
    auto client = SupabaseService::requireClient();
    if (!client.ok()) return std::nullopt;
    return chatSession(client.value()->auth().currentSession());
  }

  QFuture<Result<std::optional<AiBackendSession>, QString>> refreshSession() override {
    using Refreshed = Result<std::optional<AiBackendSession>, QString>;
    auto client = SupabaseService::requireClient();
    // Without a client the future is already finished with the error text, so callers handle
    // failure in one place.
    if (!client.ok()) return QtFuture::makeReadyFuture(Refreshed(fail(client.error().toString())));
    return client.value()->auth().refreshSession().then([](const Result<AuthSession, AuthClientError>& refreshed) {
      if (!refreshed.ok()) return Refreshed(fail(refreshed.error().message));
      // A refresh that succeeds always carries a session, since the value given to chatSession is
      // never nullopt.
      return Refreshed(chatSession(refreshed.value()));
    });
  }

  std::optional<QString> configValue(const QString& key) const override {
    return SupabaseService::readConfigValue(key);
  }
};

}  // namespace

std::shared_ptr<AiChatBackend> makeSupabaseChatBackend() { return std::make_shared<SupabaseChatBackend>(); }

}  // namespace tellwick::ai
