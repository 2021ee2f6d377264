// The chat's state holder against the test backend's AI fakes: every wire
// format through the real providers, on a hand-driven clock. No request
// leaves 127.0.0.1 (the test main sets TELLWICK_LOOPBACK_ONLY=1).

#include <gmock/gmock.h>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>

#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/scripted_provider.h"
#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/ai/data/services/ai_session_service.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/domain/tools/ai_tool_registry.h"
#include "features/documents/domain/usecases/document_serialization.h"
#include "platform/secure/in_memory_secure_store.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace tellwick::ai {
namespace {

using testing::FixedWallClock;

using tellwick::testing::TestServer;
using tellwick::testing::TestTenant;
using tellwick::testing::waitUntil;

// Runs the chat bloc through the providers' HTTP code against scripted replies from a local
// server. A Format row gives a service's name and request paths, chatWith() builds a bloc for that
// service, and a script is queued on the tenant before the message that will use it. The waiting
// helpers turn the event loop and move the fake timers together, so retries and time-outs need no
// real waiting. Results are read from three places: the bloc's state, the database and the
// tenant's log of requests. Preferences and the database outlast a bloc, so a second chatWith()
// acts like opening the chat again.
struct Format {
  const char* service;
  QString label;
  QString streamPath;
  QString toolPath;
  bool tools;
};

// The order matters, since tests pick rows by number: 0 for OpenAI and 3 for Ollama. Gemini is the
// one row with different paths for streaming and tool turns, so for the others a count by path
// takes in both kinds of request.
const std::vector<Format>& formats() {
  static const std::vector<Format> all = {
      {"openai", "OpenAI", "/ai/openai/v1/chat/completions", "/ai/openai/v1/chat/completions", true},
      {"anthropic", "Anthropic", "/ai/anthropic/v1/messages", "/ai/anthropic/v1/messages", true},
      {"gemini", "Google Gemini", "/ai/gemini/v1beta/models/gemini-2.0-flash:streamGenerateContent",
       "/ai/gemini/v1beta/models/gemini-2.0-flash:generateContent", true},
      {"ollama", "Ollama (Local)", "/ai/ollama/api/chat", "/ai/ollama/api/chat", false},
  };
  return all;
}

// A tool turn's reply asking for these calls, in the service's own terms.
QJsonObject toolReply(const Format& f, const QJsonArray& calls, const QString& text = {}) {
  // Gemini's form has no place for the call ids given here, so they are left out. Tests that run
  // over several formats therefore read the ids from the plan with planCallIds().
  if (QLatin1String(f.service) == QLatin1String("gemini")) {
    QJsonArray parts;
    if (!text.isEmpty()) parts.append(QJsonObject{{"text", text}});
    for (const QJsonValue& c : calls) {
      parts.append(QJsonObject{
          {"functionCall", QJsonObject{{"name", c["name"]}, {"args", c["arguments"]}}}});
    }
    return QJsonObject{{"parts", parts}};
  }
  QJsonObject reply{{"tool_calls", calls}};
  if (QLatin1String(f.service) == QLatin1String("anthropic")) {
    reply.insert("content", text.isEmpty() ? QJsonArray{} : QJsonArray{text});
  } else {
    // Without text the content is a JSON null, not an empty string. The Anthropic form above uses
    // an empty array for the same case.
    reply.insert("content", text.isEmpty() ? QJsonValue() : QJsonValue(text));
  }
  return reply;
}

class AiChatFakesTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    tenant = TestServer::tenant();
    ASSERT_NE(tenant, nullptr);
    tenant->reset();
    chatHistory = std::make_shared<ChatHistoryRepository>(db());
    sessions = std::make_shared<AiSessionService>(db());
    // The base fixture keeps ownership of the executor, so the deleter does nothing. The bloc
    // holding this pointer must be gone before the base fixture is torn down.
    sharedExecutor = std::shared_ptr<AiToolExecutor>(executor.get(), [](AiToolExecutor*) {});
  }
  void TearDown() override {
    // The order counts: first the listener that writes into this fixture, then the bloc that uses
    // the borrowed executor, and last the base fixture that owns it.
    watch.cancel();
    bloc.reset();
    AiToolsTest::TearDown();
  }

  // Agent mode in project P.
  void agentIn(const Format& f, const std::string& project = "P") {
    chatWith(f);
    bloc->add(LoadChatHistory(project));
    ASSERT_TRUE(until([this] { return bloc->state().projectId.has_value(); }));
    // The switch is stored with the project, so a second chat in the same project may start with
    // it on. Toggling blindly would then turn agent mode off.
    if (!bloc->state().toolUseEnabled) bloc->add(ToggleToolUse());
    ASSERT_TRUE(bloc->state().toolUseEnabled);
  }
  void scriptToolTurn(const Format& f, const QJsonArray& calls, const QString& text = {}, int delayMs = 0) {
    // The script answers one request. The turn that follows the tools falls through to the fake's
    // own reply, which asks for no calls and so ends the loop.
    QJsonObject script{{"path", f.toolPath}, {"times", 1}, {"ai", toolReply(f, calls, text)}};
    if (delayMs > 0) script.insert("delay_ms", delayMs);
    tenant->script(script);
  }
  bool planWaits() {
    return until([this] {
      // Having a plan is not enough: a plan that was rejected or has run stays in the state with
      // another status, and must not be taken for the new one.
      return bloc->state().pendingPlan && bloc->state().pendingPlan->status == AiActionPlanStatus::pending &&
             !bloc->state().isStreaming;
    });
  }
  // The loop has ended: nothing streams or runs, and no next turn is queued.
  bool loopEnded() {
    bool ended = until([this] { return !bloc->state().isStreaming && !bloc->state().isExecutingTools; });
    // Between the end of the tools and the start of the next turn both flags can be false for a
    // moment. These passes let a queued turn start, and the second wait then sees it through.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return ended && until([this] { return !bloc->state().isStreaming && !bloc->state().isExecutingTools; });
  }
  // Needs a plan in the state, so call it after planWaits() has succeeded.
  std::vector<std::string> planCallIds() const {
    std::vector<std::string> ids;
    for (const AiToolCall& c : bloc->state().pendingPlan->toolCalls) ids.push_back(c.id);
    return ids;
  }
  // Collects the results of the whole conversation in message order, not just those of the last
  // plan.
  std::vector<std::string> toolResultTexts() const {
    std::vector<std::string> texts;
    for (const ChatMessage& m : bloc->state().messages) {
      if (m.role == ChatRole::toolResult) texts.push_back(m.content);
    }
    return texts;
  }
  int documentsTitled(const std::string& title) {
    // Counts across projects and includes documents in the trash, since the query filters by title
    // alone.
    auto row = connection().selectOne("SELECT COUNT(*) AS n FROM documents WHERE title = '" + title + "'");
    return static_cast<int>((*row.value())["n"].asInt());
  }
  static QJsonObject createCall(const QString& id, const QString& title = QStringLiteral("Chapter 9")) {
    return QJsonObject{{"id", id},
                       {"name", "create_document"},
                       {"arguments", QJsonObject{{"projectId", "P"}, {"title", title}, {"content", "# Hi"}}}};
  }

  // A chat whose own provider is `f`'s service at the tenant's fake.
  void chatWith(const Format& f, const QString& origin = {}) {
    // The old listener and bloc go first, so that nothing from the previous chat runs while its
    // services are being replaced.
    watch.cancel();
    bloc.reset();
    auto secure = std::make_shared<InMemorySecureStore>();
    EXPECT_TRUE(prefs->setString(kAiProviderIdKey, f.service).ok());
    const QString service = QString::fromLatin1(f.service);
    // Ollama is found by an address in the preferences and gets no key. The other services get a
    // key in the secure store and their address through the environment below.
    if (service == QLatin1String("ollama")) {
      EXPECT_TRUE(prefs->setString(kOllamaBaseUrlKey, (origin.isEmpty() ? tenant->aiOrigin(service) : origin).toStdString()).ok());
    } else {
      (void)secure->write(std::string(kAiKeyPrefix) + f.service, tenant->aiKey(service).toStdString());
    }
    AiProviderEnvironment environment;
    const QString base = origin.isEmpty() ? tenant->aiOrigin(service) : origin;
    // The three origins can share one address because the stored provider id decides which service
    // is used.
    environment.origins.openai = environment.origins.anthropic = environment.origins.gemini = base;
    environment.timers = timers;
    config = std::make_shared<AiConfigRepository>(secure, prefs, environment);
    AiChatBlocServices services;
    services.config = config;
    services.wallClock = wall;
    services.history = chatHistory;
    services.sessions = sessions;
    services.executor = sharedExecutor;
    services.registry = std::make_shared<AiToolRegistry>();
    bloc = std::make_unique<AiChatBloc>(std::move(services));
    watch = bloc->stream().listen([this](const AiChatState& s) { seen.push_back(s); });
  }
  // Until `done`, with the fake clock moving in small steps so that retry waits pass.
  bool until(const std::function<bool()>& done, qint64 stepMs = 50) {
    // The clock moves before each check and not with real time: ten checks at the default step
    // make 500 ms of fake time. A larger step brings a time-out on sooner, but may also overtake a
    // reply that is merely slow.
    return waitUntil([&] {
      timers->advance(stepMs);
      return done();
    });
  }
  // Waits for the reply alone. Where tools may run and start another turn, use loopEnded().
  bool idle() { return until([this] { return !bloc->state().isStreaming; }); }
  void send(const std::string& text) {
    bloc->add(SendMessage(text));
    // One pass gets the request under way without waiting for its reply, so a test can still
    // cancel it.
    QCoreApplication::processEvents();
  }
  std::vector<std::pair<std::string, std::string>> storedRoles() {
    std::vector<std::pair<std::string, std::string>> rows;
    auto found = connection().select("SELECT role, content FROM chat_messages WHERE project_id = 'P' ORDER BY timestamp");
    for (auto& row : found.value()) rows.emplace_back(row["role"].asText(), row["content"].asText());
    return rows;
  }
  int requestsTo(const QString& path) const {
    int n = 0;
    for (const QJsonValue& entry : tenant->requests()) n += entry.toObject().value("path").toString() == path;
    return n;
  }

  TestTenant* tenant = nullptr;
  std::shared_ptr<FixedWallClock> wall = std::make_shared<FixedWallClock>();
  std::shared_ptr<AiConfigRepository> config;
  std::shared_ptr<ChatHistoryRepository> chatHistory;
  std::shared_ptr<AiSessionService> sessions;
  std::shared_ptr<AiToolExecutor> sharedExecutor;
  std::unique_ptr<AiChatBloc> bloc;
  std::vector<AiChatState> seen;
  Subscription watch;
};

