/*
 * Carries provider requests from sending to a final result, as a stream of text chunks or as one
 * whole reply, and turns failures into AiProviderError. Both kinds go through AiRetryHelper and,
 * after a 401, are sent once more if a refresher brings a new session. For a stream,
 * openChatStream sets up a ChatFlight: start sends, onHead judges the head and attaches to the
 * body, each line is split into chunks for the controller, and finish or cancel ends it.
 */
#include "features/ai/data/providers/ai_requests.h"

#include <QFutureWatcher>
#include <QTimer>

#include "platform/stream/stream.h"

namespace tellwick::ai {

namespace {

// Calls `done` once on this thread with the refresher's answer; a refresh
// that failed, threw or was cancelled answers false.
void whenRefreshed(const AiSessionRefresher& refresh, std::function<void(bool)> done) {
  QFuture<bool> asked;
  try {
    asked = refresh();
  } catch (...) {
    // Deferred, so that done does not run before whenRefreshed has returned to its caller.
    QTimer::singleShot(0, [done] { done(false); });
    return;
  }
  auto* watcher = new QFutureWatcher<bool>();
  QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done] {
    watcher->deleteLater();
    bool renewed = false;
    try {
      const QFuture<bool> answer = watcher->future();
      // A finished future may hold no result, and result() may be asked only when there is one.
      renewed = !answer.isCanceled() && answer.resultCount() > 0 && answer.result();
    } catch (...) {
      renewed = false;
    }
    done(renewed);
  });
  // Set after the connection is made, so the finish of an already completed future is not missed.
  watcher->setFuture(asked);
}

// With buildRequest the request is built anew for each attempt, so a repeat after a refresh can
// carry the new session's headers; otherwise the fixed request is sent again.
AiHttpRequest requestOf(const AiStreamPlan& plan) { return plan.buildRequest ? plan.buildRequest() : plan.request; }

// One chat stream from its first listener to its end. The stream's hooks
// hold it until the controller closes.
struct ChatFlight : std::enable_shared_from_this<ChatFlight> {
  StreamController<QString> controller;
  std::shared_ptr<TimerSource> timers;
  AiNetwork network;
  AiStreamPlan plan;
  bool started = false;
  // Set by finish or cancel, whichever comes first; heads, lines and chunks that come later are
  // ignored.
  bool ended = false;
  bool sawEndLine = false;
  bool repeated = false;  // the one repeat after a refreshed session is under way or done
  AiRetryHelper::Cancel cancelRetry;
  std::shared_ptr<AiLineStream> body;

  void start() {
    if (started) return;
    started = true;
    std::weak_ptr<ChatFlight> weak = weak_from_this();
    cancelRetry = AiRetryHelper::withStreamRetry(
        timers,
        [weak, timers = timers, network = network](AiReplyHandler done) {
          auto self = weak.lock();
          if (!self) return;
          sendStreamedRequest(network, timers, requestOf(self->plan), std::move(done));
        },
        [weak](AiHttpReply head) {
          if (auto self = weak.lock()) self->onHead(std::move(head));
        });
  }

  void onHead(AiHttpReply head) {
    // A head that arrives after the end is dropped here together with its stream, which aborts the
    // reply.
    if (ended) return;
    if (auto failure = transportFailure(head, plan.connectionText)) return finish(std::move(failure));
    // Must come before failureOf, which may turn the 401 into a failure. If the refresh succeeds
    // but the second head is 401 too, `repeated` is already set, so that head goes on to failureOf
    // and no second refresh is asked for.
    if (head.status == 401 && plan.refreshSession && !repeated) return repeatAfterRefresh(std::move(head));
    if (auto failure = plan.failureOf(head)) return finish(std::move(failure));
    body = std::move(head.stream);
    if (!body) return finish(AiProviderError::connection());
    std::weak_ptr<ChatFlight> weak = weak_from_this();
    body->listen(
        [weak](const QString& line) {
          auto self = weak.lock();
          if (!self || self->ended) return;
          if (self->plan.readLine) {
            if (auto failure = self->plan.readLine(line)) return self->finish(std::move(failure));
          }
          if (self->plan.isEndLine && self->plan.isEndLine(line)) self->sawEndLine = true;
          self->plan.chunksOf(line, [&self](const QString& chunk) {
            // Checked for each chunk, because one line may give several and the listener may leave
            // between them.
            if (!self->ended) self->controller.add(chunk);
          });
        },
        [weak](LineStreamEnd end) {
          auto self = weak.lock();
          if (!self) return;
          switch (end) {
            case LineStreamEnd::finished:
              // For a plan with an end line, a body that closes normally without it was cut short:
              // the chunks already sent stand, and an error follows them. Without isEndLine a
              // normal close is a success.
              if (self->plan.isEndLine && !self->sawEndLine) {
                return self->finish(self->lostConnection());
              }
              return self->finish(std::nullopt);
            case LineStreamEnd::lineTimeout:
            case LineStreamEnd::headersTimeout: return self->finish(AiProviderError::timeout());
            case LineStreamEnd::malformedUtf8:
            case LineStreamEnd::lineTooLong: return self->finish(AiProviderError::parse());
            case LineStreamEnd::failed: return self->finish(self->lostConnection());
            case LineStreamEnd::aborted: return self->finish(std::nullopt);
          }
        });
  }

