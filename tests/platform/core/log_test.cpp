#include <gtest/gtest.h>

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/log/debug_log.h"
#include "platform/log/logger.h"
#include "platform/log/redact.h"
#include "platform/paths/app_paths.h"
#include "support/test_support.h"

namespace tellwick::log_test {

TEST(RedactSecretsTest, MasksSecretsAndKeepsOrdinaryText) {
  struct Case {
    const char* name;
    QString input;
    QString expected;
  };
  const Case cases[] = {
      {"bearer header", "Authorization: Bearer abc.def-123", "Authorization: Bearer [redacted]"},
      {"bearer in text", "sent bearer xyz123 upstream", "sent bearer [redacted] upstream"},
      {"apikey header", "apikey: sb_publishable_abc", "apikey: [redacted]"},
      {"api_key in a query", "GET /v1?api_key=S3CRET&x=1", "GET /v1?api_key=[redacted]&x=1"},
      {"quoted json value with a blank", R"({"api_key": "sk abc"})",
       R"({"api_key": "[redacted]"})"},
      {"password in json", R"({"password":"hunter2"})", R"({"password":"[redacted]"})"},
      {"env style key", "SUPABASE_ANON_KEY=anon-1", "SUPABASE_ANON_KEY=[redacted]"},
      {"licence header", "licenseCode: abc-123", "licenseCode: [redacted]"},
      {"key= parameter", "https://h/models?key=AIzaSy1", "https://h/models?key=[redacted]"},
      {"token parameters", "refresh_token=r1&token=t2",
       "refresh_token=[redacted]&token=[redacted]"},
      {"code= parameter", "/callback?code=abc123&state=s", "/callback?code=[redacted]&state=s"},
      {"session json", R"({"access_token":"a1","refresh_token":"r-short","user":{"id":"u1"}})",
       R"({"access_token":"[redacted]","refresh_token":"[redacted]","user":{"id":"u1"}})"},
      {"code exchange json", R"({"auth_code":"c1","code_verifier":"v1"})",
       R"({"auth_code":"[redacted]","code_verifier":"[redacted]"})"},
      {"jwt", "session eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_part-1 expired",
       "session [redacted] expired"},
      {"base64url key material", "key material q8Zt-Kx3mP0aB9cD_eF1gH2iJ3kL4mN5oP6qR7sT8uV",
       "key material [redacted]"},
      {"padded base64", "got dGhpcyBpcyBhIHNlY3JldCBrZXkgbWF0ZXJpYWw= back", "got [redacted] back"},
      {"hex token", "share 9f86d081884c7d659a2feaa0c55ad015 made", "share [redacted] made"},
      {"provider key after prose",
       "Invalid API key provided: sk-proj-AbCdEf1234567890GhIjKlMnOpQrStUv",
       "Invalid API key provided: [redacted]"},
      // Short AI service keys, below the length of a random run.
      {"openai key", "failed with sk-abcdefghijklmnop1 in it", "failed with [redacted] in it"},
      {"anthropic key", "key sk-ant-api03-abcDEF123 used", "key [redacted] used"},
      {"gemini key", "reply for AIzaSyA1b2C3d4E5f6G7h8I9 came", "reply for [redacted] came"},
      {"anthropic header", "x-api-key: short-1", "x-api-key: [redacted]"},
      {"gemini header", "x-goog-api-key: short-2", "x-goog-api-key: [redacted]"},
      // Things that look a little like secrets but are not.
      {"uuid", "Project created successfully: 123e4567-e89b-12d3-a456-426614174000",
       "Project created successfully: 123e4567-e89b-12d3-a456-426614174000"},
      {"preference key with a uuid", "nav_memory_123e4567-e89b-12d3-a456-426614174000_characters",
       "nav_memory_123e4567-e89b-12d3-a456-426614174000_characters"},
      {"path", "Failed to open /tmp/test_platform-aB3dEf/ApplicationSupport/tellwick.log",
       "Failed to open /tmp/test_platform-aB3dEf/ApplicationSupport/tellwick.log"},
      {"long identifier", "tutorial_seen_force_update_banner_2024_v2",
       "tutorial_seen_force_update_banner_2024_v2"},
      {"words key and code", "Duplicate key in map; error code 42; {\"code\": 42}; monkey=banana",
       "Duplicate key in map; error code 42; {\"code\": 42}; monkey=banana"},
      {"words with sk-", "the desk-lamp and task-list-for-today", "the desk-lamp and task-list-for-today"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redactSecrets(c.input), c.expected);
  }
}

class DebugLogTest : public testing::TempDirTest {
 protected:
  ~DebugLogTest() override { useDefaultLogFile(); }

