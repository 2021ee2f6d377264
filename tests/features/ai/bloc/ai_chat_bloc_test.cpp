/*
 * Drives AiChatBloc through whole tool-calling turns: a scripted provider asks for calls, the
 * writer approves them, a "record" handler runs them, and the results go back for the next turn.
 * The fixture keeps what the handler saw, the plan statuses emitted and the number of
 * onToolsExecuted calls, so that tests can compare these with the bloc's state and the database
 * rows. Approval runs a plan whose calls are ready at once, but the follow-up turn waits for the
 * event loop. Tests therefore look at the finished plan first and call settle() before counting
 * turns.
 */
#include <gmock/gmock.h>

#include <QPromise>

#include "features/ai/bloc/ai_chat_bloc.h"
#include "features/ai/bloc/scripted_provider.h"
#include "features/ai/data/ai_tools_test_support.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/ai/data/services/ai_session_service.h"
#include "features/ai/data/services/tool_handlers/ai_tool_results.h"

namespace tellwick::ai {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Joins the bloc to a real executor and database from the base fixture, with the provider
// scripted. A test normally queues answers, calls execute() and then reads the state; freshBloc()
// starts over within one test while the database and the executor stay the same.
class AiChatBlocTest : public tooltest::AiToolsTest {
 protected:
  void SetUp() override {
    AiToolsTest::SetUp();
    history = std::make_shared<ChatHistoryRepository>(db());
    sessions = std::make_shared<AiSessionService>(db());
    // The one tool these tests run. It notes the call before choosing an outcome, so ran also
    // lists calls that fail or are still waiting.
    executor->setHandler("record", [this](const AiToolCall& c, const AiToolCallContext& context) {
      ran.push_back(c.id);
      allowed.push_back(context.allowCustomBlocks);
      // A change the session would undo.
      if (executor->sessionContext().activePlanId) executor->sessionContext().documentSnapshots["d-" + c.id] = "x";
      // A set promise takes precedence over the arguments: the call stays open until the test
      // finishes the promise.
      if (pending) return pending->future();
      // A "fail" argument turns the call into a failure with that text, which lets plan() choose
      // failing calls by index.
      if (auto fails = c.arguments.find("fail"); fails != c.arguments.end()) {
        return readyToolResult(toolFailed(c, fails->get<std::string>()));
      }
      return readyToolResult(toolSucceeded(c, "done " + c.id));
    });
    // The fixture's own executor pointer keeps ownership, so this one has an empty deleter.
    // Without it the executor would be deleted twice.
    shared_executor = std::shared_ptr<AiToolExecutor>(executor.get(), [](AiToolExecutor*) {});
    freshBloc();
  }
  void TearDown() override {
    // The listener and the bloc go first, since both reach into this fixture and the bloc uses the
    // executor and database that the base class takes down.
    watch.cancel();
    bloc.reset();
    AiToolsTest::TearDown();
  }
  // A new chat, with nothing seen yet, over a provider of the writer's own.
  void freshBloc() {
    watch.cancel();
    provider = std::make_shared<testing::ScriptedProvider>();
    AiChatBlocServices services{.history = history, .sessions = sessions, .executor = shared_executor};
    // Reads the provider member when the bloc asks for it, not when the services are built, so a
    // provider replaced later would be the one used.
    services.buildActiveProvider = [this] { return readyProvider(provider); };
    bloc = std::make_unique<AiChatBloc>(std::move(services));
    bloc->onToolsExecuted = [this] { ++toolsExecuted; };
    watch = bloc->stream().listen([this](const AiChatState& s) {
      // Adds an entry for each emitted state that has a plan, even when the status has not changed
      // since the last one.
      if (s.pendingPlan) planStatuses.push_back(s.pendingPlan->status);
    });
    // Cleared last, so that nothing the old bloc or the construction of the new one caused is
    // counted in the next case.
    ran.clear();
    allowed.clear();
    planStatuses.clear();
    toolsExecuted = 0;
  }
  static AiConfigOutcome<std::shared_ptr<AiProvider>> readyProvider(std::shared_ptr<AiProvider> p) {
    // The promise is finished before its future is handed out, so the bloc gets its provider
    // without waiting on another thread.
    QPromise<Result<std::shared_ptr<AiProvider>, AiConfigError>> promise;
    promise.start();
    promise.addResult(std::move(p));
    promise.finish();
    return promise.future();
  }

