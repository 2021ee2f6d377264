// Agent mode: tool turns whose calls become plans, the writer's approval or
// rejection, the next turn, and undoing a plan from the chat.

#include "features/ai/bloc/ai_chat_bloc.h"

#include <QFuture>
#include <algorithm>

#include "features/ai/data/services/ai_session_service.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/domain/models/ai_session_record.h"
#include "features/ai/domain/providers/ai_provider.h"
#include "features/ai/domain/tools/ai_tool_registry.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

QFuture<void> doneNow() { return QtFuture::makeReadyFuture(); }

constexpr char kProjectDocumentsHeading[] = "\n\n## Project Documents\n";
constexpr char kPlanWithoutText[] = "AI wants to make changes";

}  // namespace

// Runs one model turn: it sends `messages` with the tool catalogue, then either stores a plain
// answer or turns the requested calls into a plan. The repetition lies outside this method:
// finishPlan queues ToolLoopContinue, whose handler calls it again. The reply is appended to
// state().messages, not to the parameter, so callers emit the messages into the state before they
// call.
QFuture<void> AiChatBloc::executeToolLoop(ResolvedProvider provider, std::vector<ChatMessage> messages,
                                          Emitter<AiChatState> out) {
  std::string prompt = buildSystemPrompt();
  if (const std::optional<std::string> projectId = state().projectId) {
    // A binder that cannot be read leaves the prompt without its list.
    auto documents = services_.executor->fetchBinderDocuments(*projectId);
    if (documents.ok() && !documents.value().empty()) {
      prompt += kProjectDocumentsHeading + binderContext(documents.value());
    }
  }
  // A copy is kept for the continuation, so the risk check uses the same catalogue the model was
  // offered.
  const AiToolRegistry registry = services_.registry ? *services_.registry : AiToolRegistry{};
  const int generation = turnGeneration_;
  QFuture<Result<AiToolResponse, AiProviderError>> reply =
      provider.provider->chatWithTools(boundedForSending(messages), QString::fromStdString(prompt), registry.allTools());
  return continueIn(
             context(), std::move(reply),
             [this, provider, messages, prompt, out, generation,
              registry](const Result<AiToolResponse, AiProviderError>& answered) -> QFuture<void> {
               // Stopped while the turn waited: its reply is dropped, nothing runs.
               if (generation != turnGeneration_ || isClosed()) return doneNow();
               if (!answered.ok()) return toolTurnFailed(provider, messages, prompt, answered.error(), out);
               updateBudgetFromProvider(provider);
               const AiToolResponse& response = answered.value();
               const std::string text = response.content.value_or(QString()).toStdString();
               // Read again now rather than taken from the messages sent, so that anything added
               // during the wait, such as an undo's report, is kept.
               std::vector<ChatMessage> next = state().messages;
               ChatMessage assistant{.role = ChatRole::assistant,
                                     .content = text,
                                     .timestamp = DateTime::now(),
                                     .providerLabel = provider.label};
               if (!response.hasToolCalls()) {
                 next.push_back(std::move(assistant));
                 out(state().copyWith({.messages = next,
                                       .isStreaming = false,
                                       .streamBuffer = std::string(),
                                       .providerStatus = AiProviderStatus::tested,
                                       .appAiAvailable = hostedAvailable()}));
                 storeConversation(next);
                 // The exchange is over; a later ToolLoopContinue would resolve a provider anew.
                 activeProvider_.reset();
                 return doneNow();
               }
               std::vector<AiToolCall> calls = response.toolCalls;
               for (AiToolCall& call : calls) {
                 // Shown as refused before the writer approves anything; never run.
                 if (!call.error && services_.executor && !services_.executor->handles(call.name)) {
                   // The error text is what marks a refusal on arrival. ApproveToolCalls leaves
                   // calls with an error alone, and runNextCall counts them as not done instead of
                   // as deselected by the writer.
                   call = call.copyWith(AiToolCallStatus::rejected,
                                        "Refused: " + call.name + " is not one of the assistant's tools");
                 }
               }
               assistant.toolCalls = calls;
               next.push_back(std::move(assistant));
               // The id also names the session that executePlan starts and the record that
               // UndoAiSession looks up, so two plans must not share one.
               const AiActionPlan plan{.id = nextPlanId(),
                                       .description = text.empty() ? std::string(kPlanWithoutText) : text,
                                       .toolCalls = calls,
                                       .status = AiActionPlanStatus::pending};
               // One destructive call holds back the whole plan, even under autoApprove: of five
               // calls with one destructive, all five wait for the writer.
               const bool destructive =
                   std::any_of(plan.toolCalls.begin(), plan.toolCalls.end(), [&registry](const AiToolCall& call) {
                     return registry.riskForTool(call.name) == AiToolRisk::destructive;
                   });
               if (state().toolSettings.trustLevel == AiTrustLevel::autoApprove && !destructive) {
                 // The calls need no approved status of their own here, since runNextCall looks
                 // for rejected and failed calls, not for approved ones.
                 const AiActionPlan approved = plan.copyWith(std::nullopt, AiActionPlanStatus::approved);
                 out(state().copyWith(
                     {.messages = next, .isStreaming = false, .pendingPlan = approved, .isExecutingTools = true}));
                 return executePlan(approved, out);
               }
               // The exchange pauses here with the plan in the state; ApproveToolCalls or
               // RejectToolCalls takes it up later by its id.
               out(state().copyWith({.messages = next, .isStreaming = false, .pendingPlan = plan}));
               return doneNow();
             })
      .unwrap();
}

