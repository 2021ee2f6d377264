#include "features/ai/bloc/ai_chat_bloc.h"

#include <QPromise>
#include <stdexcept>

#include "features/ai/bloc/ai_budget_cubit.h"
#include "features/ai/data/repositories/chat_history_repository.h"
#include "features/ai/data/services/ai_session_service.h"
#include "features/ai/data/services/ai_tool_executor.h"
#include "features/ai/domain/providers/app_gemini_provider.h"
#include "platform/log/debug_log.h"
#include "platform/state/continue_in.h"
#include "platform/time/timer_source.h"

namespace tellwick::ai {

namespace {

const QString kLogTag = QStringLiteral("AiChatBloc");

AiToolResult notRun(const AiToolCall& call, std::string text) {
  return AiToolResult{.toolCallId = call.id, .toolName = call.name, .success = false, .content = std::move(text)};
}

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
  std::vector<AiToolCall> calls;
  std::vector<AiToolResult> results;
  // Per result: the writer deselected the call.
  std::vector<bool> rejected;
  std::size_t next = 0;
  int generation = 0;  // a cancel since the start keeps the loop from going on
  int limit = 0;
  int ran = 0;
  Emitter<AiChatState> out;
  QPromise<void> done;

  PlanRun(AiActionPlan p, Emitter<AiChatState> emitter) : plan(std::move(p)), out(std::move(emitter)) {}

