/*
 * Makes the next chat state from the current one: copyWith copies the whole state and then lays
 * the given changes over the copy, so the state it is called on stays as it was. The take
 * overloads handle plain and optional fields; ClearableChange handles the two that can also be
 * emptied.
 */
#include "features/ai/bloc/ai_chat_state.h"

namespace tellwick::ai {

namespace {

template <class T>
void take(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

// An optional field keeps its value for a missing or none change.
template <class T>
void take(std::optional<T>& field, const std::optional<T>& change) {
  if (change) field = *change;
}

}  // namespace

AiChatState AiChatState::copyWith(const AiChatStateChanges& c) const {
  AiChatState s = *this;
  // A field added to AiChatState and AiChatStateChanges needs its own line here, or its change is
  // silently lost.
  take(s.messages, c.messages);
  take(s.isStreaming, c.isStreaming);
  take(s.streamBuffer, c.streamBuffer);
  take(s.contextToggles, c.contextToggles);
  // With an error "x", no change keeps "x", a new text replaces it and kClearField leaves none.
  s.error = c.error.applyTo(error);
  take(s.projectId, c.projectId);
  take(s.documentText, c.documentText);
  take(s.projectTitle, c.projectTitle);
  take(s.providerName, c.providerName);
  take(s.modelName, c.modelName);
  take(s.characterContext, c.characterContext);
  take(s.locationContext, c.locationContext);
  take(s.plotContext, c.plotContext);
  take(s.previousChaptersContext, c.previousChaptersContext);
  take(s.customInstructions, c.customInstructions);
  take(s.currentDocumentId, c.currentDocumentId);
  take(s.isLoadingContext, c.isLoadingContext);
  take(s.contextCounts, c.contextCounts);
  take(s.toolUseEnabled, c.toolUseEnabled);
  s.pendingPlan = c.pendingPlan.applyTo(pendingPlan);
  take(s.isExecutingTools, c.isExecutingTools);
  take(s.toolResults, c.toolResults);
  take(s.toolLoopTurn, c.toolLoopTurn);
  take(s.toolSettings, c.toolSettings);
  take(s.isConfigured, c.isConfigured);
  take(s.isUsingProjectInstructions, c.isUsingProjectInstructions);
  take(s.availableModels, c.availableModels);
  take(s.providerStatus, c.providerStatus);
  take(s.appAiAvailable, c.appAiAvailable);
  take(s.budgetFallbackPending, c.budgetFallbackPending);
  return s;
}

}  // namespace tellwick::ai
