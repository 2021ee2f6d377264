#pragma once

// The AI chat's state holder: one per editor screen. Its handlers may overlap
// (a plan's run or a streamed reply never holds back "Stop generating" or a
// context switch), so every emit derives from the state current at that
// moment. Events it sends itself wait behind the current handler's emits.
// Approved plans run through `executePlan`, within the tool settings' call
// and turn limits, and become one undoable session.

#include <QFuture>
#include <QMetaObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ai/bloc/ai_chat_event.h"
#include "features/ai/bloc/ai_chat_state.h"
#include "features/ai/data/repositories/ai_config_repository.h"
#include "platform/result/result.h"
#include "platform/state/bloc.h"
#include "platform/stream/stream.h"

namespace tellwick {
class WallClock;
}

namespace tellwick::ai {

class AiBudgetCubit;
class AiConfigRepository;
class AiContextService;
class AiProvider;
class AiSessionService;
class AiToolExecutor;
class AiToolRegistry;
class ChatHistoryRepository;
struct AiBinderDocument;
struct AiSessionRecord;
struct AiProviderError;

inline constexpr char kToolCallRejectedText[] = "Tool call was rejected by the user.";
inline constexpr char kNoProviderText[] = "No AI provider configured. Go to Settings to set up AI.";
inline constexpr char kUserDeclinedText[] = "User declined this action.";
inline constexpr char kHostedProviderLabel[] = "Gemini Flash";
inline constexpr int kUnlimitedToolTurns = 20;
// A session that ends sooner than this is refreshed before the hosted provider is built.
inline constexpr qint64 kSessionExpiryMarginSeconds = 120;

// "Skipped: tool call limit reached (<limit> per turn)."
std::string toolCallLimitText(int limit);

// The writer's text of a failure: the first matching row of the table of
// connection, time-out and handshake failures, else the text without its
// first "Exception: " and "exception: ". Addresses lose their query strings
// and secrets are masked, since provider texts may carry either.
std::string friendlyErrorMessage(const std::string& error);
// The same cleaning for any text that is shown or logged.
QString cleanErrorText(const QString& text);
// The hosted provider's answer that the monthly budget is used up.
bool isBudgetFailure(const AiProviderError& error);
// "Your monthly AI budget has been used up. … on <reset date label>."
std::string budgetExhaustedMessage(const QString& resetDateLabel);

// A signed-in session as the chat sees it.
struct AiBackendSession {
  QString accessToken;
  std::optional<qint64> expiresAt;  // seconds since the epoch; none when unknown
};

// The backend client and configuration as the chat uses them (the backend
// layer implements it at the composition root).
class AiChatBackend {
 public:
  virtual ~AiChatBackend() = default;
  // A backend client exists (it was set up at start-up).
  virtual bool hasClient() const = 0;
  virtual std::optional<AiBackendSession> currentSession() const = 0;
  // A new session, none when the backend gave none; a failure carries its text.
  virtual QFuture<Result<std::optional<AiBackendSession>, QString>> refreshSession() = 0;
  // A value of the loaded configuration ("SUPABASE_URL"); none when unset or empty.
  virtual std::optional<QString> configValue(const QString& key) const = 0;
};

// What the hosted provider is made from.
struct AiHostedProviderSetup {
  QString baseUrl;
  QString anonKey;
  // The access token of the session current at each request.
  std::function<QString()> accessToken;
  // Called on a 401: true when a new session came back.
  std::function<QFuture<bool>()> refreshSession;
};

struct AiChatBlocServices {
  // The provider choice, the model choice and the per-project settings.
  std::shared_ptr<AiConfigRepository> config;
  // The writer's own provider; unset: the configuration's buildActiveProvider.
  std::function<AiConfigOutcome<std::shared_ptr<AiProvider>>()> buildActiveProvider;
  // Re-emits the hosted budget's own figures when a user is signed in to the
  // backend and the budget holds figures (the budget's state holder).
  std::function<void()> refreshHostedBudget;
  std::shared_ptr<AiBudgetCubit> budget;
  // None: the hosted provider is never available.
  std::shared_ptr<AiChatBackend> backend;
  // Unset: AppGeminiProvider on Qt timers and the network.
  std::function<std::shared_ptr<AiProvider>(AiHostedProviderSetup)> makeHostedProvider;
  // Session expiry, plan ids and the budget's reset month; the system's when unset.
  std::shared_ptr<WallClock> wallClock;
  std::shared_ptr<AiContextService> context;
  std::shared_ptr<ChatHistoryRepository> history;
  std::shared_ptr<AiSessionService> sessions;
  std::shared_ptr<AiToolExecutor> executor;  // required
  std::shared_ptr<AiToolRegistry> registry;
};

// The conversation as it is sent: an earlier call's long text arguments (the
// content of a document it created or edited) become a bounded excerpt, so a
// large document does not ride in every later request; the chat keeps them whole.
inline constexpr std::size_t kSentArgumentExcerpt = 500;
std::vector<ChatMessage> boundedForSending(const std::vector<ChatMessage>& messages);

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
  // A provider chosen for a request, with the label its replies carry.
  struct ResolvedProvider {
    std::shared_ptr<AiProvider> provider;
    std::string label;
    bool isAppProvided = false;
  };
  using Resolved = Result<std::optional<ResolvedProvider>, std::string>;
  // The request kept while the writer is asked about the budget fallback.
  struct HeldRequest {
    std::vector<ChatMessage> messages;
    std::string systemPrompt;
    bool fromToolTurn = false;
  };
  // What loading a conversation gathers before its one emit.
  struct LoadedConversation {
    std::vector<ChatMessage> messages;
    std::optional<ResolvedProvider> resolved;
    std::optional<ResolvedProvider> own;
    std::optional<std::string> model;
    AiContextToggles toggles = defaultAiContextToggles();
    std::string instructions;
    bool usingProjectInstructions = false;
    bool toolUse = false;
    AiToolSettings toolSettings{};
  };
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

