/*
 * Checks the OpenAI provider from the request it sends to the chunks, replies and errors it hands
 * back. The fixture points it at the tenant's fake server, scripts replies there by path and
 * count, and reads the recorded requests to see what was sent and how often. Time runs on
 * RecordingTimers, so limits and retry waits are both observed and passed by hand, while network
 * traffic still takes real time. Tests therefore wait for a request or chunk to arrive before they
 * move the clock. Some swap in a fresh clock, which must happen before the provider is made.
 */
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTcpServer>

#include "features/ai/data/providers/openai_provider.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "platform/log/debug_log.h"
#include "platform/net/network_access.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// Both are compared with the path in the server's record. The provider adds the part from /v1 on
// to the origin it is given, as the test of the default origin shows.
const QString kChatPath = QStringLiteral("/ai/openai/v1/chat/completions");
const QString kModelsPath = QStringLiteral("/ai/openai/v1/models");

// The injected clock, with every wait that was started (when, how long).
class RecordingTimers final : public TimerSource {
 public:
  qint64 nowMs() const override { return clock.nowMs(); }
  std::unique_ptr<Timer> startSingleShot(int ms, std::function<void()> fire) override {
    // Noted before the clock is asked, so the entry holds the fake time at which the wait began. A
    // 2000 ms wait begun at 5000 is stored as (5000, 2000).
    started.emplace_back(clock.nowMs(), ms);
    return clock.startSingleShot(ms, std::move(fire));
  }
  void advance(qint64 ms) { clock.advance(ms); }

  editing::FakeEditorTimers clock;
  // In order of starting. For a tool chat that is retried, entry 0 is the first request's limit,
  // entry 1 the wait and entry 2 the second request's limit.
  std::vector<std::pair<qint64, int>> started;
};

// What one listener received. done is set at the end of the stream whether or not an error came
// first, so tests wait for done and then look at error.
struct Heard {
  QStringList chunks;
  std::optional<AiProviderError> error;
  bool done = false;
};

class OpenAiProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    // Clears scripts and the request record, so that the counts in a test start from nothing.
    tenant->reset();
  }

  // An empty key stands for the one the fake server accepts. The timers are those the fixture
  // holds at this moment, so a test that replaces them has to do so before calling.
  std::unique_ptr<OpenAiProvider> provider(const QString& key = {}) {
    return std::make_unique<OpenAiProvider>(key.isEmpty() ? tenant->aiKey(QStringLiteral("openai")) : key, QString(),
                                            tenant->aiOrigin(QStringLiteral("openai")), timers);
  }

  // The handlers keep a reference to heard, which therefore has to outlive the stream. Tests
  // declare it before the subscription for that reason.
  Subscription listen(const Stream<QString>& stream, Heard& heard) {
    return stream.listen([&heard](const QString& chunk) { heard.chunks << chunk; },
                         [&heard](const std::string& error) { heard.error = AiProviderError::fromStreamError(error); },
                         [&heard] { heard.done = true; });
  }

  // A chat stream played through to its end.
  Heard stream(const QJsonObject& ai, const std::vector<ChatMessage>& history = {}) {
    // The script serves a single request, so a repeated one would get the server's ordinary reply
    // instead of these chunks.
    tenant->script({{"path", kChatPath}, {"times", 1}, {"ai", ai}});
    auto openai = provider();
    Heard heard;
    Subscription subscription = listen(openai->chat(history, QStringLiteral("Be brief")), heard);
    EXPECT_TRUE(waitUntil([&] { return heard.done; }));
    return heard;
  }

  // Keeps the order of the server's record, so last() is the latest request to that path and
  // size() the number made.
  QJsonArray requestsTo(const QString& path) const {
    QJsonArray matching;
    for (const QJsonValue& entry : tenant->requests()) {
      if (entry.toObject().value("path").toString() == path) matching.append(entry);
    }
    return matching;
  }

  // The body as sent, keys in their order.
  Json lastBody(const QString& path) const {
    // Gives a null value when nothing was sent or the body is not JSON. The text goes through
    // parseJson because a QJsonObject would sort the keys and lose the order they were sent in.
    const QJsonArray sent = requestsTo(path);
    if (sent.isEmpty()) return Json();
    return parseJson(sent.last().toObject().value("body").toString()).valueOr(Json());
  }

  // Waits for an outcome and returns its result, whether success or failure. It does not move the
  // clock, so an outcome that needs a retry wait has to have its clock advanced first. It uses
  // EXPECT because gtest's ASSERT macros need a function returning void.
  template <class T>
  Result<T, AiProviderError> settle(const AiOutcome<T>& outcome) {
    EXPECT_TRUE(waitUntil([&] { return outcome.isFinished(); }));
    return outcome.result();
  }

  TestTenant* tenant = nullptr;
  std::shared_ptr<RecordingTimers> timers = std::make_shared<RecordingTimers>();
};

