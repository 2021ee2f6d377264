/*
 * Drives a local test backend over HTTP so that tests can create users, script replies and read
 * back what was recorded. The address file named by the environment gives the backend's URL and
 * secret. The first request for a tenant creates one and keeps it in a process-wide slot, and the
 * tenant's methods turn into control calls under its own path. Each control call blocks in a
 * nested event loop, so a Qt application object must exist, also when the tenant is destroyed. A
 * failed control call records a GoogleTest failure and yields an empty value instead of throwing.
 */
#include "support/test_server.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tellwick::testing {

namespace {

constexpr int kControlTimeoutMs = 15000;

const char kMissing[] =
    "the test backend is not running: run the test through ctest, which starts tests/test_server/start.sh "
    "(it needs the Debian packages postgresql-15, python3-aiohttp, python3-asyncpg and python3-jwt)";

struct Address {
  QString url;
  QString secret;
};

// Writes `why` only when it returns none. An empty secret is accepted here; only the URL is
// required.
std::optional<Address> readAddress(QString* why) {
  const QString path = qEnvironmentVariable("TELLWICK_TEST_SERVER_FILE");
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    *why = QString::fromLatin1(kMissing);
    return std::nullopt;
  }
  // Malformed JSON parses to an empty object, so the URL check below catches it as well as a
  // missing key.
  const QJsonObject address = QJsonDocument::fromJson(file.readAll()).object();
  if (address.value("url").toString().isEmpty()) {
    *why = QStringLiteral("the test backend's address file is unreadable: ") + path;
    return std::nullopt;
  }
  return Address{address.value("url").toString(), address.value("secret").toString()};
}

// One bounded call to the control API; none (with a test failure) when it failed.
std::optional<QJsonValue> controlCall(const QString& url, const QString& secret, const QByteArray& method,
                                      const QString& path, const QJsonObject& body) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(url + QStringLiteral("/__control") + path));
  request.setRawHeader("x-control-secret", secret.toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setTransferTimeout(kControlTimeoutMs);
  // An empty object is sent as no bytes at all, not as "{}".
  const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
  QNetworkReply* reply = network.sendCustomRequest(request, method, payload);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // The transfer timeout counts time without progress, so a reply that trickles in could outlast
  // it. This timer caps the whole wait at 16000 ms, one second later, so that a plain stall ends
  // through the reply's own error first.
  QTimer::singleShot(kControlTimeoutMs + 1000, &loop, &QEventLoop::quit);
  // A reply that has already finished would not emit the signal again, and the loop would then sit
  // until the timer fires.
  if (!reply->isFinished()) loop.exec();
  // Status and body are read before abort() closes the reply. Without any HTTP response the status
  // is 0, which the failure message then shows.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray answer = reply->isFinished() ? reply->readAll() : QByteArray();
  const bool finished = reply->isFinished();
  reply->abort();
  reply->deleteLater();
  // Only 200 counts as success; another 2xx status, such as 204, is reported as a failure too.
  if (!finished || status != 200) {
    ADD_FAILURE() << "test backend control " << method.constData() << " " << path.toStdString() << " answered "
                  << status << ": " << answer.toStdString();
    return std::nullopt;
  }
  const QJsonDocument parsed = QJsonDocument::fromJson(answer);
  // A 200 answer whose body is empty or not JSON becomes an empty object, not none.
  return parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
}

// Whoever fills the slot must see it emptied before the application object goes: destroying the
// tenant makes a network call, too late for static destruction at exit.
std::unique_ptr<TestTenant>& tenantSlot() {
  static std::unique_ptr<TestTenant> slot;
  return slot;
}

// Drops the tenant when the executable's tests end, while Qt still runs.
class TenantEnvironment final : public ::testing::Environment {
 public:
  // Harmless when the slot was already emptied by dropTenant().
  void TearDown() override { tenantSlot().reset(); }
};

}  // namespace

TestTenant::TestTenant(QString url, QString secret, const QJsonObject& made)
    : url_(std::move(url)),
      secret_(std::move(secret)),
      name_(made.value("tenant").toString()),
      baseUrl_(made.value("base_url").toString()),
      anonKey_(made.value("anon_key").toString()),
      powersyncUrl_(made.value("powersync_url").toString()),
      aiKeys_(made.value("ai_keys").toObject()) {}

// The empty path addresses the tenant itself, so this sends DELETE to /__control/tenants/<name>
// and waits for the answer.
TestTenant::~TestTenant() { control("DELETE", QString()); }

// For a tenant named t1, "/requests" becomes /__control/tenants/t1/requests. A failed call gives a
// null value, which callers' toObject() and toArray() turn into empty ones.
QJsonValue TestTenant::control(const QByteArray& method, const QString& path, const QJsonObject& body) const {
  return controlCall(url_, secret_, method, QStringLiteral("/tenants/") + name_ + path, body).value_or(QJsonValue());
}

