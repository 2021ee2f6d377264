// The grammar client against the loopback LanguageTool fake: what it sends,
// how it reads replies and failures, its rate window and its time limit.

#include <gtest/gtest.h>

#include <QFuture>

#include "features/editor/fake_editor_timers.h"
#include "features/writing_aids/data/language_tool_service.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "support/fake_language_tool.h"
#include "support/test_support.h"

namespace tellwick::writing_aids {
namespace {

using testing::FakeLanguageTool;
using testing::waitUntil;
using Kind = LanguageToolException::Kind;

// Runs the event loop until the future is done. Uses EXPECT and not ASSERT, since ASSERT can leave
// only a function that returns nothing.
GrammarCheckResult await(QFuture<GrammarCheckResult> future) {
  EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
  // A future that was cancelled or is still open has no result to read. A failure made here lets
  // the calling test fail on its own check instead of blocking or reading a missing result.
  if (!future.isFinished() || future.resultCount() == 0) {
    return fail(LanguageToolException{Kind::unreachable, QStringLiteral("no result"), 0});
  }
  return future.result();
}

// Runs the real client against a fake server on the loopback address, without a bloc in between.
// The preferences hold the server's address, the fake clock drives the rate window, and the
// reply's time limit runs in real time. A test sets the fake's answer first, then sends a check
// and waits for it.
class LanguageToolServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.listening());
    ASSERT_TRUE(preferences->setString(kGrammarServerUrlKey, fake.url().toStdString()).ok());
  }
  // Without an argument the time limit is the one the options have by default, so the tests run
  // with the real setting unless they ask for a shorter one.
  LanguageToolService make(int timeoutMs = LanguageToolServiceOptions{}.transferTimeoutMs) {
    return LanguageToolService({preferences, clock, timeoutMs});
  }

  FakeLanguageTool fake;
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<editing::FakeEditorTimers> clock = std::make_shared<editing::FakeEditorTimers>();
};

