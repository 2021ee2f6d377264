/*
 * Turns an item's number into its numeral; the lowercase styles are the uppercase result put
 * through toLower, so both cases share one algorithm.
 */
#include "brava_editor/presentation/list_numerals.h"

#include <stdexcept>

namespace tellwick::editor {

namespace {

QString numeralsAlpha(int n) {
  QString out;
  while (n > 0) {
    // There is no zero digit, so stepping down first maps 1 to A and 26 to Z. 28 becomes 27,
    // giving B with 1 left, then A: "AB".
    --n;
    out.prepend(QChar(u'A' + n % 26));
    n /= 26;
  }
  return out;
}

QString numeralsRoman(int n) {
  if (n < 1) throw std::invalid_argument("Roman numerals are only defined for positive integers");
  if (n > 3999) return QString::number(n);
  // Largest first, with the subtractive pairs among them, so the greedy loop below turns 1994 into
  // M, CM, XC, IV.
  static const std::pair<int, const char*> table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                                      {90, "XC"},  {50, "L"},   {40, "XL"}, {10, "X"},   {9, "IX"},
                                                      {5, "V"},    {4, "IV"},   {1, "I"}};
  QString out;
  for (const auto& [value, letters] : table) {
    while (n >= value) {
      out += QLatin1String(letters);
      n -= value;
    }
  }
  return out;
}

}  // namespace

QString listItemNumeral(int number, OrderedListNumeralStyle style) {
  switch (style) {
    case OrderedListNumeralStyle::arabic: return QString::number(number);
    case OrderedListNumeralStyle::upperAlpha: return numeralsAlpha(number);
    case OrderedListNumeralStyle::lowerAlpha: return numeralsAlpha(number).toLower();
    case OrderedListNumeralStyle::upperRoman: return numeralsRoman(number);
    case OrderedListNumeralStyle::lowerRoman: return numeralsRoman(number).toLower();
  }
  return QString::number(number);
}

}  // namespace tellwick::editor