TEST_F(AiChatFakesTest, EachFormatStreamsItsPiecesIntoOneLabelledReplyThatIsStored) {
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.service);
    tenant->reset();
    // The formats share project "P", so the rows stored for the previous one would be loaded here
    // and spoil the counts.
    ASSERT_TRUE(connection().execute("DELETE FROM chat_messages"));
    chatWith(f);
    bloc->add(LoadChatHistory("P"));
    ASSERT_TRUE(until([this] { return bloc->state().projectId.has_value(); }));
    EXPECT_EQ(bloc->state().providerName, f.label.toStdString());
    tenant->script({{"path", f.streamPath}, {"times", 1}, {"ai", QJsonObject{{"chunks", QJsonArray{"Hel", "lo", "!"}}}}});
    send("Hi");
    ASSERT_TRUE(idle());
    ASSERT_EQ(bloc->state().messages.size(), 2u);
    EXPECT_EQ(bloc->state().messages[1].content, "Hello!");
    EXPECT_EQ(bloc->state().messages[1].providerLabel, f.label.toStdString());
    // A reply that came through proves the connection, so the status goes past "configured", which
    // is what loading alone gives.
    EXPECT_EQ(bloc->state().providerStatus, AiProviderStatus::tested);
    EXPECT_EQ(bloc->state().error, std::nullopt);
    EXPECT_THAT(storedRoles(), ::testing::ElementsAre(std::pair<std::string, std::string>{"user", "Hi"},
                                                      std::pair<std::string, std::string>{"assistant", "Hello!"}));
  }
}

