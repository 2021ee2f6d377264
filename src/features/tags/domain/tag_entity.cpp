/*
 * Reads tag colours from hex text, makes changed copies of a tag and holds the fixed palette.
 */
#include "features/tags/domain/tag_entity.h"

#include <utility>

namespace tellwick::tags {

namespace {

// Each digit shifts the value by four bits: "1e" gives 1 * 16 + 14 = 30. One bad character rejects
// the whole text.
std::optional<Argb> tagHexValue(std::string_view digits) {
  Argb value = 0;
  for (char c : digits) {
    int digit = 0;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = (value << 4) | static_cast<Argb>(digit);
  }
  return value;
}

}  // namespace

std::optional<Argb> parseTagColor(std::string_view text) {
  std::string digits(text);
  if (const auto hash = digits.find('#'); hash != std::string::npos) digits.erase(hash, 1);
  if (digits.size() == 6) {
    const auto rgb = tagHexValue(digits);
    // Six digits carry no alpha, so it is set to opaque: "#1E88E5" becomes 0xFF1E88E5. Eight
    // digits are taken as they stand, alpha first.
    return rgb ? std::optional<Argb>(0xFF000000u | *rgb) : std::nullopt;
  }
  if (digits.size() == 8) return tagHexValue(digits);
  return std::nullopt;
}

TagEntity TagEntity::copyWith(std::optional<std::string> newName, std::optional<std::string> newColor,
                              bool clearColor) const {
  TagEntity copy = *this;
  if (newName) copy.name = std::move(*newName);
  // Clearing wins over a new colour; without either, the old one stays.
  if (clearColor) copy.color.reset();
  else if (newColor) copy.color = std::move(newColor);
  return copy;
}

// Built on the first call and shared after that, so the reference stays valid.
const std::array<TagColor, 10>& tagColorPalette() {
  static const std::array<TagColor, 10> palette = {{
      {"Red", "#E53935"},
      {"Orange", "#FB8C00"},
      {"Yellow", "#FDD835"},
      {"Green", "#43A047"},
      {"Teal", "#00897B"},
      {"Blue", "#1E88E5"},
      {"Indigo", "#3949AB"},
      {"Purple", "#8E24AA"},
      {"Pink", "#D81B60"},
      {"Brown", "#6D4C41"},
  }};
  return palette;
}

}  // namespace tellwick::tags
