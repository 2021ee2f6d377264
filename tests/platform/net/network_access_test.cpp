/*
 * Checks that the loopback guard is on in the test run and that managers from
 * makeOwnedNetworkAccessManager keep to it. Forbidden hosts are requested directly to see the
 * error, its text and its signals. For redirects, Redirector servers count their connections,
 * which shows whether the second hop was made. Servers and client share the test's thread, so a
 * request is answered only while that thread processes events.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include "platform/net/network_access.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

TEST(LoopbackGuard, TheTestRunHasItOn) { EXPECT_TRUE(isLoopbackOnly()); }

TEST(LoopbackGuard, RefusesEveryHostButTheLoopbackNamesWithoutARequest) {
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"http://example.com/", false},     {"https://api.openai.com/v1/x", false}, {"http://10.1.2.3:80/", false},
      {"http://127.0.0.2:9/", false},     {"http://localhost.:9/", false},        {"http://127.0.0.1:9/", true},
      {"http://[::1]:9/", true},          {"http://localhost:9/", true},          {"http://LOCALHOST:9/", true},
  };
  auto manager = makeOwnedNetworkAccessManager();
  for (const Case& c : cases) {
    const QUrl url(QString::fromLatin1(c.url));
    EXPECT_EQ(isLoopbackHost(url.host()), c.allowed) << c.url;
    // Allowed hosts are checked by name only; no request goes out to their port.
    if (c.allowed) continue;
    std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(url)));
    // Refused before any lookup: the reply has ended already.
    EXPECT_TRUE(reply->isFinished()) << c.url;
    EXPECT_EQ(reply->error(), QNetworkReply::ContentAccessDenied) << c.url;
    EXPECT_EQ(reply->errorString(), QString::fromLatin1(kLoopbackRefusedMessage)) << c.url;
  }
}

TEST(LoopbackGuard, ARefusedRequestEndsAtOnceThroughItsSignals) {
  auto manager = makeOwnedNetworkAccessManager();
  QElapsedTimer clock;
  clock.start();
  QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.2:9/"))));
  bool finished = false;
  QNetworkReply::NetworkError seen = QNetworkReply::NoError;
  // The handlers are attached after get() has returned, so the test passes only if the refusal's
  // signals are delivered later from the event loop, not from inside get().
  QObject::connect(reply, &QNetworkReply::errorOccurred, reply, [&](QNetworkReply::NetworkError e) { seen = e; });
  QObject::connect(reply, &QNetworkReply::finished, reply, [&] { finished = true; });
  ASSERT_TRUE(testing::waitUntil([&] { return finished; }, 5000));
  EXPECT_EQ(seen, QNetworkReply::ContentAccessDenied);
  EXPECT_EQ(reply->errorString(), QString::fromLatin1(kLoopbackRefusedMessage));
  EXPECT_TRUE(reply->readAll().isEmpty());
  delete reply;
}

// A loopback server that answers every request with a redirect.
class Redirector {
 public:
  explicit Redirector(QByteArray location, const QHostAddress& address = QHostAddress::LocalHost)
      : location_(std::move(location)) {
    server_.listen(address);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One signal empties the whole queue. A connection counts as soon as it is taken, before any
      // request is read, so even a bare connect shows.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          socket->readAll();
          socket->write("HTTP/1.1 302 Found\r\nLocation: " + location_ + "\r\nContent-Length: 0\r\n\r\n");
        });
      }
    });
  }
  QUrl url(const QString& path = QStringLiteral("/")) const {
    return QUrl(QStringLiteral("http://%1:%2%3").arg(server_.serverAddress().toString()).arg(server_.serverPort()).arg(path));
  }
  int connections = 0;

 private:
  QByteArray location_;
  QTcpServer server_;
};

TEST(LoopbackGuard, ARedirectElsewhereIsNotFollowed) {
  // Still on the loopback, so a broken guard reaches nothing outside.
  Redirector outside("http://127.0.0.1:9/never", QHostAddress(QStringLiteral("127.0.0.2")));
  Redirector redirector(outside.url().toEncoded());
  auto manager = makeOwnedNetworkAccessManager();
  std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(redirector.url())));
  ASSERT_TRUE(testing::waitUntil([&] { return reply->isFinished(); }, 5000));
  EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
  // Gives a connection still waiting in the event queue its chance to be counted before the zero
  // is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(redirector.connections, 1);
  EXPECT_EQ(outside.connections, 0);
}

TEST(LoopbackGuard, ARedirectOnTheLoopbackIsFollowed) {
  Redirector target("http://127.0.0.1:9/never");
  Redirector redirector(target.url(QStringLiteral("/next")).toEncoded());
  auto manager = makeOwnedNetworkAccessManager();
  QNetworkRequest request(redirector.url());
  // The target redirects as well. One hop is allowed, so the request reaches the target and stops
  // there instead of going on to port 9.
  request.setMaximumRedirectsAllowed(1);
  std::unique_ptr<QNetworkReply> reply(manager->get(request));
  ASSERT_TRUE(testing::waitUntil([&] { return reply->isFinished(); }, 5000));
  EXPECT_EQ(target.connections, 1);
}

}  // namespace
}  // namespace tellwick
