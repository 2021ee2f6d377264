/*
 * Starts, reads and sets the ordered switch lists. Reading and setting both stop at the first
 * entry with the key, so a duplicate further back would have no effect.
 */
#include "features/ai/domain/models/ai_context_keys.h"

#include <algorithm>

namespace tellwick::ai {

bool isAiContextKey(std::string_view key) {
  return std::any_of(kAiContextKeys.begin(), kAiContextKeys.end(), [key](const auto& k) { return k.first == key; });
}

AiContextToggles defaultAiContextToggles() {
  AiContextToggles toggles;
  for (const auto& [key, on] : kAiContextKeys) toggles.emplace_back(std::string(key), on);
  return toggles;
}

bool contextToggleOn(const AiContextToggles& toggles, const std::string& key) {
  auto found = std::find_if(toggles.begin(), toggles.end(), [&key](const auto& t) { return t.first == key; });
  return found != toggles.end() && found->second;
}

// Takes the list by value, so the caller's list changes only if the result is assigned back to it.
// The key is not checked against the four known ones.
AiContextToggles withContextToggle(AiContextToggles toggles, const std::string& key, bool on) {
  auto found = std::find_if(toggles.begin(), toggles.end(), [&key](const auto& t) { return t.first == key; });
  if (found != toggles.end()) {
    found->second = on;
  } else {
    toggles.emplace_back(key, on);
  }
  return toggles;
}

}  // namespace tellwick::ai
