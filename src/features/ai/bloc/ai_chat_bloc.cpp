/*
 * Holds the assistant's conversation state, gathers the context texts for the prompt, loads and
 * stores project settings and history, and runs approved plans. A plan passes through executePlan,
 * runNextCall for each call, and finishPlan, which adds the results to the messages and may queue
 * ToolLoopContinue for the next model turn. turnGeneration_ ties this together: waiting work
 * compares it with the value it started with, and closing raises it. The executor is required,
 * while config, history and sessions may be null, in which case the work that needs them is
 * skipped.
 */
#include "features/ai/bloc/ai_chat_bloc.h"

#include <QPromise>
#include <stdexcept>

#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/ai/data/services/ai_context_service.h"
#include "features/ai/data/services/ai_session_service.h"
#include "features/ai/bloc/ai_system_prompt_builder.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/data/providers/app_gemini_provider.h"
#include "features/ai/domain/tools/ai_binder_document.h"
#include "features/ai/domain/tools/ai_tool_registry.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

const QString kLogTag = QStringLiteral("AiChatBloc");

// A call that does not run still needs a result, so that finishPlan can write one answer for each
// call id.
AiToolResult notRun(const AiToolCall& call, std::string text) {
  return AiToolResult{.toolCallId = call.id, .toolName = call.name, .success = false, .content = std::move(text)};
}

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The table's own switch values are ignored here; fetchEnabledContext filters the keys by the
// switches in the state.
std::vector<std::string> allContextKeys() {
  std::vector<std::string> keys;
  for (const auto& [key, on] : kAiContextKeys) keys.emplace_back(key);
  return keys;
}

// A session is worth a record only if there is something to undo; action summaries alone do not
// count.
bool recordedChanges(const AiSessionChanges& c) {
  return !c.documentSnapshots.empty() || !c.createdBookmarkIds.empty() || !c.createdCommentIds.empty() ||
         !c.entitySnapshots.empty() || !c.createdEntityIds.empty();
}

}  // namespace

std::string toolCallLimitText(int limit) {
  return "Skipped: tool call limit reached (" + std::to_string(limit) + " per turn).";
}

// One plan's run from call to call.
struct AiChatBloc::PlanRun {
  AiActionPlan plan;
  // The working copy whose statuses change during the run. `plan` keeps the calls as approved, and
  // each emit lays this copy over it.
  std::vector<AiToolCall> calls;
  std::vector<AiToolResult> results;
  // Per result: the writer deselected the call.
  std::vector<bool> rejected;
  // Index of the call being handled. It moves on only after that call's result is added, so entry
  // i of `results` belongs to entry i of `calls`.
  std::size_t next = 0;
  int generation = 0;  // a cancel since the start keeps the loop from going on
  int limit = 0;
  // Calls the executor has finished, failed ones included; calls that were skipped do not use up
  // the limit.
  int ran = 0;
  Emitter<AiChatState> out;
  // Finishing this ends the future of the handler that started the plan, so every way out of
  // finishPlan has to do it.
  QPromise<void> done;

  PlanRun(AiActionPlan p, Emitter<AiChatState> emitter) : plan(std::move(p)), out(std::move(emitter)) {}

  // Fills both lists together, since finishPlan reads them by the same index.
  void add(AiToolResult result, bool wasRejected) {
    results.push_back(std::move(result));
    rejected.push_back(wasRejected);
  }
};

