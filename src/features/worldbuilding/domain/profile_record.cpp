/*
 * Compares two texts byte by byte with only A to Z folded, so letters outside ASCII must match
 * exactly.
 */
#include "features/worldbuilding/domain/profile_record.h"

#include <algorithm>

namespace tellwick::worldbuilding {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes are compared first because std::equal reads as many chars from b as a holds.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace tellwick::worldbuilding
