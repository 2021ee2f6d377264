/*
 * Sends requests over Qt's network classes and reports each outcome as an AiHttpReply, keeping a
 * failed exchange apart from an HTTP error status. Both kinds of request start in startReply. A
 * whole one is collected when its reply finishes; a streamed one hands out an AiLineStream with
 * the head, and a LineStreamReader then feeds lines and the end into it. Flights and streams share
 * ownership of the network manager, so it outlasts their replies.
 */
#include "features/ai/data/providers/ai_http.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include "platform/net/network_access.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

QNetworkReply* startReply(QNetworkAccessManager& network, const AiHttpRequest& request) {
  QNetworkRequest http(request.url);
  for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);
  // A service that redirects elsewhere would take the key along.
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // Other methods, and a GET with a body, go out as custom requests; a missing body is sent empty.
  if (request.method == "GET" && !request.body) return network.get(http);
  return network.sendCustomRequest(http, request.method, request.body.value_or(QByteArray()));
}

// Names that differ only in case share one entry, and the later value stands.
QMap<QByteArray, QByteArray> lowerHeaders(const QNetworkReply& reply) {
  QMap<QByteArray, QByteArray> headers;
  for (const auto& [name, value] : reply.rawHeaderPairs()) headers.insert(name.toLower(), value);
  return headers;
}

}  // namespace

AiNetworkFactory defaultAiNetworkFactory() {
  // Deleted from the event loop: the last owner may be a reply's own signal.
  return [] { return AiNetwork(makeNetworkAccessManager(), [](QNetworkAccessManager* m) { m->deleteLater(); }); };
}

void sendWholeRequest(const AiNetwork& network, const std::shared_ptr<TimerSource>& timers,
                      const AiHttpRequest& request, AiReplyHandler done) {
  QNetworkReply* reply = startReply(*network, request);
  struct Flight {
    AiNetwork network;
    std::unique_ptr<Timer> timer;
    bool timedOut = false;
    bool done = false;
  };
  auto flight = std::make_shared<Flight>();
  flight->network = network;
  QPointer<QNetworkReply> guard(reply);
  flight->timer = timers->startSingleShot(request.timeoutMs, [guard, flight] {
    if (!guard) return;
    // Set before abort(), because abort() emits finished and the handler below reads this flag to
    // tell a time limit from a lost connection.
    flight->timedOut = true;
    guard->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, flight, done = std::move(done)] {
    if (flight->done) return;
    flight->done = true;
    reply->deleteLater();
    // The flight owns the timer and the timer's callback captures the flight, so the timer is
    // released here and not left to the flight's destructor.
    flight->timer.reset();
    AiHttpReply answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The time limit is checked first, since a reply aborted after its head still has a status. A
    // 404 also sets reply->error(), but it has a status, so it counts as answered and keeps its
    // body.
    if (flight->timedOut) {
      answer.transport = AiTransport::timeout;
    } else if (!status.isValid() || reply->error() == QNetworkReply::RemoteHostClosedError) {
      // No head, or a body cut off: either way the exchange did not happen.
      answer.transport = AiTransport::connection;
      answer.detail = reply->errorString();
    } else {
      answer.status = status.toInt();
      answer.headers = lowerHeaders(*reply);
      answer.body = reply->readAll();
    }
    // The manager goes with the last request if its provider is gone.
    AiNetwork keep = std::move(flight->network);
    done(std::move(answer));
  });
}

void sendStreamedRequest(const AiNetwork& network, const std::shared_ptr<TimerSource>& timers,
                         const AiHttpRequest& request, AiReplyHandler done) {
  QNetworkReply* reply = startReply(*network, request);
  auto stream = std::shared_ptr<AiLineStream>(new AiLineStream());
  stream->network_ = network;
  std::weak_ptr<AiLineStream> weak = stream;
  // Until the head arrives the stream belongs to this flight; after it, to whoever took the reply.
  auto pending = std::make_shared<std::shared_ptr<AiLineStream>>(stream);
  auto handler = std::make_shared<AiReplyHandler>(std::move(done));
  QPointer<QNetworkReply> guard(reply);
  LineStreamReader::Callbacks callbacks;
  callbacks.onHeaders = [pending, handler, guard](int status) {
    auto owned = std::exchange(*pending, nullptr);
    if (!owned || !*handler) return;
    AiHttpReply answer;
    answer.status = status;
    if (guard) answer.headers = lowerHeaders(*guard);
    answer.stream = std::move(owned);
    // Emptied before the call: an empty handler tells onEnd that the head was handed on, so a
    // later end goes to the stream.
    auto call = std::exchange(*handler, nullptr);
    call(std::move(answer));
  };
  // The stream owns the reader and the reader these callbacks, so a strong pointer here would keep
  // the stream alive.
  callbacks.onLine = [weak](const QString& line) {
    if (auto self = weak.lock()) self->line(line);
  };
  callbacks.onEnd = [weak, pending, handler](LineStreamEnd end, const QString& detail) {
    if (*handler) {
      // Ended before a head: the exchange failed.
      AiHttpReply answer;
      // An end before the head other than a head timeout counts as a lost connection.
      answer.transport = end == LineStreamEnd::headersTimeout ? AiTransport::timeout : AiTransport::connection;
      answer.detail = detail;
      auto call = std::exchange(*handler, nullptr);
      auto owned = std::exchange(*pending, nullptr);
      call(std::move(answer));
      return;
    }
    if (auto self = weak.lock()) self->end(end);
  };
  LineStreamLimits limits;
  limits.headersTimeoutMs = request.timeoutMs;
  limits.lineTimeoutMs = kAiStreamLineTimeoutMs;
  stream->reader_ = std::make_unique<LineStreamReader>(reply, timers, std::move(callbacks), limits);
}

AiLineStream::~AiLineStream() {
  if (!reader_) return;
  // The last owner may be one of the reader's own callbacks: the reader (and
  // then the manager of its reply) go once that call has returned.
  reader_->abort();
  QTimer::singleShot(0, [reader = reader_.release(), network = std::move(network_)] { delete reader; });
}

void AiLineStream::listen(LineFn onLine, EndFn onEnd) {
  onLine_ = std::move(onLine);
  onEnd_ = std::move(onEnd);
  const QList<QString> early = std::exchange(early_, {});
  // Kept lines go out in the order they came; a callback may abort midway, which drops the rest
  // and the end as well.
  for (const QString& text : early) {
    if (aborted_) return;
    if (onLine_) onLine_(text);
  }
  if (ended_ && !aborted_ && onEnd_) onEnd_(*ended_);
}

void AiLineStream::abort() {
  if (aborted_) return;
  // Set first, so that an end the reader reports because of this abort is not handed on.
  aborted_ = true;
  if (reader_) reader_->abort();
}

void AiLineStream::line(const QString& text) {
  if (aborted_) return;
  if (!onLine_) {
    early_.append(text);
    return;
  }
  onLine_(text);
}

void AiLineStream::end(LineStreamEnd how) {
  if (ended_ || aborted_) return;
  // Kept even without a listener, so that listen can still report an end that came early; a second
  // end is ignored.
  ended_ = how;
  if (onEnd_) onEnd_(how);
}

}  // namespace tellwick::ai