// Cuts the body into pieces of bytesPerChunk and writes each as hex, so a cut inside a multi-byte
// character survives the JSON script. The last piece may be shorter: 16 bytes in pieces of 7 give
// 7, 7 and 2.
QJsonArray rawLines(const QByteArray& body, int bytesPerChunk) {
  QJsonArray chunks;
  for (qsizetype at = 0; at < body.size(); at += bytesPerChunk) {
    chunks.append(QJsonObject{{"raw_hex", QString::fromLatin1(body.mid(at, bytesPerChunk).toHex())}});
  }
  return chunks;
}

// The bodies here bring their own end line, so the script's "done" is false to keep the server
// from adding another.
TEST_F(OpenAiProviderTest, AStreamYieldsTheDeltasHoweverItsLinesAreBrokenAndCut) {
  Heard one = stream({{"chunks", QJsonArray{QJsonObject{{"raw", R"(data: {"choices":[{"delta":{"content":"Hi"}}]})"
                                                                  "\n\ndata: [DONE]\n\n"}}}},
                      {"done", false}});
  EXPECT_EQ(one.chunks, QStringList{"Hi"});
  EXPECT_FALSE(one.error.has_value());

  // Of these lines just three give a chunk. The delta with a role alone has no content, "data:"
  // without the space is passed over, and "not json" is skipped without an error, while an empty
  // content still counts as a chunk.
  const QByteArray lines[] = {
      R"(data: {"choices":[{"delta":{"role":"assistant"}}]})",
      R"(data:{"choices":[{"delta":{"content":"X"}}]})",
      R"(data: {"choices":[{"delta":{"content":"Hi"}}]})",
      R"(data: {"choices":[{"delta":{"content":""}}]})",
      "data: {\"choices\":[{\"delta\":{\"content\":\" th\xC3\xA9\"}}]}",
      "data: not json",
      "data: [DONE]",
  };
  // One byte at a time splits the two bytes of the accented letter, and pieces of 7 can part a CR
  // from its LF. The whole body is shorter than 1000 bytes, so the last case arrives as one piece.
  struct Case {
    const char* name;
    QByteArray lineBreak;
    int bytesPerChunk;
  } cases[] = {{"LF, byte by byte", "\n", 1}, {"CRLF", "\r\n", 7}, {"bare CR", "\r", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray body;
    // The doubled break ends the line and adds the blank line that closes an event.
    for (const QByteArray& line : lines) body += line + c.lineBreak + c.lineBreak;
    Heard heard = stream({{"chunks", rawLines(body, c.bytesPerChunk)}, {"done", false}});
    EXPECT_EQ(heard.chunks, (QStringList{"Hi", "", QString::fromUtf8(" th\xC3\xA9")}));
    EXPECT_FALSE(heard.error.has_value());
  }
}

TEST_F(OpenAiProviderTest, ABrokenStreamEndsWithAnErrorAfterWhatArrived) {
  // These bytes are not valid UTF-8. That ends the stream, whereas a readable line that is not
  // JSON is skipped, as the test above shows.
  Heard malformed = stream({{"chunks", QJsonArray{"Hi", QJsonObject{{"raw_hex", QString::fromLatin1(
                                                                       QByteArray("data: {\"choices\":[{\"delta\":{\"content\":\"\xFF\xFE\"}}]}\n").toHex())}}}}});
  EXPECT_EQ(malformed.chunks, QStringList{"Hi"});
  ASSERT_TRUE(malformed.error.has_value());
  EXPECT_EQ(malformed.error->kind, AiErrorKind::parse);

  // The server drops the connection after "B". Both chunks had arrived and must be delivered ahead
  // of the error.
  Heard cut = stream({{"chunks", QJsonArray{"A", "B", QJsonObject{{"close", true}}}}, {"done", false}});
  EXPECT_EQ(cut.chunks, (QStringList{"A", "B"}));
  ASSERT_TRUE(cut.error.has_value());
  EXPECT_EQ(cut.error->kind, AiErrorKind::connection);

  // Closed cleanly but without its end line: cut off all the same.
  Heard unfinished = stream({{"chunks", QJsonArray{"A"}}, {"done", false}});
  EXPECT_EQ(unfinished.chunks, QStringList{"A"});
  ASSERT_TRUE(unfinished.error.has_value());
  EXPECT_EQ(unfinished.error->kind, AiErrorKind::connection);
}

// "B" is held back for 20 seconds of real time, far longer than the test runs, so the silence is
// made by moving the fake clock alone.
TEST_F(OpenAiProviderTest, AStreamSilentForAMinuteTimesOutAfterItsEarlierChunks) {
  tenant->script({{"path", kChatPath},
                  {"times", 1},
                  {"ai", QJsonObject{{"chunks", QJsonArray{"A", QJsonObject{{"text", "B"}, {"delay_ms", 20000}}}}}}});
  auto openai = provider();
  Heard heard;
  Subscription subscription = listen(openai->chat({}, QString()), heard);
  // "A" has to arrive before the clock moves, or the minute would be counted against the wait for
  // the reply to begin.
  ASSERT_TRUE(waitUntil([&] { return heard.chunks == QStringList{"A"}; }));
  // The limit is 60000 ms exactly: one millisecond short of it the stream is still open, and the
  // next one ends it.
  timers->advance(59999);
  EXPECT_FALSE(heard.done);
  timers->advance(1);
  ASSERT_TRUE(waitUntil([&] { return heard.done; }));
  EXPECT_EQ(heard.chunks, QStringList{"A"});
  ASSERT_TRUE(heard.error.has_value());
  EXPECT_EQ(heard.error->kind, AiErrorKind::timeout);
}

TEST_F(OpenAiProviderTest, NothingIsSentUntilTheStreamIsListenedToAndCancellingAbortsIt) {
  auto openai = provider();
  Stream<QString> chat = openai->chat({}, QString());
  // Gives a request queued by chat the chance to go out, so that the empty record means something.
  QCoreApplication::processEvents();
  EXPECT_TRUE(requestsTo(kChatPath).isEmpty());
  tenant->script({{"path", kChatPath},
                  {"times", 1},
                  {"ai", QJsonObject{{"chunks", QJsonArray{"A", QJsonObject{{"text", "B"}, {"delay_ms", 300}}}}}}});
  Heard heard;
  Subscription subscription = listen(chat, heard);
  ASSERT_TRUE(waitUntil([&] { return heard.chunks == QStringList{"A"}; }));
  subscription.cancel();
  // The condition is always false, so this runs for the full 600 ms, twice the 300 ms after which
  // "B" would be due.
  waitUntil([] { return false; }, 600);  // time for a second chunk that must not come
  EXPECT_EQ(heard.chunks, QStringList{"A"});
  // Cancelling is not a failure, so the listener hears no error, and the single request shows that
  // nothing was tried again.
  EXPECT_FALSE(heard.error.has_value());
  EXPECT_EQ(requestsTo(kChatPath).size(), 1);
}

// Waits of 1 and 5 seconds are taken from the header. A zero, 31 seconds, a word or no header at
// all fall back to 2000 ms, so a server can neither cause an instant repeat nor a very long pause.
TEST_F(OpenAiProviderTest, ARetryWaitsAsTheReplyAsksAndOnlyOnce) {
  struct Case {
    int status;
    const char* retryAfter;  // null: no header
    int waitMs;
  } cases[] = {{503, "5", 5000}, {503, "0", 2000}, {500, "31", 2000}, {503, "soon", 2000}, {502, nullptr, 2000},
               {429, "1", 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    tenant->reset();
    // A fresh clock starts at 0 with an empty list, which the indexes and the times compared below
    // rely on.
    timers = std::make_shared<RecordingTimers>();
    QJsonObject headers;
    if (c.retryAfter) headers.insert("retry-after", c.retryAfter);
    tenant->script({{"path", kChatPath}, {"times", 1}, {"reply", QJsonObject{{"status", c.status}, {"headers", headers}}}});
    auto openai = provider();
    auto outcome = openai->chatWithTools({}, QString(), {});
    // The request's own limit, then the wait.
    ASSERT_TRUE(waitUntil([&] { return timers->started.size() == 2; }));
    // Entry 1 is the wait between the two requests. For 503 with "5" it is 5000.
    EXPECT_EQ(timers->started[1].second, c.waitMs);
    // Stops one millisecond short to show that the repeat is not sent early, then lets the wait
    // run out.
    timers->advance(c.waitMs - 1);
    EXPECT_EQ(requestsTo(kChatPath).size(), 1);
    timers->advance(1);
    auto result = settle(outcome);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->content, QStringLiteral("Hello from the fake."));
    EXPECT_EQ(requestsTo(kChatPath).size(), 2);
    // The repeat starts when the wait ends and gets the full limit again, not what was left of the
    // first. For 503 with "5" the entry starts at 5000.
    EXPECT_EQ(timers->started[2], std::make_pair(qint64(c.waitMs), kAiToolChatTimeoutMs));
  }
}

TEST_F(OpenAiProviderTest, ARepeatedFailureIsReportedAndOthersAreNeverRepeated) {
  // 429 twice: the text names the service's own wait.
  tenant->script({{"path", kChatPath},
                  {"times", 2},
                  {"reply", QJsonObject{{"status", 429}, {"headers", QJsonObject{{"retry-after", "45"}}}}}});
  // The provider is a temporary that is gone after this statement, so the outcome has to finish
  // without it.
  auto limited = provider()->chatWithTools({}, QString(), {});
  ASSERT_TRUE(waitUntil([&] { return timers->started.size() == 2; }));
  // The 45 seconds asked for are too long to be waited out, so the repeat comes after the usual
  // 2000 ms. The figure is used in the text instead.
  timers->advance(2000);
  auto result = settle(limited);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, QStringLiteral("Rate limited. Please try again in 45 seconds."));

  // A wrong key: answered 401 once, never repeated.
  tenant->reset();
  // Replaced so that the count of started waits below covers this request alone.
  timers = std::make_shared<RecordingTimers>();
  auto wrongKey = provider(QStringLiteral("sk-wrong-key-0000000000"))->chatWithTools({}, QString(), {});
  result = settle(wrongKey);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, QStringLiteral("Invalid API key. Check your OpenAI API key in Settings."));
  EXPECT_EQ(requestsTo(kChatPath).size(), 1);
  // The one entry is the request's own limit. A second would mean that a retry wait had been
  // started.
  EXPECT_EQ(timers->started.size(), 1u);

  // A refused connection: made once.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // The port is read while the server still listens, since it reports 0 once closed. After that,
  // connections to it are refused.
  const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  timers = std::make_shared<RecordingTimers>();
  OpenAiProvider refused(QStringLiteral("sk-none"), QString(), nowhere, timers);
  result = settle(refused.chatWithTools({}, QString(), {}));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind, AiErrorKind::connection);
  // No server is there to count requests, so the list of waits shows that the connection was tried
  // once.
  EXPECT_EQ(timers->started.size(), 1u);
}