  // A plan of `count` "record" calls c0, c1, ...; the listed ones fail with their text.
  static AiActionPlan plan(int count, std::map<int, std::string> failing = {}) {
    // Only the calls of this plan reach the provider, through execute() or a test; the id,
    // description and status here are not what the bloc shows.
    AiActionPlan p{.id = "plan-1", .description = "AI wants to make changes", .status = AiActionPlanStatus::approved};
    for (int i = 0; i < count; ++i) {
      Json arguments = Json::object();
      if (failing.contains(i)) arguments["fail"] = failing[i];
      p.toolCalls.push_back(AiToolCall{.id = "c" + std::to_string(i), .name = "record", .arguments = arguments,
                                       .status = AiToolCallStatus::approved});
    }
    return p;
  }
  // The provider's next tool turn asks for the plan's calls; a message starts
  // the turn unless the loop runs already, and the writer approves the calls
  // not marked rejected. Returns with the plan run and its next turn queued.
  void execute(AiActionPlan p) {
    // The ids are collected before the loop sets the calls to pending, because the rejected mark
    // is what tells a deselected call from a kept one. With plan(2) and c1 rejected, kept is just
    // c0, yet the provider still asks for both.
    std::vector<std::string> kept;
    for (AiToolCall& c : p.toolCalls) {
      if (c.status != AiToolCallStatus::rejected) kept.push_back(c.id);
      c.status = AiToolCallStatus::pending;
    }
    // The answer has to be queued before the message is sent, or the turn would find nothing
    // scripted.
    provider->answerWithCalls(p.toolCalls);
    bloc->add(SendMessageWithTools("go"));
    settle();
    // A failed assertion returns from this helper alone; the test that called it carries on.
    ASSERT_TRUE(bloc->state().pendingPlan);
    ASSERT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::pending);
    // There is no settle() after the approval, so callers can look at the state between the end of
    // the plan and the next turn.
    bloc->add(ApproveToolCalls(bloc->state().pendingPlan->id, kept));
  }
  static void settle() {
    // One pass may queue work for the next, such as a reply that leads to a plan, hence several
    // passes in place of one.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // Turns that followed the first one.
  int continues() const { return provider->turns.empty() ? 0 : static_cast<int>(provider->turns.size()) - 1; }
  std::vector<std::string> resultTexts() const {
    std::vector<std::string> texts;
    for (const auto& r : bloc->state().toolResults) texts.push_back(r.content);
    return texts;
  }
  int toolResultMessages() const {
    int n = 0;
    // The comparison adds 1 for a tool-result message and 0 for another.
    for (const ChatMessage& m : bloc->state().messages) n += m.role == ChatRole::toolResult;
    return n;
  }
  int storedRows(const char* table) {
    // COUNT(*) gives a row even for an empty table, so the row is read without testing for one.
    auto row = connection().selectOne(std::string("SELECT COUNT(*) AS n FROM ") + table);
    return static_cast<int>((*row.value())["n"].asInt());
  }

  std::shared_ptr<ChatHistoryRepository> history;
  std::shared_ptr<AiSessionService> sessions;
  std::shared_ptr<AiToolExecutor> shared_executor;
  std::shared_ptr<testing::ScriptedProvider> provider;
  std::unique_ptr<AiChatBloc> bloc;
  std::vector<std::string> ran;
  std::vector<bool> allowed;
  // While this holds a promise, the "record" handler returns its future in place of a ready
  // result. One promise serves one call, so it goes with a plan of one.
  std::optional<QPromise<AiToolResult>> pending;
  std::vector<AiActionPlanStatus> planStatuses;
  int toolsExecuted = 0;
  // Its callback captures the fixture, so it is cancelled before the bloc is replaced or
  // destroyed.
  Subscription watch;
};

TEST_F(AiChatBlocTest, APlanRunsWithinItsCallLimitAndEndsByWhatFailed) {
  // One plan with its limit and deselected calls, and how it should end. expectedContinue tells
  // whether the model gets another turn to react to the results.
  struct Case {
    const char* name;
    AiActionPlan plan;
    int maxCalls;
    std::vector<int> deselected;
    int expectedRuns;
    AiActionPlanStatus expectedStatus;
    bool expectedContinue;
    std::vector<std::string> expectedTail;  // the last results' texts
  };
  const std::string skipped = "Skipped: tool call limit reached (10 per turn).";
  // The status and the follow-up turn are decided separately. Skipped or failed calls make a plan
  // partialFailure, while deselected ones leave it completed. Another turn follows when at least
  // one call succeeded: twelve calls under a limit of 10 run c0 to c9, skip two and go on, but two
  // failures out of two stop the loop, and so does a plan with nothing approved. A failure stays a
  // failure even if its text speaks of a rejection.
  const std::vector<Case> cases = {
      {"twelve under the default limit", plan(12), 10, {}, 10, AiActionPlanStatus::partialFailure, true,
       {"done c9", skipped, skipped}},
      {"no limit", plan(12), 0, {}, 12, AiActionPlanStatus::completed, true, {"done c11"}},
      {"every call deselected", plan(3), 10, {0, 1, 2}, 0, AiActionPlanStatus::completed, false,
       {kToolCallRejectedText, kToolCallRejectedText, kToolCallRejectedText}},
      {"every call failing", plan(2, {{0, "no"}, {1, "no"}}), 10, {}, 2, AiActionPlanStatus::partialFailure, false,
       {"no", "no"}},
      {"a failure that mentions a rejection", plan(2, {{1, "request rejected by server"}}), 10, {}, 2,
       AiActionPlanStatus::partialFailure, true, {"done c0", "request rejected by server"}},
      {"a deselected call beside a run one", plan(2), 10, {1}, 1, AiActionPlanStatus::completed, true,
       {"done c0", kToolCallRejectedText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshBloc();
    AiActionPlan p = c.plan;
    // The rejected mark is a message to execute(), which leaves these ids out of the approval.
    for (int i : c.deselected) p.toolCalls[i] = p.toolCalls[i].copyWith(AiToolCallStatus::rejected);
    // Sent after freshBloc(), as a new bloc begins with the default settings.
    bloc->add(UpdateToolSettings(AiToolSettings{.maxToolCallsPerTurn = c.maxCalls}));
    execute(p);
    EXPECT_EQ(static_cast<int>(ran.size()), c.expectedRuns);
    ASSERT_TRUE(bloc->state().pendingPlan);
    EXPECT_EQ(bloc->state().pendingPlan->status, c.expectedStatus);
    EXPECT_EQ(bloc->state().toolResults.size(), p.toolCalls.size());
    const std::vector<std::string> texts = resultTexts();
    // Compares from the end: with twelve results and a tail of three, entries 9 to 11 are taken. A
    // tail may not be longer than the plan's list of calls.
    EXPECT_THAT(std::vector<std::string>(texts.end() - c.expectedTail.size(), texts.end()),
                ElementsAreArray(c.expectedTail));
    // One tool-result message per call, each with its call.
    EXPECT_EQ(toolResultMessages(), static_cast<int>(p.toolCalls.size()));
    EXPECT_EQ(bloc->state().messages.back().role, ChatRole::toolResult);
    EXPECT_EQ(bloc->state().messages.back().toolCallId, p.toolCalls.back().id);
    EXPECT_FALSE(bloc->state().isExecutingTools);
    EXPECT_EQ(bloc->state().toolLoopTurn, 1);
    // The next turn waits behind the plan's emits.
    EXPECT_EQ(continues(), 0);
    // Letting the queued turn run shows whether there was one: the count goes from 0 to 1, or
    // stays at 0.
    settle();
    EXPECT_EQ(continues(), c.expectedContinue ? 1 : 0);
  }
}

TEST_F(AiChatBlocTest, TheLimitMarksSkippedCallsRejectedAndRunCallsByTheirOutcome) {
  // c1 fails inside the limit and c11 lies beyond it, so one plan shows a failed call and a
  // skipped one side by side.
  execute(plan(12, {{1, "no"}}));
  const auto& calls = bloc->state().pendingPlan->toolCalls;
  EXPECT_EQ(calls[0].status, AiToolCallStatus::succeeded);
  EXPECT_EQ(calls[1].status, AiToolCallStatus::failed);
  EXPECT_EQ(calls[1].error, "no");
  EXPECT_EQ(calls[11].status, AiToolCallStatus::rejected);
  EXPECT_THAT(allowed, ::testing::Each(false));  // the safeguard is on by default
}

// A run plan stays listed (with its "Undo All") through the model's closing
// reply, until a later turn's plan takes its place.
TEST_F(AiChatBlocTest, ARunPlanStaysListedUntilAnotherReplacesIt) {
  execute(plan(2));
  // Copied, because a later plan takes the place of the one in the state.
  const std::string run = bloc->state().pendingPlan->id;
  // The follow-up turn is waiting but has not run, so its answer can still be scripted here,
  // before settle().
  provider->answerWithCalls({}, "The two are in the binder.");
  settle();
  ASSERT_EQ(continues(), 1);
  ASSERT_FALSE(bloc->state().isStreaming);
  EXPECT_EQ(bloc->state().messages.back().content, "The two are in the binder.");
  ASSERT_TRUE(bloc->state().pendingPlan);
  EXPECT_EQ(bloc->state().pendingPlan->id, run);
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::completed);

  AiActionPlan next = plan(1);
  // plan() marks its calls approved, whereas this one is to reach the writer undecided.
  next.toolCalls[0].status = AiToolCallStatus::pending;
  provider->answerWithCalls(next.toolCalls);
  bloc->add(SendMessageWithTools("one more"));
  settle();
  ASSERT_TRUE(bloc->state().pendingPlan);
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::pending);
  // The ids compared are the bloc's own. The helper's fixed "plan-1" never reaches it, since the
  // provider is given just the calls.
  EXPECT_NE(bloc->state().pendingPlan->id, run);
}

TEST_F(AiChatBlocTest, TheToolLoopStopsAtItsTurnLimit) {
  // Each turn asks for one call, which the writer approves.
  auto runPlans = [this](int plans) {
    // One answer for the message and one after each plan, so the loop can't end merely because the
    // script ran out.
    for (int i = 0; i < plans + 1; ++i) provider->answerWithCalls(plan(1).toolCalls);
    bloc->add(SendMessageWithTools("go"));
    settle();
    std::vector<int> seen;
    for (int i = 0; i < plans && bloc->state().pendingPlan; ++i) {
      bloc->add(ApproveToolCalls(bloc->state().pendingPlan->id, {"c0"}));
      settle();
      // Counted after each approval, so the list shows at which plan the follow-up turns stop.
      seen.push_back(continues());
    }
    return seen;
  };
  bloc->add(UpdateToolSettings(AiToolSettings{.maxTurns = 3}));
  // The first turn comes from the message and counts towards the three. Plans one and two bring
  // turns two and three; the third plan still runs, but a fourth turn would pass the limit.
  EXPECT_THAT(runPlans(3), ElementsAre(1, 2, 2));  // the third plan adds none

  freshBloc();
  // Zero does not mean endless: twenty approved plans bring 19 follow-ups, which with the first
  // turn makes 20, although a 21st answer is queued.
  bloc->add(UpdateToolSettings(AiToolSettings{.maxTurns = 0}));
  runPlans(20);
  EXPECT_EQ(continues(), 19);
  EXPECT_EQ(bloc->state().toolLoopTurn, 20);
}

TEST_F(AiChatBlocTest, AProjectsPlanIsRecordedAndItsConversationSaved) {
  // Gives the chat its project, without which neither the record nor the messages are stored.
  bloc->add(LoadChatHistory("pA"));
  execute(plan(2));
  // No settle() has run since the approval, so the list ends with this plan. Its two calls show as
  // executing and then approved twice before the plan completes.
  EXPECT_THAT(planStatuses, ElementsAre(AiActionPlanStatus::pending, AiActionPlanStatus::approved,
                                        AiActionPlanStatus::executing, AiActionPlanStatus::approved,
                                        AiActionPlanStatus::executing, AiActionPlanStatus::approved,
                                        AiActionPlanStatus::completed));
  // The message, the reply with its calls and the two results.
  EXPECT_EQ(storedRows("chat_messages"), 4);
  auto record = connection().selectOne("SELECT records_json FROM ai_sessions WHERE project_id = 'pA'");
  ASSERT_TRUE(record.ok() && record.value());
  const Json records = parseJson((*record.value())["records_json"].asText()).value();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["planId"], bloc->state().pendingPlan->id);
  // The handler adds a snapshot per call while a plan is active, here d-c0 and d-c1. Finding both
  // in the stored record shows that the plan was active during the calls and that the record was
  // written after them.
  EXPECT_EQ(records[0]["documentSnapshots"].size(), 2u);
  EXPECT_EQ(toolsExecuted, 1);
}

