// Style analysis with the writer's key against the loopback ProWritingAid
// fake: what is sent, how replies and failures read, and the holder's states.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "features/writing_aids/data/pro_writing_aid_service.h"
#include "features/writing_aids/bloc/style_analysis_cubit.h"
#include "platform/prefs/in_memory_preference_store.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/fake_pro_writing_aid.h"
#include "support/test_support.h"

namespace tellwick::writing_aids {
namespace {

using testing::FakeProWritingAid;
using testing::waitUntil;

// Exercises style analysis from the cubit down to HTTP requests that a local fake answers. Each
// test gets its own fake, in-memory stores, service and cubit, and SetUp puts the fake's address
// in the preferences, where the service finds its endpoint. A test typically stores a key, may
// change the fake's standing answer, runs an analysis through the cubit, then compares the
// resulting state and the requests the fake recorded. The key must be stored before the run,
// because without one the analysis ends as notConfigured and sends nothing.
class StyleAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fake.listening());
    // The service was built before this write, so the tests rely on it reading the address when it
    // is used, not when it is constructed.
    ASSERT_TRUE(preferences->setString(kProWritingAidEndpointKey, fake.url().toStdString()).ok());
  }
  // The save is asynchronous, so its result is read only once it has finished. A failed ASSERT
  // here leaves this helper alone; the calling test goes on.
  void storeKey() {
    auto saved = service->saveApiKey(testing::kMadeUpProWritingAidKey);
    ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
    ASSERT_TRUE(saved.result().ok());
  }
  // Runs one analysis and waits for its end.
  StyleAnalysisState run(const QString& text = QStringLiteral("Their was a very dark and stormy night.")) {
    cubit.analyze(text);
    // This relies on analyze having set loading before it returns; otherwise the state of an
    // earlier run would end the wait at once. EXPECT is used because ASSERT cannot appear in a
    // function that returns a value.
    EXPECT_TRUE(waitUntil([&] { return cubit.state().status != StyleAnalysisStatus::loading; }));
    return cubit.state();
  }

  // Declaration order matters from here on: the service takes both stores and the cubit takes the
  // service, so each must be initialised before its user. Destruction runs in reverse, with the
  // fake going last.
  FakeProWritingAid fake;
  std::shared_ptr<InMemoryPreferenceStore> preferences = std::make_shared<InMemoryPreferenceStore>();
  std::shared_ptr<InMemorySecureStore> keys = std::make_shared<InMemorySecureStore>();
  std::shared_ptr<ProWritingAidService> service =
      std::make_shared<ProWritingAidService>(ProWritingAidServiceOptions{keys, preferences, 500});
  StyleAnalysisCubit cubit{service};
};

TEST_F(StyleAnalysisTest, WithoutAKeyNothingIsSent) {
  const StyleAnalysisState state = run();
  EXPECT_EQ(state.status, StyleAnalysisStatus::notConfigured);
  EXPECT_EQ(state.errorMessage, QString::fromLatin1(kStyleNotConfiguredMessage));
  EXPECT_TRUE(fake.requests.isEmpty());
  // A key of spaces is not saved.
  auto spaces = service->saveApiKey("   ");
  ASSERT_TRUE(waitUntil([&] { return spaces.isFinished(); }));
  EXPECT_FALSE(spaces.result().ok());
  // The failed result alone would not show that the store stayed untouched, so its entries are
  // checked too.
  EXPECT_EQ(keys->entries().count(kProWritingAidKeyName), 0u);
  // A blank text changes nothing.
  cubit.analyze(QStringLiteral(" \n "));
  // Compared with the state run returned, so neither the notConfigured status nor its message may
  // be reset by the blank text.
  EXPECT_EQ(cubit.state(), state);
}