QString TestTenant::envText() const {
  return QStringLiteral("SUPABASE_URL=%1\nSUPABASE_ANON_KEY=%2\nPOWERSYNC_URL=%3\nCLOUD_SYNC_ENABLED=true\n")
      .arg(baseUrl_, anonKey_, powersyncUrl_);
}

void TestTenant::reset() { control("POST", QStringLiteral("/reset")); }

// The id and tokens come from the answer, while email and password are the arguments unchanged.
// Without a session in the answer both tokens are empty.
TestUser TestTenant::addUser(const QString& email, const QString& password, bool confirmed) {
  const QJsonObject made =
      control("POST", QStringLiteral("/users"), {{"email", email}, {"password", password}, {"confirmed", confirmed}})
          .toObject();
  const QJsonObject session = made.value("session").toObject();
  return TestUser{made.value("id").toString(), email, password, session.value("access_token").toString(),
                  session.value("refresh_token").toString()};
}

void TestTenant::addMember(const QString& projectId, const QString& userId) {
  control("POST", QStringLiteral("/members"), {{"project_id", projectId}, {"user_id", userId}});
}

void TestTenant::settings(const QJsonObject& values) { control("PUT", QStringLiteral("/settings"), values); }

void TestTenant::script(const QJsonObject& script) { control("POST", QStringLiteral("/scripts"), script); }

void TestTenant::clearScripts() { control("DELETE", QStringLiteral("/scripts")); }

QJsonArray TestTenant::requests() const { return control("GET", QStringLiteral("/requests")).toArray(); }

void TestTenant::realtime(const QJsonObject& action) { control("POST", QStringLiteral("/realtime"), action); }

QJsonArray TestTenant::realtimeLog() const { return control("GET", QStringLiteral("/realtime")).toArray(); }

QJsonArray TestTenant::mailbox() const { return control("GET", QStringLiteral("/mailbox")).toArray(); }

bool TestTenant::confirmSignUp(const QString& email) const {
  QString link;
  // The mailbox is oldest first, so letting later matches overwrite the link leaves the newest
  // one.
  for (const auto& mail : mailbox()) {
    const QJsonObject m = mail.toObject();
    if (m.value("kind").toString() == QStringLiteral("confirmation") &&
        m.value("to").toString() == email.trimmed().toLower()) {
      link = m.value("link").toString();
    }
  }
  if (link.isEmpty()) return false;
  QNetworkAccessManager network;
  QNetworkRequest request{QUrl(link)};
  // The 302 itself is the proof of confirmation. Following it would load the target page and
  // replace that status with the page's own.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(kControlTimeoutMs);
  QNetworkReply* reply = network.get(request);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(kControlTimeoutMs + 1000, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  const bool confirmed =
      reply->isFinished() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 302;
  reply->abort();
  reply->deleteLater();
  return confirmed;
}

// An empty array means either no rows or a failed call; the latter has also recorded a test
// failure.
QJsonArray TestTenant::sql(const QString& statement, const QJsonArray& params) const {
  return control("POST", QStringLiteral("/sql"), {{"sql", statement}, {"params", params}})
      .toObject()
      .value("rows")
      .toArray();
}

void TestTenant::dropColumn(const QString& table, const QString& column) {
  control("POST", QStringLiteral("/drop_column"), {{"table", table}, {"column", column}});
}

// Looks only at the address file and contacts nothing, so none does not prove that the backend
// answers.
std::optional<QString> TestServer::unavailable() {
  QString why;
  if (readAddress(&why)) return std::nullopt;
  return why;
}

void TestServer::dropTenant() { tenantSlot().reset(); }

// The slot keeps ownership, so the pointer is valid only until dropTenant() or the end of the
// tests. A failed attempt leaves the slot empty, and the next call tries again.
TestTenant* TestServer::tenant() {
  std::unique_ptr<TestTenant>& slot = tenantSlot();
  if (slot) return slot.get();
  QString why;
  const std::optional<Address> address = readAddress(&why);
  if (!address) {
    ADD_FAILURE() << why.toStdString();
    return nullptr;
  }
  const std::optional<QJsonValue> made = controlCall(address->url, address->secret, "POST", "/tenants", {});
  if (!made) return nullptr;
  // The constructor is private and open to this class as a friend, which std::make_unique could
  // not use.
  slot.reset(new TestTenant(address->url, address->secret, made->toObject()));
  ::testing::AddGlobalTestEnvironment(new TenantEnvironment);
  return slot.get();
}

}  // namespace tellwick::testing
