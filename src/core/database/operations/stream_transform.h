#pragma once

// A stream derived from another one: each source value goes through a
// handler that may emit, fail or drop; source errors pass through unless a
// handler for them says otherwise. The source is listened to only while the
// derived stream has listeners, and the derived stream ends with the source.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/stream/stream.h"

namespace tellwick::database {

template <class From, class To>
Stream<To> transformStream(Stream<From> source, std::function<void(const From&, StreamController<To>&)> onData,
                           std::function<void(const std::string&, StreamController<To>&)> onError = {}) {
  struct State {
    Stream<From> source;
    std::function<void(const From&, StreamController<To>&)> onData;
    std::function<void(const std::string&, StreamController<To>&)> onError;
    Subscription subscription;
    StreamController<To> out;
  };
  auto state = std::make_shared<State>();
  state->source = std::move(source);
  state->onData = std::move(onData);
  state->onError = std::move(onError);
  std::weak_ptr<State> weak = state;
  // The first-listen hook holds the state; closing the output drops the
  // hooks, so the state lives exactly as long as the source.
  state->out = StreamController<To>(typename StreamController<To>::Hooks{
      .onFirstListen =
          [state, weak] {
            state->subscription = state->source.listen(
                [weak](const From& value) {
                  if (auto s = weak.lock()) s->onData(value, s->out);
                },
                [weak](const std::string& error) {
                  auto s = weak.lock();
                  if (!s) return;
                  if (s->onError) s->onError(error, s->out);
                  else s->out.addError(error);
                },
                [weak] {
                  if (auto s = weak.lock()) s->out.close();
                });
          },
      .onLastCancel =
          [weak] {
            if (auto s = weak.lock()) s->subscription.cancel();
          }});
  return state->out.stream();
}

// Each value mapped by `map`; errors pass through.
template <class From, class To>
Stream<To> mapStream(Stream<From> source, std::function<To(const From&)> map) {
  return transformStream<From, To>(std::move(source),
                                   [map = std::move(map)](const From& value, StreamController<To>& out) {
                                     out.add(map(value));
                                   });
}

}  // namespace tellwick::database
