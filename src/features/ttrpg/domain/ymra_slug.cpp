#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick::ttrpg {

std::string ymraSlugify(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char raw : text) {
    char c = raw;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (space || c == '-') {
      // White space and dashes alike become one dash, never a leading one.
      if (!out.empty() && out.back() != '-') out.push_back('-');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out.push_back(c);
    }
  }
  if (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::string ymraEntityId(std::string_view prefix, std::string_view name) {
  std::string slug = ymraSlugify(name);
  for (char& c : slug) {
    if (c == '-') c = '_';
  }
  return std::string(prefix) + "_" + slug;
}

}  // namespace tellwick::ttrpg
