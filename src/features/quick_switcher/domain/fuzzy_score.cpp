/*
 * Rates a title against a query by trying the rules from strongest to weakest and taking the first
 * that holds. fuzzyScore lower-cases both texts and passes them on; callers with lower-cased texts
 * can enter at lowerFuzzyScore directly.
 */
#include "features/quick_switcher/domain/fuzzy_score.h"

#include <algorithm>

#include "features/quick_switcher/domain/quick_switcher_result.h"

namespace tellwick::quick_switcher {

QString quickSwitcherBadge(QuickSwitcherResultType type) {
  switch (type) {
    case QuickSwitcherResultType::document: return QStringLiteral("DOC");
    case QuickSwitcherResultType::character: return QStringLiteral("CHAR");
    case QuickSwitcherResultType::location: return QStringLiteral("LOC");
    case QuickSwitcherResultType::board: return QStringLiteral("BOARD");
  }
  return {};
}

namespace detail {

bool isWordSeparator(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
}

bool matchesWordBoundary(const QString& text, const QString& query) {
  // Negative when the query is longer than the text, so the loop does not run and the answer is
  // false.
  const qsizetype last = text.size() - query.size();
  for (qsizetype i = 0; i <= last; ++i) {
    if ((i == 0 || isWordSeparator(text[i - 1])) && QStringView(text).mid(i).startsWith(query)) return true;
  }
  return false;
}

double subsequenceScore(const QString& text, const QString& query) {
  if (query.isEmpty()) return 0;
  qsizetype first = -1;
  qsizetype last = -1;
  qsizetype from = 0;
  for (const QChar c : query) {
    const qsizetype at = text.indexOf(c, from);
    if (at < 0) return 0;
    if (first < 0) first = at;
    last = at;
    from = at + 1;
  }
  // "cpr" in "chapter" is found at 0, 3 and 6: a span of 7, a density of 3/7 and a score of about
  // 0.386.
  const double density = double(query.size()) / double(last - first + 1);
  return 0.3 + 0.2 * std::min(density, 1.0);
}

double lowerFuzzyScore(const QString& text, const QString& query) {
  // The order matters, as a prefix also passes the later tests. An empty query would score 0.9 on
  // any non-empty text.
  if (text == query) return 1.0;
  if (text.startsWith(query)) return 0.9;
  if (matchesWordBoundary(text, query)) return 0.75;
  if (text.contains(query)) return 0.6;
  return subsequenceScore(text, query);
}

}  // namespace detail

double fuzzyScore(const QString& text, const QString& query) {
  return detail::lowerFuzzyScore(text.toLower(), query.toLower());
}

}  // namespace tellwick::quick_switcher
