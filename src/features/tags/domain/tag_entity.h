#pragma once

// A named, optionally coloured label of one project, and the tag palette.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::tags {

// A colour as 0xAARRGGBB.
using Argb = std::uint32_t;

// "#RRGGBB" (opaque) or "#AARRGGBB" (alpha first); the first "#" may stand
// anywhere or be missing. Anything else gives none, never an error.
std::optional<Argb> parseTagColor(std::string_view text);

struct TagEntity {
  std::string id;
  std::string projectId;
  std::string name;  // as typed: neither trimmed nor unique
  std::optional<std::string> color;
  std::int64_t sortOrder = 0;
  DateTime createdAt;

  // `clearColor` wins over `color`; id, project, order and time never change.
  TagEntity copyWith(std::optional<std::string> newName = std::nullopt,
                     std::optional<std::string> newColor = std::nullopt, bool clearColor = false) const;
  // No fallback: each view chooses what a tag without colour shows.
  std::optional<Argb> colorValue() const { return color ? parseTagColor(*color) : std::nullopt; }

  friend bool operator==(const TagEntity&, const TagEntity&) = default;
};

struct TagColor {
  const char* name;  // what a screen reader says for its swatch
  const char* hex;   // "#" and six digits
  Argb color() const { return parseTagColor(hex).value_or(0xFF000000u); }
};

// The ten colours both colour choosers show, in this order.
const std::array<TagColor, 10>& tagColorPalette();

}  // namespace tellwick::tags
