/*
 * Writes a number in Roman numerals by taking away the largest value that still fits, again and
 * again.
 */
#include "platform/text/roman_numerals.h"

#include <array>
#include <utility>

namespace tellwick {

QString toRoman(int n) {
  if (n < 1) return QString::number(n);
  // The order from large to small is required, as each value is used up before the next is tried.
  // The subtractive pairs have entries of their own, so 9 becomes IX before V is reached.
  static const std::array<std::pair<int, const char*>, 13> numerals{{{1000, "M"},
                                                                    {900, "CM"},
                                                                    {500, "D"},
                                                                    {400, "CD"},
                                                                    {100, "C"},
                                                                    {90, "XC"},
                                                                    {50, "L"},
                                                                    {40, "XL"},
                                                                    {10, "X"},
                                                                    {9, "IX"},
                                                                    {5, "V"},
                                                                    {4, "IV"},
                                                                    {1, "I"}}};
  QString out;
  for (const auto& [value, letters] : numerals) {
    // 1994 gives M (994 left), CM (94), XC (4) and IV (0). Larger numbers simply repeat M.
    while (n >= value) {
      out += QLatin1String(letters);
      n -= value;
    }
  }
  return out;
}

}  // namespace tellwick
