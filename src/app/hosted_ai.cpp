/*
 * Decides whether the hosted assistant can be used and builds its provider from the backend's
 * settings and the current session. The provider receives functions instead of fixed values for
 * the token and the session refresh, so both act on the client that exists when they are called.
 */
#include "app/hosted_ai.h"

#include <QCoreApplication>
#include <QPromise>

#include "core/backend/supabase_service.h"
#include "features/ai/data/providers/app_gemini_provider.h"
#include "platform/state/continue_in.h"

namespace tellwick::app {

namespace {

std::optional<QString> currentAccessToken() {
  auto client = SupabaseService::requireClient();
  if (!client.ok()) return std::nullopt;
  // A reference into the client, which the local result holds until the token has been copied out.
  const std::optional<AuthSession>& session = client.value()->auth().currentSession();
  if (!session) return std::nullopt;
  return session->accessToken;
}

}  // namespace

bool hostedAiAvailable() {
  return SupabaseService::isAvailable() && SupabaseService::currentUser().has_value() &&
         SupabaseService::readConfigValue(QString::fromLatin1(kSupabaseUrlKey)).has_value();
}

std::shared_ptr<ai::AppGeminiProvider> makeHostedAiProvider(bool withSessionRefresher) {
  if (!hostedAiAvailable()) return nullptr;
  const std::optional<QString> url = SupabaseService::readConfigValue(QString::fromLatin1(kSupabaseUrlKey));
  const std::optional<QString> anonKey = SupabaseService::readConfigValue(QString::fromLatin1(kSupabaseAnonKeyKey));
  // The session of this moment stands in when the client has none later.
  const QString seen = currentAccessToken().value_or(QString());
  // If the session seen now had token A and the client has B later, B is used; if the client has
  // none, A is.
  auto token = [seen] { return currentAccessToken().value_or(seen); };
  ai::AiSessionRefresher refresher;
  if (withSessionRefresher) {
    refresher = []() -> QFuture<bool> {
      auto client = SupabaseService::requireClient();
      if (!client.ok()) return QtFuture::makeReadyFuture(false);
      return continueIn(QCoreApplication::instance(), client.value()->auth().refreshSession(),
                        [](QFuture<Result<AuthSession, AuthClientError>> refreshed) {
                          // A cancelled or empty future has no result to read, so both tests come
                          // before result().
                          return !refreshed.isCanceled() && refreshed.resultCount() > 0 && refreshed.result().ok();
                        });
    };
  }
  // url holds a value because hostedAiAvailable() checked the same key above; the anonymous key
  // may be absent and stays optional.
  return std::make_shared<ai::AppGeminiProvider>(*url, anonKey, std::move(token), std::move(refresher));
}

}  // namespace tellwick::app
