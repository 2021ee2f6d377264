#pragma once

// The toolbar's page estimate: 3410 characters to a page, one decimal, and
// never less than a tenth of a page for a document that has any text.

#include <QString>

namespace tellwick::editing {

class PageCountEstimator {
 public:
  static constexpr double kCharactersPerPage = 3410;
  static double estimate(qint64 characterCount);
  // "~1 pg", "~1.5 pg".
  static QString label(qint64 characterCount);
};

}  // namespace tellwick::editing
