#include "features/ttrpg/domain/ymra_slug.h"

#include <QString>

#include "platform/text/ecma_text.h"

namespace tellwick::ttrpg {

std::string ymraSlugify(std::string_view text) {
  // Full Unicode lower-casing first, so the Kelvin sign becomes "k" and a
  // dotted capital I an "i" whose combining dot is then dropped.
  const QString lowered = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower();
  std::string out;
  out.reserve(static_cast<std::size_t>(lowered.size()));
  for (const QChar c : lowered) {
    const char16_t u = c.unicode();
    if (u == '-' || exporting::serializer::isJsWhiteSpace(c)) {
      // White space and dashes alike become one dash, never a leading one;
      // removed characters in between do not split a run.
      if (!out.empty() && out.back() != '-') out.push_back('-');
    } else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
      out.push_back(static_cast<char>(u));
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
