#pragma once

// The plotline colour text: "#" and six upper-case hexadecimal digits
// (RRGGBB). Colours are 32-bit ARGB. Every plotting and timeline view that
// paints a plotline reads its colour through colorFromHex.

#include <cstdint>
#include <string>
#include <string_view>

namespace tellwick::plotting {

// The first "#" (wherever it stands) is removed and "FF" put in front, so six
// digits are opaque and eight keep their own alpha; the low 32 bits of the
// number are the colour. Never fails: a text that is no hexadecimal number,
// or more than 16 digits with the "FF", gives opaque grey 0xFF9E9E9E,
// whatever wrote it (sync, the assistant).
std::uint32_t colorFromHex(std::string_view text);
// "#" and the red, green and blue digits; the alpha is dropped.
std::string colorToHex(std::uint32_t argb);

}  // namespace tellwick::plotting