AiChatBloc::AiChatBloc(AiChatBlocServices services) : Bloc(AiChatState{}), services_(std::move(services)) {
  // executePlan and runNextCall use the executor without a check, so construction stops here if it
  // is missing.
  if (!services_.executor) throw std::logic_error("AiChatBloc needs a tool executor");
  // Has to come before the default makeHostedProvider, which copies the clock into its closure.
  if (!services_.wallClock) services_.wallClock = makeSystemWallClock();
  if (!services_.buildActiveProvider && services_.config) {
    // The closure holds the shared config rather than `this`, so it does not depend on the bloc's
    // lifetime.
    services_.buildActiveProvider = [config = services_.config] { return config->buildActiveProvider(); };
  }
  if (!services_.makeHostedProvider) {
    services_.makeHostedProvider = [clock = services_.wallClock](AiHostedProviderSetup setup) {
      std::optional<QString> anonKey;
      if (!setup.anonKey.isEmpty()) anonKey = setup.anonKey;
      return std::make_shared<AppGeminiProvider>(setup.baseUrl, anonKey, std::move(setup.accessToken),
                                                 std::move(setup.refreshSession), nullptr,
                                                 defaultAiNetworkFactory(), clock);
    };
  }
  registerConversationHandlers();
  registerAgentHandlers();
  onConcurrent<ToggleContext>(
      [this](const ToggleContext& e, Emitter<AiChatState>& out) { return onToggleContext(e, out); });
  onConcurrent<UpdateDocumentContext>([this](const UpdateDocumentContext& e, Emitter<AiChatState>& out) {
    out(state().copyWith({.documentText = e.documentText, .projectTitle = e.projectTitle}));
  });
  onConcurrent<LoadProjectContext>(
      [this](const LoadProjectContext& e, Emitter<AiChatState>& out) { onLoadProjectContext(e, out); });
  onConcurrent<RefreshProjectContext>(
      [this](const RefreshProjectContext&, Emitter<AiChatState>& out) { onRefreshProjectContext(out); });
  onConcurrent<UpdateCustomInstructions>([this](const UpdateCustomInstructions& e, Emitter<AiChatState>& out) {
    return onUpdateCustomInstructions(e, out);
  });
  onConcurrent<FetchBudget>([this](const FetchBudget&, Emitter<AiChatState>&) {
    if (!services_.refreshHostedBudget) {
      // The budget's own figures, marked loaded; no request is made.
      if (!services_.budget || services_.budget->state().isLoaded || !hostedAvailable()) return;
      if (!services_.backend->configValue(QString::fromLatin1("SUPABASE_URL"))) return;
      const AiBudgetState figures = services_.budget->state();
      // Passing the same figures back sets isLoaded. From the starting figures, 0 of 1,000,000, no
      // warning is due, and the next FetchBudget stops at the isLoaded check.
      services_.budget->updateFromResponse(figures.budgetLimit, figures.tokensUsedThisMonth);
      return;
    }
    try {
      services_.refreshHostedBudget();
    } catch (...) {
      // A budget display that cannot refresh keeps what it shows.
    }
  });
}

// Closed here because reply_ and the services still exist; once this body ends, a call from the
// base class could no longer reach this class's onClose.
AiChatBloc::~AiChatBloc() { close(); }

void AiChatBloc::onClose() {
  reply_.cancel();
  // Replies and fallback lookups still under way see a changed number and drop their results, and
  // a running plan queues no further turn.
  ++turnGeneration_;
}

void AiChatBloc::onLoadProjectContext(const LoadProjectContext& event, Emitter<AiChatState>& out) {
  // The event's project serves the fetch only; the conversation's load sets projectId.
  AiChatState loading = state().copyWith({.isLoadingContext = true});
  // Set by plain assignment, so the event's document replaces the old one; later refreshes and
  // context switches read it from here.
  loading.currentDocumentId = event.documentId;
  out(std::move(loading));
  fetchEnabledContext(event.projectId, event.documentId, out);
  // Counted for the event's project, because the state's projectId may not be set yet.
  out(state().copyWith({.isLoadingContext = false, .contextCounts = contextCounts(event.projectId)}));
}

void AiChatBloc::onRefreshProjectContext(Emitter<AiChatState>& out) {
  const std::optional<std::string> projectId = state().projectId;
  if (!projectId) return;
  out(state().copyWith({.isLoadingContext = true}));
  fetchEnabledContext(*projectId, state().currentDocumentId, out);
  out(state().copyWith({.isLoadingContext = false, .contextCounts = contextCounts(*projectId)}));
}