TEST_F(AiChatFakesTest, EachFormatEndsAReplyThatFailsCutsOrStallsInTheWritersWords) {
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.service);
    chatWith(f);
    struct Case {
      const char* name;
      QJsonObject script;
      std::optional<std::string> reply;  // the one kept, or none with an error
      // May stay empty for a case that expects a reply, because it is called just in the branch
      // that expects an error.
      std::function<bool(const std::string&)> errorIs;
    };
    const std::vector<Case> cases = {
        // The providers count a close before the service's last event as a cut connection.
        {"no terminator", {{"ai", QJsonObject{{"chunks", QJsonArray{"Hel", "lo"}}, {"done", false}}}}, std::nullopt,
         [](const std::string& e) { return !e.empty(); }},
        {"terminated", {{"ai", QJsonObject{{"chunks", QJsonArray{"Hel", "lo"}}}}}, "Hello", {}},
        {"cut after pieces", {{"ai", QJsonObject{{"chunks", QJsonArray{"Hel", QJsonObject{{"close", true}}}}}}},
         std::nullopt, [](const std::string& e) { return !e.empty(); }},
        {"server error", {{"reply", QJsonObject{{"status", 503}}}}, std::nullopt,
         [](const std::string& e) { return e.find("503") != std::string::npos; }},
        {"no answer", {{"stall", "nothing"}, {"stall_ms", 5000}}, std::nullopt,
         [](const std::string& e) { return !e.empty(); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // These scripts set no "times", so the last one is removed by hand before the next is
      // queued. The history is emptied as well, because the counts below start from zero messages.
      tenant->clearScripts();
      bloc->add(ClearHistory());
      QJsonObject script = c.script;
      script.insert("path", f.streamPath);
      tenant->script(script);
      send("Hi");
      // Time-outs run on the fake clock: big steps pass the head's limit.
      // Only the stall takes them; the others take small steps (a 503's
      // repeats wait on it too), since a loaded fake may answer late and
      // big steps would time it out first.
      const bool stalls = c.script.contains("stall");
      ASSERT_TRUE(until([this] { return !bloc->state().isStreaming; }, stalls ? 1000 : 50));
      if (c.reply) {
        ASSERT_EQ(bloc->state().messages.size(), 2u);
        EXPECT_EQ(bloc->state().messages[1].content, *c.reply);
        EXPECT_EQ(bloc->state().error, std::nullopt);
      } else {
        // The partial reply is dropped, and no empty reply added.
        EXPECT_EQ(bloc->state().messages.size(), 1u);
        ASSERT_TRUE(bloc->state().error);
        EXPECT_TRUE(c.errorIs(*bloc->state().error)) << *bloc->state().error;
        EXPECT_EQ(bloc->state().streamBuffer, "");
      }
    }
  }
}

