#pragma once

// The loopback test backend (tests/test_server) from a test's side. ctest
// starts it once per run for executables that declare FIXTURES_REQUIRED
// test_server, and names its address file in TELLWICK_TEST_SERVER_FILE.
// Each executable takes one tenant, an isolated backend of its own; every
// call to the control API is bounded.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace tellwick::testing {

struct TestUser {
  QString id;
  QString email;
  QString password;
  QString accessToken;
  QString refreshToken;
};

class TestTenant {
 public:
  ~TestTenant();  // removes the tenant
  TestTenant(const TestTenant&) = delete;
  TestTenant& operator=(const TestTenant&) = delete;

  QString baseUrl() const { return baseUrl_; }  // http://127.0.0.1:<port>/t/<tenant>
  QString anonKey() const { return anonKey_; }
  QString powersyncUrl() const { return powersyncUrl_; }
  // The AI fakes live under baseUrl() + "/ai/<service>" and take only this
  // tenant's made-up key of that service ("openai").
  QString aiOrigin(const QString& service) const { return baseUrl_ + QStringLiteral("/ai/") + service; }
  QString aiKey(const QString& service) const { return aiKeys_.value(service).toString(); }
  // A .env text for SupabaseService::loadEnvFromText with this tenant's addresses.
  QString envText() const;

  // Empties the tenant's tables, users, scripts, logs and mailbox, and puts its settings back.
  void reset();
  TestUser addUser(const QString& email, const QString& password = QStringLiteral("pass-word-1"),
                   bool confirmed = true);
  void addMember(const QString& projectId, const QString& userId);
  // Keys of {"confirmation", "token_lifetime", "allow_list", "oauth_user", "config", "ai_budget_limit",
  // "ai_tokens_used"} (the last two: the hosted assistant's month, tests/test_server/ai_proxy.py).
  void settings(const QJsonObject& values);
  // {"path", "method"?, "times"?, "reply": {"status", "headers", "body"}, "delay_ms"?,
  //  "stall": "headers"|"nothing", "stall_ms"?, "chunks": [{"data" or "data_hex", "delay_ms", "close"?}], "close"?};
  // under an AI fake's path, and the hosted proxy's, also "ai": its service's terms (tests/test_server/ai).
  void script(const QJsonObject& script);
  void clearScripts();
  // {"method", "path", "query", "headers", "body"}, oldest first; an AI fake's also "json", the parsed body.
  QJsonArray requests() const;
  // {"to", "kind": "confirmation"|"recovery", "token", "link"?}, oldest first.
  QJsonArray mailbox() const;
  // Opens the link of the newest confirmation mail to `email`, as the writer's browser would;
  // true when the account is confirmed by it (the link lands on the site page).
  bool confirmSignUp(const QString& email) const;
  QJsonArray sql(const QString& statement, const QJsonArray& params = {}) const;
  void dropColumn(const QString& table, const QString& column);
  // The realtime relay: {"action": "error"|"close", "topic"} sends phx_error or phx_close to the
  // topic's sockets; "abort" drops every socket abruptly; "stall_join" {"stall_ms", "times"?} holds
  // join replies; "heartbeats" {"answered": false} stops answering heartbeats; "hold" {"topic"} keeps relayed frames until "release" writes each socket's in one
  // write; "send" {"topic", "text"} writes a raw text frame to the topic's sockets.
  void realtime(const QJsonObject& action);
  // {"dir": "in"|"out"|"drop"|"held", "user", "topic", "event", "payload", "ref", …}, oldest first.
  QJsonArray realtimeLog() const;

 private:
  friend class TestServer;
  TestTenant(QString url, QString secret, const QJsonObject& made);
  QJsonValue control(const QByteArray& method, const QString& path, const QJsonObject& body = {}) const;

  QString url_;
  QString secret_;
  QString name_;
  QString baseUrl_;
  QString anonKey_;
  QString powersyncUrl_;
  QJsonObject aiKeys_;
};

class TestServer {
 public:
  // This executable's tenant, made at the first call and removed when the
  // executable's tests end; null (with a test failure that says what is
  // missing) when no test backend runs.
  static TestTenant* tenant();
  // Removes this executable's tenant now (programs without GoogleTest's
  // environments, such as benchmarks, before their event loop ends).
  static void dropTenant();
  // Why there is no test backend, or none when there is one.
  static std::optional<QString> unavailable();
};

}  // namespace tellwick::testing
