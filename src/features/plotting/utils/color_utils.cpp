/*
 * Turns colour text into an ARGB number and back, with one grey standing for whatever cannot be
 * read.
 */
#include "features/plotting/utils/color_utils.h"

#include <cstdio>

namespace tellwick::plotting {

namespace {

constexpr std::uint32_t kFallbackGrey = 0xFF9E9E9E;
constexpr std::size_t kMostDigits = 16;  // what a 64-bit number holds

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint32_t colorFromHex(std::string_view text) {
  std::string digits = "FF";
  const auto hash = text.find('#');
  if (hash == std::string_view::npos) {
    digits += text;
  } else {
    digits += text.substr(0, hash);
    digits += text.substr(hash + 1);
  }
  // Checked before the loop, so no digit can be shifted out of the 64 bits.
  if (digits.size() > kMostDigits) return kFallbackGrey;
  std::uint64_t number = 0;
  for (const char c : digits) {
    const int digit = hexDigit(c);
    if (digit < 0) return kFallbackGrey;
    number = (number << 4) | static_cast<std::uint64_t>(digit);
  }
  // For "#80FF0000" the number is FF80FF0000, and the cut drops the added FF, leaving 80FF0000.
  return static_cast<std::uint32_t>(number & 0xFFFFFFFFu);
}

std::string colorToHex(std::uint32_t argb) {
  // Exactly "#", six digits and the terminator; the mask below keeps it to six.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(argb & 0xFFFFFFu));
  return text;
}

}  // namespace tellwick::plotting