TEST_F(AiChatBlocTest, AChatWithoutAProjectSavesNeitherRecordNorConversation) {
  // No history was loaded, so there is no project. The four messages exist in the state alone, and
  // the tools still run and are reported.
  execute(plan(2));
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(bloc->state().messages.size(), 4u);
  EXPECT_EQ(storedRows("chat_messages"), 0);
  EXPECT_EQ(storedRows("ai_sessions"), 0);
  EXPECT_EQ(toolsExecuted, 1);
  // The executor outlives the bloc, so an id left here would make later calls add snapshots to a
  // plan that is over.
  EXPECT_FALSE(executor->sessionContext().activePlanId);
}

TEST_F(AiChatBlocTest, AConversationThatCannotBeSavedEndsThePlanBeforeItsFollowUps) {
  bloc->add(LoadChatHistory("pA"));
  // The calls still run, but saving the conversation fails. The plan keeps its completed status,
  // while onToolsExecuted and the next turn, which come after the save, are left out.
  ASSERT_TRUE(connection().execute("DROP TABLE chat_messages"));
  execute(plan(1));
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::completed);
  EXPECT_EQ(toolsExecuted, 0);
  settle();
  EXPECT_EQ(continues(), 0);
}

TEST_F(AiChatBlocTest, OtherEventsAreHandledWhileAPlanRuns) {
  // With a single turn allowed, the finished plan asks for no follow-up, so no second answer has
  // to be scripted.
  bloc->add(UpdateToolSettings(AiToolSettings{.maxTurns = 1}));
  // Must be set before execute(), so that the handler returns an unfinished future and the plan is
  // still executing when execute() returns.
  pending.emplace();
  pending->start();
  execute(plan(1));
  ASSERT_TRUE(bloc->state().isExecutingTools || bloc->state().pendingPlan->status == AiActionPlanStatus::executing);
  bloc->add(ToggleContext("locations"));
  EXPECT_TRUE(contextToggleOn(bloc->state().contextToggles, "locations"));
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::executing);
  pending->addResult(AiToolResult{.success = true, .content = "late"});
  pending->finish();
  // Waits for the late result for at most 20 passes, so a plan that never ends fails the check
  // below instead of hanging the test.
  for (int i = 0; i < 20 && bloc->state().pendingPlan->status == AiActionPlanStatus::executing; ++i) {
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::completed);
  EXPECT_TRUE(contextToggleOn(bloc->state().contextToggles, "locations"));  // the plan's emits kept it
  EXPECT_EQ(resultTexts(), std::vector<std::string>{"late"});
  pending.reset();
}