TEST_F(LanguageToolServiceTest, SendsTheFormFieldsAndNoAccount) {
  struct Case {
    QStringList rules;
    std::optional<QString> sent;
  };
  // Characters a form would otherwise change: plus, ampersand, equals, percent, an accent, a surrogate pair.
  const QString text = QStringLiteral("A + b & c = 100% caf\u00e9 \U0001F600\n\nNext");
  // With no rules the field is missing, with one it is the bare name, and with two the names are
  // joined by a comma without a space.
  for (const Case& c : {Case{{}, std::nullopt}, Case{{QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("A,B")},
                        Case{{QStringLiteral("ONLY_ONE")}, QStringLiteral("ONLY_ONE")}}) {
    LanguageToolService service = make();
    fake.requests.clear();
    ASSERT_TRUE(await(service.check(text, QStringLiteral("de-DE"), c.rules)).ok());
    ASSERT_EQ(fake.requests.size(), 1);
    const testing::LanguageToolRequest& sent = fake.requests.first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v2/check");
    EXPECT_TRUE(sent.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
    // The check goes out without an account: no authorization header, and no user name or key in
    // the form further down.
    EXPECT_FALSE(sent.headers.contains("authorization"));
    // Compared after the fake has decoded the form. A plus sign sent unescaped would come back as
    // a space, and a bare ampersand would cut the text off at "A + b ".
    EXPECT_EQ(sent.form.value(QStringLiteral("text")), text);
    EXPECT_EQ(sent.form.value(QStringLiteral("language")), QStringLiteral("de-DE"));
    EXPECT_EQ(sent.form.contains(QStringLiteral("disabledRules")), c.sent.has_value());
    if (c.sent) {
      EXPECT_EQ(sent.form.value(QStringLiteral("disabledRules")), *c.sent);
    }
    EXPECT_FALSE(sent.form.contains(QStringLiteral("username")));
    EXPECT_FALSE(sent.form.contains(QStringLiteral("apiKey")));
  }
}

TEST_F(LanguageToolServiceTest, ReadsMatchesInReplyOrder) {
  LanguageToolService service = make();
  fake.standing.body = testing::language_tool_replies::kThreeKinds;
  const GrammarCheckResult result = await(service.check(QStringLiteral("Their is a problm here."), "auto", {}));
  ASSERT_TRUE(result.ok());
  const std::vector<GrammarIssue>& issues = result.value();
  ASSERT_EQ(issues.size(), 3u);
  // Offset and length are taken from the reply as they are; the client does not compare them with
  // the text.
  EXPECT_EQ(issues[0].offset, 13);
  EXPECT_EQ(issues[0].length, 5);
  EXPECT_EQ(issues[0].category, GrammarCategory::spelling);
  EXPECT_EQ(issues[0].ruleId, QStringLiteral("MORFOLOGIK_RULE_EN_US"));
  EXPECT_EQ(issues[0].replacements, (QStringList{QStringLiteral("problem"), QStringLiteral("probe")}));
  EXPECT_EQ(issues[0].message, QStringLiteral("Possible spelling mistake found."));
  EXPECT_EQ(issues[1].category, GrammarCategory::grammar);
  EXPECT_EQ(issues[1].message, QStringLiteral("Did you mean \"There\"?"));
  EXPECT_EQ(issues[2].category, GrammarCategory::style);
  // A match without suggestions is still an issue, with an empty list.
  EXPECT_TRUE(issues[2].replacements.isEmpty());

  // Eight replacements keep the first five; offsets beyond any text are kept as they come.
  fake.standing.body = FakeLanguageTool::manyMatches(1, 8).replace("\"offset\":0", "\"offset\":-4");
  const GrammarCheckResult many = await(service.check(QStringLiteral("x"), "auto", {}));
  ASSERT_TRUE(many.ok());
  ASSERT_EQ(many.value().size(), 1u);
  EXPECT_EQ(many.value()[0].replacements,
            (QStringList{QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"),
                         QStringLiteral("r4")}));
  EXPECT_EQ(many.value()[0].offset, -4);

  // Thousands of matches.
  fake.standing.body = FakeLanguageTool::manyMatches(5000);
  const GrammarCheckResult thousands = await(service.check(QStringLiteral("x"), "auto", {}));
  ASSERT_TRUE(thousands.ok());
  EXPECT_EQ(thousands.value().size(), 5000u);
  // The rules are numbered from 0, so the last of 5000 is R4999; the reply is neither cut short
  // nor put in another order.
  EXPECT_EQ(thousands.value().back().ruleId, QStringLiteral("R4999"));
}

TEST(GrammarCategoryTest, ComesFromTheUpperCasedRuleCategory) {
  // Case makes no difference, as "typos" and "TYPOS" show. A category that is neither spelling nor
  // style, the empty one included, counts as grammar.
  const std::pair<const char*, GrammarCategory> cases[] = {
      {"TYPOS", GrammarCategory::spelling},      {"typos", GrammarCategory::spelling},
      {"Spelling", GrammarCategory::spelling},   {"STYLE", GrammarCategory::style},
      {"REDUNDANCY", GrammarCategory::style},    {"typography", GrammarCategory::style},
      {"GRAMMAR", GrammarCategory::grammar},     {"PUNCTUATION", GrammarCategory::grammar},
      {"", GrammarCategory::grammar},
  };
  for (const auto& [id, category] : cases) {
    EXPECT_EQ(grammarCategoryFromRuleCategory(QString::fromLatin1(id)), category) << id;
  }
  EXPECT_EQ(toString(GrammarCategory::style), QStringLiteral("GrammarCategory.style"));
}

TEST_F(LanguageToolServiceTest, ReportsFailuresInTheWritersWords) {
  // A complete match with every field the client needs. The cases below spoil one field at a time,
  // so each failure has a single cause.
  const QByteArray good = R"({"message":"m","offset":0,"length":1,"replacements":[],"rule":{"id":"R","category":{"id":"X"}}})";
  auto withMatch = [](QByteArray match) { return "{\"matches\":[" + match + "]}"; };
  struct Case {
    const char* name;
    FakeLanguageTool::Answer answer;
    std::optional<Kind> kind;  // none: a success
    QString message;
    std::size_t issues = 0;
  };
  // A 413 is too long whatever its body says, while a 400 is so when the body speaks of a text too
  // long; the other 400 stays a plain error. A match with a missing or mistyped field makes the
  // reply unreadable instead of being dropped, since an empty list would look like a text without
  // mistakes. Missing or null matches do mean no issues, and a match of length 0 is kept.
  const Case cases[] = {
      {"429", {429, "{}"}, Kind::apiError, QStringLiteral("LanguageTool API error: 429")},
      {"500", {500, "<html>oops</html>"}, Kind::apiError, QStringLiteral("LanguageTool API error: 500")},
      {"413", {413, "Request Entity Too Large"}, Kind::tooLong, QStringLiteral("LanguageTool API error: 413")},
      {"400 too long", {400, "Error: Your text exceeds the limit of 20000 characters (it's too long)"}, Kind::tooLong,
       QStringLiteral("LanguageTool API error: 400")},
      {"400", {400, "Error: Missing 'language' parameter"}, Kind::apiError, QStringLiteral("LanguageTool API error: 400")},
      {"not JSON", {200, "<html>Service Unavailable</html>"}, Kind::unreadableReply,
       QStringLiteral("the grammar server's reply could not be read")},
      {"a list", {200, "[]"}, Kind::unreadableReply, QStringLiteral("the grammar server's reply could not be read")},
      {"no rule", {200, withMatch(R"({"message":"m","offset":0,"length":1,"replacements":[]})")},
       Kind::unreadableReply, QStringLiteral("the grammar server's reply could not be read")},
      {"offset as text", {200, withMatch(QByteArray(good).replace("\"offset\":0", "\"offset\":\"0\""))},
       Kind::unreadableReply, QStringLiteral("the grammar server's reply could not be read")},
      {"length fraction", {200, withMatch(QByteArray(good).replace("\"length\":1", "\"length\":1.5"))},
       Kind::unreadableReply, QStringLiteral("the grammar server's reply could not be read")},
      {"no category", {200, withMatch(QByteArray(good).replace(",\"category\":{\"id\":\"X\"}", ""))},
       Kind::unreadableReply, QStringLiteral("the grammar server's reply could not be read")},
      {"matches null", {200, R"({"matches":null})"}, std::nullopt, {}},
      {"no matches", {200, R"({"software":{}})"}, std::nullopt, {}},
      {"zero length kept", {200, withMatch(QByteArray(good).replace("\"length\":1", "\"length\":0"))}, std::nullopt,
       {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new client for each case, so that none starts with what an earlier one has counted.
    LanguageToolService service = make();
    fake.requests.clear();
    fake.standing = c.answer;
    const GrammarCheckResult result = await(service.check(QStringLiteral("Some text."), "auto", {}));
    EXPECT_EQ(fake.requests.size(), 1);  // never split or retried
    // Has to stop here on a mismatch, because the lines below read either the value or the error,
    // and just one of them exists.
    ASSERT_EQ(result.ok(), !c.kind.has_value());
    if (result.ok()) {
      EXPECT_EQ(result.value().size(), c.issues);
      continue;
    }
    EXPECT_EQ(result.error().kind, *c.kind);
    EXPECT_EQ(result.error().message, c.message);
    // The body never becomes the message.
    EXPECT_FALSE(result.error().message.contains(QStringLiteral("html")));
  }
}

TEST_F(LanguageToolServiceTest, ConnectionFailuresAreUnreachable) {
  LanguageToolService service = make();
  // The connection is made and then dropped without a reply, unlike the refused one further down,
  // where nothing listens any more. Both count as unreachable.
  fake.standing.closeWithoutAnswer = true;
  const GrammarCheckResult closed = await(service.check(QStringLiteral("Text."), "auto", {}));
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().kind, Kind::unreachable);

  // Comes last, as the fake takes no more requests after it.
  fake.stop();
  const GrammarCheckResult refused = await(service.check(QStringLiteral("Text."), "auto", {}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, Kind::unreachable);
  EXPECT_EQ(refused.error().message, QStringLiteral("the grammar server could not be reached"));
}

TEST_F(LanguageToolServiceTest, KeepsTheFixedRateWindow) {
  LanguageToolService service = make();
  // A blank text counts for nothing and sends nothing.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(await(service.check(QStringLiteral("  \n\n\t "), "auto", {})).ok());
  EXPECT_TRUE(fake.requests.isEmpty());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(await(service.check(QStringLiteral("Text."), "auto", {})).ok()) << i;
  // Refused means the right kind together with the fixed message; another failure, such as a lost
  // connection, does not pass for it.
  const auto refusedNow = [&] {
    const GrammarCheckResult refused = await(service.check(QStringLiteral("Text."), "auto", {}));
    return !refused.ok() && refused.error().kind == Kind::rateLimited &&
           refused.error().message == QString::fromLatin1(kRateLimitMessage);
  };
  EXPECT_TRUE(refusedNow());
  // The refused check was decided in the client and did not reach the server.
  EXPECT_EQ(fake.requests.size(), 20);
  clock->advance(59'900);  // whole seconds: still 59
  EXPECT_TRUE(refusedNow());
  EXPECT_EQ(fake.requests.size(), 20);
  // Completes 60 seconds since the window began, as the clock stood still during the first twenty
  // checks. The refusals in between have not moved its end.
  clock->advance(100);
  EXPECT_TRUE(await(service.check(QStringLiteral("Text."), "auto", {})).ok());
  EXPECT_EQ(fake.requests.size(), 21);
}

TEST_F(LanguageToolServiceTest, AStalledReplyEndsInTheTimeLimit) {
  // A limit of 300 ms keeps the test short. The fake clock is not moved here, so the limit must
  // run on real time.
  LanguageToolService service = make(300);
  fake.standing.stall = true;
  const GrammarCheckResult result = await(service.check(QStringLiteral("Text."), "auto", {}));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, Kind::timedOut);
  EXPECT_EQ(result.error().message, QStringLiteral("the grammar server did not answer"));
}

TEST_F(LanguageToolServiceTest, CancellingClosesTheConnection) {
  LanguageToolService service = make();
  fake.standing.stall = true;
  QFuture<GrammarCheckResult> first = service.check(QStringLiteral("First."), "auto", {});
  // Cancelling before the request has arrived would leave the fake with no connection to see
  // closed.
  ASSERT_TRUE(waitUntil([&] { return fake.requests.size() == 1; }));
  first.cancel();
  EXPECT_TRUE(waitUntil([&] { return fake.requests.first().closedByClient; }));
  EXPECT_TRUE(waitUntil([&] { return first.isFinished(); }));
  // A cancelled check ends without any result, not with a failure, so its caller must look before
  // reading one.
  EXPECT_EQ(first.resultCount(), 0);
}

TEST_F(LanguageToolServiceTest, RefusesAddressesBeforeAnyConnection) {
  struct Case {
    QString address;
    std::optional<Kind> refusal;
  };
  // Plain http is taken for the machine itself alone, by name or as ::1; an address in the local
  // network is refused like a public one. Another scheme, a missing host or a text that is no
  // address at all counts as bad and not as insecure.
  const Case cases[] = {
      {QStringLiteral("http://example.com/v2"), Kind::insecureAddress},
      {QStringLiteral("http://192.168.1.20:8081/v2"), Kind::insecureAddress},
      {QStringLiteral("not a url"), Kind::badAddress},
      {QStringLiteral("ftp://example.com/v2"), Kind::badAddress},
      {QStringLiteral("https://"), Kind::badAddress},
      {QStringLiteral("http://localhost:%1/v2").arg(fake.port()), std::nullopt},
      {QStringLiteral("http://[::1]:8081/v2"), std::nullopt},
      {QStringLiteral("https://grammar.example.org/v2"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address.toStdString());
    // Judges the text of the address alone, so hosts that no one answers for can stand in the
    // table.
    const auto refused = LanguageToolService::checkAddress(c.address);
    ASSERT_EQ(refused.has_value(), c.refusal.has_value());
    if (refused) {
      EXPECT_EQ(refused->kind, *c.refusal);
    }
  }
  ASSERT_TRUE(preferences->setString(kGrammarServerUrlKey, "http://example.com/v2").ok());
  LanguageToolService service = make();
  QFuture<GrammarCheckResult> refused = service.check(QStringLiteral("Text."), "auto", {});
  // Checked without running the event loop: the future has to come back already finished.
  ASSERT_TRUE(refused.isFinished());  // decided before any connection
  ASSERT_FALSE(refused.result().ok());
  EXPECT_EQ(refused.result().error().message, QStringLiteral("the grammar server address must start with https://"));
  // The host can still be named when its address is refused.
  EXPECT_EQ(service.serverHost(), QStringLiteral("example.com"));

  ASSERT_TRUE(preferences->remove(kGrammarServerUrlKey).ok());
  // The client was made before the key was removed, so the address is read anew on each call. With
  // no value stored, the public server is used.
  EXPECT_EQ(service.baseAddress(), QStringLiteral("https://api.languagetool.org/v2"));
  // A number under the key counts as no address and leads to the same public server.
  ASSERT_TRUE(preferences->setInt(kGrammarServerUrlKey, 3).ok());
  EXPECT_EQ(service.baseAddress(), QStringLiteral("https://api.languagetool.org/v2"));
}

TEST_F(LanguageToolServiceTest, SendsABookLengthTextWhole) {
  LanguageToolService service = make();
  QString text;
  text.reserve(200'000 * 6);
  // Every twelfth word ends a paragraph, which makes 16,666 breaks and about 1.2 million
  // characters. The loop ends on a plain "words ", so the comparison below also shows that the
  // space at the end is not trimmed.
  for (int i = 0; i < 200'000; ++i) text += (i % 12 == 11) ? QStringLiteral("words.\n\n") : QStringLiteral("words ");
  ASSERT_TRUE(await(service.check(text, "auto", {})).ok());
  // One request for the whole text: the client does not split it, and leaves a refusal for size to
  // the server.
  ASSERT_EQ(fake.requests.size(), 1);
  EXPECT_EQ(fake.requests.first().form.value(QStringLiteral("text")), text);
}

}  // namespace
}  // namespace tellwick::writing_aids