  void registerConversationHandlers();
  void registerAgentHandlers();

  // Provider choice; a failure is the writer's text of building their own provider.
  QFuture<Resolved> resolveProvider();
  QFuture<Resolved> byokFallback();
  QFuture<Resolved> hostedProvider(std::optional<AiBackendSession> held);
  bool hostedAvailable() const;
  bool sessionExpiringSoon(const AiBackendSession& session) const;
  std::string budgetText() const;
  void updateBudgetFromProvider(const ResolvedProvider& provider);
  std::string buildSystemPrompt() const;
  void storeConversation(const std::vector<ChatMessage>& messages);
  // The project's stored user and assistant messages.
  std::vector<ChatMessage> loadConversation(const std::string& projectId);
  void clearStoredConversation(const std::string& projectId);
  QFuture<void> readProjectSettings(const std::string& projectId, std::shared_ptr<LoadedConversation> loaded);
  void storeToolUse(bool enabled);
  void storeToolSettings(const AiToolSettings& settings);
  std::string binderContext(const std::vector<AiBinderDocument>& documents) const;
  std::string nextPlanId();
  std::optional<AiSessionRecord> findSession(const std::string& projectId, const std::string& planId);
  void markSessionUndone(const std::string& projectId, const std::string& planId);

  // Streams `provider`'s reply into StreamChunkReceived / StreamCompleted;
  // a failure of the hosted one becomes AppAiStreamFailed when `hostedFallback`.
  void streamReply(const ResolvedProvider& provider, const std::vector<ChatMessage>& messages,
                   const std::string& systemPrompt, std::optional<AiThinkingLevel> level, bool hostedFallback);
  // One tool turn; the future ends with the turn (and a plan it ran).
  QFuture<void> executeToolLoop(ResolvedProvider provider, std::vector<ChatMessage> messages,
                                Emitter<AiChatState> out);
  QFuture<void> toolTurnFailed(const ResolvedProvider& provider, const std::vector<ChatMessage>& messages,
                               const std::string& systemPrompt, const AiProviderError& error,
                               Emitter<AiChatState> out);

  void runNextCall(const std::shared_ptr<PlanRun>& run);
  void finishPlan(const std::shared_ptr<PlanRun>& run);

  // Sent to itself after the current handler's emits, never inside them.
  template <class E>
  void addLater(E event) {
    QMetaObject::invokeMethod(
        this->context(), [this, event = std::move(event)]() mutable { if (!isClosed()) add(std::move(event)); },
        Qt::QueuedConnection);
  }

  AiChatBlocServices services_;
  // The one streamed reply that may be active.
  Subscription reply_;
  // The provider of the reply or tool turn in progress.
  std::optional<ResolvedProvider> activeProvider_;
  std::optional<HeldRequest> heldRequest_;
  // Given once the writer approved the budget fallback, for this holder's life.
  bool fallbackConsent_ = false;
  // Advanced by every new streamed reply and by a cancel: a reply or tool
  // turn answer of an older generation is dropped.
  int replyGeneration_ = 0;
  int turnGeneration_ = 0;
  qint64 lastPlanId_ = 0;
};

}  // namespace tellwick::ai