TEST_F(StyleAnalysisTest, SendsTheKeyAndTheBodyInItsOrder) {
  storeKey();
  const StyleAnalysisState state = run(QStringLiteral("Some text."));
  ASSERT_EQ(state.status, StyleAnalysisStatus::loaded);
  ASSERT_EQ(fake.requests.size(), 1);
  const testing::StyleRequest& sent = fake.requests.first();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/api/async/text");
  EXPECT_EQ(sent.headers.value("licensecode"), testing::kMadeUpProWritingAidKey);
  EXPECT_TRUE(sent.headers.value("content-type").startsWith("application/json"));
  // ordered_json keeps the members as they were sent. Plain nlohmann::json would sort them to
  // language, reports, style, text and hide the real order.
  const auto body = nlohmann::ordered_json::parse(sent.body.toStdString());
  std::vector<std::string> order;
  for (const auto& [key, value] : body.items()) order.push_back(key);
  EXPECT_EQ(order, (std::vector<std::string>{"text", "reports", "language", "style"}));
  EXPECT_EQ(body["text"], "Some text.");
  // Arrays compare element by element, so the order of the report names is fixed as well as their
  // set.
  EXPECT_EQ(body["reports"], nlohmann::ordered_json({"grammar", "overused", "cliches", "pacing", "sticky", "dialogue_tags"}));
  EXPECT_EQ(body["language"], "en");
  EXPECT_EQ(body["style"], "Creative");

  const StyleReport& report = *state.report;
  // No answer was set in this test, so these figures come from the fake's default reply and must
  // change together with it.
  EXPECT_EQ(report.totalIssues(), 5);
  EXPECT_EQ(report.grammarIssues[0].ruleId, QStringLiteral("THEIR_THERE"));
  ASSERT_TRUE(report.readability);
  EXPECT_DOUBLE_EQ(report.readability->fleschKincaid, 8.04);
  EXPECT_DOUBLE_EQ(report.readability->colemanLiau, 9.0);
  EXPECT_EQ(report.readability->avgSentenceLength, 14);
  ASSERT_TRUE(report.pacing);
  EXPECT_EQ(report.pacing->segments.size(), 3u);
}

TEST_F(StyleAnalysisTest, RepliesAndFailures) {
  storeKey();
  // One row of the table: message is compared only when status is error, and an empty check means
  // the report is not inspected.
  struct Case {
    const char* name;
    FakeProWritingAid::Answer answer;
    StyleAnalysisStatus status;
    QString message;
    std::function<void(const StyleReport&)> check;
  };
  const std::vector<Case> cases = {
      {"401", {401, "{}"}, StyleAnalysisStatus::error, "ProWritingAid API error: 401", {}},
      {"403", {403, "{}"}, StyleAnalysisStatus::error, "ProWritingAid API error: 403", {}},
      {"500", {500, "oops"}, StyleAnalysisStatus::error, "ProWritingAid API error: 500", {}},
      {"a list", {200, "[]"}, StyleAnalysisStatus::error, "ProWritingAid returned unexpected response format.", {}},
      {"not JSON", {200, "<html>"}, StyleAnalysisStatus::error,
       "Style analysis failed: the style service's reply could not be read", {}},
      {"a text for an integer", {200, R"({"readability":{"avg_sentence_length":"12"}})"}, StyleAnalysisStatus::error,
       "Style analysis failed: the style service's reply could not be read: the value of \"avg_sentence_length\" is of "
       "the wrong kind",
       {}},
      {"a fraction for an integer", {200, R"({"readability":{"avg_word_length":4.5}})"}, StyleAnalysisStatus::error,
       "Style analysis failed: the style service's reply could not be read: the value of \"avg_word_length\" is of the "
       "wrong kind",
       {}},
      {"only grammar", {200, R"({"grammar":[{"offset":1,"length":2,"replacements":[1,"a",null,"b"]}]})"},
       StyleAnalysisStatus::loaded, {},
       [](const StyleReport& r) {
         EXPECT_TRUE(r.overused.empty() && r.cliches.empty() && r.sticky.empty() && r.dialogueTags.empty());
         // Pacing is present even though the reply has none; it is the segment list that is empty.
         ASSERT_TRUE(r.pacing);
         EXPECT_TRUE(r.pacing->segments.empty());
         // Comparing an optional with a value is false when the optional is empty, so this
         // requires scores that are present and all at their defaults.
         EXPECT_EQ(r.readability, ReadabilityScores{});
         ASSERT_EQ(r.grammarIssues.size(), 1u);
         // Of [1,"a",null,"b"] only the strings survive, in their order; a stray element does not
         // fail the whole reply.
         EXPECT_EQ(r.grammarIssues[0].replacements, (QStringList{"a", "b"}));
         // The reply gave neither a rule id nor a category, so these are the fallback values.
         EXPECT_EQ(r.grammarIssues[0].ruleId, QStringLiteral("pwa_grammar"));
         EXPECT_EQ(r.grammarIssues[0].category, GrammarCategory::grammar);
       }},
      {"defaults and skipped elements",
       {200, R"({"overused":[3,{"text":"very"},null],"pacing":{"segments":[{"startOffset":4},"x"]},"cliches":null})"},
       StyleAnalysisStatus::loaded, {},
       [](const StyleReport& r) {
         ASSERT_EQ(r.overused.size(), 1u);
         // The 3 and the null around this element are dropped, and its missing numbers become 0
         // and its missing text "".
         EXPECT_EQ(r.overused[0], (StyleItem{0, 0, "very", ""}));
         ASSERT_EQ(r.pacing->segments.size(), 1u);
         // Only startOffset was given, so 4 is read, the second number falls back to 0 and the
         // label to "medium".
         EXPECT_EQ(r.pacing->segments[0], (PacingSegment{4, 0, "medium"}));
         EXPECT_TRUE(r.cliches.empty());
       }},
      {"a stall", {.stall = true}, StyleAnalysisStatus::error,
       "Style analysis failed: the style service did not answer", {}},
  };
  // All rows share one cubit and one stored key, so each run starts from the state the row before
  // it left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be set before the run, as it replaces the answer the previous row used.
    fake.standing = c.answer;
    const StyleAnalysisState state = run();
    EXPECT_EQ(state.status, c.status);
    if (c.status == StyleAnalysisStatus::error) {
      EXPECT_EQ(state.errorMessage, c.message);
    }
    if (c.check) {
      ASSERT_TRUE(state.report);
      c.check(*state.report);
    }
  }
}

