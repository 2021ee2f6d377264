#pragma once

// One tool call a model asked for, as it travels from a provider's reply to
// the plan the writer approves.

#include <QString>
#include <optional>

#include "features/ai/domain/models/ai_tool_definition.h"
#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"

namespace tellwick::ai {

enum class AiToolCallStatus { pending, approved, rejected, executing, succeeded, failed };

struct AiToolCall {
  QString id;
  QString name;
  Json arguments = Json::object();  // the model's argument object, keys in its order
  QString description;              // "name(k1, k2)"
  AiToolRisk risk = AiToolRisk::safe;
  AiToolCallStatus status = AiToolCallStatus::pending;
  std::optional<QString> error;

  bool operator==(const AiToolCall&) const = default;
};

}  // namespace tellwick::ai
