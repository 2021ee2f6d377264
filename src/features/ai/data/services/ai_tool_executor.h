#pragma once

// Carries out the model's tool calls. While a plan runs, its session records
// what the plan changed, so that the finished plan can become one undoable
// record.

#include <string>

#include "features/ai/domain/models/ai_tool_session_context.h"

namespace tellwick::ai {

class AiToolExecutor {
 public:
  // Starts recording for the plan, from nothing.
  void startSession(const std::string& planId);
  // Stops recording and hands over what was recorded; the session is empty afterwards.
  AiSessionChanges endSession();

  AiToolSessionContext& sessionContext() { return session_; }
  const AiToolSessionContext& sessionContext() const { return session_; }

 private:
  AiToolSessionContext session_;
};

}  // namespace tellwick::ai
