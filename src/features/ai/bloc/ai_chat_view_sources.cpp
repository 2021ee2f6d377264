/*
 * Adapts the bloc to AiChatSend; the bloc must outlive the function returned.
 */
#include "features/ai/bloc/ai_chat_view_sources.h"

#include "features/ai/bloc/ai_chat_bloc.h"

namespace tellwick::ai {

AiChatSend sendTo(AiChatBloc& bloc) {
  return [&bloc](std::shared_ptr<const AiChatEvent> event) { bloc.add(std::move(event)); };
}

}  // namespace tellwick::ai
