// The test backend through the helper that later tests use: a tenant of
// this executable's own, its users, scripted replies and request log.

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <gmock/gmock.h>

#include "support/test_server.h"

namespace tellwick::testing {
namespace {

// status stays 0 when no HTTP answer came at all, since a missing attribute converts to 0, so a
// dead server shows up as a wrong status.
struct Answer {
  int status = 0;
  QByteArray retryAfter;
};

// Sends one GET and blocks in a local event loop until the reply ends.
Answer getHealth(const TestTenant& tenant) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(tenant.baseUrl() + QStringLiteral("/auth/v1/health")));
  request.setRawHeader("apikey", tenant.anonKey().toUtf8());
  request.setTransferTimeout(10000);
  QNetworkReply* reply = network.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Fires a second after the 10000 ms transfer timeout, which normally ends the reply first; it is
  // the last way out of the loop.
  QTimer::singleShot(11000, &loop, &QEventLoop::quit);
  // A quit that arrives before exec() is lost, so a reply that is already finished must not enter
  // the loop.
  if (!reply->isFinished()) loop.exec();
  Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->rawHeader("retry-after")};
  reply->deleteLater();
  return answer;
}

TEST(TestServerHelperTest, ATenantHasItsOwnUsersScriptsAndLog) {
  TestTenant* tenant = TestServer::tenant();
  ASSERT_NE(tenant, nullptr);
  tenant->reset();
  EXPECT_TRUE(tenant->baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
  EXPECT_THAT(tenant->envText().toStdString(), ::testing::HasSubstr("SUPABASE_ANON_KEY=" + tenant->anonKey().toStdString()));

  const TestUser ann = tenant->addUser(QStringLiteral("ann@example.test"));
  EXPECT_FALSE(ann.id.isEmpty());
  EXPECT_FALSE(ann.accessToken.isEmpty());
  EXPECT_EQ(tenant->sql(QStringLiteral("SELECT email FROM tw_auth_users")).at(0).toObject().value("email").toString(),
            QStringLiteral("ann@example.test"));

  // With times at 1 the script answers the first request only; the second gets the server's own
  // 200.
  tenant->script({{"path", "/auth/v1/health"}, {"times", 1},
                  {"reply", QJsonObject{{"status", 503}, {"headers", QJsonObject{{"retry-after", "5"}}}}}});
  const Answer scripted = getHealth(*tenant);
  EXPECT_EQ(scripted.status, 503);
  EXPECT_EQ(scripted.retryAfter, "5");
  EXPECT_EQ(getHealth(*tenant).status, 200);
  // Exactly two entries: the scripted and the unscripted request are both logged, while addUser()
  // and sql() above leave no trace here.
  const QJsonArray logged = tenant->requests();
  ASSERT_EQ(logged.size(), 2);
  EXPECT_EQ(logged.at(0).toObject().value("path").toString(), QStringLiteral("/auth/v1/health"));

  tenant->reset();
  EXPECT_TRUE(tenant->sql(QStringLiteral("SELECT id FROM tw_auth_users")).isEmpty());
  EXPECT_TRUE(tenant->requests().isEmpty());
  // reset() empties the tenant in place, so pointers to it stay good.
  EXPECT_EQ(TestServer::tenant(), tenant);
}

}  // namespace
}  // namespace tellwick::testing