// A request that gets no answer uses up its limit, waits 2000 ms and is sent once more. The whole
// time until failure is thus twice the limit plus 2000 ms. Both kinds of chat follow this, each
// with its own limit.
TEST_F(OpenAiProviderTest, ATimeOutIsRepeatedOnceAfterTwoSeconds) {
  struct Case {
    const char* name;
    bool streamed;
    int limitMs;
  } cases[] = {{"tool chat", false, kAiToolChatTimeoutMs}, {"streamed chat", true, kAiStreamHeadTimeoutMs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tenant->reset();
    timers = std::make_shared<RecordingTimers>();
    // Two stalls cover the first request and its repeat. They last 30 seconds of real time, so it
    // is the fake clock that ends each request.
    tenant->script({{"path", kChatPath}, {"times", 2}, {"stall", "nothing"}, {"stall_ms", 30000}});
    auto openai = provider();
    // Just one of outcome and heard is used in a case. The optional stays empty for the streamed
    // one, so it is read solely when streamed is false.
    std::optional<AiOutcome<AiToolResponse>> outcome;
    Heard heard;
    Subscription subscription;
    if (c.streamed) {
      subscription = listen(openai->chat({}, QString()), heard);
    } else {
      outcome = openai->chatWithTools({}, QString(), {});
    }
    auto failed = [&] { return c.streamed ? heard.done : outcome->isFinished(); };
    // The first request must have reached the server before its limit is passed, or it might be
    // given up without being recorded.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kChatPath).size() == 1; }));
    // One jump passes the first limit and the wait that begins within it.
    timers->advance(c.limitMs + 2000);
    ASSERT_TRUE(waitUntil([&] { return requestsTo(kChatPath).size() == 2; }));
    timers->advance(c.limitMs - 1);
    // Lets a failure that came too early show itself before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(failed());
    timers->advance(1);
    ASSERT_TRUE(waitUntil(failed));
    // The steps add up to (limit + 2000) + (limit - 1) + 1.
    EXPECT_EQ(timers->nowMs(), 2 * c.limitMs + 2000);
    const AiProviderError error = c.streamed ? *heard.error : outcome->result().error();
    EXPECT_EQ(error.kind, AiErrorKind::timeout);
  }
}

ChatMessage said(ChatRole role, const char* content) {
  ChatMessage m;
  m.role = role;
  m.content = content;
  return m;
}

// OpenAI refuses a tool message that does not follow an assistant message with the same call id.
// The provider therefore leaves out a result whose call is not in the history, and keeps the pair
// that belongs together.
TEST_F(OpenAiProviderTest, AToolTurnSendsTheConversationTheServiceAccepts) {
  ChatMessage asked = said(ChatRole::assistant, "");
  AiToolCall call;
  call.id = "call_1";
  call.name = "rename_document";
  call.arguments = parseJson(std::string_view(R"({"documentId":"d1","newTitle":"B"})")).value();
  asked.toolCalls = std::vector<AiToolCall>{call};
  ChatMessage answered = said(ChatRole::toolResult, "Renamed");
  // Equal to call.id above, which is what ties the result to its call.
  answered.toolCallId = "call_1";
  // What a reloaded chat holds: a result whose call was not stored.
  ChatMessage orphan = said(ChatRole::toolResult, "Renamed earlier");
  orphan.toolCallId = "call_0";
  const std::vector<AiToolDefinition> tools{{"rename_document", "Renames.",
                                             parseJson(std::string_view(R"({"type":"object","properties":{},"required":[]})")).value(),
                                             AiToolRisk::moderate}};

  auto result = settle(provider()->chatWithTools(
      {orphan, said(ChatRole::user, "Rename d1"), asked, answered}, QStringLiteral("S"), tools));
  ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
  const Json body = lastBody(kChatPath);
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  // The whole list is compared, so a "stream" or "temperature" key in a tool turn would fail here.
  // It also fixes the order of the keys.
  EXPECT_EQ(keys, (std::vector<std::string>{"model", "messages", "tools"}));
  const Json& sent = body["messages"];
  // The system prompt and the four messages would make five; the orphan is the one left out.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1]["role"], "user");
  // The arguments travel as a string holding JSON, not as an object, and keep the order of their
  // keys.
  EXPECT_EQ(sent[2]["tool_calls"][0]["function"]["arguments"], R"({"documentId":"d1","newTitle":"B"})");
  EXPECT_EQ(dumpJson(sent[3]), R"({"role":"tool","tool_call_id":"call_1","content":"Renamed"})");
  const QJsonObject headers = requestsTo(kChatPath).last().toObject().value("headers").toObject();
  EXPECT_EQ(headers.value("authorization").toString(), "Bearer " + tenant->aiKey(QStringLiteral("openai")));
  EXPECT_EQ(headers.value("content-type").toString(), QStringLiteral("application/json"));
  ASSERT_TRUE(result->usage.has_value());
  EXPECT_EQ(result->usage->totalTokens, 17);

  // The reloaded conversation alone: no "tool" message, and the service takes it.
  result = settle(provider()->chatWithTools({orphan, said(ChatRole::user, "Go on")}, QString(), tools));
  ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
  // The empty system prompt is still sent as a message of its own.
  EXPECT_EQ(dumpJson(lastBody(kChatPath)["messages"]),
            R"([{"role":"system","content":""},{"role":"user","content":"Go on"}])");
}

TEST_F(OpenAiProviderTest, AToolReplyBecomesPendingCallsOrAFailure) {
  // Just delete_plotline is offered, so the reply below also names a tool that was not part of the
  // request.
  const std::vector<AiToolDefinition> tools{{"delete_plotline", "", Json::object(),
                                             AiToolRisk::destructive}};
  tenant->script({{"path", kChatPath},
                  {"times", 1},
                  {"ai", QJsonObject{{"content", QJsonValue::Null},
                                     {"tool_calls", QJsonArray{QJsonObject{{"id", "a"}, {"name", "delete_plotline"},
                                                                           {"arguments", QJsonObject{{"plotlineId", "p1"}}}},
                                                               QJsonObject{{"id", "b"}, {"name", "list_characters"},
                                                                           {"arguments", QJsonObject{}}}}}}}});
  auto calls = settle(provider()->chatWithTools({said(ChatRole::user, "Tidy up")}, QString(), tools));
  ASSERT_TRUE(calls.ok());
  // A null content becomes an empty optional, not an empty string.
  EXPECT_FALSE(calls->content.has_value());
  ASSERT_EQ(calls->toolCalls.size(), 2u);
  // The description is the tool's name with the names of its arguments; the value "p1" does not
  // appear in it.
  EXPECT_EQ(calls->toolCalls[0].description, "delete_plotline(plotlineId)");
  // The risk comes from the definition that was sent. list_characters has none among them and is
  // reported as safe.
  EXPECT_EQ(calls->toolCalls[0].risk, AiToolRisk::destructive);
  EXPECT_EQ(calls->toolCalls[1].description, "list_characters()");
  EXPECT_EQ(calls->toolCalls[1].risk, AiToolRisk::safe);

  // Arguments that are no object fail that call alone.
  tenant->script({{"path", kChatPath}, {"times", 1},
                  {"ai", QJsonObject{{"tool_calls", QJsonArray{QJsonObject{{"name", "n"}, {"arguments", "[1]"}}}}}}});
  auto unreadable = settle(provider()->chatWithTools({}, QString(), tools));
  // The turn as a whole succeeds, so other calls in a reply would not be lost; the failure is kept
  // on the call itself.
  ASSERT_TRUE(unreadable.ok());
  ASSERT_EQ(unreadable->toolCalls.size(), 1u);
  EXPECT_EQ(unreadable->toolCalls[0].status, AiToolCallStatus::failed);
  EXPECT_EQ(unreadable->toolCalls[0].error, "The arguments of n could not be read");

  // A 400 with a message passes on the service's words, except that a model said not to exist gets
  // a text of the provider's own. Without a message the text names the status, and 403 has its own
  // wording.
  struct Case {
    QJsonObject script;
    AiErrorKind kind;
    QString text;
  } cases[] = {
      {{{"reply", QJsonObject{{"status", 400}, {"body", QJsonObject{{"error", QJsonObject{{"message", "Bad thing"}}}}}}}},
       AiErrorKind::service, "Bad thing"},
      {{{"reply", QJsonObject{{"status", 400},
                              {"body", QJsonObject{{"error", QJsonObject{{"message", "The model `x` does not exist"}}}}}}}},
       AiErrorKind::service, "The selected model is not available. Check the model name or try a different model."},
      {{{"reply", QJsonObject{{"status", 400}}}}, AiErrorKind::service,
       "Request error (400). Check your API key and selected model."},
      {{{"reply", QJsonObject{{"status", 403}}}}, AiErrorKind::service,
       "Access denied. Your API key may not have permission for this model."},
  };
  // Taken by reference without const because each script is completed here with the path and count
  // they have in common.
  for (Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    c.script.insert("path", kChatPath);
    c.script.insert("times", 1);
    tenant->script(c.script);
    auto result = settle(provider()->chatWithTools({}, QString(), tools));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().message, c.text);
  }
}

