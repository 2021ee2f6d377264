#pragma once

// For which outputs an item is compiled, kept by name under the metadata key
// "formatInclusion". `none` goes with the item's include-in-compile flag
// being off.

#include <optional>
#include <string>
#include <string_view>

namespace tellwick::binder {

enum class FormatInclusion { all, printOnly, ebookOnly, none };

std::string formatInclusionName(FormatInclusion inclusion);
// No text, or a text that names no value (names are compared exactly), is all.
FormatInclusion formatInclusionFromString(const std::optional<std::string_view>& text);

// The text form "FormatInclusion.<name>".
std::string toString(FormatInclusion inclusion);

}  // namespace tellwick::binder