QFuture<void> AiChatBloc::onToggleContext(const ToggleContext& event, Emitter<AiChatState>& out) {
  const std::string key = event.key;
  const bool on = !contextToggleOn(state().contextToggles, key);
  // The switch is shown before it is stored, so it responds at once even when the write takes
  // time.
  out(state().copyWith({.contextToggles = withContextToggle(state().contextToggles, key, on)}));
  const std::optional<std::string> projectId = state().projectId;
  // Switching off empties the text at once, so the next prompt no longer carries it.
  auto applyText = [this, key, on, projectId, out] {
    if (!on || !projectId) {
      out(applyContextForKey(state(), key, std::string()));
      return;
    }
    out(state().copyWith({.isLoadingContext = true}));
    // The text is fetched between two emits of the loading flag, and each emit starts from the
    // current state, so the switch set above is kept.
    out(applyContextForKey(state(), key, fetchSingleContext(key, *projectId, state().currentDocumentId)));
    out(state().copyWith({.isLoadingContext = false}));
  };
  // With nowhere to store the switch, the text is applied straight away; otherwise it follows the
  // successful write.
  if (!projectId || !services_.config) {
    applyText();
    return done();
  }
  return continueIn(context(), services_.config->setContextToggle(qtext(*projectId), qtext(key), on),
                    [key, applyText](const Result<void, AiConfigError>& stored) {
                      if (!stored.ok()) {
                        // The switch shows as set; its text waits for the next refresh.
                        logDebug(kLogTag, QStringLiteral("the context switch \"%1\" could not be stored").arg(qtext(key)));
                        return;
                      }
                      applyText();
                    });
}

QFuture<void> AiChatBloc::onUpdateCustomInstructions(const UpdateCustomInstructions& event, Emitter<AiChatState>& out) {
  const std::string text = event.instructions;
  // Whichever branch runs, `shown` finishes once the new text is in the state, and storing waits
  // for it.
  QFuture<void> shown;
  if (!text.empty()) {
    out(state().copyWith({.customInstructions = text, .isUsingProjectInstructions = true}));
    shown = done();
  } else if (!services_.config) {
    out(state().copyWith({.customInstructions = std::string(), .isUsingProjectInstructions = false}));
    shown = done();
  } else {
    // An empty text: the project follows the global instructions.
    shown = continueIn(context(), services_.config->getGlobalCustomInstructions(),
                       [this, out](const Result<QString, AiConfigError>& global) {
                         if (!global.ok()) logDebug(kLogTag, QStringLiteral("the global instructions could not be read"));
                         // If the global text cannot be read, the instructions become empty but
                         // are still marked as not the project's own.
                         out(state().copyWith({.customInstructions = global.ok() ? global.value().toStdString() : std::string(),
                                               .isUsingProjectInstructions = false}));
                       });
  }
  return continueIn(context(), std::move(shown), [this, text]() -> QFuture<void> {
           const std::optional<std::string> projectId = state().projectId;
           if (!projectId || !services_.config) return done();
           // An empty text is stored as well; readProjectSettings takes an empty project text as
           // the sign to use the global one.
           return continueIn(context(), services_.config->setProjectCustomInstructions(qtext(*projectId), qtext(text)),
                             [projectId](const Result<void, AiConfigError>& stored) {
                               if (!stored.ok()) {
                                 logDebug(kLogTag, QStringLiteral("the instructions of project %1 could not be stored")
                                                       .arg(qtext(*projectId)));
                               }
                             });
         })
      .unwrap();
}

void AiChatBloc::fetchEnabledContext(const std::string& projectId, const std::optional<std::string>& currentDocumentId,
                                     Emitter<AiChatState>& out) {
  fetchEnabledContext(allContextKeys(), projectId, currentDocumentId, out);
}

void AiChatBloc::fetchEnabledContext(const std::vector<std::string>& keys, const std::string& projectId,
                                     const std::optional<std::string>& currentDocumentId, Emitter<AiChatState>& out) {
  // The switches as they are when the fetch starts; the texts land together.
  const AiContextToggles toggles = state().contextToggles;
  std::vector<std::pair<std::string, std::string>> texts;
  for (const std::string& key : keys) {
    // A switched-off key is passed over, not emptied; onToggleContext clears its text when it is
    // switched off.
    if (!contextToggleOn(toggles, key)) continue;
    texts.emplace_back(key, fetchSingleContext(key, projectId, currentDocumentId));
  }
  // Taken after all the fetches, so a single emit carries the new texts on top of the latest
  // state.
  AiChatState next = state();
  for (auto& [key, text] : texts) next = applyContextForKey(next, key, std::move(text));
  out(std::move(next));
}

