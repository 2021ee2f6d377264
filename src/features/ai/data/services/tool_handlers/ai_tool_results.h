#pragma once

// The results the tool handlers give: every one carries the call's id and
// name, so the model can pair it with its call.

#include <QFuture>
#include <QPromise>
#include <stdexcept>
#include <string>

#include "core/database/tables/database_error.h"

#include "features/ai/domain/models/ai_tool_call.h"
#include "features/ai/domain/models/ai_tool_result.h"

namespace tellwick::ai {

inline AiToolResult toolSucceeded(const AiToolCall& call, std::string content) {
  return AiToolResult{.toolCallId = call.id, .toolName = call.name, .success = true, .content = std::move(content)};
}

inline AiToolResult toolFailed(const AiToolCall& call, std::string content) {
  return AiToolResult{.toolCallId = call.id, .toolName = call.name, .success = false, .content = std::move(content)};
}

// A name in double quotes, as the result texts show names.
inline std::string inQuotes(const std::string& text) { return "\"" + text + "\""; }

// A database failure ends the call; the executor answers "Error executing <tool>: <error>".
[[noreturn]] inline void throwDatabaseError(const database::DatabaseError& error) {
  throw std::runtime_error(error.message());
}

inline QFuture<AiToolResult> readyToolResult(AiToolResult result) {
  QPromise<AiToolResult> promise;
  promise.start();
  promise.addResult(std::move(result));
  promise.finish();
  return promise.future();
}

}  // namespace tellwick::ai
