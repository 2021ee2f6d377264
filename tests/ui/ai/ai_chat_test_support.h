#pragma once

// The chat views' test seam: plain cubits whose states a test sets, an event
// recorder in place of the chat's state holder, and the settings route as a
// list of pushes whose closing the test chooses.

#include <functional>
#include <string>
#include <type_traits>
#include <memory>
#include <vector>

#include "features/ai/bloc/ai_chat_view_sources.h"
#include "platform/state/cubit.h"

namespace tellwick::ai::testing {

template <class State>
class SettableCubit : public Cubit<State> {
 public:
  explicit SettableCubit(State initial = {}) : Cubit<State>(std::move(initial)) {}
  void set(State next) { this->emitState(std::move(next)); }
};

struct EventRecorder {
  std::vector<std::shared_ptr<const AiChatEvent>> events;

  AiChatSend sink() {
    return [this](std::shared_ptr<const AiChatEvent> event) { events.push_back(std::move(event)); };
  }
  template <class E>
  std::vector<E> of() const {
    std::vector<E> found;
    for (const auto& event : events) {
      if (const auto* typed = dynamic_cast<const E*>(event.get())) found.push_back(*typed);
    }
    return found;
  }
  // One field of each recorded E (the events compare by dynamic type only).
  template <class E, class F>
  auto fieldOf(F field) const {
    std::vector<std::decay_t<std::invoke_result_t<F, const E&>>> values;
    for (const E& event : of<E>()) values.push_back(std::invoke(field, event));
    return values;
  }
};

struct ChatViewsHarness {
  SettableCubit<AiChatState> chat;
  SettableCubit<AiBudgetState> budget;
  EventRecorder recorder;
  // Each push of the settings route, with what runs when that screen closes.
  std::vector<std::function<void()>> settingsPushes;
  std::shared_ptr<TimerSource> timers;

  AiChatViewSources sources() {
    return AiChatViewSources{chat, recorder.sink(), budget,
                             [this](std::function<void()> onClosed) { settingsPushes.push_back(std::move(onClosed)); },
                             timers};
  }
};

}  // namespace tellwick::ai::testing