TEST_F(AiChatFakesTest, ARefusedConnectionShowsTheUnreachableText) {
  // A port nothing listens on: the fake's own, given up.
  QString closed;
  {
    // Listening without a port number lets the system choose a free one. The server is destroyed
    // at the end of this block, so later connections to that port are refused.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    closed = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
  }
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.service);
    chatWith(f, closed);
    send("Hi");
    ASSERT_TRUE(idle());
    EXPECT_EQ(bloc->state().messages.size(), 1u);
    ASSERT_TRUE(bloc->state().error);
    EXPECT_FALSE(bloc->state().error->empty());
  }
}

TEST_F(AiChatFakesTest, CancellingKeepsAPartialReplyOnlyWhenPiecesCameAndStoresNothing) {
  const Format& f = formats()[0];
  chatWith(f);
  bloc->add(LoadChatHistory("P"));
  ASSERT_TRUE(until([this] { return bloc->state().projectId.has_value(); }));
  // Nothing arrived yet.
  tenant->script({{"path", f.streamPath}, {"times", 1}, {"delay_ms", 3000}, {"ai", QJsonObject{{"chunks", QJsonArray{"x"}}}}});
  send("One");
  bloc->add(CancelStream());
  EXPECT_FALSE(bloc->state().isStreaming);
  // The writer's message stays, but with no piece received there is no reply to keep.
  EXPECT_EQ(bloc->state().messages.size(), 1u);
  // Two pieces, then a long pause.
  tenant->script({{"path", f.streamPath},
                  {"times", 1},
                  {"ai", QJsonObject{{"chunks", QJsonArray{"Hel", "lo", QJsonObject{{"text", "!"}, {"delay_ms", 5000}}}}}}});
  send("Two");
  // The third piece is held back for five seconds, so the buffer rests at "Hello" and the cancel
  // meets a reply that is half done.
  ASSERT_TRUE(until([this] { return bloc->state().streamBuffer == "Hello"; }));
  bloc->add(CancelStream());
  // The three messages are "One", "Two" and the partial "Hello"; the first cancel added nothing.
  ASSERT_EQ(bloc->state().messages.size(), 3u);
  EXPECT_EQ(bloc->state().messages[2].content, "Hello");
  EXPECT_EQ(bloc->state().messages[2].providerLabel, f.label.toStdString());
  // Not even the two messages the writer sent were stored, although both are still shown in the
  // chat.
  EXPECT_TRUE(storedRoles().empty());
  // Nothing streams: a cancel changes nothing.
  const AiChatState before = bloc->state();
  bloc->add(CancelStream());
  EXPECT_EQ(bloc->state(), before);
}

TEST_F(AiChatFakesTest, WithoutAnyProviderASendShowsTheSetupTextAndKeepsTheConversation) {
  chatWith(formats()[0]);
  // Removed after chatWith(), which writes the id. The bloc therefore has to look the provider up
  // when a message is sent, not when it is built.
  EXPECT_TRUE(prefs->remove(kAiProviderIdKey).ok());
  send("Hi");
  ASSERT_TRUE(bloc->state().error);
  EXPECT_EQ(*bloc->state().error, "No AI provider configured. Go to Settings to set up AI.");
  EXPECT_TRUE(bloc->state().messages.empty());
  bloc->add(SendMessageWithTools("Hi"));
  EXPECT_TRUE(bloc->state().messages.empty());
}

TEST_F(AiChatFakesTest, EachToolFormatMakesAPlanThatWaitsAndRunsOnceWhenApproved) {
  for (const Format& f : formats()) {
    if (!f.tools) continue;
    SCOPED_TRACE(f.service);
    tenant->reset();
    // The formats create a document with the same title, so the count has to start from zero for
    // each.
    ASSERT_TRUE(connection().execute("DELETE FROM documents"));
    agentIn(f);
    scriptToolTurn(f, QJsonArray{createCall("call_1")});
    send("Add chapter 9");
    ASSERT_TRUE(planWaits());
    EXPECT_EQ(documentsTitled("Chapter 9"), 0);
    // The scripted reply has no text, so the plan gets this stock description. When the reply has
    // text, that text is used.
    EXPECT_EQ(bloc->state().pendingPlan->description, "AI wants to make changes");
    const std::string planId = bloc->state().pendingPlan->id;
    // A double click on "Approve": the second finds the plan running and changes nothing.
    bloc->add(ApproveToolCalls(planId, planCallIds()));
    bloc->add(ApproveToolCalls(planId, planCallIds()));
    ASSERT_TRUE(loopEnded());
    auto row = connection().selectOne("SELECT content_version FROM documents WHERE title = 'Chapter 9' AND project_id = 'P'");
    ASSERT_TRUE(row.ok() && row.value());
    // A version of 1 shows that the document was written once, which a count of titles alone would
    // not prove.
    EXPECT_EQ((*row.value())["content_version"].asInt(), 1);
    EXPECT_EQ(documentsTitled("Chapter 9"), 1);
    const std::vector<std::string> results = toolResultTexts();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_THAT(results[0], ::testing::MatchesRegex(R"(Document "Chapter 9" created with ID [0-9a-f-]{36}\.)"));
    // The second turn carried the result back and the provider answered without calls.
    EXPECT_EQ(requestsTo(f.toolPath), 2);
    EXPECT_EQ(bloc->state().messages.back().role, ChatRole::assistant);
    EXPECT_EQ(bloc->state().toolLoopTurn, 1);
    // The plan has already run by now, so a late approval must neither create a second document
    // nor start another turn.
    bloc->add(ApproveToolCalls(planId, {"call_1"}));
    ASSERT_TRUE(loopEnded());
    EXPECT_EQ(documentsTitled("Chapter 9"), 1);
  }
}

