#pragma once

// The AI chat's state holder: one per editor screen. Its handlers may overlap
// (a plan's run or a streamed reply never holds back "Stop generating" or a
// context switch), so every emit derives from the state current at that
// moment. Approved plans run through `executePlan`, within the tool settings'
// call and turn limits, and become one undoable session.

#include <QFuture>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/bloc/ai_chat_event.h"
#include "features/ai/bloc/ai_chat_state.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick::ai {

class AiConfigRepository;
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
  // The per-project switches, instructions and agent mode; none stores nothing.
  std::shared_ptr<AiConfigRepository> config;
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

  // The texts of the switches now on, fetched for `projectId` (the previous
  // chapters leaving out `currentDocumentId`) and emitted at once; switches
  // that are off keep the texts the state holds. LoadChatHistory calls it
  // after applying a project's stored switches, so a switch the writer left
  // on is filled even when LoadProjectContext ran with the defaults.
  void fetchEnabledContext(const std::string& projectId, const std::optional<std::string>& currentDocumentId,
                           Emitter<AiChatState>& out);
  // As fetchEnabledContext, for those of `keys` that are on now.
  void fetchEnabledContext(const std::vector<std::string>& keys, const std::string& projectId,
                           const std::optional<std::string>& currentDocumentId, Emitter<AiChatState>& out);

 private:
  // The project context. Fetches run one after the other on the event loop
  // and swallow their failures (an empty text); the switches and
  // instructions they store go through the configuration store.
  void onLoadProjectContext(const LoadProjectContext& event, Emitter<AiChatState>& out);
  void onRefreshProjectContext(Emitter<AiChatState>& out);
  QFuture<void> onToggleContext(const ToggleContext& event, Emitter<AiChatState>& out);
  QFuture<void> onUpdateCustomInstructions(const UpdateCustomInstructions& event, Emitter<AiChatState>& out);
  // One key's text; empty for a key that is none of the four.
  std::string fetchSingleContext(const std::string& key, const std::string& projectId,
                                 const std::optional<std::string>& currentDocumentId) const;
  // `state` with that key's text replaced; a key that is none of the four changes nothing.
  static AiChatState applyContextForKey(const AiChatState& state, const std::string& key, std::string text);
  // The count of every key of the switches, in their order.
  std::map<std::string, int> contextCounts(const std::string& projectId) const;

  struct PlanRun;
  void runNextCall(const std::shared_ptr<PlanRun>& run);
  void finishPlan(const std::shared_ptr<PlanRun>& run);

  AiChatBlocServices services_;
  // The reply being streamed, and the provider chosen for the current request.
  Subscription reply_;
  std::shared_ptr<AiProvider> activeProvider_;
};

}  // namespace tellwick::ai
