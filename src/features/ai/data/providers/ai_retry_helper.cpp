/*
 * Both entry points run one routine: it starts an attempt, looks at the first reply, and either
 * hands it to the handler or drops it and starts the same attempt again from a timer. The second
 * reply is handed on whatever it says. A flight object shared by the callbacks carries the timer
 * and the cancel flag; once that flag is set, no later reply reaches the handler.
 */
#include "features/ai/data/providers/ai_retry_helper.h"

#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

constexpr int kTimeoutRetryMs = 2000;

struct RetryFlight {
  std::unique_ptr<Timer> wait;
  bool cancelled = false;
};

AiRetryHelper::Cancel retry(const std::shared_ptr<TimerSource>& timers, AiRetryHelper::Attempt attempt,
                            AiReplyHandler done) {
  auto flight = std::make_shared<RetryFlight>();
  std::weak_ptr<RetryFlight> weak = flight;
  // Held by pointer because the reply handler and the timer's callback both need the attempt after
  // this function has returned.
  auto shared = std::make_shared<AiRetryHelper::Attempt>(std::move(attempt));
  (*shared)([timers, shared, flight, done = std::move(done)](AiHttpReply first) mutable {
    if (flight->cancelled) return;
    // Below zero means no repeat: a lost connection or a 404 goes straight to the handler.
    int waitMs = -1;
    if (first.transport == AiTransport::timeout) {
      waitMs = kTimeoutRetryMs;
    } else if (first.transport == AiTransport::answered && (first.status == 429 || first.status >= 500)) {
      waitMs = AiRetryHelper::retryDelayMs(first.headers);
    }
    if (waitMs < 0) {
      done(std::move(first));
      return;
    }
    first.stream.reset();  // never read
    RetryFlight* self = flight.get();
    self->wait = timers->startSingleShot(waitMs, [shared, flight, done]() mutable {
      if (flight->cancelled) return;
      (*shared)([flight, done](AiHttpReply second) {
        flight->wait.reset();  // its callback holds the flight
        if (!flight->cancelled) done(std::move(second));
      });
    });
  });
  // The handle holds the flight weakly, so keeping it keeps nothing alive, and calling it after
  // the flight is gone does nothing.
  return [weak] {
    if (auto flight = weak.lock()) {
      flight->cancelled = true;
      flight->wait.reset();
    }
  };
}

}  // namespace

AiRetryHelper::Cancel AiRetryHelper::withRetry(const std::shared_ptr<TimerSource>& timers, Attempt attempt,
                                               AiReplyHandler done) {
  return retry(timers, std::move(attempt), std::move(done));
}

AiRetryHelper::Cancel AiRetryHelper::withStreamRetry(const std::shared_ptr<TimerSource>& timers, Attempt attempt,
                                                     AiReplyHandler done) {
  return retry(timers, std::move(attempt), std::move(done));
}

int AiRetryHelper::retryDelayMs(const QMap<QByteArray, QByteArray>& headers) {
  bool ok = false;
  // A count out of range is not clamped: "12" gives 12000, while "0", "45" or a date gives 2000.
  const int seconds = headers.value("retry-after").trimmed().toInt(&ok);
  if (ok && seconds >= 1 && seconds <= 30) return seconds * 1000;
  return 2000;
}

QString AiRetryHelper::rateLimitMessage(const QMap<QByteArray, QByteArray>& headers) {
  const QByteArray value = headers.value("retry-after").trimmed();
  bool ok = false;
  // The text has no upper limit, unlike the wait: "45" is shown as 45 seconds.
  const qlonglong seconds = value.toLongLong(&ok);
  if (!value.isEmpty() && ok) {
    return QStringLiteral("Rate limited. Please try again in %1 seconds.").arg(seconds);
  }
  return QStringLiteral("Rate limited. Please wait a moment and try again.");
}

}  // namespace tellwick::ai