std::string AiChatBloc::fetchSingleContext(const std::string& key, const std::string& projectId,
                                           const std::optional<std::string>& currentDocumentId) const {
  const AiContextService* service = services_.context.get();
  if (!service) return {};
  if (key == "characters") return service->fetchCharacterContext(projectId);
  if (key == "locations") return service->fetchLocationContext(projectId);
  if (key == "plotBeats") return service->fetchPlotContext(projectId);
  // The one text that depends on the open document as well as on the project.
  if (key == "previousChapters") return service->fetchPreviousChaptersContext(projectId, currentDocumentId);
  // An unknown key gives an empty text here and leaves the state unchanged in applyContextForKey.
  return {};
}

AiChatState AiChatBloc::applyContextForKey(const AiChatState& state, const std::string& key, std::string text) {
  if (key == "characters") return state.copyWith({.characterContext = std::move(text)});
  if (key == "locations") return state.copyWith({.locationContext = std::move(text)});
  if (key == "plotBeats") return state.copyWith({.plotContext = std::move(text)});
  if (key == "previousChapters") return state.copyWith({.previousChaptersContext = std::move(text)});
  return state;
}

std::map<std::string, int> AiChatBloc::contextCounts(const std::string& projectId) const {
  std::map<std::string, int> counts;
  for (const auto& [key, on] : state().contextToggles) {
    // Switched-off keys are counted too; without a context service each count is 0.
    counts[key] = services_.context ? services_.context->getContextCount(projectId, key) : 0;
  }
  return counts;
}

// Starts a plan and returns a future that finishes at the end of finishPlan. The run is shared
// because this method returns while a call may still be under way, and the continuations keep it
// alive. The session opened here has its counterpart in finishPlan's endSession.
QFuture<void> AiChatBloc::executePlan(const AiActionPlan& plan, Emitter<AiChatState> emitter) {
  auto run = std::make_shared<PlanRun>(plan, std::move(emitter));
  // A QPromise has to be started before it can report that it finished.
  run->done.start();
  QFuture<void> finished = run->done.future();
  services_.executor->startSession(plan.id);
  run->calls = plan.toolCalls;
  run->generation = turnGeneration_;
  const int limit = state().toolSettings.maxToolCallsPerTurn;
  // A limit below 1 means no limit: with 0 and five calls it becomes 5, which the run cannot pass.
  run->limit = limit < 1 ? static_cast<int>(run->calls.size()) : limit;
  runNextCall(run);
  return finished;
}

