#pragma once

// Cuts for the assistant's bounded texts. Lengths count UTF-16 code units,
// as the limits are written; a cut that would split a surrogate pair keeps
// one unit less, so no half character reaches the model or the conversion
// back to UTF-8.

#include <QString>
#include <cstddef>
#include <string_view>

namespace tellwick::ai {

// The UTF-16 length of UTF-8 text, without converting it.
inline std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;  // a lead byte starts a character
    if (byte >= 0xF0) ++units;           // beyond the BMP: a surrogate pair
  }
  return units;
}

inline QString leftCodeUnits(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

// The first `limit` units followed by "..." when the text was longer.
inline QString shortened(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  return leftCodeUnits(text, limit) + QStringLiteral("...");
}

}  // namespace tellwick::ai
