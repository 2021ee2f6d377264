#pragma once

// What a tool call gave, sent back to the model as a tool-result message: the
// tool's output, or the error text of a call that failed or did not run.

#include <string>

namespace tellwick::ai {

struct AiToolResult {
  std::string toolCallId{};
  std::string toolName{};
  bool success = false;
  std::string content{};

  friend bool operator==(const AiToolResult&, const AiToolResult&) = default;
};

}  // namespace tellwick::ai
