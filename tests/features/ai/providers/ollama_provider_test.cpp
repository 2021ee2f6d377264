/*
 * Checks the Ollama provider, which takes a server address where the others take a key. The first
 * test calls the address check directly; the rest talk to the tenant's fake server or to a closed
 * port. For chats, play gathers chunks, error and end into an OllamaHeard, while whole replies and
 * model lists are awaited as outcomes. The fake clock is handed to the provider but not moved, so
 * a reply that depended on a timed wait would not arrive.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>

#include "features/ai/data/providers/ollama_provider.h"
#include "features/editor/fake_editor_timers.h"
#include "platform/json/json.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// An empty result from validateBaseUrl means the address is accepted. The table probes both sides
// of each private range: 172.16 and 172.31 pass while 172.15 and 172.32 do not, and 192.168 passes
// while 192.169 does not. Names that merely begin like a private address are refused, so comparing
// the text's prefix would not be enough. HTTPS and text without a scheme pass whatever the host.
TEST(OllamaBaseUrlTest, PlainHttpOnlyReachesThisComputerOrALiteralPrivateAddress) {
  const QString refusal =
      QStringLiteral("Remote Ollama URLs must use HTTPS. HTTP is only allowed for local and private network addresses.");
  struct Case {
    const char* base;
    bool accepted;
  } cases[] = {
      {"http://localhost:11434", true},       {"http://127.0.0.1:11434", true},   {"http://[::1]:11434", true},
      {"http://10.1.2.3:11434", true},        {"http://172.16.0.5:11434", true},  {"http://172.31.255.1:11434", true},
      {"http://192.168.0.10:11434", true},    {"http://169.254.1.1:11434", true}, {"http://LOCALHOST:11434", true},
      {"http://172.15.0.1:11434", false},     {"http://172.32.0.1:11434", false}, {"http://127.0.0.2:11434", false},
      {"http://192.169.0.1:11434", false},    {"http://example.com:11434", false},
      {"http://10.0.attacker.example:11434", false}, {"http://192.168.evil.example", false},
      // Addresses read "10.1" as 10.0.0.1 and "0x0a.1.2.3" as 10.1.2.3, where the request would really go.
      {"http://10.1:11434", true},            {"http://0x0a.1.2.3", true},
      {"https://any.example", true},          {"example.com:11434/x", true},      {"ollama.lan", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const std::optional<QString> problem = OllamaProvider::validateBaseUrl(QString::fromLatin1(c.base));
    // Acceptance is compared first, and the wording is checked just for refusals, which all share
    // one text.
    EXPECT_EQ(!problem.has_value(), c.accepted);
    if (problem) {
      EXPECT_EQ(*problem, refusal);
    }
  }
}

// What a listener received from one chat stream. An empty error with done set means a clean end;
// done is also set after an error, so it is the one to wait for.
struct OllamaHeard {
  QStringList chunks;
  std::optional<AiProviderError> error;
  bool done = false;
};

class OllamaProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    // Drops scripts and requests left by an earlier test, since the tenant may be shared.
    tenant->reset();
  }
  QString base() const { return tenant->aiOrigin(QStringLiteral("ollama")); }
  // An empty address stands for the fake server. The empty model name makes the provider use its
  // default, "llama3", which the expected texts below contain.
  std::unique_ptr<OllamaProvider> provider(const QString& at = {}) {
    return std::make_unique<OllamaProvider>(at.isEmpty() ? base() : at, QString(), timers);
  }
  // The handlers write into the local heard by reference, so the method stays here until the
  // stream has ended. It uses EXPECT because gtest's ASSERT macros do not compile in a function
  // that returns a value.
  OllamaHeard play(OllamaProvider& ollama, const std::vector<ChatMessage>& history = {}) {
    OllamaHeard heard;
    Subscription subscription = ollama.chat(history, QStringLiteral("S"))
                                    .listen([&](const QString& chunk) { heard.chunks << chunk; },
                                            [&](const std::string& e) { heard.error = AiProviderError::fromStreamError(e); },
                                            [&] { heard.done = true; });
    EXPECT_TRUE(waitUntil([&] { return heard.done; }));
    return heard;
  }
  // Finds an address that refuses connections: the system picks a free port, which is then given
  // up. The port has to be read before close, because a closed server reports port 0.
  QString closedPortBase() {
    QTcpServer closed;
    EXPECT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString at = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    return at;
  }

  TestTenant* tenant = nullptr;
  std::shared_ptr<editing::FakeEditorTimers> timers = std::make_shared<editing::FakeEditorTimers>();
};

ChatMessage spoken(ChatRole role, const char* content) {
  ChatMessage m;
  m.role = role;
  m.content = content;
  return m;
}

TEST_F(OllamaProviderTest, AStreamEmitsEveryLinesContentAndSendsEveryMessage) {
  tenant->script({{"path", "/ai/ollama/api/chat"},
                  {"times", 1},
                  // The fake's last line is the "done" one, with an empty content.
                  {"ai", QJsonObject{{"chunks", QJsonArray{"a", "b", QJsonObject{{"raw", "not json\n\n"}}}}}}});
  auto ollama = provider();
  EXPECT_EQ(ollama->model(), QStringLiteral("llama3"));
  const std::vector<ChatMessage> history{spoken(ChatRole::user, "Hi"), spoken(ChatRole::toolResult, "ok"),
                                         spoken(ChatRole::assistant, "")};
  OllamaHeard heard = play(*ollama, history);
  // The line that is not JSON is skipped without ending the stream, and the closing line adds the
  // empty third chunk.
  EXPECT_EQ(heard.chunks, (QStringList{"a", "b", ""}));
  EXPECT_FALSE(heard.error.has_value());
  const QJsonArray sent = tenant->requests();
  ASSERT_FALSE(sent.isEmpty());
  // Comparing the raw text also fixes the order of the keys. The system prompt goes first, the
  // tool result keeps the role name "toolResult", and the empty assistant message is sent rather
  // than dropped.
  EXPECT_EQ(sent.last().toObject().value("body").toString(),
            QStringLiteral(R"({"model":"llama3","stream":true,"messages":[{"role":"system","content":"S"},)"
                           R"({"role":"user","content":"Hi"},{"role":"toolResult","content":"ok"},)"
                           R"({"role":"assistant","content":""}]})"));
}

TEST_F(OllamaProviderTest, FailuresNameTheServerOrTheModel) {
  tenant->script({{"path", "/ai/ollama/api/chat"}, {"times", 1}, {"reply", QJsonObject{{"status", 404}}}});
  OllamaHeard missing = play(*provider());
  ASSERT_TRUE(missing.error.has_value());
  // A 404 is read as a missing model, while the 400 below gets the general text with its status in
  // it.
  EXPECT_EQ(missing.error->message,
            QStringLiteral("Model \"llama3\" not found. Make sure it is pulled in Ollama (run: ollama pull llama3)."));

  tenant->script({{"path", "/ai/ollama/api/chat"}, {"times", 1}, {"reply", QJsonObject{{"status", 400}}}});
  OllamaHeard refused = play(*provider());
  ASSERT_TRUE(refused.error.has_value());
  EXPECT_EQ(refused.error->message,
            QStringLiteral("Ollama error (400). Make sure Ollama is running and the model \"llama3\" is available."));

  const QString nowhere = closedPortBase();
  // The text has to name the address the provider was given, so the user sees which server was
  // tried. Chat and model list must report it alike.
  const QString cannotReach = QStringLiteral("Cannot reach Ollama. Make sure it is running on ") + nowhere;
  auto offline = provider(nowhere);
  OllamaHeard unreachable = play(*offline);
  ASSERT_TRUE(unreachable.error.has_value());
  EXPECT_EQ(unreachable.error->message, cannotReach);
  auto models = offline->listModels();
  ASSERT_TRUE(waitUntil([&] { return models.isFinished(); }));
  ASSERT_FALSE(models.result().ok());
  EXPECT_EQ(models.result().error().message, cannotReach);

  // Malformed text still ends the stream with a parse error after what arrived.
  tenant->script({{"path", "/ai/ollama/api/chat"},
                  {"times", 1},
                  {"ai", QJsonObject{{"chunks", QJsonArray{"a", QJsonObject{{"raw_hex", "7b22ff227d0a"}}}}}}});
  // Unlike the readable line that is not JSON in the test above, these bytes end the stream.
  OllamaHeard malformed = play(*provider());
  EXPECT_EQ(malformed.chunks, QStringList{"a"});
  ASSERT_TRUE(malformed.error.has_value());
  EXPECT_EQ(malformed.error->kind, AiErrorKind::parse);
}

// With no tools offered, the whole reply comes as plain content without tool calls or token usage.
// The model list is expected in the order given here, with the tags after the colon kept.
TEST_F(OllamaProviderTest, AToolTurnIsTheWholeReplyAndTheModelsAreTheServers) {
  auto ollama = provider();
  auto reply = ollama->chatWithTools({spoken(ChatRole::user, "Hi")}, QString(), {});
  ASSERT_TRUE(waitUntil([&] { return reply.isFinished(); }));
  const auto result = reply.result();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->content, QStringLiteral("Hello from Ollama."));
  EXPECT_FALSE(result->hasToolCalls());
  EXPECT_FALSE(result->usage.has_value());

  auto models = ollama->listModels();
  ASSERT_TRUE(waitUntil([&] { return models.isFinished(); }));
  ASSERT_TRUE(models.result().ok());
  EXPECT_EQ(models.result().value(), (QStringList{"llama3:latest", "mistral:7b"}));

  // Scripted after listModels has finished, because both calls ask the same path and the script
  // serves one request. A 200 status alone must not count as a working connection: the body has to
  // be readable as well.
  tenant->script({{"path", "/ai/ollama/api/tags"}, {"times", 1}, {"reply", QJsonObject{{"status", 200}, {"body", "<html>"}}}});
  auto page = ollama->testConnection();
  ASSERT_TRUE(waitUntil([&] { return page.isFinished(); }));
  ASSERT_FALSE(page.result().ok());
  EXPECT_EQ(page.result().error().kind, AiErrorKind::parse);
}

}  // namespace
}  // namespace tellwick::ai
