/*
 * Drives the service through configuration, start-up, offline mode and remote calls against a
 * local fake HTTP server. Environment text is loaded first, initialization then checks it and
 * probes the health endpoint, and remote calls need the client that this leaves behind. The
 * service is used through static calls and keeps its state between them, so the fixture resets it
 * around each test, and tables that vary the configuration reset it again for each row.
 */
#include "core/backend/supabase_service.h"

#include <gtest/gtest.h>

#include "core/backend/fake_backend.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "support/test_support.h"

namespace tellwick {
namespace {

using tellwick::testing::FakeBackend;
using tellwick::testing::waitUntil;

constexpr char kAnonKey[] = "anon-test-key-7f3a";

using tellwick::testing::awaitResult;

class SupabaseServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { SupabaseService::resetForTesting(); }
  void TearDown() override { SupabaseService::resetForTesting(); }

  // Both values go into a single arg call, so a percent marker inside the address is not taken for
  // a placeholder.
  void configure(const QString& url, const QString& key = QString::fromLatin1(kAnonKey)) {
    SupabaseService::loadEnvFromText(QStringLiteral("SUPABASE_URL=%1\nSUPABASE_ANON_KEY=%2\n").arg(url, key));
  }

  FakeBackend backend;
};

TEST_F(SupabaseServiceTest, ConfigurationValuesAndCredentialTests) {
  struct Case {
    const char* name;
    std::optional<QString> env;
    bool auth;
    bool all;
    std::optional<QString> powersync;
  };
  // The sync address and the credential tests are judged apart. A not-configured sync address
  // still leaves the full credential test true while powersyncUrl() gives nothing; a key of
  // xx-your-anon-key-xx fails both credential tests but leaves the sync address readable.
  const Case cases[] = {
      {"nothing loaded", std::nullopt, false, false, std::nullopt},
      {"empty values count as absent", "SUPABASE_URL=\nSUPABASE_ANON_KEY=k\nPOWERSYNC_URL=", false, false, std::nullopt},
      {"sign-in only", "SUPABASE_URL=https://a.example\nSUPABASE_ANON_KEY=k", true, false, std::nullopt},
      {"everything", "SUPABASE_URL=https://a.example\nSUPABASE_ANON_KEY=k\nPOWERSYNC_URL=https://s.example", true, true,
       "https://s.example"},
      {"sync address not configured still counts for the credentials",
       "SUPABASE_URL=https://a.example\nSUPABASE_ANON_KEY=k\nPOWERSYNC_URL=https://not-configured.example", true, true,
       std::nullopt},
      {"placeholder is a substring test",
       "SUPABASE_URL=https://a.example\nSUPABASE_ANON_KEY=xx-your-anon-key-xx\nPOWERSYNC_URL=https://s.example", false,
       false, "https://s.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so without this reset the values of one row could carry
    // over into the next.
    SupabaseService::resetForTesting();
    if (c.env) SupabaseService::loadEnvFromText(*c.env);
    EXPECT_EQ(SupabaseService::areAuthCredentialsConfigured(), c.auth);
    EXPECT_EQ(SupabaseService::areCredentialsConfigured(), c.all);
    EXPECT_EQ(SupabaseService::powersyncUrl(), c.powersync);
  }
}

// Text of nothing but blanks and a newline counts as empty: the load is marked as done, with a log
// line about offline mode. Passing no text at all must log nothing.
TEST_F(SupabaseServiceTest, EmptyEnvFileIsReportedAndLeavesTheConfigurationEmpty) {
  LogCapture log;
  SupabaseService::loadEnvFromText(QStringLiteral("  \n"));
  EXPECT_TRUE(SupabaseService::isEnvLoaded());
  EXPECT_TRUE(log.contains(QStringLiteral("SupabaseService: Failed to load .env, offline mode: ")));
  SupabaseService::resetForTesting();
  LogCapture quiet;
  SupabaseService::loadEnvFromText(std::nullopt);
  EXPECT_TRUE(quiet.lines().isEmpty());
}

// Configuration errors are found before any traffic, hence 0 requests in those rows. With a usable
// address and key exactly one health request goes out; 200 and 204 make the service available, 503
// does not.
TEST_F(SupabaseServiceTest, InitializationChecksConfigurationThenHealthEndpoint) {
  struct Case {
    const char* name;
    QString url;  // "%1" stands for the fake backend
    QString key;
    int status;
    bool available;
    std::optional<QString> lastError;  // a prefix
    int requests;
  };
  const QString key = QString::fromLatin1(kAnonKey);
  const Case cases[] = {
      {"healthy backend", "%1", key, 200, true, std::nullopt, 1},
      {"trailing slash in the address", "%1/", key, 204, true, std::nullopt, 1},
      {"backend error", "%1", key, 503, false, "Failed to initialize Supabase: HTTP 503", 1},
      {"missing address", "", key, 200, false, "SUPABASE_URL is not configured. Set it in .env or pass ", 0},
      {"missing key", "%1", "", 200, false, "SUPABASE_ANON_KEY is not configured. Set it in .env or pass ", 0},
      {"placeholder address", "https://your-project-id.example", key, 200, false,
       "SUPABASE_URL contains placeholder value. Please configure your Supabase project URL.", 0},
      {"placeholder key", "%1", "your-anon-key", 200, false,
       "SUPABASE_ANON_KEY contains placeholder value. Please configure your Supabase anon key.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SupabaseService::resetForTesting();
    // The server is shared by the rows, so old requests must go or the count below would add up
    // across them.
    backend.requests.clear();
    backend.status = c.status;
    // Substitutes only where the marker is present; the empty and placeholder addresses have no
    // place for the server's own.
    configure(c.url.contains(QLatin1String("%1")) ? c.url.arg(backend.url()) : c.url, c.key);
    LogCapture log;

    EXPECT_EQ(awaitResult(SupabaseService::tryInitialize()), c.available);
    EXPECT_EQ(SupabaseService::isAvailable(), c.available);
    ASSERT_EQ(backend.requests.size(), c.requests);
    if (c.requests > 0) {
      EXPECT_EQ(backend.requests[0].path, "/auth/v1/health");
      EXPECT_EQ(backend.requests[0].headers.value("apikey"), kAnonKey);
    }
    const auto lastError = SupabaseService::lastInitializationError();
    EXPECT_EQ(lastError.has_value(), c.lastError.has_value());
    if (c.lastError && lastError) {
      EXPECT_TRUE(lastError->startsWith(*c.lastError)) << lastError->toStdString();
      EXPECT_TRUE(log.contains(
          QStringLiteral("SupabaseService: Initialization failed, falling back to offline mode: SupabaseConfigException: ") +
          *c.lastError));
    }
    // The key is searched for in each captured line, so a log message that prints it makes the row
    // fail.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains(key)) << line.toStdString();
  }
}

TEST_F(SupabaseServiceTest, AttemptOvertakenByOfflineModeInstallsNoClient) {
  // Holding the reply keeps the attempt in flight, so offline mode can be entered between the
  // request and its answer.
  backend.hold = true;
  configure(backend.url());
  QFuture<Result<void, SupabaseError>> first = SupabaseService::initialize();
  QFuture<Result<void, SupabaseError>> second = SupabaseService::initialize();
  ASSERT_TRUE(waitUntil([&] { return backend.requests.size() == 1; }));

  SupabaseService::enterOfflineMode();
  // The answer is a success that comes too late: even a 200 must not install a client once offline
  // mode has been entered.
  backend.answerHeld(200, "{}");
  ASSERT_TRUE(waitUntil([] { return !SupabaseService::isInitializing(); }, 10000));

  EXPECT_TRUE(first.isFinished() && second.isFinished());
  // Two initialize() calls led to one request, so the second shared the attempt already under way.
  EXPECT_EQ(backend.requests.size(), 1);
  EXPECT_FALSE(SupabaseService::isAvailable());
  EXPECT_FALSE(SupabaseService::requireClient().ok());
}

TEST_F(SupabaseServiceTest, WithoutClientCallsFailWithTheNotAvailableText) {
  const QString expected = QStringLiteral(
      "SupabaseNotAvailableException: Supabase client is not available. Either initialize with credentials or check "
      "isAvailable first.");
  auto client = SupabaseService::requireClient();
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(client.error().toString(), expected);
  // With no configuration loaded, the remote call must fail with the same text as requireClient().
  const auto answer = awaitResult(SupabaseService::rpc(QStringLiteral("get_app_config_value"), Json::object()));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().toString(), expected);
}

TEST_F(SupabaseServiceTest, RemoteProcedureCallSendsKeyAndParameters) {
  configure(backend.url());
  ASSERT_TRUE(awaitResult(SupabaseService::tryInitialize()));

  struct Case {
    const char* name;
    int status;
    QByteArray body;
    bool ok;
    const char* expected;  // the answer's JSON, or a fragment of the error
  };
  // The raw string delimiter j is needed because the error message has a closing parenthesis
  // followed by a quote, which would end a plain raw string early.
  const Case cases[] = {
      {"answer", 200, R"({"version":"1.2.3"})", true, R"({"version":"1.2.3"})"},
      {"empty answer is null", 200, "", true, "null"},
      {"backend error keeps its code", 404,
       R"j({"code":"PGRST202","message":"Could not find the function public.get_app_config_value(p_key)"})j", false,
       "PGRST202"},
      {"answer that is not JSON", 200, "<html>", false, "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Initialization has already recorded its health request; without clearing it the first row
    // would count 2.
    backend.requests.clear();
    backend.status = c.status;
    backend.body = c.body;
    Json params = Json::object();
    params["p_key"] = "min_app_version";
    const auto answer = awaitResult(SupabaseService::rpc(QStringLiteral("get_app_config_value"), params));

    ASSERT_EQ(backend.requests.size(), 1);
    const auto& request = backend.requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/rest/v1/rpc/get_app_config_value");
    EXPECT_EQ(request.headers.value("apikey"), kAnonKey);
    EXPECT_EQ(request.headers.value("authorization"), QByteArray("Bearer ") + kAnonKey);
    EXPECT_EQ(request.body, R"({"p_key":"min_app_version"})");
    ASSERT_EQ(answer.ok(), c.ok);
    if (c.ok) {
      // An empty body with status 200 is a success that becomes JSON null, so the text compared
      // here is null.
      EXPECT_EQ(dumpJson(*answer), c.expected);
    } else {
      EXPECT_TRUE(answer.error().message.contains(QLatin1String(c.expected))) << answer.error().message.toStdString();
    }
  }
}

}  // namespace
}  // namespace tellwick