  // The refused head stands unless a new session came back; then the
  // request goes once more, signed anew, and its head is the one read.
  void repeatAfterRefresh(AiHttpReply refused) {
    repeated = true;
    refused.stream.reset();
    std::weak_ptr<ChatFlight> weak = weak_from_this();
    whenRefreshed(plan.refreshSession, [weak, refused = std::move(refused)](bool renewed) mutable {
      auto self = weak.lock();
      if (!self || self->ended) return;
      if (!renewed) return self->onHead(std::move(refused));
      // This repeat goes outside withStreamRetry, so it is sent once whatever its status.
      sendStreamedRequest(self->network, self->timers, requestOf(self->plan), [weak](AiHttpReply head) {
        if (auto again = weak.lock()) again->onHead(std::move(head));
      });
    });
  }

  // Cut off after the head: the service was reached, so the failure keeps
  // its kind, in the service's own words where it has them.
  AiProviderError lostConnection() const {
    AiProviderError failure = AiProviderError::connection();
    if (!plan.connectionText.isEmpty()) failure.message = plan.connectionText;
    return failure;
  }

  // The listener left: stop reading, and close once the hook has returned.
  void cancel() {
    if (ended) return;
    ended = true;
    dropBody();
    if (cancelRetry) cancelRetry();
    QTimer::singleShot(0, [self = shared_from_this()] { self->controller.close(); });
  }

  void finish(std::optional<AiProviderError> failure) {
    if (ended) return;
    ended = true;
    // Closing the controller can release the hooks that own this flight, so it holds itself until
    // finish returns.
    auto keep = shared_from_this();
    dropBody();
    if (failure) controller.addError(failure->toStreamError());
    controller.close();
  }

  // The body may be the caller: it goes once the call has returned.
  void dropBody() {
    if (!body) return;
    body->abort();
    QTimer::singleShot(0, [gone = std::move(body)] {});
  }
};

}  // namespace

std::optional<AiProviderError> accessOrRateFailure(const AiHttpReply& reply, const AiStatusTexts& texts) {
  // The service's own access text wins over the rate limit message if it covers 429 as well.
  if (auto text = texts.access(reply.status)) return AiProviderError::service(*text);
  if (reply.status == 429) return AiProviderError::service(AiRetryHelper::rateLimitMessage(reply.headers));
  return std::nullopt;
}

AiProviderError statusFailure(const AiHttpReply& reply, const AiStatusTexts& texts, const QByteArray* body) {
  if (auto failure = accessOrRateFailure(reply, texts)) return std::move(*failure);
  return AiProviderError::service(texts.status(reply.status, body));
}

std::function<std::optional<AiProviderError>(const AiHttpReply& head)> headFailureOf(AiStatusTexts texts) {
  return [texts](const AiHttpReply& head) -> std::optional<AiProviderError> {
    // Only 200 passes: a 302, which startReply does not let Qt follow, becomes a failure like a
    // 500. The body has not been read at this point, hence the null pointer.
    if (head.status == 200) return std::nullopt;
    return statusFailure(head, texts, nullptr);
  };
}

std::optional<AiProviderError> transportFailure(const AiHttpReply& reply, const QString& connectionText) {
  switch (reply.transport) {
    case AiTransport::answered: return std::nullopt;
    case AiTransport::timeout: return AiProviderError::timeout();
    case AiTransport::connection: break;
  }
  // With a text of its own the service gets a failure of the service kind, unlike lostConnection,
  // which keeps the connection kind; Qt's text stays in `detail`.
  if (connectionText.isEmpty()) return AiProviderError::connection(reply.detail);
  AiProviderError failure = AiProviderError::service(connectionText);
  failure.detail = reply.detail;
  return failure;
}

void sendWholeSigned(const std::shared_ptr<TimerSource>& timers, const AiNetwork& network,
                     std::function<AiHttpRequest()> build, AiSessionRefresher refreshSession, AiReplyHandler done) {
  auto buildShared = std::make_shared<std::function<AiHttpRequest()>>(std::move(build));
  AiRetryHelper::withRetry(
      timers,
      [timers, network, buildShared](AiReplyHandler sent) {
        sendWholeRequest(network, timers, (*buildShared)(), std::move(sent));
      },
      [timers, network, buildShared, refreshSession = std::move(refreshSession),
       done = std::move(done)](AiHttpReply reply) mutable {
        // Everything but an answered 401 goes straight to done, and so does a 401 without a
        // refresher. After a successful refresh the request is built and sent once more outside
        // withRetry, and that reply is final even if it is 401 again; after a failed refresh the
        // first 401 is handed on.
        if (reply.transport != AiTransport::answered || reply.status != 401 || !refreshSession) {
          return done(std::move(reply));
        }
        whenRefreshed(refreshSession, [timers, network, buildShared, done, refused = std::move(reply)](
                                          bool renewed) mutable {
          if (!renewed) return done(std::move(refused));
          sendWholeRequest(network, timers, (*buildShared)(), std::move(done));
        });
      });
}

AiOutcome<void> succeedsWhenListed(const AiOutcome<QStringList>& models) {
  return AiOutcome<QStringList>(models).then(
      [](const Result<QStringList, AiProviderError>& listed) -> Result<void, AiProviderError> {
        // Only the error is passed on; an empty list of models still counts as success.
        if (!listed.ok()) return fail(listed.error());
        return {};
      });
}

Stream<QString> openChatStream(const std::shared_ptr<TimerSource>& timers, const AiNetwork& network,
                               AiStreamPlan plan) {
  auto flight = std::make_shared<ChatFlight>();
  flight->timers = timers;
  flight->network = network;
  flight->plan = std::move(plan);
  // The flight owns the controller and the hooks own the flight, so the caller needs to hold only
  // the stream. That circle lasts until the controller closes, so a new way of ending a flight
  // must close it too.
  flight->controller = StreamController<QString>(StreamController<QString>::Hooks{
      [flight] { flight->start(); },
      [flight] { flight->cancel(); },
  });
  return flight->controller.stream();
}

}  // namespace tellwick::ai
