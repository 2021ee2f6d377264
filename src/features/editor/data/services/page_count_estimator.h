#pragma once

// The page estimate of the editor toolbar: characters at 3410 a page, to one
// decimal, never between 0 and 0.1 for a document that has any text.

#include <QString>

namespace tellwick::editing {

class PageCountEstimator {
 public:
  static constexpr int kCharactersPerPage = 3410;

  static double estimate(int characterCount);
  // "~0 pg", "~0.1 pg", "~1 pg", "~1.5 pg".
  static QString label(int characterCount);
};

}  // namespace tellwick::editing