// Settles calls in order, one at a time. Those that must not run are dealt with inside the loop;
// the first that may run leaves the method, and its continuation comes back for the rest. So a
// call starts only after the one before it has its result, and a later call can build on what an
// earlier one did.
void AiChatBloc::runNextCall(const std::shared_ptr<PlanRun>& run) {
  while (run->next < run->calls.size()) {
    AiToolCall& call = run->calls[run->next];
    // Failed or refused on arrival (unreadable arguments, a tool not in the
    // catalogue): that call alone does not run, and it counts as not done.
    if ((call.status == AiToolCallStatus::failed || call.status == AiToolCallStatus::rejected) && call.error) {
      run->add(notRun(call, *call.error), false);
      ++run->next;
      continue;
    }
    if (call.status == AiToolCallStatus::rejected) {
      // Rejected without an error text means the writer deselected it, so it does not spoil the
      // plan's completed status.
      run->add(notRun(call, kToolCallRejectedText), true);
      ++run->next;
      continue;
    }
    // With a limit of 2 and four calls, the first deselected, the second and third run and the
    // fourth is skipped.
    if (run->ran >= run->limit) {
      // Left undone by the limit, not by the writer: the plan did not do all it was asked.
      call = call.copyWith(AiToolCallStatus::rejected);
      run->add(notRun(call, toolCallLimitText(run->limit)), false);
      ++run->next;
      continue;
    }
    call = call.copyWith(AiToolCallStatus::executing);
    // Emitted before the executor starts, so the view can show which call is running.
    run->out(state().copyWith({.pendingPlan = run->plan.copyWith(run->calls, AiActionPlanStatus::executing)}));
    // The continuation outlives the local reference `call`, so it gets a copy of its own.
    const AiToolCall running = call;
    // The safeguard and the project are read anew for each call, while the call limit was fixed
    // when the plan started.
    QFuture<AiToolResult> result = services_.executor->execute(running, !state().toolSettings.customBlockSafeguard,
                                                               state().projectId);
    continueIn(context(), std::move(result), [this, run, running](QFuture<AiToolResult> finished) {
      AiToolResult outcome;
      // A cancelled call may leave no result; it then counts as failed, and the run goes on to the
      // next call.
      if (finished.resultCount() > 0) {
        outcome = finished.result();
      } else {
        outcome = notRun(running, "Error executing " + running.name + ": the call was cancelled");
      }
      // `next` has not moved since the call started, so it still points at the call that has just
      // ended.
      AiToolCall& call = run->calls[run->next];
      // A failed call takes the result's text as its error, which must happen before the result is
      // moved away below.
      call = outcome.success ? call.copyWith(AiToolCallStatus::succeeded)
                             : call.copyWith(AiToolCallStatus::failed, outcome.content);
      run->add(std::move(outcome), false);
      // Between calls the plan goes back to approved; its final status is set by finishPlan.
      run->out(state().copyWith({.pendingPlan = run->plan.copyWith(run->calls, AiActionPlanStatus::approved)}));
      ++run->ran;
      ++run->next;
      runNextCall(run);
    });
    return;
  }
  // Reached when each call has a result, and at once for a plan without calls.
  finishPlan(run);
}

void AiChatBloc::finishPlan(const std::shared_ptr<PlanRun>& run) {
  // Completed exactly when every call that did not succeed was deselected by
  // the writer; a failure's own words (say, "rejected by server") do not count.
  bool anySucceeded = false;
  bool anyFailed = false;
  for (std::size_t i = 0; i < run->results.size(); ++i) {
    if (run->results[i].success) {
      anySucceeded = true;
    } else if (!run->rejected[i]) {
      anyFailed = true;
    }
  }
  // Two successes and a deselected call give completed; one success and one failure give
  // partialFailure, as does a plan in which every call failed.
  const AiActionPlanStatus status = anyFailed ? AiActionPlanStatus::partialFailure : AiActionPlanStatus::completed;

  const std::optional<std::string> projectId = state().projectId;
  {
    // The session is ended even when nothing will be saved, so that it does not stay open into the
    // next plan.
    AiSessionChanges changes = services_.executor->endSession();
    if (projectId && services_.sessions && recordedChanges(changes)) {
      // Saved under the plan's id, by which UndoAiSession finds it; a plan without a record cannot
      // be undone from the chat.
      services_.sessions->saveSession(AiSessionRecord{.planId = run->plan.id,
                                                      .projectId = *projectId,
                                                      .timestamp = DateTime::now(),
                                                      .documentSnapshots = std::move(changes.documentSnapshots),
                                                      .createdBookmarkIds = std::move(changes.createdBookmarkIds),
                                                      .createdCommentIds = std::move(changes.createdCommentIds),
                                                      .entitySnapshots = std::move(changes.entitySnapshots),
                                                      .actionSummaries = std::move(changes.actionSummaries),
                                                      .createdEntityIds = std::move(changes.createdEntityIds),
                                                      .status = AiSessionStatus::completed});
    }
  }

  std::vector<ChatMessage> messages = state().messages;
  // Skipped and deselected calls get their message as well, in the order of the calls.
  for (const AiToolResult& result : run->results) {
    messages.push_back(ChatMessage{.role = ChatRole::toolResult,
                                   .content = result.content,
                                   .timestamp = DateTime::now(),
                                   .toolCallId = result.toolCallId,
                                   .toolName = result.toolName});
  }
  const int turn = state().toolLoopTurn + 1;
  // Emitted before saving, so the results show even if the history cannot be written.
  run->out(state().copyWith({.messages = messages,
                             .pendingPlan = run->plan.copyWith(run->calls, status),
                             .isExecutingTools = false,
                             .toolResults = run->results,
                             .toolLoopTurn = turn}));

  if (projectId && services_.history) {
    auto saved = services_.history->saveHistory(*projectId, messages);
    if (!saved) {
      logDebug(kLogTag, QStringLiteral("plan %1: the conversation could not be saved")
                            .arg(QString::fromStdString(run->plan.id)));
      // A failed save ends the exchange here, without the callback or a further turn. The promise
      // still has to finish, or the handler's future would stay open.
      run->done.finish();
      return;
    }
  }
  if (onToolsExecuted) onToolsExecuted();
  const int maxTurns = state().toolSettings.maxTurns;
  const int turnLimit = maxTurns < 1 ? kUnlimitedToolTurns : maxTurns;
  // The model is asked again only if at least one call succeeded, so a plan whose calls all failed
  // or were deselected stops here. With a turn limit of 3, turns 1 and 2 lead to another and turn
  // 3 does not. A cancel during the plan also takes effect here, after its calls have been settled
  // and recorded.
  if (turn < turnLimit && anySucceeded && run->generation == turnGeneration_ && !isClosed()) {
    // Sent as an event of its own, so this plan's future does not wait for the next turn.
    addLater(ToolLoopContinue{});
  }
  run->done.finish();
}

