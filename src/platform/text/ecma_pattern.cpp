/*
 * Rewrites a user's pattern into one QRegularExpression reads, runs it over a text and fills
 * replacement texts from the matches. translateUserPattern works character by character,
 * compileUserPattern compiles its result, and both findAll functions drive scanMatches with a
 * callback that stores what they need. A search that fails part way gives no result at all, not a
 * partial list. expandCaptures needs only one stored match, neither the expression nor the text.
 */
#include "platform/text/ecma_pattern.h"

#include <optional>

#include <QRegularExpressionMatch>

namespace tellwick::exporting {

namespace {

// The characters a user's "." does not match.
const QString kUserLineBreakClass = QStringLiteral("[^\\n\\r\\x{2028}\\x{2029}]");

bool userPatternIsHexDigit(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

}  // namespace

// A single pass that rewrites some constructs and copies the rest. inClass tells whether the
// position is inside a character class, where ".", "$" and "^" are copied unchanged.
std::optional<QString> translateUserPattern(const QString& pattern, int matchLimit) {
  // PCRE honours this setting only at the very start of a pattern, so it must come before anything
  // translated.
  QString out = QStringLiteral("(*LIMIT_MATCH=%1)").arg(matchLimit);
  out.reserve(pattern.size() * 2 + out.size());
  bool inClass = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('\\')) {
      if (i + 1 >= pattern.size()) return std::nullopt;
      const QChar next = pattern[i + 1];
      // \uXXXX and \u{X…} are the user's code-unit escapes.
      if (next == QLatin1Char('u')) {
        if (i + 2 < pattern.size() && pattern[i + 2] == QLatin1Char('{')) {
          const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 3);
          if (close < 0) return std::nullopt;
          out += QStringLiteral("\\x{") + pattern.mid(i + 3, close - i - 3) + QLatin1Char('}');
          i = close;
          continue;
        }
        if (i + 5 < pattern.size() && userPatternIsHexDigit(pattern[i + 2]) && userPatternIsHexDigit(pattern[i + 3]) &&
            userPatternIsHexDigit(pattern[i + 4]) && userPatternIsHexDigit(pattern[i + 5])) {
          out += QStringLiteral("\\x{") + pattern.mid(i + 2, 4) + QLatin1Char('}');
          i += 5;
          continue;
        }
        // Without digits it is the letter itself.
        out += QLatin1Char('u');
        ++i;
        continue;
      }
      // Other escapes are copied as a pair, so an escaped bracket or dot never reaches the cases
      // below.
      out += c;
      out += next;
      ++i;
      continue;
    }
    if (inClass) {
      if (c == QLatin1Char(']')) inClass = false;
      out += c;
      continue;
    }
    if (c == QLatin1Char('[')) {
      // "[]" matches nothing and "[^]" anything.
      if (pattern.mid(i, 2) == QLatin1String("[]")) {
        // PCRE takes a "]" in this place as the first member of the class and reads on, so both
        // forms need a replacement.
        out += QStringLiteral("(?!)");
        ++i;
        continue;
      }
      if (pattern.mid(i, 3) == QLatin1String("[^]")) {
        out += QStringLiteral("[\\s\\S]");
        i += 2;
        continue;
      }
      inClass = true;
      out += c;
      // A "]" right after "[" or "[^" closes the class for the user.
      continue;
    }
    if (c == QLatin1Char('.')) {
      out += kUserLineBreakClass;
    } else if (c == QLatin1Char('$')) {
      // In PCRE a plain "$" also matches before a line break that ends the text.
      out += QStringLiteral("\\z");
    } else if (c == QLatin1Char('^')) {
      out += QStringLiteral("\\A");
    } else {
      out += c;
    }
  }
  if (inClass) return std::nullopt;
  return out;
}

std::optional<QRegularExpression> compileUserPattern(const QString& pattern) {
  const std::optional<QString> translated = translateUserPattern(pattern);
  if (!translated) return std::nullopt;
  QRegularExpression expression(*translated);
  if (!expression.isValid()) return std::nullopt;
  return expression;
}

