#pragma once

#include <QString>

namespace tellwick {

// Upper-case Roman numerals; the decimal text below 1; no upper bound
// (4000 gives MMMM).
QString toRoman(int n);

}  // namespace tellwick
