#pragma once

// The chat's view of the backend (AiChatBackend) over SupabaseService: the
// process-wide client, its signed-in session and refresh, and the loaded
// configuration. Made once at the composition root.

#include <memory>

#include "features/ai/bloc/ai_chat_bloc.h"

namespace tellwick::ai {

std::shared_ptr<AiChatBackend> makeSupabaseChatBackend();

}  // namespace tellwick::ai