namespace {

// The one loop behind both readings: every match left to right, one
// character on after an empty one; false when the match limit was reached.
template <class OnMatch>
bool scanMatches(const QRegularExpression& expression, const QString& text, OnMatch onMatch,
                 std::optional<bool> validUtf16 = std::nullopt) {
  qsizetype offset = 0;
  // Checked once here (or by the caller, once per text): unchecked, the
  // engine checks the whole text on every call, which made a common word's
  // thousands of matches quadratic.
  const bool valid = validUtf16 ? *validUtf16 : QStringView(text).isValidUtf16();
  // Skipping the check on malformed UTF-16 is undefined behaviour in PCRE, so a caller may pass
  // true only for a text that was checked.
  const QRegularExpression::MatchOptions options =
      valid ? QRegularExpression::DontCheckSubjectStringMatchOption : QRegularExpression::NoMatchOption;
  // "<=" lets an empty match at the very end be found: a* over "baa" gives an empty match at 0,
  // "aa" at 1 and an empty one at 3, then offset 4 ends the loop.
  while (offset <= text.size()) {
    const QRegularExpressionMatch m = expression.match(text, offset, QRegularExpression::NormalMatch, options);
    // Tested before hasMatch, which is false here too and would make a failed search look
    // finished.
    if (!m.isValid()) return false;
    if (!m.hasMatch()) break;
    onMatch(m);
    qsizetype next = m.capturedEnd(0);
    if (m.capturedLength(0) == 0) {
      // An empty match moves on by one character, never inside a surrogate pair.
      next += (next < text.size() && text[next].isHighSurrogate() && next + 1 < text.size()) ? 2 : 1;
    }
    offset = next;
  }
  return true;
}

}  // namespace

std::optional<std::vector<PatternMatch>> findAllMatches(const QRegularExpression& expression, const QString& text) {
  std::vector<PatternMatch> matches;
  const int groups = expression.captureCount();
  const bool complete = scanMatches(expression, text, [&](const QRegularExpressionMatch& m) {
    PatternMatch found{static_cast<int>(m.capturedStart(0)), static_cast<int>(m.capturedLength(0)), {}};
    for (int g = 0; g <= groups; ++g) found.captures << m.captured(g);
    matches.push_back(std::move(found));
  });
  if (!complete) return std::nullopt;
  return matches;
}

std::optional<std::vector<MatchSpan>> findAllMatchSpans(const QRegularExpression& expression, const QString& text,
                                                        std::optional<bool> validUtf16) {
  std::vector<MatchSpan> spans;
  const bool complete = scanMatches(
      expression, text,
      [&](const QRegularExpressionMatch& m) {
        spans.push_back({static_cast<int>(m.capturedStart(0)), static_cast<int>(m.capturedLength(0))});
      },
      validUtf16);
  if (!complete) return std::nullopt;
  return spans;
}

QString expandCaptures(const QString& replacement, const PatternMatch& match) {
  if (!replacement.contains(QLatin1Char('$'))) return replacement;
  QString out;
  out.reserve(replacement.size());
  for (qsizetype i = 0; i < replacement.size(); ++i) {
    const QChar c = replacement[i];
    qsizetype j = i + 1;
    // Takes the whole run of digits: with two groups, "$12" means group 12 and stays as written,
    // not group 1 followed by "2". isDigit also accepts digits of other scripts, hence the ASCII
    // bound.
    while (c == QLatin1Char('$') && j < replacement.size() && replacement[j].isDigit() &&
           replacement[j].unicode() < 128) {
      ++j;
    }
    if (c != QLatin1Char('$') || j == i + 1) {
      out += c;
      continue;
    }
    bool ok = false;
    const int k = replacement.mid(i + 1, j - i - 1).toInt(&ok);
    // ok is false when the number overflows an int.
    if (ok && k >= 0 && k < match.captures.size()) {
      out += match.captures[k];
    } else {
      out += QStringView(replacement).mid(i, j - i);
    }
    i = j - 1;
  }
  return out;
}

}  // namespace tellwick::exporting