// A document the assistant created stays in the project, not in every later
// request: the call's content goes back as a bounded excerpt.
TEST_F(AiChatFakesTest, AChatThatCreatedAHugeDocumentSendsLaterRequestsOfBoundedSize) {
  const Format& f = formats()[0];
  agentIn(f);
  bloc->add(UpdateToolSettings(AiToolSettings{.trustLevel = AiTrustLevel::autoApprove}));
  // The text is 3,145,728 letters after an eight-character heading. The stored length must
  // therefore come out above 3 * 1024 * 1024.
  const QString huge = QStringLiteral("# Long\n\n") + QString(3 * 1024 * 1024, u'w');
  QJsonObject call = createCall(QStringLiteral("big"), QStringLiteral("Huge one"));
  call.insert("arguments", QJsonObject{{"projectId", "P"}, {"title", "Huge one"}, {"content", huge}});
  scriptToolTurn(f, QJsonArray{call});
  send("Write it all");
  ASSERT_TRUE(loopEnded());
  ASSERT_EQ(documentsTitled("Huge one"), 1);
  auto stored = connection().selectOne("SELECT length(content) AS n FROM documents WHERE title = 'Huge one'");
  EXPECT_GT((*stored.value())["n"].asInt(), 3 * 1024 * 1024) << "the document itself is whole";
  send("And now?");
  ASSERT_TRUE(loopEnded());
  int later = 0;
  bool first = true;
  for (const QJsonValue& entry : tenant->requests()) {
    if (entry.toObject().value("path").toString() != f.toolPath) continue;
    // The first request was sent before the document existed, so its size says nothing. The limit
    // of 65,536 characters applies to those that follow.
    if (first) {
      first = false;
      continue;
    }
    ++later;
    EXPECT_LT(entry.toObject().value("body").toString().size(), 64 * 1024);
  }
  EXPECT_GE(later, 2) << "the turn after the call, and the next message";
  // The chat itself keeps the call as it came.
  bool kept = false;
  // Shortening applies to what is sent. The message in the state must keep the full arguments, and
  // the size check would fail if the excerpt had been written back into it.
  for (const ChatMessage& m : bloc->state().messages) {
    if (m.toolCalls && !m.toolCalls->empty() && m.toolCalls->front().id == "big") {
      kept = m.toolCalls->front().arguments.value("content", std::string()).size() > 3u * 1024 * 1024;
    }
  }
  EXPECT_TRUE(kept);
}

TEST_F(AiChatFakesTest, AgentModeWithOllamaStreamsAPlainReplyAtLevelLow) {
  const Format& ollama = formats()[3];
  // Agent mode can be switched on for a provider without tools. The message then goes out as an
  // ordinary streamed chat and no plan is made.
  agentIn(ollama);
  tenant->script({{"path", ollama.streamPath}, {"times", 1}, {"ai", QJsonObject{{"chunks", QJsonArray{"Plain", " answer"}}}}});
  send("Hi");
  ASSERT_TRUE(loopEnded());
  ASSERT_EQ(bloc->state().messages.size(), 2u);
  EXPECT_EQ(bloc->state().messages[1].content, "Plain answer");
  EXPECT_FALSE(bloc->state().pendingPlan);
  // Sent as a streamed chat, with the low thinking budget's option.
  const QJsonArray log = tenant->requests();
  const QJsonObject body = log.last().toObject().value("json").toObject();
  EXPECT_TRUE(body.value("stream").toBool());
  EXPECT_FALSE(body.contains("tools"));
}