// A failed turn ends in one of three ways: the error is shown, the request is held until the
// writer agrees to the fallback, or the same messages go at once to the writer's own provider. The
// last two are open only to a turn that ran on the hosted provider.
QFuture<void> AiChatBloc::toolTurnFailed(const ResolvedProvider& provider, const std::vector<ChatMessage>& messages,
                                         const std::string& systemPrompt, const AiProviderError& error,
                                         Emitter<AiChatState> out) {
  const bool budget = isBudgetFailure(error);
  const std::string friendly = friendlyErrorMessage(error.message.toStdString());
  // Ends the streaming state together with showing the error, so the view does not go on waiting
  // for a reply.
  auto stopWith = [this, out](std::string text) {
    out(state().copyWith({.isStreaming = false, .streamBuffer = std::string(), .error = std::move(text)}));
    return doneNow();
  };
  if (!provider.isAppProvided) return stopWith(budget ? budgetText() : friendly);
  // Taken again because the fallback lookup is a second wait, during which the turn may be
  // stopped.
  const int generation = turnGeneration_;
  return continueIn(context(), byokFallback(),
                    [this, out, budget, friendly, messages, systemPrompt, stopWith,
                     generation](const Resolved& own) -> QFuture<void> {
                      if (generation != turnGeneration_ || isClosed()) return doneNow();
                      // When no fallback can be had, the writer sees the error of the turn itself,
                      // not that of the lookup.
                      if (!own.ok() || !own.value()) return stopWith(budget ? budgetText() : friendly);
                      const ResolvedProvider fallback = *own.value();
                      // Only a budget failure asks for consent; after other failures the switch
                      // happens without a question. The request is put aside whole, since the
                      // state does not hold the system prompt it was made with.
                      if (budget && !fallbackConsent_) {
                        heldRequest_ = HeldRequest{messages, systemPrompt, true};
                        out(state().copyWith(
                            {.isStreaming = false, .streamBuffer = std::string(), .budgetFallbackPending = true}));
                        return doneNow();
                      }
                      // Later turns of this exchange reuse activeProvider_ in the ToolLoopContinue
                      // handler, so they stay with the fallback.
                      activeProvider_ = fallback;
                      out(state().copyWith({.providerName = fallback.label}));
                      // The failed turn added no message to the state, so sending the same
                      // messages again doubles nothing.
                      return executeToolLoop(fallback, messages, out);
                    })
      .unwrap();
}

// With a last id of 500 and a clock that reads 480 after being set back, the next id is 501, so
// ids keep rising within one instance.
std::string AiChatBloc::nextPlanId() {
  // Microseconds of the wall clock; a clock that stands still still gives each plan its own id.
  lastPlanId_ = std::max<qint64>(services_.wallClock->nowUs(), lastPlanId_ + 1);
  return std::to_string(lastPlanId_);
}

