#include "features/ai/data/services/ai_tool_executor.h"

namespace tellwick::ai {

void AiToolExecutor::startSession(const std::string& planId) {
  session_.clear();
  session_.activePlanId = planId;
}

AiSessionChanges AiToolExecutor::endSession() {
  session_.activePlanId.reset();
  // Moved out whole, so the record owns its own copies and the session starts empty.
  AiSessionChanges changes{std::move(session_.documentSnapshots), std::move(session_.createdBookmarkIds),
                           std::move(session_.createdCommentIds), std::move(session_.entitySnapshots),
                           std::move(session_.createdEntityIds),  std::move(session_.actionSummaries)};
  session_.clear();
  return changes;
}

}  // namespace tellwick::ai
