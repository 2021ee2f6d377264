#pragma once

// The AI chat's state holder: one per editor screen. Its handlers may overlap
// (a plan's run or a streamed reply never holds back "Stop generating" or a
// context switch), so every emit derives from the state current at that
// moment. Approved plans run through `executePlan`, within the tool settings'
// call and turn limits, and become one undoable session.

#include <QFuture>
#include <functional>
#include <memory>

#include "features/ai/bloc/ai_chat_event.h"
#include "features/ai/bloc/ai_chat_state.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::ai {

class AiContextService;
class AiProvider;
class AiSessionService;
class AiToolExecutor;
class AiToolRegistry;
class ChatHistoryRepository;

inline constexpr char kToolCallRejectedText[] = "Tool call was rejected by the user.";
inline constexpr int kUnlimitedToolTurns = 20;

// "Skipped: tool call limit reached (<limit> per turn)."
std::string toolCallLimitText(int limit);

struct AiChatBlocServices {
  // The writer's own provider as the configuration store builds it, or none.
  std::function<std::shared_ptr<AiProvider>()> buildActiveProvider;
  // Re-emits the hosted budget's own figures when a user is signed in to the
  // backend and the budget holds figures (the budget's state holder).
  std::function<void()> refreshHostedBudget;
  std::shared_ptr<AiContextService> context;
  std::shared_ptr<ChatHistoryRepository> history;
  std::shared_ptr<AiSessionService> sessions;
  std::shared_ptr<AiToolExecutor> executor;  // required
  std::shared_ptr<AiToolRegistry> registry;
};

class AiChatBloc : public Bloc<AiChatEvent, AiChatState> {
 public:
  explicit AiChatBloc(AiChatBlocServices services);
  ~AiChatBloc() override;

  // Set by the editor screen: reloads the project's binder after tools ran.
  std::function<void()> onToolsExecuted;

  // Runs an approved plan: rejected calls are skipped, the others run in
  // order until the per-turn limit, each result goes back to the model as a
  // tool-result message, and what the plan changed is recorded for undo.
  // The approval and tool-loop handlers call it with their emitter; the
  // future ends when the plan's run does.
  QFuture<void> executePlan(const AiActionPlan& plan, Emitter<AiChatState> emitter);

 protected:
  void onClose() override;

  const AiChatBlocServices& services() const { return services_; }

 private:
  struct PlanRun;
  void runNextCall(const std::shared_ptr<PlanRun>& run);
  void finishPlan(const std::shared_ptr<PlanRun>& run);

  AiChatBlocServices services_;
  // The reply being streamed, and the provider chosen for the current request.
  Subscription reply_;
  std::shared_ptr<AiProvider> activeProvider_;
};

}  // namespace tellwick::ai