std::string AiChatBloc::buildSystemPrompt() const { return AiSystemPromptBuilder().build(state()); }

std::string AiChatBloc::binderContext(const std::vector<AiBinderDocument>& documents) const {
  return AiToolRegistry::formatBinderContext(documents);
}

std::vector<ChatMessage> AiChatBloc::loadConversation(const std::string& projectId) {
  std::vector<ChatMessage> kept;
  if (!services_.history) return kept;
  auto stored = services_.history->loadHistory(projectId);
  if (!stored) {
    logDebug(kLogTag, QStringLiteral("the conversation of %1 could not be read").arg(QString::fromStdString(projectId)));
    return kept;
  }
  for (ChatMessage& message : stored.value()) {
    // Entries of other roles, such as the tool results finishPlan adds, are not carried into the
    // reloaded conversation.
    if (message.role == ChatRole::user || message.role == ChatRole::assistant) kept.push_back(std::move(message));
  }
  return kept;
}

void AiChatBloc::clearStoredConversation(const std::string& projectId) {
  if (!services_.history) return;
  if (auto cleared = services_.history->clearHistory(projectId); !cleared) {
    logDebug(kLogTag, QStringLiteral("the conversation of %1 could not be cleared").arg(QString::fromStdString(projectId)));
  }
}

namespace {

// Runs the steps one after the other; each starts when the one before has finished.
QFuture<void> inOrder(QObject* context, std::vector<std::function<QFuture<void>()>> steps) {
  if (steps.empty()) return QtFuture::makeReadyFuture();
  std::function<QFuture<void>()> first = std::move(steps.front());
  steps.erase(steps.begin());
  // Takes the front step and calls itself with the rest, until the empty list gives a ready
  // future. `mutable` lets the closure move the list on, and unwrap() joins the nested futures
  // into one that ends after the last step.
  return continueIn(context, first(), [context, steps = std::move(steps)](QFuture<void>) mutable {
           return inOrder(context, std::move(steps));
         })
      .unwrap();
}

}  // namespace

