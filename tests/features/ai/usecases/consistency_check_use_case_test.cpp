// The consistency check's question and the reading of its answer, against
// the test backend's hosted proxy (what the request carried is read from its log).

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "features/ai/data/providers/app_gemini_provider.h"
#include "features/ai/domain/usecases/consistency_check_use_case.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// Held as a QString because it is compared with the path text in the request log and also goes
// into the scripts that decide how the proxy answers.
const QString kCheckProxyPath = QString::fromLatin1(kAppGeminiProxyPath);

// parseReply has three outcomes here: the findings of an array, the whole reply kept as one info
// finding when it is not an array of objects, and a configuration hint when nothing but white
// space came. One bad element spoils the lot: [{"severity":"error"},"and more"] gives a single
// info finding with the raw text, not the error that could have been read from it.
TEST(ConsistencyFindingTest, RepliesReadAsFindingsOrAsTheOneFallback) {
  const QString unreadable = QStringLiteral("The AI response could not be parsed as structured findings.");
  struct Case {
    const char* name;
    const char* reply;
    // An empty list means the reply was read and reports no problem. An unreadable or missing
    // reply differs from that by giving one finding.
    std::vector<ConsistencyFinding> findings;
  } cases[] = {
      {"an empty array", "[]", {}},
      {"a fenced array",
       "```json\n[{\"severity\":\"warning\",\"description\":\"Night\",\"suggestion\":\"Say when\",\"sourceReference\":\"noon sun\"}]\n```",
       {{FindingSeverity::warning, "Night", "Say when", "noon sun"}}},
      {"a bare fence around an array", "```\n[]\n```", {}},
      {"severities in any case, unknown ones as info",
       R"([{"severity":"ERROR"},{"severity":"critical"},{},{"severity":"Warning","description":7,"suggestion":2.5}])",
       {{FindingSeverity::error, "", "", ""},
        {FindingSeverity::info, "", "", ""},
        {FindingSeverity::info, "", "", ""},
        {FindingSeverity::warning, "7", "2.5", ""}}},
      {"prose", "Everything looks fine to me.",
       {{FindingSeverity::info, "Everything looks fine to me.", unreadable, ""}}},
      {"an object", R"({"severity":"error"})", {{FindingSeverity::info, R"({"severity":"error"})", unreadable, ""}}},
      {"an array holding a text", R"([{"severity":"error"},"and more"])",
       {{FindingSeverity::info, R"([{"severity":"error"},"and more"])", unreadable, ""}}},
      {"nothing", "",
       {{FindingSeverity::info, "No response received from AI provider.", "Check your AI provider configuration.", ""}}},
      {"white space alone", " \n ",
       {{FindingSeverity::info, "No response received from AI provider.", "Check your AI provider configuration.", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConsistencyCheckUseCase::parseReply(QString::fromUtf8(c.reply)), c.findings);
  }
  EXPECT_EQ(toString(FindingSeverity::warning), QStringLiteral("FindingSeverity.warning"));
}

// Joins the use case to a real AppGeminiProvider that talks to the test tenant. A test scripts the
// proxy's answer first, then calls run, then reads sentBodies; a script set after run would come
// too late for that request.
class ConsistencyCheckUseCaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    // The lambda below copies the token, since the provider may ask for it after this local has
    // gone.
    const QString token = tenant->addUser(QStringLiteral("writer@example.test")).accessToken;
    // As the editor builds it: no session refresher.
    hosted = std::make_shared<AppGeminiProvider>(tenant->baseUrl(), tenant->anonKey(), [token] { return token; },
                                                 AiSessionRefresher(), timers);
  }

  Result<std::vector<ConsistencyFinding>, AiProviderError> run(const QString& content, const QString& title) {
    // The use case is a temporary that is destroyed at the end of this statement, so the pending
    // outcome has to get by without it.
    auto outcome = ConsistencyCheckUseCase(hosted).execute(content, title);
    // The timers move far enough for a retry's wait, never as far as the
    // request's own time-out: a loaded fake may answer late, not never.
    qint64 moved = 0;
    // Each poll moves the fake clock by 100 ms until at least half of kAiStreamHeadTimeoutMs has
    // passed, then polling goes on with the clock still. The 60000 bounds the wait itself, so an
    // answer that does not come fails the test instead of hanging it.
    EXPECT_TRUE(waitUntil([&] {
      if (moved < kAiStreamHeadTimeoutMs / 2) {
        timers->advance(100);
        moved += 100;
      }
      return outcome.isFinished();
    }, 60000));
    // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that returns
    // a value, so an unfinished outcome is turned into an error here before result() is asked for.
    if (!outcome.isFinished()) return fail(AiProviderError::timeout());
    return outcome.result();
  }

  // Filters the log by path, so requests to other endpoints do not disturb the counts. The list
  // grows over the runs of one test, which is why a later check looks at its last entry.
  QList<QJsonObject> sentBodies() const {
    QList<QJsonObject> bodies;
    for (const QJsonValue& entry : tenant->requests()) {
      if (entry.toObject().value("path").toString() == kCheckProxyPath) bodies << entry.toObject().value("json").toObject();
    }
    return bodies;
  }

  void reply(const QString& text) {
    tenant->script({{"path", kCheckProxyPath}, {"times", 1}, {"ai", QJsonObject{{"chunks", QJsonArray{text}}}}});
  }

  TestTenant* tenant = nullptr;
  // Shared with the provider: advancing this object in run is what lets the provider's own waits
  // pass.
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
  std::shared_ptr<AppGeminiProvider> hosted;
};

