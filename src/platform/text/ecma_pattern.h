#pragma once

// Patterns that users write (find and replace rules, searches) in the form
// they know from ECMAScript: "^" and "$" only at the ends of the whole text,
// "." never across a line break, \uXXXX escapes. They are translated for
// QRegularExpression and each runs under a match limit, so a runaway pattern
// is given up on, not waited on.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tellwick::exporting {

// The steps of a pattern search bound each user pattern's work.
inline constexpr int kReplacementMatchLimit = 1'000'000;

// A user pattern in the form QRegularExpression reads; none when it cannot be
// translated. The match limit is part of the pattern.
std::optional<QString> translateUserPattern(const QString& pattern, int matchLimit = kReplacementMatchLimit);

// The user pattern compiled as the compile runs it; none when the compile
// would skip it (it cannot be translated or does not compile).
std::optional<QRegularExpression> compileUserPattern(const QString& pattern);

struct PatternMatch {
  int start = 0;
  int length = 0;
  QStringList captures;  // 0 the whole match; empty for groups that took no part
};

// Every match of `expression` in `text`, left to right; none when the search
// failed (its match limit reached).
std::optional<std::vector<PatternMatch>> findAllMatches(const QRegularExpression& expression, const QString& text);

struct MatchSpan {
  int start = 0;
  int length = 0;
  friend bool operator==(const MatchSpan&, const MatchSpan&) = default;
};

// The same matches without their captured texts (a search that only needs
// where they are: no strings made per match).
// `validUtf16`, when the caller has checked the text once (QStringView::isValidUtf16), spares the check.
std::optional<std::vector<MatchSpan>> findAllMatchSpans(const QRegularExpression& expression, const QString& text,
                                                        std::optional<bool> validUtf16 = std::nullopt);

// "$0" the whole match, "$k" group k; references beyond the groups stay as written.
QString expandCaptures(const QString& replacement, const PatternMatch& match);

}  // namespace tellwick::exporting
