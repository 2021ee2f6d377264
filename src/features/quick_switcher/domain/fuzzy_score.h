#pragma once

// How well a title answers a typed query, from 0 (not at all) to 1 (the same
// text), both lower-cased with full case mapping first.

#include <QChar>
#include <QString>

namespace tellwick::quick_switcher {

// 1.0 equal; 0.9 a prefix; 0.75 at a word's start; 0.6 anywhere; else the
// subsequence score (0, or above 0.3 up to 0.5).
double fuzzyScore(const QString& text, const QString& query);

// The rules fuzzyScore is made of, on texts already lower-cased.
namespace detail {
// Space, "-", "_" and "." only.
bool isWordSeparator(QChar c);
// The query stands at the start of the text or right after a separator.
bool matchesWordBoundary(const QString& text, const QString& query);
// The leftmost greedy match of the query's characters in order:
// 0.3 + 0.2 × min(query length / matched span, 1); 0 when one is missing.
double subsequenceScore(const QString& text, const QString& query);
// fuzzyScore of texts already lower-cased.
double lowerFuzzyScore(const QString& text, const QString& query);
}  // namespace detail

}  // namespace tellwick::quick_switcher
