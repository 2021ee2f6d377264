#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "features/ai/domain/providers/anthropic_format.h"
#include "features/ai/data/providers/anthropic_provider.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

const QString kMessagesPath = QStringLiteral("/ai/anthropic/v1/messages");

ChatMessage turn(ChatRole role, const char* content, std::vector<AiToolCall> calls = {},
                 std::optional<std::string> answers = std::nullopt) {
  ChatMessage m;
  m.role = role;
  m.content = content;
  if (!calls.empty()) m.toolCalls = std::move(calls);
  m.toolCallId = std::move(answers);
  return m;
}

AiToolCall asked(const char* id) {
  AiToolCall c;
  c.id = id;
  c.name = "read_document_content";
  c.arguments = parseJson(std::string_view(R"({"documentId":"d"})")).value();
  return c;
}

std::vector<AiToolDefinition> twoTools() {
  const Json schema = parseJson(std::string_view(R"({"type":"object","properties":{},"required":[]})")).value();
  return {{"read_document_content", "Reads.", schema, AiToolRisk::safe},
          {"delete_plotline", "Deletes.", schema, AiToolRisk::destructive}};
}

TEST(AnthropicFormatTest, ToolChatGathersResultRunsAndCachesTheSystemAndTheLastTool) {
  const std::vector<ChatMessage> history{
      turn(ChatRole::system, "hidden"),
      turn(ChatRole::toolResult, "reloaded", {}, "gone"),
      turn(ChatRole::user, "Read three"),
      turn(ChatRole::assistant, "", {asked("t1"), asked("t2"), asked("t3")}),
      turn(ChatRole::toolResult, "one", {}, "t1"),
      turn(ChatRole::toolResult, "two", {}, "t2"),
      turn(ChatRole::toolResult, "three", {}, "t3"),
      turn(ChatRole::assistant, "Now the fourth", {asked("t4")}),
      turn(ChatRole::toolResult, "four", {}, "t4"),
      turn(ChatRole::user, "Thanks"),
  };
  EXPECT_EQ(
      dumpJson(anthropic::toolChatBody(QStringLiteral("m"), history, QStringLiteral("S"), twoTools())),
      R"({"model":"m","max_tokens":4096,"system":[{"type":"text","text":"S","cache_control":{"type":"ephemeral"}}],)"
      R"("messages":[{"role":"user","content":"Read three"},)"
      R"({"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"read_document_content","input":{"documentId":"d"}},)"
      R"({"type":"tool_use","id":"t2","name":"read_document_content","input":{"documentId":"d"}},)"
      R"({"type":"tool_use","id":"t3","name":"read_document_content","input":{"documentId":"d"}}]},)"
      R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"one"},)"
      R"({"type":"tool_result","tool_use_id":"t2","content":"two"},{"type":"tool_result","tool_use_id":"t3","content":"three"}]},)"
      R"({"role":"assistant","content":[{"type":"text","text":"Now the fourth"},)"
      R"({"type":"tool_use","id":"t4","name":"read_document_content","input":{"documentId":"d"}}]},)"
      R"({"role":"user","content":[{"type":"tool_result","tool_use_id":"t4","content":"four"}]},)"
      R"({"role":"user","content":"Thanks"}],)"
      R"("tools":[{"name":"read_document_content","description":"Reads.","input_schema":{"type":"object","properties":{},"required":[]}},)"
      R"({"name":"delete_plotline","description":"Deletes.","input_schema":{"type":"object","properties":{},"required":[]},)"
      R"("cache_control":{"type":"ephemeral"}}]})");
  // Plain chat: no system or tool messages, no turn that only asked for tools.
  EXPECT_EQ(dumpJson(anthropic::chatBody(QStringLiteral("m"), history, QStringLiteral("S"), 0.2)),
            R"({"model":"m","max_tokens":4096,"stream":true,"system":[{"type":"text","text":"S","cache_control":)"
            R"({"type":"ephemeral"}}],"temperature":0.2,"messages":[{"role":"user","content":"Read three"},)"
            R"({"role":"assistant","content":"Now the fourth"},{"role":"user","content":"Thanks"}]})");
}

