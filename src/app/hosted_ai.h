#pragma once

// The hosted assistant as the composition root builds it: from the backend's
// configuration (SUPABASE_URL, SUPABASE_ANON_KEY) and the signed-in
// writer's session, which the provider reads anew for every request.

#include <memory>

namespace tellwick::ai {
class AppGeminiProvider;
}

namespace tellwick::app {

// A backend client exists, a writer is signed in and SUPABASE_URL is set.
bool hostedAiAvailable();

// The hosted provider, or null when it is not available. With a refresher a
// 401 asks the backend for a new session once (the chat); without, a 401
// fails at once (the consistency check).
std::shared_ptr<ai::AppGeminiProvider> makeHostedAiProvider(bool withSessionRefresher);

}  // namespace tellwick::app
