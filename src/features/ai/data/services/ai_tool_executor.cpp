#include "features/ai/data/services/ai_tool_executor.h"

namespace tellwick::ai {

void AiToolExecutor::startSession(const std::string& planId) {
  session_.clear();
  session_.activePlanId = planId;
}

AiSessionChanges AiToolExecutor::endSession() {
  session_.activePlanId.reset();
  // Moved out whole, so the caller owns its own copies and the session starts empty.
  AiSessionChanges changes = std::move(static_cast<AiSessionChanges&>(session_));
  session_.clear();
  return changes;
}

}  // namespace tellwick::ai