TEST(AnthropicFormatTest, OnlyDeltasGiveTextAndTheReplyJoinsItsBlocks) {
  struct Case {
    const char* line;
    std::optional<QString> chunk;
  } cases[] = {
      {R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})", "Hi"},
      {R"(data: {"type":"message_start","message":{"content":[]}})", std::nullopt},
      {R"(data: {"type":"ping"})", std::nullopt},
      {R"(data: {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", std::nullopt},
      {"event: content_block_delta", std::nullopt},
      {R"(data: {"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(anthropic::chunkOfLine(QString::fromUtf8(c.line)), c.chunk);
  }
  auto reply = anthropic::parseToolReply(
      R"({"content":[{"type":"text","text":"Let me "},{"type":"tool_use","id":"u1","name":"delete_plotline",)"
      R"("input":{"plotlineId":"p"}},{"type":"text","text":"check."}],"usage":{"input_tokens":7,"output_tokens":3}})",
      twoTools());
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->content, QStringLiteral("Let me check."));
  ASSERT_EQ(reply->toolCalls.size(), 1u);
  EXPECT_EQ(reply->toolCalls[0].description, "delete_plotline(plotlineId)");
  EXPECT_EQ(reply->toolCalls[0].risk, AiToolRisk::destructive);
  EXPECT_EQ(*reply->usage, (AiUsageMetadata{7, 3, 10}));
  // Input that is no object fails that call alone.
  auto unreadable = anthropic::parseToolReply(R"({"content":[{"type":"tool_use","id":"u","name":"n","input":[1]}]})", {});
  ASSERT_TRUE(unreadable.ok());
  ASSERT_EQ(unreadable->toolCalls.size(), 1u);
  EXPECT_EQ(unreadable->toolCalls[0].status, AiToolCallStatus::failed);
  EXPECT_EQ(unreadable->toolCalls[0].error, "The arguments of n could not be read");
  EXPECT_FALSE(anthropic::parseToolReply(R"({"type":"message"})", {}).ok());

  const QByteArray credit = R"({"type":"error","error":{"message":"Your credit balance is too low"}})";
  EXPECT_EQ(anthropic::friendlyStatusMessage(400, &credit),
            QStringLiteral("Your Anthropic account may have billing issues. Check your Anthropic dashboard."));
  EXPECT_EQ(anthropic::friendlyStatusMessage(529, nullptr),
            QStringLiteral("The Anthropic API is temporarily overloaded. Please try again in a moment."));
  EXPECT_EQ(anthropic::friendlyStatusMessage(502, nullptr), QStringLiteral("Anthropic API error (502). Please try again."));
}

class AnthropicProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
  }
  std::unique_ptr<AnthropicProvider> provider(const QString& key = {}, const QString& model = {}) {
    return std::make_unique<AnthropicProvider>(key.isEmpty() ? tenant->aiKey(QStringLiteral("anthropic")) : key,
                                               model, tenant->aiOrigin(QStringLiteral("anthropic")), timers);
  }
  template <class T>
  Result<T, AiProviderError> settle(const AiOutcome<T>& outcome) {
    EXPECT_TRUE(waitUntil([&] { return outcome.isFinished(); }));
    return outcome.result();
  }

  TestTenant* tenant = nullptr;
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
};

