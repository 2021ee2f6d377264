#pragma once

// The agent mode's limits and trust level, kept in the chat's state and
// applied by its plan execution and tool loop; stored as one JSON object by
// the configuration store and edited in the chat panel.

#include <QString>
#include <optional>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::ai {

// confirmAll: every plan waits for the writer's approval; autoApprove: a plan
// runs at once unless one of its calls is destructive.
enum class AiTrustLevel { confirmAll, autoApprove };
QString toString(AiTrustLevel level);  // "confirmAll"
std::optional<AiTrustLevel> aiTrustLevelFromName(const QString& name);

struct AiToolSettings {
  int maxTurns = 3;             // below 1: 20
  int maxToolCallsPerTurn = 10;  // below 1: every call of a plan
  AiTrustLevel trustLevel = AiTrustLevel::confirmAll;
  bool customBlockSafeguard = true;

  AiToolSettings copyWith(std::optional<int> maxTurns = {}, std::optional<int> maxToolCallsPerTurn = {},
                          std::optional<AiTrustLevel> trustLevel = {},
                          std::optional<bool> customBlockSafeguard = {}) const;

  // {"maxTurns", "maxToolCallsPerTurn", "trustLevel", "customBlockSafeguard"}, in that order.
  Json toJson() const;
  // A missing or null key takes its default; a value of the wrong kind, or a
  // trust level that is neither name, fails.
  static Result<AiToolSettings, QString> fromJson(const Json& json);

  friend bool operator==(const AiToolSettings&, const AiToolSettings&) = default;
};

}  // namespace tellwick::ai