TEST_F(AiChatBlocTest, FetchBudgetRefreshesTheHostedBudgetAndIgnoresItsErrors) {
  int refreshed = 0;
  // Built without a provider, history or sessions, as this event needs none of them. The counter
  // rises before the second call throws, so 3 shows that the error neither escaped nor stopped the
  // third.
  auto chat = std::make_unique<AiChatBloc>(AiChatBlocServices{
      .refreshHostedBudget = [&refreshed] { if (++refreshed == 2) throw std::runtime_error("offline"); },
      .executor = shared_executor});
  chat->add(FetchBudget());
  chat->add(FetchBudget());
  chat->add(FetchBudget());
  EXPECT_EQ(refreshed, 3);
}

// As the providers hand them on: a call whose arguments could not be read
// has failed, and one of a tool not in the catalogue is refused, before the
// writer sees the plan; approving them runs neither, the others run.
TEST_F(AiChatBlocTest, AMalformedCallFailsAloneAndTheRestOfTheReplyStands) {
  const std::string unreadable = "The arguments of record could not be read";
  const std::string refused = "Refused: format_disk is not one of the assistant's tools";
  // One call of each kind: failed already, still open, and refused already. The text sent with
  // them becomes the plan's description.
  provider->answerWithCalls({AiToolCall{.id = "c0", .name = "record", .status = AiToolCallStatus::failed, .error = unreadable},
                             AiToolCall{.id = "c1", .name = "record"},
                             AiToolCall{.id = "c2", .name = "format_disk", .status = AiToolCallStatus::rejected, .error = refused}},
                            QStringLiteral("Renaming the chapter."));
  bloc->add(SendMessageWithTools("go"));
  settle();
  ASSERT_TRUE(bloc->state().pendingPlan);
  const AiActionPlan shown = *bloc->state().pendingPlan;
  EXPECT_EQ(shown.status, AiActionPlanStatus::pending);
  EXPECT_EQ(shown.description, "Renaming the chapter.");
  EXPECT_EQ(shown.toolCalls[0].status, AiToolCallStatus::failed);
  EXPECT_EQ(shown.toolCalls[2].status, AiToolCallStatus::rejected);
  EXPECT_EQ(shown.toolCalls[2].error, refused);

  // Approves all three on purpose: approval reaches just the undecided c1 and can't revive the
  // other two.
  bloc->add(ApproveToolCalls(shown.id, {"c0", "c1", "c2"}));
  EXPECT_EQ(ran, std::vector<std::string>{"c1"});
  // Results keep the order of the calls, with the stored error texts standing in for the two that
  // did not run.
  EXPECT_THAT(resultTexts(), ElementsAre(unreadable, "done c1", refused));
  const auto& calls = bloc->state().pendingPlan->toolCalls;
  EXPECT_EQ(calls[0].status, AiToolCallStatus::failed);
  EXPECT_EQ(calls[1].status, AiToolCallStatus::succeeded);
  EXPECT_EQ(calls[2].status, AiToolCallStatus::rejected);
  // c0 failed, which is enough for partialFailure although the approved call succeeded.
  EXPECT_EQ(bloc->state().pendingPlan->status, AiActionPlanStatus::partialFailure);
  EXPECT_EQ(toolResultMessages(), 3);
}

