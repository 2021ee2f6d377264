/*
 * Follows a chat to an AI service and back: history, system text and tools become a request body,
 * and the answer becomes chunks, text, tool calls or an error with a kind. Request bodies are
 * compared as exact text, so key order and omitted keys count. Small builders make the tools,
 * messages and calls, and a scripted provider plays chunks from a timer to run the tool chat that
 * AiProvider supplies by default. The retry wait, the service origins and the format of the whole
 * catalogue are checked on their own.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "features/ai/domain/providers/ai_origins.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/data/providers/ai_retry_helper.h"
#include "features/ai/domain/providers/anthropic_format.h"
#include "features/ai/domain/providers/gemini_message_formatter.h"
#include "features/ai/domain/providers/openai_format.h"
#include "features/ai/domain/tools/ai_tool_registry.h"
#include "platform/json/json.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::waitUntil;

// value() needs a text that parses, so this serves the tests' own inputs. Replies that are meant
// to be broken go to the parsers as raw text instead.
Json json(const char* text) { return parseJson(std::string_view(text)).value(); }

// The description is "d" and the schema declares no arguments, which keeps the expected request
// bodies short enough to write out in full.
AiToolDefinition tool(const char* name, AiToolRisk risk) {
  return {name, "d", json(R"({"type":"object","properties":{},"required":[]})"),
          risk};
}

// The description is made from the arguments of the call, not from the schema: these tools declare
// none, yet newTitle and documentId appear, in the order they arrived.
TEST(AiToolCallBuildTest, DescribesTheArgumentsInOrderAndTakesTheFirstMatchingRisk) {
  // rename_document is listed twice, so taking the later entry would make the first case
  // destructive. DELETE_PLOTLINE matches nothing because case counts, and a name without a match
  // is safe.
  const std::vector<AiToolDefinition> tools{tool("rename_document", AiToolRisk::moderate),
                                            tool("rename_document", AiToolRisk::destructive),
                                            tool("delete_plotline", AiToolRisk::destructive)};
  struct Case {
    const char* name;
    const char* arguments;
    const char* description;
    AiToolRisk risk;
  } cases[] = {
      {"rename_document", R"({"newTitle":"B","documentId":"d1"})", "rename_document(newTitle, documentId)",
       AiToolRisk::moderate},
      {"delete_plotline", "{}", "delete_plotline()", AiToolRisk::destructive},
      {"DELETE_PLOTLINE", R"({"id":1})", "DELETE_PLOTLINE(id)", AiToolRisk::safe},
      {"unknown_tool", "{}", "unknown_tool()", AiToolRisk::safe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AiToolCall call = buildToolCall("call_1", c.name, json(c.arguments), tools);
    EXPECT_EQ(call.description, c.description);
    EXPECT_EQ(call.risk, c.risk);
    EXPECT_EQ(call.status, AiToolCallStatus::pending);
    EXPECT_EQ(call.arguments, json(c.arguments));
    // Holds for unknown_tool as well: building a call does not judge whether the tool exists.
    EXPECT_FALSE(call.error.has_value());
  }
}

TEST(AiThinkingLevelTest, BudgetsFollowTheOrderOfTheLevels) {
  EXPECT_EQ(thinkingBudget(AiThinkingLevel::none), 0);
  EXPECT_EQ(thinkingBudget(AiThinkingLevel::low), 1024);
  EXPECT_EQ(thinkingBudget(AiThinkingLevel::medium), 4096);
  EXPECT_EQ(thinkingBudget(AiThinkingLevel::high), 8192);
  // Enumerators compare by their underlying values, so the levels must keep rising in value even
  // if their budgets are looked up separately.
  EXPECT_LT(AiThinkingLevel::low, AiThinkingLevel::high);
  EXPECT_EQ(toString(AiThinkingLevel::high), QStringLiteral("AiThinkingLevel.high"));
  EXPECT_EQ(toString(AiProviderStatus::notConfigured), QStringLiteral("AiProviderStatus.notConfigured"));
}

TEST(AiProviderErrorTest, AStreamErrorKeepsItsKind) {
  // The message "No\nway" contains a line break, which must neither cut the text short nor disturb
  // the kind when the stream form is read back.
  for (const AiProviderError& error : {AiProviderError::timeout(), AiProviderError::connection(),
                                       AiProviderError::parse(), AiProviderError::service(QStringLiteral("No\nway"))}) {
    const AiProviderError back = AiProviderError::fromStreamError(error.toStreamError());
    EXPECT_EQ(back.kind, error.kind);
    EXPECT_EQ(back.message, error.message);
  }
  // A text that did not come from toStreamError names no kind and counts as a service error.
  EXPECT_EQ(AiProviderError::fromStreamError("plain words").kind, AiErrorKind::service);
}

// A provider whose chat plays given chunks (or an error) once listened to.
class ScriptedProvider final : public AiProvider {
 public:
  // The failure is played after the chunks, so a test can let a stream break off after some text
  // has arrived.
  ScriptedProvider(QStringList chunks, std::optional<AiProviderError> failure = std::nullopt)
      : chunks_(std::move(chunks)), failure_(std::move(failure)) {}
  QString id() const override { return QStringLiteral("scripted"); }
  QString displayName() const override { return QStringLiteral("Scripted"); }
  // The options are recorded at the call itself, before the stream is listened to or has delivered
  // anything.
  Stream<QString> chat(const std::vector<ChatMessage>&, const QString&, const AiChatOptions& options) override {
    levels.push_back(options.thinkingLevel);
    temperatures.push_back(options.temperature);
    auto controller = std::make_shared<StreamController<QString>>();
    // A delay of 0 runs on a later turn of the event loop, so the caller gets the stream before
    // the first chunk is added. The lambda holds the controller through its shared pointer and has
    // its own copies of the chunks and the failure, so it does not depend on the provider still
    // existing.
    QTimer::singleShot(0, [controller, chunks = chunks_, failure = failure_] {
      for (const QString& chunk : chunks) controller->add(chunk);
      // The error has to go in before close, and close follows in both cases so that the listener
      // sees an end.
      if (failure) controller->addError(failure->toStreamError());
      controller->close();
    });
    return controller->stream();
  }
  AiOutcome<QStringList> listModels() override { return {}; }
  AiOutcome<void> testConnection() override { return {}; }

  // One entry for each call of chat, so the size tells how often it ran. nullopt means the caller
  // left that option unset.
  std::vector<std::optional<AiThinkingLevel>> levels;
  std::vector<std::optional<double>> temperatures;

 private:
  QStringList chunks_;
  std::optional<AiProviderError> failure_;
};

// ScriptedProvider does not override chatWithTools, so this runs the version in AiProvider, which
// builds its reply on chat. Since chat takes no tools, the reply has no calls and no usage.
TEST(AiDefaultToolChatTest, JoinsThePlainChatAtLevelLow) {
  // An empty chunk leaves no mark: "Hel", "" and "lo" give "Hello". A stream without chunks gives
  // an empty text, not a missing one.
  struct Case {
    QStringList chunks;
    QString content;
  } cases[] = {{{"Hel", "", "lo"}, "Hello"}, {{}, ""}};
  for (const Case& c : cases) {
    ScriptedProvider provider(c.chunks);
    auto reply = provider.chatWithTools({}, QStringLiteral("system"), {tool("t", AiToolRisk::safe)});
    // The chunks come from a timer, so the event loop has to run before the reply can finish.
    // result() is read only after that.
    ASSERT_TRUE(waitUntil([&] { return reply.isFinished(); }));
    const auto result = reply.result();
    ASSERT_TRUE(result.ok());
    const AiToolResponse& response = result.value();
    ASSERT_TRUE(response.content.has_value());
    EXPECT_EQ(*response.content, c.content);
    EXPECT_FALSE(response.hasToolCalls());
    EXPECT_FALSE(response.usage.has_value());
    // One chat and no second try. The level is set to low although the caller passed none, while
    // the temperature stays unset.
    ASSERT_EQ(provider.levels.size(), 1u);
    EXPECT_EQ(provider.levels[0], AiThinkingLevel::low);
    EXPECT_FALSE(provider.temperatures[0].has_value());
  }
  // "Hel" arrives before the timeout, but the partial text is not handed over as a success, and
  // the kind survives the trip through the stream.
  ScriptedProvider failing({"Hel"}, AiProviderError::timeout());
  auto reply = failing.chatWithTools({}, QString(), {});
  ASSERT_TRUE(waitUntil([&] { return reply.isFinished(); }));
  ASSERT_FALSE(reply.result().ok());
  EXPECT_EQ(reply.result().error().kind, AiErrorKind::timeout);
}

TEST(AiRetryHelperTest, TheWaitAndTheRateLimitTextReadRetryAfter) {
  // The wait follows the header for 1, 5 and 30, so "30" gives 30000 ms, and falls back to 2000 ms
  // for 0, 31 and 45. The text repeats any of these numbers, so for "31" it says 31 seconds while
  // the wait is 2. Without a readable number both use their fallback.
  struct Case {
    std::optional<QByteArray> retryAfter;
    int waitMs;
    const char* text;
  } cases[] = {
      {"5", 5000, "Rate limited. Please try again in 5 seconds."},
      {"1", 1000, "Rate limited. Please try again in 1 seconds."},
      {"30", 30000, "Rate limited. Please try again in 30 seconds."},
      {"0", 2000, "Rate limited. Please try again in 0 seconds."},
      {"31", 2000, "Rate limited. Please try again in 31 seconds."},
      {"45", 2000, "Rate limited. Please try again in 45 seconds."},
      {"soon", 2000, "Rate limited. Please wait a moment and try again."},
      {"", 2000, "Rate limited. Please wait a moment and try again."},
      {std::nullopt, 2000, "Rate limited. Please wait a moment and try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.retryAfter.value_or("(none)").constData());
    QMap<QByteArray, QByteArray> headers;
    // nullopt adds no header at all, while "" adds an empty one. The two must give the same wait
    // and the same text.
    if (c.retryAfter) headers.insert("retry-after", *c.retryAfter);
    EXPECT_EQ(AiRetryHelper::retryDelayMs(headers), c.waitMs);
    EXPECT_EQ(AiRetryHelper::rateLimitMessage(headers), QString::fromLatin1(c.text));
  }
}

TEST(AiOriginsTest, OnlyHttpOriginsReplaceTheDefaults) {
  const AiOrigins defaults;
  EXPECT_EQ(defaults.openai, QStringLiteral("https://api.openai.com"));
  EXPECT_EQ(defaults.anthropic, QStringLiteral("https://api.anthropic.com"));
  EXPECT_EQ(defaults.gemini, QStringLiteral("https://generativelanguage.googleapis.com"));
  // Each entry is judged alone: the http address is taken and loses its trailing slash, the file
  // address and the number leave their defaults in place, and neither spoils the good one.
  const AiOrigins taken = AiOrigins::fromJsonText(
      QStringLiteral(R"({"openai":"http://127.0.0.1:5000/t/x/ai/openai/","anthropic":"file:///etc","gemini":7})"));
  EXPECT_EQ(taken.openai, QStringLiteral("http://127.0.0.1:5000/t/x/ai/openai"));
  EXPECT_EQ(taken.anthropic, defaults.anthropic);
  EXPECT_EQ(taken.gemini, defaults.gemini);
  // A text that cannot be read is not reported as an error; it gives the defaults.
  EXPECT_EQ(AiOrigins::fromJsonText(QStringLiteral("not json")), defaults);

  // The test hooks of this build read the run's variable.
  qputenv(kAiOriginsVariable, R"({"gemini":"http://127.0.0.1:9/t/x/ai/gemini"})");
  EXPECT_EQ(AiOrigins::forThisRun().gemini, QStringLiteral("http://127.0.0.1:9/t/x/ai/gemini"));
  // The variable belongs to the whole process and would otherwise reach later tests. The check
  // after it also requires forThisRun to look at the environment on each call and not keep the
  // value it saw before.
  qunsetenv(kAiOriginsVariable);
  EXPECT_EQ(AiOrigins::forThisRun(), defaults);
}

// The timestamp is left at its default because the request bodies carry no time. Calls set to
// nullopt and an empty list stay distinct, so that both can be tried.
ChatMessage message(ChatRole role, const char* content, std::optional<std::vector<AiToolCall>> calls = std::nullopt,
                    std::optional<std::string> toolCallId = std::nullopt) {
  ChatMessage m;
  m.role = role;
  m.content = content;
  m.toolCalls = std::move(calls);
  m.toolCallId = std::move(toolCallId);
  return m;
}

// Risk, status and description keep their defaults: a request body carries only the id, name and
// arguments of a call.
AiToolCall call(const char* id, const char* name, const char* arguments) {
  AiToolCall c;
  c.id = id;
  c.name = name;
  c.arguments = json(arguments);
  return c;
}

// Of the five entries three are sent. The tool result goes, and so does the last turn, which has a
// call but no text; "Sure" stays because its call list is empty.
TEST(OpenAiFormatTest, PlainChatLeavesOutToolResultsAndTurnsThatOnlyAskedForTools) {
  const std::vector<ChatMessage> history{
      message(ChatRole::user, "Rename it"),
      message(ChatRole::assistant, "Sure", std::vector<AiToolCall>{}),
      message(ChatRole::toolResult, "ok", std::nullopt, "c1"),
      message(ChatRole::system, "note"),
      message(ChatRole::assistant, "", std::vector<AiToolCall>{call("c1", "rename_document", "{}")}),
  };
  // The system text always leads, and a system entry from the history keeps its own place further
  // down.
  EXPECT_EQ(dumpJson(openai::chatBody(QStringLiteral("gpt-4o"), history, QStringLiteral("Be kind"), 0.5)),
            R"({"model":"gpt-4o","stream":true,"temperature":0.5,"messages":[)"
            R"({"role":"system","content":"Be kind"},{"role":"user","content":"Rename it"},)"
            R"({"role":"assistant","content":"Sure"},{"role":"system","content":"note"}]})");
  // Without a temperature the key is left out and not sent as null. An empty system text still
  // gets its message.
  EXPECT_EQ(dumpJson(openai::chatBody(QStringLiteral("m"), {}, QString(), std::nullopt)),
            R"({"model":"m","stream":true,"messages":[{"role":"system","content":""}]})");
}

// The API accepts a tool message only as the answer to a call in an earlier assistant message.
// "old" names a call that is not in the history and "no id" names none, so both are dropped;
// "done" answers c1 and stays.
TEST(OpenAiFormatTest, ToolChatSendsCallsAsTextAndOnlyResultsThatAnswerThem) {
  const std::vector<ChatMessage> history{
      // A reloaded conversation: a result whose call was not stored.
      message(ChatRole::toolResult, "old", std::nullopt, "gone"),
      message(ChatRole::toolResult, "no id"),
      message(ChatRole::user, "Rename it"),
      message(ChatRole::assistant, "", std::vector<AiToolCall>{call("c1", "rename_document", R"({"b":1,"a":"x"})")}),
      message(ChatRole::toolResult, "done", std::nullopt, "c1"),
  };
  const std::vector<AiToolDefinition> tools{tool("rename_document", AiToolRisk::moderate)};
  // The arguments travel as a JSON text inside the JSON, hence the escaped quotes, and b stays
  // ahead of a as given. There is no stream key, since a tool reply is parsed as one whole.
  EXPECT_EQ(dumpJson(openai::toolChatBody(QStringLiteral("gpt-4o"), history, QStringLiteral("S"), tools)),
            R"({"model":"gpt-4o","messages":[{"role":"system","content":"S"},{"role":"user","content":"Rename it"},)"
            R"({"role":"assistant","content":"","tool_calls":[{"id":"c1","type":"function","function":)"
            R"({"name":"rename_document","arguments":"{\"b\":1,\"a\":\"x\"}"}}]},)"
            R"({"role":"tool","tool_call_id":"c1","content":"done"}],)"
            R"("tools":[{"type":"function","function":{"name":"rename_document","description":"d",)"
            R"("parameters":{"type":"object","properties":{},"required":[]}}}]})");
  // Without tools the tools key is left out; no empty list is sent.
  EXPECT_EQ(dumpJson(openai::toolChatBody(QStringLiteral("m"), {}, QString(), {})),
            R"({"model":"m","messages":[{"role":"system","content":""}]})");
}

// The prefix must be exactly "data: " at the start of the line: a missing space or a leading blank
// means no chunk. The end mark, keep-alive lines and unreadable data also give no chunk and no
// error, so the stream can simply go on.
TEST(OpenAiFormatTest, OnlyDataLinesWithContentGiveChunks) {
  struct Case {
    // nullopt means no chunk, while empty content is still a chunk. A null QString equals an empty
    // one, so the comparison separates only "empty" from "none".
    const char* line;
    std::optional<QString> chunk;
  } cases[] = {
      {R"(data: {"choices":[{"delta":{"content":"Hi"}}]})", QStringLiteral("Hi")},
      {R"(data: {"choices":[{"delta":{"content":""}}]})", QString()},
      {R"(data: {"choices":[{"delta":{"role":"assistant"}}]})", std::nullopt},
      {R"(data:{"choices":[{"delta":{"content":"Hi"}}]})", std::nullopt},
      {R"( data: {"choices":[{"delta":{"content":"Hi"}}]})", std::nullopt},
      {"data: [DONE]", std::nullopt},
      {"data: not json", std::nullopt},
      {"data: [1,2]", std::nullopt},
      {R"(data: {"choices":[]})", std::nullopt},
      {R"(data: {"choices":[{"delta":{"content":7}}]})", std::nullopt},
      {": keep-alive", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(openai::chunkOfLine(QString::fromUtf8(c.line)), c.chunk);
  }
}

TEST(OpenAiFormatTest, FailingStatusesReadAsTheWriterShouldSeeThem) {
  // With 201 characters this message is replaced by the general text, while a short one such as
  // "Bad thing" is shown as it came.
  const QString longText(201, u'x');
  // A message that says the model is missing reads the same under 400 and 404, and QUOTA is
  // recognised in capitals. When the body yields no usable message, the status picks the text, and
  // 400, 404 and 500 each have their own. A part of the message that looks like a key is replaced
  // by [redacted] and the words around it stay.
  struct Case {
    int status;
    std::optional<QByteArray> body;
    QString text;
  } cases[] = {
      {400, R"({"error":{"message":"Bad thing"}})", "Bad thing"},
      {400, R"({"error":{"message":"The model `gpt-9` does not exist"}})",
       "The selected model is not available. Check the model name or try a different model."},
      {404, R"({"error":{"message":"Model not found"}})",
       "The selected model is not available. Check the model name or try a different model."},
      {400, R"({"error":{"message":"You exceeded your current QUOTA"}})",
       "Your OpenAI account may have billing issues. Check your OpenAI dashboard."},
      {400, QByteArray(), "Request error (400). Check your API key and selected model."},
      {400, std::nullopt, "Request error (400). Check your API key and selected model."},
      {400, "<html>", "Request error (400). Check your API key and selected model."},
      {400, R"({"error":{"message":")" + longText.toUtf8() + R"("}})",
       "Request error (400). Check your API key and selected model."},
      {404, R"({"error":{}})", "The selected model was not found. Check the model name or try a different model."},
      {500, std::nullopt, "OpenAI API error (500). Please try again."},
      {400, R"({"error":{"message":"Key sk-abcdefghijklmnopqrst is bad"}})", "Key [redacted] is bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // A null pointer stands for no body, while an empty array is a body without content. For
    // status 400 both give the same text.
    EXPECT_EQ(openai::friendlyStatusMessage(c.status, c.body ? &*c.body : nullptr), c.text);
  }
}

TEST(OpenAiFormatTest, TheToolReplyAndTheModelListMustHaveTheirShape) {
  const std::vector<AiToolDefinition> tools{tool("delete_plotline", AiToolRisk::destructive)};
  // A null content beside tool calls is a valid reply and reads as no text, which is not the same
  // as an empty one. The calls keep the order of the reply.
  auto two = openai::parseToolReply(
      R"({"choices":[{"message":{"content":null,"tool_calls":[)"
      R"({"id":"a","type":"function","function":{"name":"delete_plotline","arguments":"{\"plotlineId\":\"p\"}"}},)"
      R"({"id":"b","type":"function","function":{"name":"list_characters","arguments":"{}"}}]}}],)"
      R"("usage":{"prompt_tokens":3,"total_tokens":9}})",
      tools);
  ASSERT_TRUE(two.ok());
  EXPECT_FALSE(two->content.has_value());
  ASSERT_EQ(two->toolCalls.size(), 2u);
  EXPECT_EQ(two->toolCalls[0].description, "delete_plotline(plotlineId)");
  EXPECT_EQ(two->toolCalls[0].risk, AiToolRisk::destructive);
  EXPECT_EQ(two->toolCalls[1].description, "list_characters()");
  EXPECT_EQ(two->toolCalls[1].risk, AiToolRisk::safe);
  ASSERT_TRUE(two->usage.has_value());
  // The reply gives only the prompt and total counts. The middle one reads as 0 and is not worked
  // out as 9 - 3 = 6.
  EXPECT_EQ(*two->usage, (AiUsageMetadata{3, 0, 9}));

  // No choices, no such key, a list at the top and an empty reply all come back as an error of
  // kind parse; none of them passes as an empty answer.
  for (const char* broken : {R"({"choices":[]})", R"({"id":"x"})", "[]", ""}) {
    SCOPED_TRACE(broken);
    auto parsed = openai::parseToolReply(broken, tools);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, AiErrorKind::parse);
  }

  auto models = openai::parseModelList(
      R"({"data":[{"id":"gpt-4o"},{"id":"dall-e-3"},{"id":"gpt-3.5-turbo"},{"id":"tts-1"},{"id":5}]})");
  ASSERT_TRUE(models.ok());
  // The list is filtered and sorted: gpt-3.5-turbo moves ahead of gpt-4o, dall-e-3 and tts-1 are
  // left out, and the numeric id is skipped without failing the rest. A reply without data fails
  // as a whole.
  EXPECT_EQ(*models, (QStringList{"gpt-3.5-turbo", "gpt-4o"}));
  EXPECT_FALSE(openai::parseModelList(R"({"object":"list"})").ok());
}

// A call whose arguments cannot be read fails alone; the reply's text and its
// other calls stand (a tool not in the catalogue is the chat's to refuse).
TEST(ToolReplyTest, OneCallWhoseArgumentsCannotBeReadFailsAlone) {
  const std::vector<AiToolDefinition> tools{tool("update_document_title", AiToolRisk::safe),
                                            tool("delete_plotline", AiToolRisk::destructive)};
  // The arguments are pasted in as raw JSON, so a case passes either a quoted text or a bare
  // value. The two calls after it stay the same, one to a listed tool and one to format_disk,
  // which is not listed.
  const auto openAi = [&](const std::string& arguments) {
    return openai::parseToolReply(
        QByteArray::fromStdString(R"({"choices":[{"message":{"content":"Renaming.","tool_calls":[)"
                                  R"({"id":"a","function":{"name":"update_document_title","arguments":)" + arguments + R"(}},)"
                                  R"({"id":"b","function":{"name":"delete_plotline","arguments":"{\"plotlineId\":\"p\"}"}},)"
                                  R"({"id":"c","function":{"name":"format_disk","arguments":"{}"}}]}}]})"),
        tools);
  };
  // Here the input is an object placed directly in the reply, not a text holding JSON, so a text
  // in its place is already the wrong form.
  const auto anthropic = [&](const std::string& input) {
    return anthropic::parseToolReply(
        QByteArray::fromStdString(R"({"content":[{"type":"text","text":"Renaming."},)"
                                  R"({"type":"tool_use","id":"a","name":"update_document_title","input":)" + input + R"(},)"
                                  R"({"type":"tool_use","id":"b","name":"delete_plotline","input":{"plotlineId":"p"}},)"
                                  R"({"type":"tool_use","id":"c","name":"format_disk","input":{}}]})"),
        tools);
  };
  struct Case {
    const char* name;
    Result<AiToolResponse, AiProviderError> reply;
  };
  // The reply around each bad call is valid JSON. In "cut short" only the inner text breaks off,
  // after the colon; "[1]" parses but is no object; 7 is no text to parse at all.
  const Case cases[] = {
      {"cut short", openAi(R"("{\"documentId\":")")},
      {"a list", openAi(R"("[1]")")},
      {"not a text", openAi("7")},
      {"a text as input", anthropic(R"("documentId")")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.reply.ok()) << c.reply.error().message.toStdString();
    EXPECT_EQ(c.reply->content, QStringLiteral("Renaming."));
    ASSERT_EQ(c.reply->toolCalls.size(), 3u);
    // The bad call keeps its place in the list, marked as failed, so the calls after it do not
    // shift.
    const AiToolCall& bad = c.reply->toolCalls[0];
    EXPECT_EQ(bad.status, AiToolCallStatus::failed);
    EXPECT_EQ(bad.error, "The arguments of update_document_title could not be read");
    EXPECT_EQ(c.reply->toolCalls[1].status, AiToolCallStatus::pending);
    EXPECT_EQ(c.reply->toolCalls[1].arguments, (Json{{"plotlineId", "p"}}));
    EXPECT_EQ(c.reply->toolCalls[2].status, AiToolCallStatus::pending);
  }
}

// The catalogue reaches each service whole, in its order, with every schema
// as written (Gemini's in its own dialect, the same properties and required names).
TEST(AiToolCatalogueFormatTest, EveryServiceGetsTheWholeCatalogueInOrder) {
  const std::vector<AiToolDefinition> tools = AiToolRegistry().allTools();
  const Json openAi = openai::toolChatBody(QStringLiteral("m"), {}, QString(), tools)["tools"];
  const Json claude = anthropic::toolChatBody(QStringLiteral("m"), {}, QString(), tools)["tools"];
  // The sizes have to agree first, because the loop uses one index for all three lists.
  ASSERT_EQ(openAi.size(), tools.size());
  ASSERT_EQ(claude.size(), tools.size());
  auto propertyNames = [](const Json& schema) {
    // Kept in a variable because items() only refers to the object, and a temporary would be gone
    // before the loop ran. A missing "properties" counts as empty, so a form that leaves an empty
    // one out still compares equal.
    const Json properties = schema.value("properties", Json::object());
    std::vector<std::string> names;
    for (const auto& [name, value] : properties.items()) names.push_back(name);
    return names;
  };
  for (std::size_t i = 0; i < tools.size(); ++i) {
    const AiToolDefinition& tool = tools[i];
    SCOPED_TRACE(tool.name);
    EXPECT_EQ(openAi[i]["function"]["name"], tool.name);
    EXPECT_EQ(openAi[i]["function"]["description"], tool.description);
    // Compared as dumped text, so the schema must arrive with the same keys in the same order.
    EXPECT_EQ(dumpJson(openAi[i]["function"]["parameters"]), dumpJson(tool.parameters));
    EXPECT_EQ(claude[i]["name"], tool.name);
    EXPECT_EQ(dumpJson(claude[i]["input_schema"]), dumpJson(tool.parameters));
    // sanitizeSchema rewrites the schema, for one by putting the type in capitals, so the text
    // cannot be compared whole. Only the argument names in order and the required list must be the
    // same.
    const Json gemini = GeminiMessageFormatter::sanitizeSchema(tool.parameters);
    EXPECT_EQ(gemini["type"], "OBJECT");
    EXPECT_EQ(propertyNames(gemini), propertyNames(tool.parameters));
    EXPECT_EQ(gemini.value("required", Json::array()), tool.parameters.value("required", Json::array()));
  }
}

}  // namespace
}  // namespace tellwick::ai
