#pragma once

// The stored names of the assistant's enumerations, listed in value order.

#include <cstddef>
#include <optional>
#include <string_view>

namespace tellwick::ai {

template <class E, std::size_t N>
std::optional<E> enumFromName(const std::string_view (&names)[N], std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace tellwick::ai