// Fills `loaded` one setting after another; the caller may rely on it only once the returned
// future has finished. The steps hold it by shared pointer, so it lives as long as they do.
QFuture<void> AiChatBloc::readProjectSettings(const std::string& projectId, std::shared_ptr<LoadedConversation> loaded) {
  if (!services_.config) return inOrder(context(), {});
  const QString project = QString::fromStdString(projectId);
  // Local copies, so that the [=] closures below hold the config and the context themselves and do
  // not capture `this`.
  std::shared_ptr<AiConfigRepository> config = services_.config;
  QObject* ctx = context();
  // A setting that cannot be read keeps its default.
  std::vector<std::function<QFuture<void>()>> steps = {
      [=] {
        return continueIn(ctx, config->getContextToggles(project), [loaded](const Result<AiContextToggles, AiConfigError>& r) {
          if (r.ok()) loaded->toggles = r.value();
        });
      },
      [=] {
        return continueIn(ctx, config->getProjectCustomInstructions(project), [loaded](const Result<QString, AiConfigError>& r) {
          // An empty project text counts as none, leaving the way open for the global text in the
          // next step.
          if (r.ok() && !r.value().isEmpty()) {
            loaded->instructions = r.value().toStdString();
            loaded->usingProjectInstructions = true;
          }
        });
      },
      [=] {
        return continueIn(ctx, config->getGlobalCustomInstructions(), [loaded](const Result<QString, AiConfigError>& r) {
          // Relies on the step order: whether the project has its own instructions is already
          // decided when this runs.
          if (!loaded->usingProjectInstructions && r.ok()) loaded->instructions = r.value().toStdString();
        });
      },
      [=] {
        return continueIn(ctx, config->getToolUseEnabled(project), [loaded](const Result<bool, AiConfigError>& r) {
          if (r.ok()) loaded->toolUse = r.value();
        });
      },
      [=] {
        return continueIn(ctx, config->getToolSettings(), [loaded](const Result<AiToolSettings, AiConfigError>& r) {
          if (r.ok()) loaded->toolSettings = r.value();
        });
      },
  };
  // The selected model is read only when `own` is set; if none is stored, the value already in
  // `loaded` stays.
  if (loaded->own) {
    steps.push_back([=] {
      return continueIn(ctx, config->getSelectedModel(), [loaded](const Result<std::optional<QString>, AiConfigError>& r) {
        if (r.ok() && r.value()) loaded->model = r.value()->toStdString();
      });
    });
  }
  return inOrder(ctx, std::move(steps));
}

std::optional<AiSessionRecord> AiChatBloc::findSession(const std::string& projectId, const std::string& planId) {
  // Without a session store no plan has a record, so UndoAiSession ends quietly.
  if (!services_.sessions) return std::nullopt;
  return services_.sessions->getSession(projectId, planId);
}

void AiChatBloc::markSessionUndone(const std::string& projectId, const std::string& planId) {
  if (services_.sessions) services_.sessions->markUndone(projectId, planId);
}

void AiChatBloc::storeToolUse(bool enabled) {
  const std::optional<std::string> projectId = state().projectId;
  // The tool switch belongs to a project; with none open it lasts only as long as the state.
  if (!projectId || !services_.config) return;
  // The returned future is dropped on purpose: the callback captures nothing and only logs a
  // failure.
  continueIn(context(), services_.config->setToolUseEnabled(QString::fromStdString(*projectId), enabled),
             [](const Result<void, AiConfigError>& stored) {
               if (!stored.ok()) logDebug(kLogTag, QStringLiteral("agent mode could not be stored"));
             });
}

void AiChatBloc::storeToolSettings(const AiToolSettings& settings) {
  if (!services_.config) return;
  continueIn(context(), services_.config->setToolSettings(settings), [](const Result<void, AiConfigError>& stored) {
    if (!stored.ok()) logDebug(kLogTag, QStringLiteral("the tool settings could not be stored"));
  });
}

void AiChatBloc::updateBudgetFromProvider(const ResolvedProvider& provider) {
  if (!provider.isAppProvided || !services_.budget) return;
  // makeHostedProvider can be supplied from outside, so a hosted provider need not be of this
  // type; the cast then gives null and the budget stays as it was.
  const auto* hosted = dynamic_cast<const AppGeminiProvider*>(provider.provider.get());
  if (!hosted) return;
  // Without figures from the last reply, the budget keeps what it shows.
  if (const std::optional<AppAiBudgetMetadata> figures = hosted->lastBudgetMetadata()) {
    services_.budget->updateFromResponse(figures->budgetLimit, figures->tokensUsedThisMonth);
  }
}

}  // namespace tellwick::ai
