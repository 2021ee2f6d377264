#pragma once

// One request to the backend: the public key on every call, the user's
// token when there is one, JSON in and out, and a time-out on the injected
// TimerSource. Finishes on the UI thread; never throws. Nothing here logs a
// header or a body.

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tellwick {

class TimerSource;

inline constexpr int kBackendRequestTimeoutMs = 30000;

enum class BackendTransport {
  answered,  // a status came back, whatever it was
  network,   // no answer: refused, reset, no route, refused by the loopback rule
  timeout,   // no answer within the time-out
};

struct BackendAnswer {
  BackendTransport transport = BackendTransport::answered;
  int status = 0;
  QByteArray body;
  QString transportError;  // Qt's text for a failure without a status
  QByteArray location;     // a redirect's target

  bool ok() const { return transport == BackendTransport::answered && status >= 200 && status < 300; }
};

struct BackendRequest {
  BackendRequest(QByteArray method_, QUrl url_, std::optional<QByteArray> body_ = std::nullopt,
                 std::optional<QString> accessToken_ = std::nullopt)
      : method(std::move(method_)), url(std::move(url_)), body(std::move(body_)), accessToken(std::move(accessToken_)) {}

  QByteArray method;
  QUrl url;
  std::optional<QByteArray> body;  // JSON
  std::optional<QString> accessToken;
  QList<QPair<QByteArray, QByteArray>> headers;
  bool followRedirects = true;
};

class BackendHttp {
 public:
  BackendHttp(QString baseUrl, QString anonKey, QNetworkAccessManager* network, std::shared_ptr<TimerSource> timers,
              int timeoutMs = kBackendRequestTimeoutMs);

  // Without a trailing "/".
  const QString& baseUrl() const { return baseUrl_; }
  const QString& anonKey() const { return anonKey_; }
  const std::shared_ptr<TimerSource>& timers() const { return timers_; }

  // `path` starts with "/" and holds only fixed text; values go in `query`.
  QUrl address(const QString& path) const { return QUrl(baseUrl_ + path); }

  QFuture<BackendAnswer> send(const BackendRequest& request) const;

 private:
  QString baseUrl_;
  QString anonKey_;
  QPointer<QNetworkAccessManager> network_;
  std::shared_ptr<TimerSource> timers_;
  int timeoutMs_;
};

}  // namespace tellwick
