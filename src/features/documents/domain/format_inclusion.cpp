/*
 * Converts compile targets to and from their stored names through one array.
 */
#include "features/documents/domain/format_inclusion.h"

#include <array>

namespace tellwick::binder {

namespace {

// Indexed by the enum value in both directions, so the names must keep the enum's order:
// "ebookOnly" is at 2, which is cast back to ebookOnly.
constexpr std::array<std::string_view, 4> kInclusionNames = {"all", "printOnly", "ebookOnly", "none"};

}  // namespace

std::string formatInclusionName(FormatInclusion inclusion) {
  return std::string(kInclusionNames[static_cast<std::size_t>(inclusion)]);
}

FormatInclusion formatInclusionFromString(const std::optional<std::string_view>& text) {
  if (!text) return FormatInclusion::all;
  for (std::size_t i = 0; i < kInclusionNames.size(); ++i) {
    if (kInclusionNames[i] == *text) return static_cast<FormatInclusion>(i);
  }
  return FormatInclusion::all;
}

std::string toString(FormatInclusion inclusion) { return "FormatInclusion." + formatInclusionName(inclusion); }

}  // namespace tellwick::binder