TEST_F(StyleAnalysisTest, AFailureKeepsTheLastReport) {
  storeKey();
  ASSERT_EQ(run().status, StyleAnalysisStatus::loaded);
  // A copy, since the next run replaces the cubit's state and the comparison needs the earlier
  // report.
  const StyleReport first = *cubit.state().report;
  fake.standing = {500, "{}"};
  const StyleAnalysisState failed = run();
  EXPECT_EQ(failed.status, StyleAnalysisStatus::error);
  ASSERT_TRUE(failed.report);
  EXPECT_EQ(*failed.report, first);
}

TEST_F(StyleAnalysisTest, EndpointRules) {
  const std::pair<const char*, bool> cases[] = {
      {"http://example.com", false},       {"not a url", false},
      {"http://localhost:8081", true},     {"https://api.example.org", true},
  };
  for (const auto& [address, allowed] : cases) {
    // checkAddress returns a value when it objects, so an empty result means allowed. Plain http
    // passes for localhost but not for example.com, while https passes for a remote host.
    EXPECT_EQ(!ProWritingAidService::checkAddress(QString::fromLatin1(address)).has_value(), allowed) << address;
  }
  storeKey();
  // Replaces the address from SetUp with a refused one, so the rule is also seen to hold when an
  // analysis starts, not just in checkAddress.
  ASSERT_TRUE(preferences->setString(kProWritingAidEndpointKey, "http://example.com").ok());
  const StyleAnalysisState state = run();
  EXPECT_EQ(state.status, StyleAnalysisStatus::error);
  EXPECT_EQ(state.errorMessage, QStringLiteral("Style analysis failed: the style service address must start with https://"));
  EXPECT_TRUE(fake.requests.isEmpty());
}

TEST_F(StyleAnalysisTest, AKeyStoreThatFailsStoresNothingElsewhere) {
  keys->failAll(SecureStoreErrorKind::unavailable);
  auto saved = service->saveApiKey(testing::kMadeUpProWritingAidKey);
  ASSERT_TRUE(waitUntil([&] { return saved.isFinished(); }));
  EXPECT_FALSE(saved.result().ok());
  auto removed = service->deleteApiKey();
  ASSERT_TRUE(waitUntil([&] { return removed.isFinished(); }));
  EXPECT_FALSE(removed.result().ok());
  // SetUp wrote one entry, so a key that fell back to the preferences would make this 2.
  EXPECT_TRUE(preferences->keys().size() == 1u);  // only the endpoint
  // The same service must recover once the store works again: the save succeeds and isConfigured
  // then reports true.
  keys->stopFailing();
  storeKey();
  auto configured = service->isConfigured();
  ASSERT_TRUE(waitUntil([&] { return configured.isFinished(); }));
  EXPECT_TRUE(configured.result());
}

}  // namespace
}  // namespace tellwick::writing_aids
