#pragma once

// One tool the assistant's model may call: its name, the description the
// model reads, the JSON schema of its arguments and how much harm a call can
// do. The schema keeps its keys in the order written, so the model sees the
// catalogue exactly as it stands in the resource.

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace tellwick::ai {

enum class AiToolRisk { safe, moderate, destructive };

// "safe", "moderate", "destructive": the form in tool-call JSON.
std::string_view aiToolRiskName(AiToolRisk risk);
std::optional<AiToolRisk> aiToolRiskFromName(std::string_view name);

struct AiToolDefinition {
  std::string name{};
  std::string description{};
  Json parameters = Json::object();
  AiToolRisk risk = AiToolRisk::safe;

  friend bool operator==(const AiToolDefinition&, const AiToolDefinition&) = default;
};

}  // namespace tellwick::ai
