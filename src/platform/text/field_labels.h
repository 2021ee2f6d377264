#pragma once

// The short game terms among a block's field keys, shown as they are
// printed in rule books: "ac" is "AC", not "Ac".

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace tellwick {

inline std::optional<QString> fieldAbbreviation(QStringView key) {
  static constexpr std::array<const char*, 13> kTerms{"ac", "hp", "cr", "xp", "dc", "pb", "str",
                                                      "dex", "con", "int", "wis", "cha", "npc"};
  for (const char* term : kTerms) {
    if (key.compare(QLatin1String(term), Qt::CaseInsensitive) == 0) return QString::fromLatin1(term).toUpper();
  }
  return std::nullopt;
}

}  // namespace tellwick