// An assistant message with tool calls and no text is left out of a plain chat, so of the two
// messages given just the user's is sent after the system prompt.
TEST_F(OpenAiProviderTest, PlainChatSendsTheSelectedMessagesAndTheDefaultModel) {
  ChatMessage asked = said(ChatRole::assistant, "");
  asked.toolCalls = std::vector<AiToolCall>{AiToolCall{}};
  auto openai = provider();
  EXPECT_EQ(openai->model(), QStringLiteral("gpt-4o"));
  Heard heard;
  AiChatOptions options;
  // A quarter has an exact binary form, so it is written as 0.25 and the body can be compared as
  // text.
  options.temperature = 0.25;
  Subscription subscription =
      listen(openai->chat({said(ChatRole::user, "Hi"), asked}, QStringLiteral("S"), options), heard);
  ASSERT_TRUE(waitUntil([&] { return heard.done; }));
  // The server's ordinary stream opens with a delta whose content is empty, and that is passed on
  // as a chunk.
  EXPECT_EQ(heard.chunks, (QStringList{"", "Hello", " from the fake."}));
  EXPECT_EQ(dumpJson(lastBody(kChatPath)),
            R"({"model":"gpt-4o","stream":true,"temperature":0.25,"messages":[{"role":"system","content":"S"},)"
            R"({"role":"user","content":"Hi"}]})");
}

