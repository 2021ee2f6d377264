#pragma once

// One tool the model may call: its name, the description the model reads,
// the JSON schema of its arguments (keys in order) and its risk.

#include <QString>

#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"

namespace tellwick::ai {

enum class AiToolRisk { safe, moderate, destructive };

struct AiToolDefinition {
  QString name;
  QString description;
  Json parameters;
  AiToolRisk risk = AiToolRisk::safe;

  bool operator==(const AiToolDefinition&) const = default;
};

}  // namespace tellwick::ai