  static QString read(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
};

TEST_F(DebugLogTest, LinesAreRedactedBeforeTheyReachAnySink) {
  configureLogFile(path("app.log"));
  LogCapture capture;
  logDebug("AuthService", "refresh failed for token=abc123");
  EXPECT_EQ(capture.lines(), QStringList{"AuthService: refresh failed for token=[redacted]"});
  const QString file = read(path("app.log"));
  EXPECT_TRUE(file.endsWith(" AuthService: refresh failed for token=[redacted]\n"))
      << file.toStdString();
  EXPECT_FALSE(file.contains("abc123"));
}

TEST_F(DebugLogTest, NestedCapturesEachSeeEveryLine) {
  configureLogFile(QString());
  LogCapture outer;
  {
    LogCapture inner;
    logDebug("one");
    EXPECT_TRUE(inner.contains("one"));
  }
  logDebug("two");
  EXPECT_EQ(outer.lines(), (QStringList{"one", "two"}));
}

TEST_F(DebugLogTest, FileRotatesBeforeItOutgrowsItsLimit) {
  const QString file = path("rotating.log");
  configureLogFile(file, 300);
  for (int i = 0; i < 12; ++i)
    logDebug(QStringLiteral("line %1 padded to make it a bit longer").arg(i, 2, 10, QChar('0')));
  const QString current = read(file);
  const QString previous = read(file + ".1");
  EXPECT_LE(QFileInfo(file).size(), 300);
  EXPECT_TRUE(current.contains("line 11 "));
  EXPECT_FALSE(previous.isEmpty());
  EXPECT_FALSE(previous.contains("line 11 "));
  // Nothing between the backup and the current file is lost.
  const int firstCurrent = current.section("line ", 1, 1).left(2).toInt();
  EXPECT_TRUE(
      previous.contains(QStringLiteral("line %1 ").arg(firstCurrent - 1, 2, 10, QChar('0'))));
}

TEST_F(DebugLogTest, DefaultFileIsInTheApplicationSupportFolder) {
  useDefaultLogFile();
  const QString expected = QDir(applicationSupportDir()).filePath("tellwick.log");
  EXPECT_EQ(logFilePath(), expected);
  logDebug("DefaultFileProbe: written");
  EXPECT_TRUE(read(expected).contains("DefaultFileProbe: written"));
}

class LoggerTest : public ::testing::Test {
 protected:
  LoggerTest() : rootLevel_(Logger::root().level()), hierarchical_(hierarchicalLoggingEnabled()) {
    configureLogFile(QString());
  }
  ~LoggerTest() override {
    Logger::root().setLevel(rootLevel_);
    enableHierarchicalLogging(hierarchical_);
    useDefaultLogFile();
  }

 private:
  Level rootLevel_;
  bool hierarchical_;
};

TEST_F(LoggerTest, LevelsInheritFromTheNearestAncestorWithOne) {
  enableHierarchicalLogging();
  Logger::root().setLevel(Level::INFO);
  Logger::get("inherit.a").setLevel(Level::WARNING);
  Logger::get("inherit.a.b.c").setLevel(Level::FINE);
  struct Case {
    const char* logger;
    Level expected;
  };
  const Case cases[] = {
      {"inherit.a", Level::WARNING},  {"inherit.a.b", Level::WARNING},
      {"inherit.a.b.c", Level::FINE}, {"inherit.a.b.c.d", Level::FINE},
      {"inherit.x", Level::INFO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logger);
    EXPECT_EQ(Logger::get(c.logger).level(), c.expected);
  }
  EXPECT_EQ(Logger::get("inherit.a.b").parent(), &Logger::get("inherit.a"));

  Logger::get("inherit.a").setLevel(std::nullopt);
  EXPECT_EQ(Logger::get("inherit.a.b").level(), Level::INFO);

  // Without hierarchy every logger follows the root.
  enableHierarchicalLogging(false);
  Logger::root().setLevel(Level::SEVERE);
  EXPECT_EQ(Logger::get("inherit.a.b.c").level(), Level::SEVERE);
}

TEST_F(LoggerTest, EditorRootAtWarningPassesOnlyWarningsAndAbove) {
  enableHierarchicalLogging();
  Logger::get("probe.editor").setLevel(Level::WARNING);
  EXPECT_EQ(Level::WARNING.value(), 900);
  LogCapture capture;
  const Logger& layout = Logger::get("probe.editor.layout");
  layout.fine("hidden fine");
  layout.info("hidden info");
  layout.warning("shown warning");
  layout.severe("shown severe");
  EXPECT_EQ(capture.lines(), (QStringList{"[probe.editor.layout] WARNING: shown warning",
                                          "[probe.editor.layout] SEVERE: shown severe"}));
}

TEST_F(LoggerTest, AllAndOffAreTheExtremes) {
  enableHierarchicalLogging();
  LogCapture capture;
  Logger::get("extremes.all").setLevel(Level::ALL);
  Logger::get("extremes.off").setLevel(Level::OFF);
  Logger::get("extremes.all").finest("finest passes");
  Logger::get("extremes.off").shout("shout is dropped");
  EXPECT_EQ(capture.lines(), QStringList{"[extremes.all] FINEST: finest passes"});
}

// The answer follows every change of level at once, however often the same
// logger was asked before: its own level, an ancestor's, and the rule.
TEST_F(LoggerTest, IsLoggableFollowsEachChangeOfLevel) {
  enableHierarchicalLogging();
  Logger::root().setLevel(Level::INFO);
  const Logger& leaf = Logger::get("asked.often.leaf");
  Logger& parent = Logger::get("asked.often");
  struct Step {
    const char* change;
    std::function<void()> apply;
    bool fineLoggable;
  };
  const Step steps[] = {
      {"nothing set", [] {}, false},
      {"parent at FINE", [&] { parent.setLevel(Level::FINE); }, true},
      {"leaf at WARNING", [&] { Logger::get("asked.often.leaf").setLevel(Level::WARNING); }, false},
      {"leaf inherits again", [&] { Logger::get("asked.often.leaf").setLevel(std::nullopt); }, true},
      {"every logger follows the root", [] { enableHierarchicalLogging(false); }, false},
      {"root at FINEST", [] { Logger::root().setLevel(Level::FINEST); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.change);
    step.apply();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(leaf.isLoggable(Level::FINE), step.fineLoggable);
    EXPECT_EQ(leaf.isLoggable(Level::FINE), Level::FINE >= leaf.level());
  }
  parent.setLevel(std::nullopt);
}

}  // namespace tellwick::log_test