TEST_F(OpenAiProviderTest, TheModelListHoldsTheChatModelsSortedAndTestsTheKey) {
  auto models = settle(provider()->listModels());
  ASSERT_TRUE(models.ok());
  EXPECT_EQ(*models, (QStringList{"gpt-3.5-turbo", "gpt-4o"}));
  const QJsonObject headers = requestsTo(kModelsPath).last().toObject().value("headers").toObject();
  // The model list is fetched without a body, so it declares no content type.
  EXPECT_FALSE(headers.contains("content-type"));
  EXPECT_TRUE(settle(provider()->testConnection()).ok());
  // testConnection needs the server to accept the key, so a wrong one must fail with the same text
  // as in a chat.
  auto refused = settle(provider(QStringLiteral("sk-wrong-0000000000000000"))->testConnection());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, QStringLiteral("Invalid API key. Check your OpenAI API key in Settings."));
}

// Records every address and hands the request to a guarded manager, which
// refuses anything but this computer.
class RecordingManager final : public QNetworkAccessManager {
 public:
  QList<QUrl> addresses;

 protected:
  // Passes each request on as a GET without its body, whatever the operation was. That is enough
  // here, since the addresses are what is checked and the guarded manager refuses them.
  QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override {
    addresses << request.url();
    return guarded_->get(request);
  }

