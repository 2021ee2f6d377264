#pragma once

// The tool calls of one model reply, which the writer approves or rejects
// call by call before any of them runs. Plans live only in memory.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/ai/domain/models/ai_tool_call.h"

namespace tellwick::ai {

enum class AiActionPlanStatus { pending, approved, rejected, executing, completed, partialFailure };

struct AiActionPlan {
  std::string id{};           // the reply's arrival, microseconds since the epoch in decimal
  std::string description{};  // the reply's text, or "AI wants to make changes"
  std::vector<AiToolCall> toolCalls{};
  AiActionPlanStatus status = AiActionPlanStatus::pending;

  AiActionPlan copyWith(std::optional<std::vector<AiToolCall>> newToolCalls,
                        std::optional<AiActionPlanStatus> newStatus = std::nullopt) const {
    AiActionPlan copy = *this;
    if (newToolCalls) copy.toolCalls = std::move(*newToolCalls);
    if (newStatus) copy.status = *newStatus;
    return copy;
  }

  friend bool operator==(const AiActionPlan&, const AiActionPlan&) = default;
};

}  // namespace tellwick::ai
