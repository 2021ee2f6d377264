#include "platform/net/network_access.h"

#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace tellwick {

namespace {

// A reply that has already failed, so a refused request never opens a socket.
class RefusedReply final : public QNetworkReply {
 public:
  RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
      : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(operation);
    // Opened first: opening clears the error text.
    QNetworkReply::open(QIODevice::ReadOnly);
    setError(QNetworkReply::ContentAccessDenied, QString::fromLatin1(kLoopbackRefusedMessage));
    setFinished(true);
    // Queued, like every real reply's end, so callers can connect first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          Q_EMIT errorOccurred(QNetworkReply::ContentAccessDenied);
          Q_EMIT finished();
        },
        Qt::QueuedConnection);
  }
  void abort() override {}
  qint64 bytesAvailable() const override { return 0; }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
};

class GuardedNetworkAccessManager final : public QNetworkAccessManager {
 public:
  using QNetworkAccessManager::QNetworkAccessManager;

 protected:
  QNetworkReply* createRequest(Operation operation, const QNetworkRequest& original, QIODevice* data) override {
    if (!isLoopbackOnly()) return QNetworkAccessManager::createRequest(operation, original, data);
    if (!isLoopbackHost(original.url().host())) return new RefusedReply(operation, original, this);

    // Redirects are followed inside Qt without a new request, so each one is
    // checked here before it is allowed.
    QNetworkRequest request(original);
    const auto policy = static_cast<QNetworkRequest::RedirectPolicy>(
        request.attribute(QNetworkRequest::RedirectPolicyAttribute, redirectPolicy()).toInt());
    if (policy != QNetworkRequest::ManualRedirectPolicy) {
      request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, request, data);
    if (policy == QNetworkRequest::ManualRedirectPolicy || policy == QNetworkRequest::UserVerifiedRedirectPolicy) {
      if (policy == QNetworkRequest::UserVerifiedRedirectPolicy) {
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
          if (!isLoopbackHost(to.host())) reply->abort();
        });
      }
      return reply;
    }
    const QUrl from = original.url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, from, policy](const QUrl& to) {
      const bool lessSafe = from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
      const bool otherOrigin = from.scheme() != to.scheme() || from.host() != to.host() || from.port() != to.port();
      if (!isLoopbackHost(to.host()) || (policy == QNetworkRequest::NoLessSafeRedirectPolicy && lessSafe) ||
          (policy == QNetworkRequest::SameOriginRedirectPolicy && otherOrigin)) {
        reply->abort();
        return;
      }
      Q_EMIT reply->redirectAllowed();
    });
    return reply;
  }
};

}  // namespace

bool isLoopbackOnly() { return qEnvironmentVariable(kLoopbackOnlyVariable) == QLatin1String("1"); }

bool isLoopbackHost(const QString& host) {
  return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
         host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
}

QNetworkAccessManager* makeNetworkAccessManager(QObject* parent) { return new GuardedNetworkAccessManager(parent); }

std::unique_ptr<QNetworkAccessManager> makeOwnedNetworkAccessManager() {
  return std::make_unique<GuardedNetworkAccessManager>();
}

}  // namespace tellwick