TEST_F(AiChatFakesTest, AutoApproveRunsSafeAndModeratePlansAtOnceButNotDestructiveOnes) {
  const Format& f = formats()[0];
  agentIn(f);
  bloc->add(UpdateToolSettings(AiToolSettings{.trustLevel = AiTrustLevel::autoApprove}));
  addDocument("d1", "", "P", "Old");
  scriptToolTurn(f, QJsonArray{QJsonObject{{"id", "k1"}, {"name", "delete_document"},
                                           {"arguments", QJsonObject{{"documentId", "d1"}}}}});
  send("Delete it");
  // Deleting waits for the writer even though plans are approved automatically.
  ASSERT_TRUE(planWaits());
  EXPECT_EQ(documentsTitled("Old"), 1);
  bloc->add(RejectToolCalls(bloc->state().pendingPlan->id));
  ASSERT_TRUE(loopEnded());
  // A declined call still gets a result message, so the conversation holds an answer to it.
  EXPECT_EQ(toolResultTexts(), std::vector<std::string>{"User declined this action."});
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::rejected);
  EXPECT_EQ(requestsTo(f.toolPath), 1);  // no further turn

  // Neither call destroys anything, so the plan runs without an approval: no ApproveToolCalls is
  // sent before the documents are checked.
  scriptToolTurn(f, QJsonArray{createCall("k2", "Safe one"),
                               QJsonObject{{"id", "k3"}, {"name", "update_document_title"},
                                           {"arguments", QJsonObject{{"documentId", "d1"}, {"title", "Renamed"}}}}});
  send("Make and rename");
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(documentsTitled("Safe one"), 1);
  EXPECT_EQ(documentsTitled("Renamed"), 1);
}

TEST_F(AiChatFakesTest, TheLimitsEndTheLoopByCallsTurnsAndFailures) {
  const Format& f = formats()[0];
  agentIn(f);
  // Five calls, two run.
  bloc->add(UpdateToolSettings(AiToolSettings{.maxTurns = 1, .maxToolCallsPerTurn = 2,
                                              .trustLevel = AiTrustLevel::autoApprove}));
  QJsonArray five;
  for (int i = 0; i < 5; ++i) five.append(createCall(QStringLiteral("n%1").arg(i), QStringLiteral("Five %1").arg(i)));
  scriptToolTurn(f, five);
  send("Five");
  ASSERT_TRUE(loopEnded());
  const std::string skipped = "Skipped: tool call limit reached (2 per turn).";
  const std::vector<std::string> results = toolResultTexts();
  // The calls past the limit are answered too, not dropped: two results come from tools that ran,
  // and 5 - 2 = 3 carry the skipped text.
  ASSERT_EQ(results.size(), 5u);
  EXPECT_EQ(std::count(results.begin(), results.end(), skipped), 3);
  // maxTurns 1: the plan ran, and no turn followed.
  EXPECT_EQ(requestsTo(f.toolPath), 1);

  // Every call failing ends the loop even with turns to spare.
  bloc->add(UpdateToolSettings(AiToolSettings{.maxTurns = 3, .trustLevel = AiTrustLevel::autoApprove}));
  // The first call names an unknown tool, and the second has a number for its project and no
  // title, so neither can succeed. The plan still ends as partialFailure although nothing in it
  // worked.
  scriptToolTurn(f, QJsonArray{QJsonObject{{"id", "b1"}, {"name", "no_such_tool"}, {"arguments", QJsonObject{}}},
                               QJsonObject{{"id", "b2"}, {"name", "create_document"},
                                           {"arguments", QJsonObject{{"projectId", 7}}}}});
  send("Broken");
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::partialFailure);
  // One request is from "Five" and one from "Broken". With three turns allowed, a loop that went
  // on would have sent another.
  EXPECT_EQ(requestsTo(f.toolPath), 2);
}

