#pragma once

// The one retry rule of every request to a model's service: a request is
// made at most twice. A time-out is repeated once after 2 s; a 429 or a
// status of 500 or above once after the wait the reply asks for; nothing
// else is repeated. The waits run on the TimerSource.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

#include "features/ai/data/providers/ai_http.h"

namespace tellwick {
class TimerSource;
}

namespace tellwick::ai {

class AiRetryHelper {
 public:
  using Attempt = std::function<void(AiReplyHandler)>;
  // Cancels a wait still to come; a request already sent runs on.
  using Cancel = std::function<void()>;

  // For requests whose reply is read whole.
  static Cancel withRetry(const std::shared_ptr<TimerSource>& timers, Attempt attempt, AiReplyHandler done);
  // For streamed requests: a first reply that is repeated is dropped unread.
  static Cancel withStreamRetry(const std::shared_ptr<TimerSource>& timers, Attempt attempt, AiReplyHandler done);

  // "retry-after" as 1 to 30 whole seconds, else 2 s.
  static int retryDelayMs(const QMap<QByteArray, QByteArray>& headers);
  static QString rateLimitMessage(const QMap<QByteArray, QByteArray>& headers);
};

}  // namespace tellwick::ai