TEST_F(ConsistencyCheckUseCaseTest, AsksOnceWithTheDocumentAndItsTitleAndReadsTheFindings) {
  reply(QStringLiteral("```json\n[{\"severity\":\"error\",\"description\":\"Kara's eyes change colour\"}]\n```"));
  // 12001 characters, one more than the prompt takes: the system text expected below has the 12000
  // a's and no b.
  const QString content = QString(12000, u'a') + u'b';
  auto findings = run(content, QStringLiteral("The \"Long\" Night"));
  ASSERT_TRUE(findings.ok()) << findings.error().message.toStdString();
  EXPECT_EQ(findings.value(),
            (std::vector<ConsistencyFinding>{{FindingSeverity::error, "Kara's eyes change colour", "", ""}}));

  const QList<QJsonObject> bodies = sentBodies();
  ASSERT_EQ(bodies.size(), 1);
  const QJsonObject body = bodies[0];
  const QString system =
      body.value("systemInstruction").toObject().value("parts").toArray()[0].toObject().value("text").toString();
  // The title goes in as it is, so its own quotes stand unescaped inside the outer pair. A line
  // break follows the document even where it was cut.
  EXPECT_EQ(system, QStringLiteral("You are a meticulous editorial consistency checker for the project "
                                   "\"The \"Long\" Night\".\n\n## Current Document\n") +
                        QString(12000, u'a') + u'\n');
  const QJsonArray contents = body.value("contents").toArray();
  ASSERT_EQ(contents.size(), 1);
  EXPECT_EQ(contents[0].toObject().value("role").toString(), QStringLiteral("user"));
  const QString question = contents[0].toObject().value("parts").toArray()[0].toObject().value("text").toString();
  EXPECT_EQ(question, ConsistencyCheckUseCase::userMessage());
  const QStringList lines = question.split(u'\n');
  ASSERT_EQ(lines.size(), 43);
  EXPECT_EQ(lines[4], QStringLiteral("- Are character names spelled consistently throughout? Check for near-misses "
                                     "(e.g., \"Katherine\" vs \"Catherine\")."));
  EXPECT_EQ(lines[36], QStringLiteral("    \"sourceReference\": \"quote a short phrase from the text where the issue appears\""));
  EXPECT_EQ(lines[42], QStringLiteral("Respond ONLY with the JSON array. No other text."));
  EXPECT_EQ(body.value("generationConfig").toObject(),
            (QJsonObject{{"temperature", 0.2}, {"thinkingConfig", QJsonObject{{"thinkingBudget", 8192}}}}));
  EXPECT_EQ(body.value("stream"), QJsonValue(true));
}

TEST_F(ConsistencyCheckUseCaseTest, BlankContentAsksNothingAndAFailingStreamFailsTheCheck) {
  // Tabs and line breaks count as blank too. The outcome is a success holding one info finding,
  // not an error.
  auto blank = run(QStringLiteral("  \n\t\n "), QStringLiteral("Empty"));
  ASSERT_TRUE(blank.ok());
  EXPECT_EQ(blank.value(), (std::vector<ConsistencyFinding>{
                               {FindingSeverity::info, "No document content to analyze.",
                                "Write some content first, then run the consistency check.", ""}}));
  EXPECT_TRUE(sentBodies().isEmpty());

  // A pair of UTF-16 halves is never cut apart.
  reply(QStringLiteral("[]"));
  // 11999 letters and one emoji of two UTF-16 units make 12001. A cut at 12000 would keep the
  // first half alone, so the text is expected to stop at 11999.
  const QString paired = QString(11999, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
  ASSERT_TRUE(run(paired, QStringLiteral("T")).ok());
  EXPECT_TRUE(sentBodies().last().value("systemInstruction").toObject().value("parts").toArray()[0]
                  .toObject().value("text").toString().endsWith(QString(11999, u'a') + u'\n'));

  // The failure is scripted twice so that a second attempt meets it as well; run moves the fake
  // clock far enough for the wait between the two.
  tenant->script({{"path", kCheckProxyPath}, {"times", 2}, {"reply", QJsonObject{{"status", 500}}}});
  auto failed = run(QStringLiteral("Kara has blue eyes."), QStringLiteral("T"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, QStringLiteral("AI service error (500)"));
  // A 402 is told apart by its error kind, so a caller need not read the message to see that the
  // budget is spent.
  tenant->script({{"path", kCheckProxyPath}, {"times", 1}, {"reply", QJsonObject{{"status", 402}}}});
  failed = run(QStringLiteral("Kara has blue eyes."), QStringLiteral("T"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind, AiErrorKind::budgetExhausted);
}

}  // namespace
}  // namespace tellwick::ai