TEST_F(AnthropicProviderTest, AToolTurnCarriesTheHeadersAndTheServiceAcceptsItsResults) {
  const std::vector<ChatMessage> history{turn(ChatRole::user, "Read two"),
                                         turn(ChatRole::assistant, "", {asked("t1"), asked("t2")}),
                                         turn(ChatRole::toolResult, "one", {}, "t1"),
                                         turn(ChatRole::toolResult, "two", {}, "t2")};
  auto result = settle(provider()->chatWithTools(history, QStringLiteral("S"), twoTools()));
  ASSERT_TRUE(result.ok()) << result.error().message.toStdString();
  EXPECT_EQ(result->content, QStringLiteral("Hello from the fake."));
  const QJsonObject headers = tenant->requests().last().toObject().value("headers").toObject();
  EXPECT_EQ(headers.value("x-api-key").toString(), tenant->aiKey(QStringLiteral("anthropic")));
  EXPECT_EQ(headers.value("anthropic-version").toString(), QStringLiteral("2023-06-01"));
  EXPECT_FALSE(headers.contains("authorization"));

  tenant->script({{"path", kMessagesPath},
                  {"times", 1},
                  {"ai", QJsonObject{{"content", QJsonArray{"A", "B"}},
                                     {"tool_calls", QJsonArray{QJsonObject{{"id", "u1"}, {"name", "delete_plotline"},
                                                                           {"arguments", QJsonObject{{"plotlineId", "p"}}}}}}}}});
  result = settle(provider()->chatWithTools(history, QString(), twoTools()));
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->content, QStringLiteral("AB"));
  ASSERT_EQ(result->toolCalls.size(), 1u);
  EXPECT_EQ(result->toolCalls[0].id, "u1");
}

TEST_F(AnthropicProviderTest, AStreamTakesOnlyDeltaTextAndOverloadIsRepeatedOnce) {
  tenant->script({{"path", kMessagesPath},
                  {"times", 1},
                  {"ai", QJsonObject{{"chunks", QJsonArray{"Hi", QJsonObject{{"raw", "event: error\ndata: {\"type\":\"error\","
                                                                                     "\"error\":{\"type\":\"overloaded_error\"}}\n\n"}},
                                                           " there"}}}}});
  QStringList chunks;
  std::optional<AiProviderError> error;
  bool done = false;
  auto anthropic = provider();
  Subscription subscription = anthropic->chat({turn(ChatRole::user, "Hi")}, QString())
                                  .listen([&](const QString& c) { chunks << c; },
                                          [&](const std::string& e) { error = AiProviderError::fromStreamError(e); },
                                          [&] { done = true; });
  ASSERT_TRUE(waitUntil([&] { return done; }));
  EXPECT_EQ(chunks, (QStringList{"Hi", " there"}));
  EXPECT_FALSE(error.has_value());

  tenant->script({{"path", kMessagesPath}, {"times", 2}, {"reply", QJsonObject{{"status", 529}}}});
  done = false;
  subscription = anthropic->chat({turn(ChatRole::user, "Hi")}, QString())
                     .listen([&](const QString& c) { chunks << c; },
                             [&](const std::string& e) { error = AiProviderError::fromStreamError(e); },
                             [&] { done = true; });
  // The clock moves on in small steps, so the 2 s wait passes once the first reply is in.
  ASSERT_TRUE(waitUntil([&] {
    timers->advance(50);
    return done;
  }));
  int made = 0;
  for (const QJsonValue& entry : tenant->requests()) made += entry.toObject().value("path") == kMessagesPath;
  EXPECT_EQ(made, 3);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message, QStringLiteral("The Anthropic API is temporarily overloaded. Please try again in a moment."));
}

TEST_F(AnthropicProviderTest, TheKeyTestFailsOnlyForARefusedKey) {
  EXPECT_TRUE(settle(provider()->testConnection()).ok());
  EXPECT_TRUE(settle(provider({}, QStringLiteral("claude-unknown"))->testConnection()).ok());
  const Json body = parseJson(tenant->requests().last().toObject().value("body").toString()).value();
  EXPECT_EQ(dumpJson(body), R"({"model":"claude-unknown","max_tokens":1,"messages":[{"role":"user","content":"hi"}]})");
  auto refused = settle(provider(QStringLiteral("sk-ant-wrong-000000000000"))->testConnection());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, QStringLiteral("Invalid API key. Check your Anthropic API key in Settings."));
  auto models = settle(provider()->listModels());
  ASSERT_TRUE(models.ok());
  EXPECT_EQ(*models, (QStringList{"claude-sonnet-4-20250514", "claude-opus-4-20250514", "claude-haiku-4-5-20251001"}));
}

}  // namespace
}  // namespace tellwick::ai
