#pragma once

// The two shapes every keyed provider's request takes, over the retry rule:
// a streamed chat whose body lines become text chunks, and a whole request
// whose reply becomes one value. Time-outs and lost connections keep their
// own error kinds.

#include <QPromise>
#include <functional>
#include <memory>
#include <optional>

#include "features/ai/domain/providers/ai_http.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/domain/providers/ai_retry_helper.h"

namespace tellwick::ai {

struct AiStreamPlan {
  AiHttpRequest request;
  // The failure a head stands for (any status but 200), or none.
  std::function<std::optional<AiProviderError>(const AiHttpReply& head)> failureOf;
  // Hands on the chunks one body line holds.
  std::function<void(const QString& line, const std::function<void(const QString&)>& emitChunk)> chunksOf;
  // Tells the line a complete body ends with, when the service sends one: a
  // body closed without it was cut off, which the transport cannot always tell.
  std::function<bool(const QString& line)> isEndLine;
  // The writer's text for a lost connection, when the service has its own
  // (a local server that is not running). A request that never got a head is
  // then the service's failure; a body cut off stays a lost connection.
  QString connectionText;
};

// Lazy: the request goes out when the stream is first listened to.
Stream<QString> openChatStream(const std::shared_ptr<TimerSource>& timers, const AiNetwork& network,
                               AiStreamPlan plan);

// None when the reply was answered; else its time-out or lost connection,
// the latter with `connectionText` when one is given.
std::optional<AiProviderError> transportFailure(const AiHttpReply& reply, const QString& connectionText = {});

// A connection test that lists the models: it fails exactly when the list fails.
AiOutcome<void> succeedsWhenListed(const AiOutcome<QStringList>& models);

template <class T>
AiOutcome<T> sendWhole(const std::shared_ptr<TimerSource>& timers, const AiNetwork& network,
                       const AiHttpRequest& request,
                       std::function<Result<T, AiProviderError>(const AiHttpReply& reply)> read,
                       const QString& connectionText = {}) {
  auto promise = std::make_shared<QPromise<Result<T, AiProviderError>>>();
  promise->start();
  AiOutcome<T> future = promise->future();
  AiRetryHelper::withRetry(
      timers,
      [timers, network, request](AiReplyHandler done) { sendWholeRequest(network, timers, request, std::move(done)); },
      [promise, read = std::move(read), connectionText](AiHttpReply reply) {
        if (auto failure = transportFailure(reply, connectionText)) {
          promise->addResult(fail(std::move(*failure)));
        } else {
          promise->addResult(read(reply));
        }
        promise->finish();
      });
  return future;
}

}  // namespace tellwick::ai
