#pragma once

// Small scanners shared by the scratchpad's line matchers: ECMAScript's white
// space and line terminators, and ASCII words matched without case (an
// ECMAScript pattern's "i" without "u" folds ASCII letters only).

#include <QStringView>
#include <initializer_list>

#include "platform/text/ecma_text.h"

namespace tellwick::scratchpad::line_scan {

inline bool isSpace(QChar c) { return exporting::serializer::isJsWhiteSpace(c); }
inline bool isTerminator(QChar c) {
  const char16_t u = c.unicode();
  return u == '\n' || u == '\r' || u == 0x2028 || u == 0x2029;
}
inline bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

inline qsizetype skipSpaces(QStringView line, qsizetype at) {
  while (at < line.size() && isSpace(line[at])) ++at;
  return at;
}

inline bool hasTerminator(QStringView line, qsizetype from, qsizetype to) {
  for (qsizetype i = from; i < to; ++i) {
    if (isTerminator(line[i])) return true;
  }
  return false;
}

// The length of the first of `words` that `line` holds at `at`, ASCII case
// ignored; 0 when none.
inline qsizetype wordAt(QStringView line, qsizetype at, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    qsizetype n = 0;
    while (word[n] != 0) {
      if (at + n >= line.size()) break;
      char16_t u = line[at + n].unicode();
      if (u >= 'A' && u <= 'Z') u = char16_t(u - 'A' + 'a');
      char16_t w = char16_t(word[n]);
      if (w >= 'A' && w <= 'Z') w = char16_t(w - 'A' + 'a');
      if (u != w) break;
      ++n;
    }
    if (word[n] == 0) return n;
  }
  return 0;
}

}  // namespace tellwick::scratchpad::line_scan
