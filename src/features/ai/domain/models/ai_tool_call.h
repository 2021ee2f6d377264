#pragma once

// One call of a tool that the model asked for, as it travels from the
// provider's reply through the user's approval to its execution.

#include <optional>
#include <string>
#include <string_view>

#include "features/ai/domain/tools/ai_tool_definition.h"
#include "platform/json/json.h"
#include "platform/result/result.h"

namespace tellwick::ai {

enum class AiToolCallStatus { pending, approved, rejected, executing, succeeded, failed };

std::string_view aiToolCallStatusName(AiToolCallStatus status);
std::optional<AiToolCallStatus> aiToolCallStatusFromName(std::string_view name);

struct AiToolCall {
  std::string id{};  // the provider's call id; the result carries it back
  std::string name{};
  Json arguments = Json::object();
  // One display line, such as "update_document_title(documentId, title)".
  std::string description{};
  AiToolRisk risk = AiToolRisk::safe;
  AiToolCallStatus status = AiToolCallStatus::pending;
  std::optional<std::string> error{};

  // A new status, and a new error when one is given: an error once set is
  // never cleared.
  AiToolCall copyWith(std::optional<AiToolCallStatus> newStatus,
                      std::optional<std::string> newError = std::nullopt) const;

  // "id", "name", "arguments", "description", "risk", "status"; the error
  // is not written.
  Json toJson() const;
  // "id" and "name" must be texts; "arguments", "description", "risk" and
  // "status" may be missing (an empty object, an empty text, safe, pending),
  // but a risk or status that names no value makes the call unreadable.
  static Result<AiToolCall, std::string> fromJson(const Json& json);

  friend bool operator==(const AiToolCall&, const AiToolCall&) = default;
};

}  // namespace tellwick::ai