  void add(AiToolResult result, bool wasRejected) {
    results.push_back(std::move(result));
    rejected.push_back(wasRejected);
  }
};

AiChatBloc::AiChatBloc(AiChatBlocServices services) : Bloc(AiChatState{}), services_(std::move(services)) {
  if (!services_.executor) throw std::logic_error("AiChatBloc needs a tool executor");
  if (!services_.wallClock) services_.wallClock = makeSystemWallClock();
  if (!services_.buildActiveProvider && services_.config) {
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
  onConcurrent<FetchBudget>([this](const FetchBudget&, Emitter<AiChatState>&) {
    if (!services_.refreshHostedBudget) return;
    try {
      services_.refreshHostedBudget();
    } catch (...) {
      // A budget display that cannot refresh keeps what it shows.
    }
  });
}

AiChatBloc::~AiChatBloc() { close(); }

void AiChatBloc::onClose() {
  reply_.cancel();
  ++turnGeneration_;
}

QFuture<void> AiChatBloc::executePlan(const AiActionPlan& plan, Emitter<AiChatState> emitter) {
  auto run = std::make_shared<PlanRun>(plan, std::move(emitter));
  run->done.start();
  QFuture<void> finished = run->done.future();
  services_.executor->startSession(plan.id);
  run->calls = plan.toolCalls;
  run->generation = turnGeneration_;
  const int limit = state().toolSettings.maxToolCallsPerTurn;
  run->limit = limit < 1 ? static_cast<int>(run->calls.size()) : limit;
  runNextCall(run);
  return finished;
}

void AiChatBloc::runNextCall(const std::shared_ptr<PlanRun>& run) {
  while (run->next < run->calls.size()) {
    AiToolCall& call = run->calls[run->next];
    if (call.status == AiToolCallStatus::rejected) {
      run->add(notRun(call, kToolCallRejectedText), true);
      ++run->next;
      continue;
    }
    if (run->ran >= run->limit) {
      // Left undone by the limit, not by the writer: the plan did not do all it was asked.
      call = call.copyWith(AiToolCallStatus::rejected);
      run->add(notRun(call, toolCallLimitText(run->limit)), false);
      ++run->next;
      continue;
    }
    call = call.copyWith(AiToolCallStatus::executing);
    run->out(state().copyWith({.pendingPlan = run->plan.copyWith(run->calls, AiActionPlanStatus::executing)}));
    const AiToolCall running = call;
    QFuture<AiToolResult> result = services_.executor->execute(running, !state().toolSettings.customBlockSafeguard,
                                                               state().projectId);
    continueIn(context(), std::move(result), [this, run, running](QFuture<AiToolResult> finished) {
      AiToolResult outcome;
      if (finished.resultCount() > 0) {
        outcome = finished.result();
      } else {
        outcome = notRun(running, "Error executing " + running.name + ": the call was cancelled");
      }
      AiToolCall& call = run->calls[run->next];
      call = outcome.success ? call.copyWith(AiToolCallStatus::succeeded)
                             : call.copyWith(AiToolCallStatus::failed, outcome.content);
      run->add(std::move(outcome), false);
      run->out(state().copyWith({.pendingPlan = run->plan.copyWith(run->calls, AiActionPlanStatus::approved)}));
      ++run->ran;
      ++run->next;
      runNextCall(run);
    });
    return;
  }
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
  const AiActionPlanStatus status = anyFailed ? AiActionPlanStatus::partialFailure : AiActionPlanStatus::completed;

  const std::optional<std::string> projectId = state().projectId;
  {
    AiSessionChanges changes = services_.executor->endSession();
    if (projectId && services_.sessions && recordedChanges(changes)) {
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
  for (const AiToolResult& result : run->results) {
    messages.push_back(ChatMessage{.role = ChatRole::toolResult,
                                   .content = result.content,
                                   .timestamp = DateTime::now(),
                                   .toolCallId = result.toolCallId,
                                   .toolName = result.toolName});
  }
  const int turn = state().toolLoopTurn + 1;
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
      run->done.finish();
      return;
    }
  }
  if (onToolsExecuted) onToolsExecuted();
  const int maxTurns = state().toolSettings.maxTurns;
  const int turnLimit = maxTurns < 1 ? kUnlimitedToolTurns : maxTurns;
  if (turn < turnLimit && anySucceeded && run->generation == turnGeneration_ && !isClosed()) {
    addLater(ToolLoopContinue{});
  }
  run->done.finish();
}

// Seams filled by the system prompt and the per-project settings.
std::string AiChatBloc::buildSystemPrompt() const { return std::string(); }

std::string AiChatBloc::binderContext(const std::vector<AiBinderDocument>& documents) const {
  std::string text;
  for (const AiBinderDocument& d : documents) text += "- " + d.id + " | " + d.type + " | \"" + d.title + "\"\n";
  return text;
}

std::vector<ChatMessage> AiChatBloc::loadConversation(const std::string&) { return {}; }

void AiChatBloc::clearStoredConversation(const std::string& projectId) {
  if (services_.history) (void)services_.history->saveHistory(projectId, {});
}

QFuture<void> AiChatBloc::readProjectSettings(const std::string&, std::shared_ptr<LoadedConversation> loaded) {
  if (!services_.config) {
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
  }
  const bool own = loaded->own.has_value();
  return continueIn(context(), services_.config->getGlobalCustomInstructions(),
                    [this, loaded, own](const Result<QString, AiConfigError>& global) -> QFuture<void> {
                      if (global.ok()) loaded->instructions = global.value().toStdString();
                      if (!own) {
                        QPromise<void> done;
                        done.start();
                        done.finish();
                        return done.future();
                      }
                      return continueIn(context(), services_.config->getSelectedModel(),
                                        [loaded](const Result<std::optional<QString>, AiConfigError>& model) {
                                          if (model.ok() && model.value()) loaded->model = model.value()->toStdString();
                                        });
                    })
      .unwrap();
}

std::optional<AiSessionRecord> AiChatBloc::findSession(const std::string&, const std::string&) { return std::nullopt; }
void AiChatBloc::markSessionUndone(const std::string&, const std::string&) {}

void AiChatBloc::storeToolUse(bool) {}
void AiChatBloc::storeToolSettings(const AiToolSettings&) {}
void AiChatBloc::updateBudgetFromProvider(const ResolvedProvider& provider) {
  if (!provider.isAppProvided || !services_.budget) return;
  const auto* hosted = dynamic_cast<const AppGeminiProvider*>(provider.provider.get());
  if (!hosted) return;
  if (const std::optional<AppAiBudgetMetadata> figures = hosted->lastBudgetMetadata()) {
    services_.budget->updateFromResponse(figures->budgetLimit, figures->tokensUsedThisMonth);
  }
}

}  // namespace tellwick::ai
