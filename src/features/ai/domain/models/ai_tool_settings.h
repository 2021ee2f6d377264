#pragma once

// The agent mode's limits and trust level, kept in the chat's state and
// applied by its plan execution and tool loop.

namespace tellwick::ai {

enum class AiTrustLevel { confirmAll, autoApprove };

struct AiToolSettings {
  int maxTurns = 3;             // below 1: 20
  int maxToolCallsPerTurn = 10;  // below 1: every call of a plan
  AiTrustLevel trustLevel = AiTrustLevel::confirmAll;
  bool customBlockSafeguard = true;

  friend bool operator==(const AiToolSettings&, const AiToolSettings&) = default;
};

}  // namespace tellwick::ai
