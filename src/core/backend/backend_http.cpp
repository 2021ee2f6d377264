/*
 * Sends one HTTP request to the backend and turns whatever happens into a single BackendAnswer on
 * a future. Failures arrive as ordinary results with a transport kind, so callers read the
 * answer's fields. Once a request is under way, the reply's finished signal is the one place that
 * settles the promise; the time-out only marks the flight and aborts the reply, which leads to
 * that same handler.
 */
#include "core/backend/backend_http.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>

#include "platform/time/timer_source.h"

namespace tellwick {

BackendHttp::BackendHttp(QString baseUrl, QString anonKey, QNetworkAccessManager* network,
                         std::shared_ptr<TimerSource> timers, int timeoutMs)
    : baseUrl_(std::move(baseUrl)), anonKey_(std::move(anonKey)), network_(network), timers_(std::move(timers)),
      timeoutMs_(timeoutMs) {
  while (baseUrl_.endsWith(u'/')) baseUrl_.chop(1);
}

QFuture<BackendAnswer> BackendHttp::send(const BackendRequest& request) const {
  // Held by a shared pointer because the finished handler needs the promise after this method has
  // returned.
  auto promise = std::make_shared<QPromise<BackendAnswer>>();
  promise->start();
  QFuture<BackendAnswer> future = promise->future();
  // Without a network manager the future is already finished on return, with status 0.
  if (!network_) {
    promise->addResult(BackendAnswer{BackendTransport::network, 0, {}, QStringLiteral("network access is closed"), {}});
    promise->finish();
    return future;
  }

  QNetworkRequest http(request.url);
  http.setRawHeader("apikey", anonKey_.toUtf8());
  if (request.accessToken) http.setRawHeader("Authorization", "Bearer " + request.accessToken->toUtf8());
  http.setRawHeader("Accept", "application/json");
  if (request.body) http.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  // Set after the defaults, so a caller's header of the same name replaces them.
  for (const auto& [name, value] : request.headers) http.setRawHeader(name, value);
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                                                                    ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                    : QNetworkRequest::ManualRedirectPolicy);
  http.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

  QNetworkReply* reply = nullptr;
  if (request.method == "GET" && !request.body) {
    reply = network_->get(http);
  } else {
    // A GET that carries a body comes this way too; a missing body is sent as empty.
    reply = network_->sendCustomRequest(http, request.method, request.body.value_or(QByteArray()));
  }

  // Shared by the reply's end and the time-out, whichever comes first.
  struct Flight {
    std::unique_ptr<Timer> timer;
    bool timedOut = false;
    bool done = false;
  };
  auto flight = std::make_shared<Flight>();
  QPointer<QNetworkReply> guard(reply);
  flight->timer = timers_->startSingleShot(timeoutMs_, [guard, flight] {
    if (!guard) return;
    // Must be set before the abort, which emits finished at once and runs the handler below.
    flight->timedOut = true;
    guard->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, flight] {
    // A connection closed mid-answer can report its end twice; the promise takes one.
    if (flight->done) return;
    flight->done = true;
    reply->deleteLater();
    flight->timer.reset();
    BackendAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Tested before the status, since a reply aborted after its headers came in already has one.
    if (flight->timedOut) {
      answer.transport = BackendTransport::timeout;
      answer.transportError = QStringLiteral("the backend did not answer in time");
    } else if (!status.isValid()) {
      answer.transport = BackendTransport::network;
      answer.transportError = reply->errorString();
    } else {
      // An HTTP error such as 404 also lands here, with its status and body kept for the caller.
      answer.status = status.toInt();
      answer.body = reply->readAll();
      answer.location = reply->rawHeader("Location");
    }
    promise->addResult(std::move(answer));
    promise->finish();
  });
  return future;
}

}  // namespace tellwick