TEST_F(AiChatBlocTest, HostileRepliesEndInResultsAndTheLoopGoesOn) {
  // Auto-approval lets the plan run without an approval event, and two turns leave room for
  // exactly one follow-up.
  bloc->add(UpdateToolSettings(AiToolSettings{.maxTurns = 2, .trustLevel = AiTrustLevel::autoApprove}));
  // 200 calls: unknown names, empty and repeated ids, arguments of the wrong type and 10 MB of text.
  std::vector<AiToolCall> calls;
  for (int i = 0; i < 200; ++i) {
    Json arguments = Json::object();
    // Call 1 is a "record" call, so its handler asks a number for a string. Call 2 has an even
    // index and so an unknown tool name, which means its long text never reaches the handler.
    if (i == 1) arguments["fail"] = 7;
    if (i == 2) arguments["fail"] = std::string(10 * 1024 * 1024, 'x');
    // Indexes divisible by 3 get an empty id and the rest share "dup"; odd ones name the real
    // tool.
    calls.push_back(AiToolCall{.id = i % 3 == 0 ? "" : "dup", .name = i % 2 ? "record" : "no_such_tool",
                               .arguments = arguments});
  }
  provider->answerWithCalls(calls);
  // The next turn: neither text nor calls.
  provider->answers.push_back(AiToolResponse{});
  bloc->add(SendMessageWithTools("go"));
  settle();
  // A result per call, even though ids repeat and the default limit of 10 leaves most calls unrun.
  // Results merged by id would give far fewer.
  EXPECT_EQ(toolResultMessages(), 200);
  EXPECT_EQ(provider->turns.size(), 2u);
  EXPECT_FALSE(bloc->state().isStreaming);
  // The empty answer still ends the turn with an assistant message of its own after the results.
  EXPECT_EQ(bloc->state().messages.back().role, ChatRole::assistant);
  EXPECT_EQ(bloc->state().messages.back().content, "");
  EXPECT_FALSE(bloc->state().error);
}

