#pragma once

// A reader's fixed pattern as written in ECMAScript beside the way the reader
// runs it, so a test can run both over the same texts (in Node.js and here)
// and compare every match.

#include <QString>
#include <vector>

#include "platform/text/ecma_pattern.h"

namespace tellwick::importing {

struct PatternTranslation {
  QString name;
  QString ecmaScript;
  QString flags;  // "m" for multi-line, else empty
  // Every match in `text`, left to right, as the reader runs the pattern.
  std::vector<exporting::PatternMatch> (*matchAll)(const QString& text);
};

}  // namespace tellwick::importing