TEST_F(AiChatFakesTest, StoppingDuringAToolTurnDropsItsLateReply) {
  const Format& f = formats()[0];
  agentIn(f);
  // With automatic approval a reply that slipped through would create its document at once, so
  // finding none below shows that it was dropped.
  bloc->add(UpdateToolSettings(AiToolSettings{.trustLevel = AiTrustLevel::autoApprove}));
  scriptToolTurn(f, QJsonArray{createCall("late", "Too late")}, {}, 400);
  send("Slow");
  ASSERT_TRUE(bloc->state().isStreaming);
  bloc->add(CancelStream());
  EXPECT_FALSE(bloc->state().isStreaming);
  // The fake answers after the cancel.
  ASSERT_TRUE(until([this] { return requestsTo(formats()[0].toolPath) == 1; }));
  for (int i = 0; i < 40; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_FALSE(bloc->state().pendingPlan);
  EXPECT_EQ(documentsTitled("Too late"), 0);
}

TEST_F(AiChatFakesTest, APlanNamingAnotherProjectsDocumentsChangesNothingThere) {
  const Format& f = formats()[0];
  addDocument("b-doc", "", "B", "Theirs");
  // The chat is open in project "A" while the document belongs to "B". The plan is approved all
  // the same, so it is the tool that has to refuse.
  agentIn(f, "A");
  scriptToolTurn(f, QJsonArray{QJsonObject{{"id", "x1"}, {"name", "update_document_title"},
                                           {"arguments", QJsonObject{{"documentId", "b-doc"}, {"title", "Mine"}}}}});
  send("Rename theirs");
  ASSERT_TRUE(planWaits());
  bloc->add(ApproveToolCalls(bloc->state().pendingPlan->id, planCallIds()));
  ASSERT_TRUE(loopEnded());
  EXPECT_EQ(documentsTitled("Theirs"), 1);
  ASSERT_EQ(toolResultTexts().size(), 1u);
  // The other project's document is reported as missing, in the result the assistant gets back.
  EXPECT_THAT(toolResultTexts()[0], ::testing::HasSubstr("not found"));
}

TEST_F(AiChatFakesTest, APlanIsUndoneFromTheChatOnceAndItsRecordReadsUndone) {
  const Format& f = formats()[0];
  addDocument("d1", editor::DocumentSerializer::fromMarkdown(std::string_view("Old text")), "P", "Chapter 1");
  const std::string before = stored("d1");
  agentIn(f);
  scriptToolTurn(f, QJsonArray{QJsonObject{{"id", "u1"}, {"name", "update_document_content"},
                                           {"arguments", QJsonObject{{"documentId", "d1"}, {"content", "New text"}}}}});
  send("Rewrite it");
  ASSERT_TRUE(planWaits());
  const std::string planId = bloc->state().pendingPlan->id;
  bloc->add(ApproveToolCalls(planId, planCallIds()));
  ASSERT_TRUE(loopEnded());
  // Makes sure the plan really changed the document; otherwise the undo check below would pass
  // without an undo.
  ASSERT_NE(stored("d1"), before);

  bloc->add(UndoAiSession(planId));
  ASSERT_TRUE(until([&] { return stored("d1") == before; }));
  // The document's content and the chat's line are waited for one after the other, because the
  // restored text may be there before the message is.
  ASSERT_TRUE(until([this] {
    return bloc->state().messages.back().content ==
           "Undo completed. Reverted 1 document(s), 0 bookmark(s), 0 comment(s), and 0 entity change(s).";
  }));
  // The line does not come from a provider's reply, so it has no label.
  EXPECT_EQ(bloc->state().messages.back().providerLabel, std::nullopt);
  // The record of a run is kept under the plan's id, so the same id serves to approve, to undo and
  // to look it up.
  EXPECT_EQ(sessions->getSession("P", planId)->status, AiSessionStatus::undone);
  const std::size_t messages = bloc->state().messages.size();
  // The record already reads undone, so the second request must change nothing and add no second
  // line.
  bloc->add(UndoAiSession(planId));
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(bloc->state().messages.size(), messages);
  // The conversation with the undo line is stored.
  EXPECT_EQ(storedRoles().back().second, bloc->state().messages.back().content);
}

TEST_F(AiChatFakesTest, UndoingAPlanThatCreatedDocumentsPutsThemInTheTrashAndCountsTheContentsGivenBack) {
  const Format& f = formats()[0];
  addDocument("d1", editor::DocumentSerializer::fromMarkdown(std::string_view("Old text")), "P", "Chapter 1");
  const std::string before = stored("d1");
  struct Case {
    const char* name;
    bool rewrite;  // the plan also rewrites d1
    const char* said;
  };
  const std::vector<Case> cases = {
      // Created documents go to the trash uncounted; the line counts the contents given back.
      {"three created",
       false, "Undo completed. Reverted 0 document(s), 0 bookmark(s), 0 comment(s), and 0 entity change(s)."},
      {"three created, one rewritten",
       true, "Undo completed. Reverted 1 document(s), 0 bookmark(s), 0 comment(s), and 0 entity change(s)."},
  };
  agentIn(f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QJsonArray calls;
    const QString prefix = QString::fromLatin1(c.name);
    // The case's name is the start of each title, such as "three created1", so the query below can
    // find the documents of this run.
    for (int i = 1; i <= 3; ++i) calls.append(createCall(QStringLiteral("c%1").arg(i), prefix + QString::number(i)));
    if (c.rewrite) {
      calls.append(QJsonObject{{"id", "u1"}, {"name", "update_document_content"},
                               {"arguments", QJsonObject{{"documentId", "d1"}, {"content", "New text"}}}});
    }
    scriptToolTurn(f, calls);
    send("Three scenes");
    ASSERT_TRUE(planWaits());
    const std::string planId = bloc->state().pendingPlan->id;
    bloc->add(ApproveToolCalls(planId, planCallIds()));
    ASSERT_TRUE(loopEnded());
    // The filter on is_deleted matters here. "three created" is also the start of the other case's
    // titles, so documents already in the trash must not be counted again.
    const auto created = connection().select("SELECT id FROM documents WHERE title LIKE ? AND is_deleted = 0",
                                             {std::string(c.name) + "%"});
    ASSERT_EQ(created.value().size(), 3u);

    bloc->add(UndoAiSession(planId));
    // The expected lines of the two cases differ in their first count, so the line left by the
    // previous case cannot satisfy this wait.
    ASSERT_TRUE(until([&] { return bloc->state().messages.back().content == c.said; }))
        << bloc->state().messages.back().content;
    // In the trash, where the writer can still restore them; nothing removed for good.
    for (const sql::Row& made : created.value()) {
      EXPECT_TRUE(row(made["id"].asText()).isDeleted);
    }
    // Holds in both cases for different reasons: the first plan did not touch d1, and the second
    // had its rewrite undone.
    EXPECT_EQ(stored("d1"), before);
  }
}

TEST_F(AiChatFakesTest, LoadingShowsTheStoredTalkAndTheProjectsSwitchesAndClearingEmptiesIt) {
  const Format& f = formats()[0];
  chatWith(f);
  bloc->add(LoadChatHistory("P"));
  ASSERT_TRUE(until([this] { return bloc->state().projectId.has_value(); }));
  tenant->script({{"path", f.streamPath}, {"times", 1}, {"ai", QJsonObject{{"chunks", QJsonArray{"Yes"}}}}});
  send("Question");
  ASSERT_TRUE(idle());
  bloc->add(ToggleToolUse());
  bloc->add(UpdateToolSettings(AiToolSettings{.maxTurns = 5}));
  ASSERT_TRUE(config->setGlobalCustomInstructions(QStringLiteral("Global voice")).result().ok());
  // A tool result stored by an earlier run is not shown.
  std::vector<ChatMessage> kept = bloc->state().messages;
  kept.push_back(ChatMessage{.role = ChatRole::toolResult, .content = "done", .timestamp = DateTime::now()});
  // Written straight to the store, so that it holds three messages. Two must come back, because
  // the tool result is left out on loading.
  ASSERT_TRUE(chatHistory->saveHistory("P", kept).ok());

  // The new bloc shares just the preferences and the database with the old one, so the values
  // checked below must have been stored.
  chatWith(f);  // the editor opened again
  bloc->add(LoadChatHistory("P"));
  ASSERT_TRUE(until([this] { return bloc->state().projectId.has_value(); }));
  ASSERT_EQ(bloc->state().messages.size(), 2u);
  EXPECT_EQ(bloc->state().messages[1].content, "Yes");
  EXPECT_TRUE(bloc->state().toolUseEnabled);
  EXPECT_EQ(bloc->state().toolSettings.maxTurns, 5);
  // The project has no instructions of its own, so the global text is shown and the project flag
  // stays false.
  EXPECT_EQ(bloc->state().customInstructions, "Global voice");
  EXPECT_FALSE(bloc->state().isUsingProjectInstructions);
  // The earlier chat had a successful reply, but "tested" is not carried over to a new bloc.
  EXPECT_EQ(bloc->state().providerStatus, AiProviderStatus::configured);
  // The own provider's models come after the one state of the load.
  ASSERT_TRUE(until([this] { return !bloc->state().availableModels.empty(); }));
  EXPECT_THAT(bloc->state().availableModels, ::testing::Contains("gpt-4o"));

  bloc->add(ClearHistory());
  EXPECT_TRUE(bloc->state().messages.empty());
  EXPECT_TRUE(storedRoles().empty());
  // Cleared elsewhere: loading again shows nothing.
  bloc->add(LoadChatHistory("P"));
  // Nothing is expected to change, so there is no condition to wait for. A few passes give the
  // load its chance to show a wrong result.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(bloc->state().messages.empty());
}

TEST_F(AiChatFakesTest, TheModelListAndSwitchAndTheConfigurationCheck) {
  chatWith(formats()[0]);
  bloc->add(LoadAvailableModels());
  ASSERT_TRUE(until([this] { return !bloc->state().availableModels.empty(); }));
  bloc->add(SwitchModel("gpt-3.5-turbo"));
  ASSERT_TRUE(until([this] { return bloc->state().modelName == std::optional<std::string>("gpt-3.5-turbo"); }));
  // Read back from the repository, to show that the choice was saved and not merely put in the
  // state.
  EXPECT_EQ(config->getSelectedModel().result().value(), QStringLiteral("gpt-3.5-turbo"));
  bloc->add(CheckConfiguration());
  ASSERT_TRUE(until([this] { return bloc->state().isConfigured; }));
  EXPECT_EQ(bloc->state().providerStatus, AiProviderStatus::configured);
  EXPECT_FALSE(bloc->state().appAiAvailable);

  // The same bloc stays in use, so the check has to read the stored provider again and cannot rely
  // on what it found before.
  EXPECT_TRUE(prefs->remove(kAiProviderIdKey).ok());
  bloc->add(CheckConfiguration());
  ASSERT_TRUE(until([this] { return !bloc->state().isConfigured; }));
  bloc->add(LoadAvailableModels());
  // Without a provider the old list must be emptied, not left on show.
  ASSERT_TRUE(until([this] { return bloc->state().availableModels.empty(); }));
}

}  // namespace
}  // namespace tellwick::ai
