#pragma once

// The two shapes every keyed provider's request takes, over the retry rule:
// a streamed chat whose body lines become text chunks, and a whole request
// whose reply becomes one value. Time-outs and lost connections keep their
// own error kinds.

#include <QPromise>
#include <functional>
#include <memory>
#include <optional>

#include "features/ai/data/providers/ai_http.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/data/providers/ai_retry_helper.h"

namespace tellwick::ai {

struct AiStreamPlan {
  AiHttpRequest request;
  // When set, every attempt sends what this builds instead of `request`
  // (headers signed with the session current at that moment).
  std::function<AiHttpRequest()> buildRequest;
  // When set, a head of 401 asks it for a new session; when one came back
  // the request is built and sent once more, without the retry rule.
  AiSessionRefresher refreshSession;
  // The failure a head stands for (any status but 200), or none.
  std::function<std::optional<AiProviderError>(const AiHttpReply& head)> failureOf;
  // Hands on the chunks one body line holds.
  std::function<void(const QString& line, const std::function<void(const QString&)>& emitChunk)> chunksOf;
  // Reads what a line carries besides text, before its chunks; a failure
  // ends the stream with it.
  std::function<std::optional<AiProviderError>(const QString& line)> readLine;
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

// How a keyed service's failing statuses read: 401 and 403 its own texts,
// 429 the wait the reply asks for, any other its status text.
struct AiStatusTexts {
  std::optional<QString> (*access)(int status);
  QString (*status)(int status, const QByteArray* body);
};

// The 401, 403 or 429 failure of a reply, or none.
std::optional<AiProviderError> accessOrRateFailure(const AiHttpReply& reply, const AiStatusTexts& texts);
// The failure a reply stands for, its body read when `body` is given (the
// body of a failed stream is not).
AiProviderError statusFailure(const AiHttpReply& reply, const AiStatusTexts& texts, const QByteArray* body);
// A stream plan's `failureOf` for a keyed service.
std::function<std::optional<AiProviderError>(const AiHttpReply& head)> headFailureOf(AiStatusTexts texts);

// A connection test that lists the models: it fails exactly when the list fails.
AiOutcome<void> succeedsWhenListed(const AiOutcome<QStringList>& models);

// Sends `build`'s request under the retry rule. With `refreshSession`, a
// 401 asks for a new session and, when one came back, the request is built
// and sent once more without the retry rule; that reply is the one read.
void sendWholeSigned(const std::shared_ptr<TimerSource>& timers, const AiNetwork& network,
                     std::function<AiHttpRequest()> build, AiSessionRefresher refreshSession, AiReplyHandler done);

template <class T>
AiOutcome<T> sendWhole(const std::shared_ptr<TimerSource>& timers, const AiNetwork& network,
                       std::function<AiHttpRequest()> build, AiSessionRefresher refreshSession,
                       std::function<Result<T, AiProviderError>(const AiHttpReply& reply)> read,
                       const QString& connectionText = {}) {
  auto promise = std::make_shared<QPromise<Result<T, AiProviderError>>>();
  promise->start();
  AiOutcome<T> future = promise->future();
  sendWholeSigned(timers, network, std::move(build), std::move(refreshSession),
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

template <class T>
AiOutcome<T> sendWhole(const std::shared_ptr<TimerSource>& timers, const AiNetwork& network,
                       const AiHttpRequest& request,
                       std::function<Result<T, AiProviderError>(const AiHttpReply& reply)> read,
                       const QString& connectionText = {}) {
  return sendWhole<T>(
      timers, network, [request] { return request; }, {}, std::move(read), connectionText);
}

}  // namespace tellwick::ai
