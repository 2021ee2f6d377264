#pragma once

// The results the tool handlers give: every one carries the call's id and
// name, so the model can pair it with its call.

#include <QFuture>
#include <QPromise>
#include <string>

#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"

namespace tellwick::ai {

inline AiToolResult toolSucceeded(const AiToolCall& call, std::string content) {
  return AiToolResult{.toolCallId = call.id, .toolName = call.name, .success = true, .content = std::move(content)};
}

inline AiToolResult toolFailed(const AiToolCall& call, std::string content) {
  return AiToolResult{.toolCallId = call.id, .toolName = call.name, .success = false, .content = std::move(content)};
}

inline QFuture<AiToolResult> readyToolResult(AiToolResult result) {
  QPromise<AiToolResult> promise;
  promise.start();
  promise.addResult(std::move(result));
  promise.finish();
  return promise.future();
}

}  // namespace tellwick::ai