TEST(AiChatStateTest, CopyWithClearsOnlyWhatItIsToldToClear) {
  // An optional field needs three meanings here: a new value, keep and clear. Since none already
  // means keep, clearing takes the separate kClearField marker.
  const AiChatState start = AiChatState{}.copyWith(
      {.error = "boom", .providerName = "OpenAI", .pendingPlan = AiActionPlan{.id = "p"}, .toolLoopTurn = 2});
  EXPECT_EQ(start.error, "boom");
  // Left out or none: kept.
  const AiChatState kept = start.copyWith({.isStreaming = true, .providerName = std::nullopt});
  EXPECT_EQ(kept.providerName, "OpenAI");
  EXPECT_EQ(kept.error, "boom");
  ASSERT_TRUE(kept.pendingPlan);
  EXPECT_EQ(kept.toolLoopTurn, 2);
  // Cleared only by the marker.
  const AiChatState cleared = start.copyWith({.error = kClearField, .pendingPlan = kClearField});
  EXPECT_EQ(cleared.error, std::nullopt);
  EXPECT_EQ(cleared.pendingPlan, std::nullopt);
  EXPECT_EQ(cleared.providerName, "OpenAI");
  // A new chat: the four switches in order, the default tool settings.
  const AiChatState fresh;
  EXPECT_THAT(fresh.contextToggles, ElementsAre(std::pair<std::string, bool>{"characters", true},
                                                std::pair<std::string, bool>{"locations", false},
                                                std::pair<std::string, bool>{"plotBeats", false},
                                                std::pair<std::string, bool>{"previousChapters", false}));
  // Given by position: 3 turns, 10 calls per turn, each call confirmed, and the safeguard on.
  EXPECT_EQ(fresh.toolSettings, (AiToolSettings{3, 10, AiTrustLevel::confirmAll, true}));
  EXPECT_EQ(fresh.providerStatus, AiProviderStatus::notConfigured);
}

}  // namespace
}  // namespace tellwick::ai
