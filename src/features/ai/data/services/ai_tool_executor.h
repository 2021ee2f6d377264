#pragma once

// Carries out the model's tool calls. While a plan runs, its session records
// what the plan changed, so that the finished plan can become one undoable
// record.

#include <map>
#include <string>
#include <vector>

#include "features/ai/domain/models/ai_tool_session_context.h"

namespace tellwick::ai {

// What one plan changed, copied out of the session when it ends.
struct AiSessionChanges {
  std::map<std::string, std::string> documentSnapshots{};
  std::vector<std::string> createdBookmarkIds{};
  std::vector<std::string> createdCommentIds{};
  std::map<std::string, std::string> entitySnapshots{};
  std::map<std::string, std::vector<std::string>> createdEntityIds{};
  std::vector<std::string> actionSummaries{};
};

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
