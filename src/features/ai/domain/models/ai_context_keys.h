#pragma once

// The assistant's four context switches: which project summaries go into
// its system prompt. Kept per project in the preferences and in the chat's
// state, always in this order.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tellwick::ai {

// The four context keys, in order, with their switch in a new chat.
inline constexpr std::array<std::pair<std::string_view, bool>, 4> kAiContextKeys = {{
    {"characters", true},
    {"locations", false},
    {"plotBeats", false},
    {"previousChapters", false},
}};

// One of the four keys.
bool isAiContextKey(std::string_view key);

// The context switches in their order: key and whether it is on.
using AiContextToggles = std::vector<std::pair<std::string, bool>>;

// "characters" on; "locations", "plotBeats", "previousChapters" off.
AiContextToggles defaultAiContextToggles();
// An absent key counts as off.
bool contextToggleOn(const AiContextToggles& toggles, const std::string& key);
// The key set to `on`, in its place, or added at the end.
AiContextToggles withContextToggle(AiContextToggles toggles, const std::string& key, bool on);

}  // namespace tellwick::ai
