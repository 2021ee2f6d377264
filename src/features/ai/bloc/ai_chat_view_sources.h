#pragma once

// What the chat panel's views read and where they send: the chat's state, a
// function taking its events, the hosted budget's state, the settings route
// and the clock the instructions wait on. The views look nothing up, so tests
// hand them a plain Cubit and record what they send.

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "features/ai/bloc/ai_budget_state.h"
#include "features/ai/bloc/ai_chat_event.h"
#include "features/ai/bloc/ai_chat_state.h"
#include "platform/state/state_holder.h"

namespace tellwick {
class TimerSource;
}

namespace tellwick::ai {

class AiChatBloc;

using AiChatSend = std::function<void(std::shared_ptr<const AiChatEvent>)>;

template <class E>
requires std::derived_from<std::decay_t<E>, AiChatEvent>
void sendChatEvent(const AiChatSend& send, E&& event) {
  if (send) send(std::make_shared<const std::decay_t<E>>(std::forward<E>(event)));
}

// Hands every event to the bloc's queue.
AiChatSend sendTo(AiChatBloc& bloc);

struct AiChatViewSources {
  StateHolder<AiChatState>& chat;
  AiChatSend send;
  StateHolder<AiBudgetState>& budget;
  // Pushes "/app/settings/ai"; `onClosed` (may be empty) runs once that screen is popped.
  std::function<void(std::function<void()> onClosed)> openAiSettings;
  // The instructions' one-second wait; unset: Qt timers.
  std::shared_ptr<TimerSource> timers;
};

}  // namespace tellwick::ai