 private:
  std::unique_ptr<QNetworkAccessManager> guarded_ = makeOwnedNetworkAccessManager();
};

TEST_F(OpenAiProviderTest, TheDefaultOriginIsThePublicServiceWhichTheGuardRefuses) {
  auto manager = std::make_shared<RecordingManager>();
  // The factory hands out the same manager each time, and the test keeps a share of it to read the
  // addresses afterwards.
  OpenAiProvider openai(QStringLiteral("sk-none"), QString(), QString::fromLatin1(kOpenAiDefaultOrigin), timers,
                        [manager] { return manager; });
  auto models = settle(openai.listModels());
  ASSERT_FALSE(models.ok());
  EXPECT_EQ(models.error().kind, AiErrorKind::connection);
  // The guard's own message in the detail shows that the refusal came from it and not from a
  // network that happened to be down.
  EXPECT_EQ(models.error().detail, QString::fromLatin1(kLoopbackRefusedMessage));
  Heard heard;
  Subscription subscription = listen(openai.chat({}, QString()), heard);
  ASSERT_TRUE(waitUntil([&] { return heard.done; }));
  ASSERT_TRUE(heard.error.has_value());
  EXPECT_EQ(heard.error->kind, AiErrorKind::connection);
  // Exactly one address for each call also shows that a refused connection is not tried again.
  EXPECT_EQ(manager->addresses, (QList<QUrl>{QUrl("https://api.openai.com/v1/models"),
                                             QUrl("https://api.openai.com/v1/chat/completions")}));
}

