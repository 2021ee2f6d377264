/*
 * Checks how Gemini requests are built and how its replies become text, tool calls and errors. The
 * formatter tests run static functions on literal JSON without a server, while the fixture test
 * sends requests through the provider to a fake tenant and reads back what was logged. A script
 * shapes the next reply on its path, so it has to be set before the call it is meant for. The log
 * grows through the test, which lets its last step search the earlier requests for the key.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "features/ai/domain/providers/gemini_message_formatter.h"
#include "features/ai/data/providers/gemini_provider.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// Unwraps the parse result unchecked, so it is meant for literals known to be valid JSON.
Json geminiJson(const char* text) { return parseJson(std::string_view(text)).value(); }

// The filter works at every depth of this schema: additionalProperties goes at the top, default
// inside a property, maxItems on the array and minLength inside its items. The comparison is on
// dumped text, so key order counts as well.
TEST(GeminiMessageFormatterTest, SchemasKeepOnlyWhatGeminiReadsWithItsTypeNames) {
  const Json schema = geminiJson(
      R"({"type":"object","additionalProperties":false,"properties":{"title":{"type":"string","default":"x",)"
      R"("description":"T"},"tags":{"type":"array","items":{"type":"string","minLength":1},"maxItems":3},)"
      R"("when":{"type":"date-time"}},"required":["title"]})");
  // Type names are put in capitals even when they are not basic JSON types: "date-time" becomes
  // "DATE-TIME" and is not dropped.
  EXPECT_EQ(dumpJson(GeminiMessageFormatter::sanitizeSchema(schema)),
            R"({"type":"OBJECT","properties":{"title":{"type":"STRING","description":"T"},)"
            R"("tags":{"type":"ARRAY","items":{"type":"STRING"}},"when":{"type":"DATE-TIME"}},"required":["title"]})");
}

TEST(GeminiMessageFormatterTest, ToolContentsGatherResultsAndLeaveOutThoseThatAnswerNoCall) {
  // Passing an id in answers marks the message as a tool result and gives it a tool name as well.
  // The expected functionResponse parts carry that name but no id.
  auto said = [](ChatRole role, const char* content, std::optional<std::string> answers = std::nullopt) {
    ChatMessage m;
    m.role = role;
    m.content = content;
    m.toolCallId = std::move(answers);
    if (m.toolCallId) m.toolName = "read_document_content";
    return m;
  };
  // The empty content must not produce an empty text part; the expected model turn holds only the
  // two calls.
  ChatMessage asking = said(ChatRole::assistant, "");
  AiToolCall a;
  a.id = "g1";
  a.name = "read_document_content";
  a.arguments = geminiJson(R"({"documentId":"d"})");
  // Same name and arguments as the first call, so only the id tells which result belongs to which
  // call.
  AiToolCall b = a;
  b.id = "g2";
  asking.toolCalls = std::vector<AiToolCall>{a, b};
  // The first entry answers "gone", an id no call here has, so it is left out, as is the system
  // message. The two results that follow the calls share one function turn.
  const std::vector<ChatMessage> history{said(ChatRole::toolResult, "old", "gone"),
                                         said(ChatRole::user, "Read"), asking,
                                         said(ChatRole::toolResult, "one", "g1"),
                                         said(ChatRole::toolResult, "two", "g2"),
                                         said(ChatRole::system, "hidden")};
  EXPECT_EQ(dumpJson(GeminiMessageFormatter::formatToolContents(history)),
            R"([{"role":"user","parts":[{"text":"Read"}]},{"role":"model","parts":[)"
            R"({"functionCall":{"name":"read_document_content","args":{"documentId":"d"}}},)"
            R"({"functionCall":{"name":"read_document_content","args":{"documentId":"d"}}}]},)"
            R"({"role":"function","parts":[{"functionResponse":{"name":"read_document_content","response":{"result":"one"}}},)"
            R"({"functionResponse":{"name":"read_document_content","response":{"result":"two"}}}]}])");
  // The streaming form of the same history has no tool traffic at all: the assistant turn with
  // empty text and calls disappears along with the results.
  EXPECT_EQ(dumpJson(GeminiMessageFormatter::formatStreamingContents(history)),
            R"([{"role":"user","parts":[{"text":"Read"}]}])");
}

TEST(GeminiMessageFormatterTest, RepliesReadTheirPartsUsageAndStoppedOrBlockedStates) {
  // The thought part stays out of the content, and the second call has no args, which is accepted.
  // The number at the end is passed in so that the generated ids can be predicted.
  auto reply = GeminiMessageFormatter::parseToolReply(
      R"({"candidates":[{"content":{"parts":[{"text":"Thinking...","thought":true},{"text":"Done."},)"
      R"({"functionCall":{"name":"delete_plotline","args":{"plotlineId":"p"}}},{"functionCall":{"name":"list_characters"}}]}}],)"
      R"("usageMetadata":{"promptTokenCount":10,"candidatesTokenCount":5}})",
      QStringLiteral("gemini"), {{"delete_plotline", "", Json::object(), AiToolRisk::destructive}},
      1234567);
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->content, QStringLiteral("Done."));
  ASSERT_EQ(reply->toolCalls.size(), 2u);
  // The suffix is the index among all parts, counted from 0: thought 0, text 1, so the calls get 2
  // and 3.
  EXPECT_EQ(reply->toolCalls[0].id, "gemini_1234567_2");
  // The risk is looked up by tool name in the list passed in, not read from the reply.
  EXPECT_EQ(reply->toolCalls[0].risk, AiToolRisk::destructive);
  EXPECT_EQ(reply->toolCalls[1].id, "gemini_1234567_3");
  EXPECT_EQ(reply->toolCalls[1].description, "list_characters()");
  // The reply gives no total, so it is the sum 10 + 5 = 15.
  EXPECT_EQ(*reply->usage, (AiUsageMetadata{10, 5, 15}));

  // Bodies without usable parts, each with the text the user sees. An unlisted finish reason such
  // as "Other" is quoted as it came. A block reason is quoted too, except the unspecified one,
  // which gets a general text, and a promptFeedback with no reason gets yet another.
  struct Case {
    const char* body;
    const char* text;
  } cases[] = {
      {R"({"candidates":[{"finishReason":"MAX_TOKENS"}]})",
       "The AI's response was too long and was cut off. Try asking a more specific question."},
      {R"({"candidates":[{"finishReason":"SAFETY"}]})",
       "This request was filtered by the AI's content safety policy. Try rephrasing your prompt."},
      {R"({"candidates":[{"finishReason":"Other"}]})", "The AI stopped unexpectedly (Other). Please try again."},
      {R"({"candidates":[{"content":{"parts":[]}}]})", "The AI returned an empty response. Try again."},
      {R"({"promptFeedback":{"blockReason":"PROHIBITED_CONTENT"}})",
       "The AI could not complete this request (PROHIBITED_CONTENT). Try rephrasing your prompt."},
      {R"({"promptFeedback":{"blockReason":"BLOCKED_REASON_UNSPECIFIED"}})",
       "The AI could not complete this request. Try simplifying or rephrasing."},
      {R"({"promptFeedback":{}})", "The AI could not generate a response. Try rephrasing your prompt."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto failed = GeminiMessageFormatter::parseToolReply(c.body, QStringLiteral("gemini"), {}, 0);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, QString::fromUtf8(c.text));
  }
  // A text part of the wrong type is a parse error, not an empty response, so the kind is checked
  // here instead of the message.
  EXPECT_EQ(GeminiMessageFormatter::parseToolReply(R"({"candidates":[{"content":{"parts":[{"text":5}]}}]})",
                                                   QStringLiteral("gemini"), {}, 0)
                .error()
                .kind,
            AiErrorKind::parse);
  // Unlike parseToolReply, this takes the first part whether or not it is a thought, so the line
  // gives "hm" and "x" is not in the result.
  EXPECT_EQ(GeminiMessageFormatter::chunkOfLine(
                QStringLiteral(R"(data: {"candidates":[{"content":{"parts":[{"text":"hm","thought":true},{"text":"x"}]}}]})")),
            QStringLiteral("hm"));
  // The body is used to choose a fixed sentence and is not quoted, so the key-like string in it
  // does not reach the message. It mentions a key as well as a model, and the model text is the
  // one chosen.
  const QByteArray secret = R"({"error":{"message":"Key AIzaSecret is wrong: no such model, not found"}})";
  EXPECT_EQ(GeminiMessageFormatter::friendlyStatusMessage(400, &secret),
            QStringLiteral("The selected model is not available. Check the model name or try a different model."));
  EXPECT_EQ(GeminiMessageFormatter::thinkingBudgetFor(AiThinkingLevel::low), 1024);
  EXPECT_EQ(GeminiMessageFormatter::thinkingBudgetFor(AiThinkingLevel::high), 8192);
}

class GeminiProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
  }
  // An empty key means the tenant's valid one; a caller passes its own only to be refused.
  std::unique_ptr<GeminiProvider> provider(const QString& key = {}) {
    return std::make_unique<GeminiProvider>(key.isEmpty() ? tenant->aiKey(QStringLiteral("gemini")) : key, QString(),
                                            tenant->aiOrigin(QStringLiteral("gemini")), timers);
  }
  // Waits for the outcome before reading its result. A temporary passed in lives until the whole
  // calling expression ends, so it lasts through the wait.
  template <class T>
  Result<T, AiProviderError> settle(const AiOutcome<T>& outcome) {
    EXPECT_TRUE(waitUntil([&] { return outcome.isFinished(); }));
    return outcome.result();
  }
  // Sets error only when one arrives and does not clear it on entry, so an optional reused for a
  // second stream keeps an earlier error.
  QStringList stream(GeminiProvider& gemini, AiThinkingLevel level, std::optional<AiProviderError>& error) {
    QStringList chunks;
    bool done = false;
    AiChatOptions options;
    options.thinkingLevel = level;
    ChatMessage hi;
    hi.content = "Hi";
    Subscription subscription = gemini.chat({hi}, QStringLiteral("S"), options)
                                    .listen([&](const QString& c) { chunks << c; },
                                            [&](const std::string& e) { error = AiProviderError::fromStreamError(e); },
                                            [&] { done = true; });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    return chunks;
  }

  TestTenant* tenant = nullptr;
  // Nothing in this fixture advances the clock, so each call has to finish without waiting on a
  // timer.
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
};

TEST_F(GeminiProviderTest, ChatToolTurnsAndModelsKeepTheKeyInItsHeader) {
  auto gemini = provider();
  std::optional<AiProviderError> error;
  // The third chunk is empty: a line without text still reaches the listener, so consumers must
  // accept empty strings.
  EXPECT_EQ(stream(*gemini, AiThinkingLevel::low, error), (QStringList{"Hello", " from the fake.", ""}));
  EXPECT_FALSE(error.has_value());
  // Parsing and dumping the logged body takes its spacing out of the comparison, while the order
  // of the keys still matters.
  EXPECT_EQ(dumpJson(parseJson(tenant->requests().last().toObject().value("body").toString()).value()),
            R"({"contents":[{"role":"user","parts":[{"text":"Hi"}]}],"systemInstruction":{"parts":[{"text":"S"}]},)"
            R"("generationConfig":{"thinkingConfig":{"thinkingBudget":1024}}})");
  stream(*gemini, AiThinkingLevel::high, error);
  EXPECT_TRUE(tenant->requests().last().toObject().value("body").toString().contains(R"("thinkingBudget":8192)"));

  // Tool turns use generateContent rather than the streaming path, so the script has to name that
  // one. The thought and the text come first to push the calls to indexes 2 and 3.
  tenant->script({{"path", "/ai/gemini/v1beta/models/gemini-2.0-flash:generateContent"},
                  {"times", 1},
                  {"ai", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", "hm"}, {"thought", true}},
                                                         QJsonObject{{"text", "Done."}},
                                                         QJsonObject{{"functionCall", QJsonObject{{"name", "a"}}}},
                                                         QJsonObject{{"functionCall", QJsonObject{{"name", "b"}, {"args", QJsonObject{{"x", 1}}}}}}}}}}});
  // Carries default and additionalProperties so that the sent body shows the schema filter being
  // applied on the way out.
  const Json schema = geminiJson(R"({"type":"object","properties":{"x":{"type":"integer","default":1}},"additionalProperties":false})");
  // Only "b" is offered, yet the unlisted "a" still comes back as a call; "b" takes its moderate
  // risk from this list.
  auto calls = settle(gemini->chatWithTools({}, QString(), {{"b", "B", schema, AiToolRisk::moderate}}));
  ASSERT_TRUE(calls.ok()) << calls.error().message.toStdString();
  EXPECT_EQ(calls->content, QStringLiteral("Done."));
  ASSERT_EQ(calls->toolCalls.size(), 2u);
  // The middle number is not fixed by the test here, so only the prefix and the part index are
  // matched exactly.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^gemini_[0-9]+_2$"))
                  .match(QString::fromStdString(calls->toolCalls[0].id))
                  .hasMatch());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^gemini_[0-9]+_3$"))
                  .match(QString::fromStdString(calls->toolCalls[1].id))
                  .hasMatch());
  EXPECT_EQ(calls->toolCalls[1].risk, AiToolRisk::moderate);
  // Read before the next call, since last() would then return a different request.
  const QString sent = tenant->requests().last().toObject().value("body").toString();
  EXPECT_TRUE(sent.contains(QStringLiteral(R"("parameters":{"type":"OBJECT","properties":{"x":{"type":"INTEGER"}}})")));
  EXPECT_TRUE(sent.contains(QStringLiteral(R"("toolConfig":{"functionCallingConfig":{"mode":"AUTO"}})")));

  tenant->script({{"path", "/ai/gemini/v1beta/models/gemini-2.0-flash:generateContent"},
                  {"times", 1},
                  {"ai", QJsonObject{{"no_content", true}, {"finishReason", "MAX_TOKENS"}}}});
  // An empty tool list is accepted, and the cut-off finish reason arrives as an error with no
  // partial reply.
  auto cut = settle(gemini->chatWithTools({}, QString(), {}));
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message,
            QStringLiteral("The AI's response was too long and was cut off. Try asking a more specific question."));

  auto models = settle(gemini->listModels());
  ASSERT_TRUE(models.ok());
  EXPECT_EQ(*models, (QStringList{"gemini-2.0-flash", "gemini-1.5-pro"}));

  // The temporary provider lives until the end of this full expression, so it outlasts the wait
  // inside settle. Split into two statements, it would be destroyed while its request was still
  // running.
  auto wrong = settle(provider(QStringLiteral("AIzaWrong0000000000000000000"))->testConnection());
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().message,
            QStringLiteral("Your API key appears to be malformed. Check that you copied the full key."));

  const QString key = tenant->aiKey(QStringLiteral("gemini"));
  // Has to stay at the end, as it covers only requests already logged: both streams, the tool
  // turns, the model list and the refused connection test.
  for (const QJsonValue& entry : tenant->requests()) {
    const QJsonObject request = entry.toObject();
    EXPECT_FALSE(request.value("path").toString().contains(key));
    // Iterating a QJsonObject gives its values, so the query's values are searched here and not
    // its parameter names.
    for (const QJsonValue& value : request.value("query").toObject()) EXPECT_FALSE(value.toString().contains(key));
  }
}

}  // namespace
}  // namespace tellwick::ai
