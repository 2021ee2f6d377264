/*
 * Turns a tool's risk into its text and back through one table, whose order must match AiToolRisk
 * because the enum value is the index.
 */
#include "features/ai/domain/tools/ai_tool_definition.h"

#include "features/ai/domain/models/enum_names.h"

namespace tellwick::ai {

namespace {

constexpr std::string_view kRiskNames[] = {"safe", "moderate", "destructive"};

}  // namespace

std::string_view aiToolRiskName(AiToolRisk risk) { return kRiskNames[static_cast<int>(risk)]; }

std::optional<AiToolRisk> aiToolRiskFromName(std::string_view name) {
  return enumFromName<AiToolRisk>(kRiskNames, name);
}

}  // namespace tellwick::ai