// The agent exchange is a chain of events. SendMessageWithTools starts a turn, ApproveToolCalls or
// RejectToolCalls settles a plan that waits, and ToolLoopContinue asks the model again with the
// results. A rejected plan ends the chain, since its handler queues no further turn.
void AiChatBloc::registerAgentHandlers() {
  onConcurrent<SendMessageWithTools>(
      [this](const SendMessageWithTools& event, Emitter<AiChatState>& out) -> QFuture<void> {
        // Copied because the continuation may run after the event is gone.
        const std::string text = event.message;
        return continueIn(context(), resolveProvider(), [this, out, text](const Resolved& resolved) -> QFuture<void> {
                 // A lookup that failed reports its own error; one that worked but found no
                 // provider gets the fixed text below.
                 if (!resolved.ok()) {
                   out(state().copyWith({.error = resolved.error()}));
                   return doneNow();
                 }
                 if (!resolved.value()) {
                   out(state().copyWith({.error = kNoProviderText}));
                   return doneNow();
                 }
                 const ResolvedProvider provider = *resolved.value();
                 // Read after the provider is resolved, so messages added during that wait are
                 // included.
                 std::vector<ChatMessage> messages = state().messages;
                 messages.push_back(
                     ChatMessage{.role = ChatRole::user, .content = text, .timestamp = DateTime::now()});
                 activeProvider_ = provider;
                 // A provider without tool calling still answers, as a plain streamed reply; no
                 // plan can come of it.
                 if (!provider.provider->supportsToolCalling()) {
                   out(state().copyWith({.messages = messages,
                                         .isStreaming = true,
                                         .streamBuffer = std::string(),
                                         .error = kClearField,
                                         .providerName = provider.label}));
                   streamReply(provider, messages, buildSystemPrompt(), AiThinkingLevel::low, false);
                   return doneNow();
                 }
                 // The turn counter starts again with each message of the writer; finishPlan
                 // raises it and compares it with the turn limit.
                 out(state().copyWith({.messages = messages,
                                       .isStreaming = true,
                                       .streamBuffer = std::string(),
                                       .error = kClearField,
                                       .providerName = provider.label,
                                       .toolResults = std::vector<AiToolResult>{},
                                       .toolLoopTurn = 0}));
                 return executeToolLoop(provider, std::move(messages), out);
               })
            .unwrap();
      });

  onConcurrent<ApproveToolCalls>([this](const ApproveToolCalls& event, Emitter<AiChatState>& out) -> QFuture<void> {
    const std::optional<AiActionPlan>& pending = state().pendingPlan;
    // Only the waiting plan: a second approval (a double click) must not run it again.
    if (!pending || pending->id != event.planId || pending->status != AiActionPlanStatus::pending) return doneNow();
    std::vector<AiToolCall> calls = pending->toolCalls;
    for (AiToolCall& call : calls) {
      // The arrival error is kept even if the event lists the call's id.
      if (call.error) continue;  // failed or refused on arrival: no approval runs it
      const bool kept = std::find(event.approvedIds.begin(), event.approvedIds.end(), call.id) !=
                        event.approvedIds.end();
      // Deselected calls get no error text, which is how runNextCall tells them from refused ones.
      // With three calls and one approved id, two are rejected, and the plan still ends as
      // completed if the third succeeds. An empty id list runs nothing and also ends as completed.
      call = call.copyWith(kept ? AiToolCallStatus::approved : AiToolCallStatus::rejected);
    }
    const AiActionPlan approved = pending->copyWith(std::move(calls), AiActionPlanStatus::approved);
    out(state().copyWith({.pendingPlan = approved, .isExecutingTools = true}));
    // The plan runs even when calls were deselected, so that each of them gets its result message.
    return executePlan(approved, out);
  });

  onConcurrent<RejectToolCalls>([this](const RejectToolCalls& event, Emitter<AiChatState>& out) {
    const std::optional<AiActionPlan>& pending = state().pendingPlan;
    // A plan that ran already has results of its own.
    if (!pending || pending->id != event.planId || pending->status != AiActionPlanStatus::pending) return;
    const AiActionPlan rejected = pending->copyWith(std::nullopt, AiActionPlanStatus::rejected);
    std::vector<ChatMessage> messages = state().messages;
    // Each call is answered under its own id, those refused on arrival included, so no call in the
    // assistant's message is left without a result.
    for (const AiToolCall& call : rejected.toolCalls) {
      messages.push_back(ChatMessage{.role = ChatRole::toolResult,
                                     .content = kUserDeclinedText,
                                     .timestamp = DateTime::now(),
                                     .toolCallId = call.id,
                                     .toolName = call.name});
    }
    out(state().copyWith({.messages = messages, .pendingPlan = rejected, .isExecutingTools = false}));
    // No session was started for this plan, so there is nothing to end or to undo; the
    // conversation goes on with the writer's next message.
    storeConversation(messages);
  });

  onConcurrent<ToolLoopContinue>([this](const ToolLoopContinue&, Emitter<AiChatState>& out) -> QFuture<void> {
    // The model's next turn keeps a run plan listed, so its "Undo All" stays
    // until another plan replaces it.
    auto keptPlan = [this]() -> ClearableChange<AiActionPlan> {
      const std::optional<AiActionPlan>& plan = state().pendingPlan;
      if (plan && (plan->status == AiActionPlanStatus::completed || plan->status == AiActionPlanStatus::partialFailure))
        return *plan;
      // A plan in any other status has no finished run to offer for undoing, so it is cleared.
      return kClearField;
    };
    auto nextTurn = [this, out, keptPlan](const ResolvedProvider& provider) {
      // The last round's results can go from here, because finishPlan has already written them
      // into the messages.
      out(state().copyWith(
          {.isStreaming = true, .pendingPlan = keptPlan(), .toolResults = std::vector<AiToolResult>{}}));
      return executeToolLoop(provider, state().messages, out);
    };
    // The provider that began the exchange, or the fallback that replaced it, answers this turn
    // too; a new lookup is needed only if none is held or it cannot call tools.
    if (activeProvider_ && activeProvider_->provider->supportsToolCalling()) return nextTurn(*activeProvider_);
    return continueIn(context(), resolveProvider(), [this, out, nextTurn, keptPlan](const Resolved& resolved) -> QFuture<void> {
             // Nothing has been emitted for this turn yet, so stopping here leaves the view as
             // finishPlan left it, without a streaming state that no reply would end.
             if (!resolved.ok() || !resolved.value()) return doneNow();
             const ResolvedProvider provider = *resolved.value();
             activeProvider_ = provider;
             if (provider.provider->supportsToolCalling()) return nextTurn(provider);
             out(state().copyWith(
                 {.isStreaming = true, .pendingPlan = keptPlan(), .toolResults = std::vector<AiToolResult>{}}));
             // Without tool calling the model can still close the exchange in words, as the
             // results are among the messages.
             streamReply(provider, state().messages, buildSystemPrompt(), std::nullopt, false);
             return doneNow();
           })
        .unwrap();
  });

  onConcurrent<UndoAiSession>([this](const UndoAiSession& event, Emitter<AiChatState>& out) -> QFuture<void> {
    const std::optional<std::string> projectId = state().projectId;
    if (!projectId) return doneNow();
    const std::optional<AiSessionRecord> record = findSession(*projectId, event.planId);
    // An undo runs once per plan: an unknown plan or one already undone is passed over without a
    // message.
    if (!record || record->status == AiSessionStatus::undone) return doneNow();
    const std::string planId = event.planId;
    return continueIn(context(), services_.executor->undoSession(*record),
                      [this, out, record, planId, projectId](QFuture<AiUndoOutcome> finished) {
                        // A cancelled future may hold no result to read, so the count is checked
                        // first and the cancel becomes an ordinary undo error.
                        const AiUndoOutcome outcome =
                            finished.resultCount() > 0 ? finished.result()
                                                       : AiUndoOutcome{.error = std::string("the undo was cancelled")};
                        if (outcome.error) {
                          out(state().copyWith({.error = "Failed to undo session: " +
                                                         cleanErrorText(QString::fromStdString(*outcome.error))
                                                             .toStdString()}));
                          return;
                        }
                        // Marked only after success, so an undo that failed can be asked for
                        // again.
                        markSessionUndone(*projectId, planId);
                        std::string text = "Undo completed. Reverted " +
                                           std::to_string(record->documentSnapshots.size()) + " document(s), " +
                                           std::to_string(record->createdBookmarkIds.size()) + " bookmark(s), " +
                                           std::to_string(record->createdCommentIds.size()) + " comment(s), and " +
                                           std::to_string(record->entitySnapshots.size()) + " entity change(s).";
                        if (outcome.kept > 0) {
                          text += " " + std::to_string(outcome.kept) + " item(s) changed after the session were kept.";
                        }
                        // The undo may have taken a while; reading the messages now keeps those
                        // that arrived meanwhile.
                        std::vector<ChatMessage> messages = state().messages;
                        messages.push_back(
                            ChatMessage{.role = ChatRole::assistant, .content = text, .timestamp = DateTime::now()});
                        out(state().copyWith({.messages = messages}));
                        storeConversation(messages);
                      });
  });

  onConcurrent<ToggleToolUse>([this](const ToggleToolUse&, Emitter<AiChatState>& out) {
    const bool enabled = !state().toolUseEnabled;
    // Shown before it is stored: if the write fails, that is logged and the switch stays as set in
    // this state.
    out(state().copyWith({.toolUseEnabled = enabled}));
    storeToolUse(enabled);
  });

  onConcurrent<UpdateToolSettings>([this](const UpdateToolSettings& event, Emitter<AiChatState>& out) {
    out(state().copyWith({.toolSettings = event.settings}));
    // Unlike the tool switch, these settings are stored without a project id, so they are shared
    // by all projects.
    storeToolSettings(event.settings);
  });
}

}  // namespace tellwick::ai