// The server echoes the key in its error text, as a service might, and the key must be gone from
// whatever the provider reports. The texts are gathered and checked directly, then written to the
// log so that the search through the files covers them too.
TEST_F(OpenAiProviderTest, APlantedKeyAppearsInNoLogErrorOrFile) {
  const QString key = tenant->aiKey(QStringLiteral("openai"));
  const QString echo = QStringLiteral("Incorrect API key provided: ") + key;
  tenant->script({{"path", kChatPath},
                  {"times", 3},
                  {"reply", QJsonObject{{"status", 400}, {"body", QJsonObject{{"error", QJsonObject{{"message", echo}}}}}}}});
  auto openai = provider();
  QStringList texts;
  // Two tool chats and the stream below use up the three scripted replies, one each, because a 400
  // is not repeated.
  for (int i = 0; i < 2; ++i) {
    auto result = settle(openai->chatWithTools({said(ChatRole::user, "Hi")}, QString(), {}));
    ASSERT_FALSE(result.ok());
    texts << result.error().message << result.error().detail;
  }
  Heard heard;
  Subscription subscription = listen(openai->chat({}, QString()), heard);
  ASSERT_TRUE(waitUntil([&] { return heard.done; }));
  ASSERT_TRUE(heard.error.has_value());
  texts << heard.error->message;
  // The wrong key contains the planted one, so a leak of it would be found by the same search.
  OpenAiProvider wrong(key + QStringLiteral("x"), QString(), tenant->aiOrigin(QStringLiteral("openai")), timers);
  auto refused = settle(wrong.listModels());
  ASSERT_FALSE(refused.ok());
  texts << refused.error().message << refused.error().detail;
  // Has to come before the files are read, so that the log exists and holds the texts.
  logDebug(QStringLiteral("OpenAiProvider: ") + texts.join(u' '));

  for (const QString& text : texts) EXPECT_FALSE(text.contains(key)) << text.toStdString();
  QDirIterator files(qEnvironmentVariable("TELLWICK_DATA_ROOT"), QDir::Files, QDirIterator::Subdirectories);
  QStringList read;
  while (files.hasNext()) {
    QFile file(files.next());
    // A file that cannot be opened is skipped and does not enter the list of files read.
    if (!file.open(QIODevice::ReadOnly)) continue;
    read << file.fileName();
    EXPECT_FALSE(file.readAll().contains(key.toUtf8())) << file.fileName().toStdString();
  }
  // Without this the search would also pass on an empty folder or on one that does not hold the
  // log.
  EXPECT_TRUE(read.contains(logFilePath())) << "the log file was not among the data folder's files";
}

}  // namespace
}  // namespace tellwick::ai
