#pragma once

// One edit of a loaded project's state, as the tags' and the collections'
// state holders make them: the call runs against the loaded state; its
// answer lands only while the same project is still loaded (one opened
// during the call keeps its own state); a failure keeps the state and sets
// the writer's message, a success applies the answer and clears it.

#include <type_traits>
#include <utility>
#include <variant>

namespace tellwick {

// `current()` reads the holder's state; `logFailure(error)` logs a failed call.
template <class Loaded, class Value, class Current, class Call, class Apply, class LogFailure, class Emit>
void changeLoadedProject(Current current, const char* failureText, Call call, Apply apply, LogFailure logFailure,
                         Emit& emitter) {
  const auto* before = std::get_if<Loaded>(&current());
  if (!before) return;  // dropped without touching the database
  const auto project = before->projectId;
  auto result = call(*before);
  const auto* now = std::get_if<Loaded>(&current());
  if (!now || now->projectId != project) return;
  Loaded next = *now;
  if (!result) {
    logFailure(result.error());
    next.errorMessage = failureText;
  } else {
    if constexpr (std::is_void_v<Value>) apply(next);
    else apply(next, result.value());
    next.errorMessage.reset();
  }
  emitter(std::move(next));
}

}  // namespace tellwick
