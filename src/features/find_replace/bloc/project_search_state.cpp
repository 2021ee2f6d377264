/*
 * Builds changed copies of the search state, compares two states and words the counts shown to the
 * writer. Equality tests the short fields first and walks the result lists last, since those can
 * be long. Two results are the same when their places agree and the title and context around them
 * do too.
 */
#include "features/find_replace/bloc/project_search_state.h"

namespace tellwick::find_replace {

namespace {

bool sameResult(const SearchResult& a, const SearchResult& b) {
  if (!(a == b)) return false;
  // Equal sources settle the question without building the titles and context strings.
  if (a.source() == b.source()) return true;
  // The contexts compare as the rows would show them.
  return a.documentTitle() == b.documentTitle() && a.contextView() == b.contextView() &&
         a.contextBeforeLength() == b.contextBeforeLength();
}

// Order counts: the same documents or matches listed in another order make the sets unequal. The
// sizes are compared first, so the indexing into b stays in range.
bool sameResults(const SearchResultSet& a, const SearchResultSet& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].documentId != b[i].documentId || a[i].results.size() != b[i].results.size()) return false;
    for (std::size_t j = 0; j < a[i].results.size(); ++j) {
      if (!sameResult(a[i].results[j], b[i].results[j])) return false;
    }
  }
  return true;
}

// Zero takes the plural, as in "0 documents".
QString plural(int n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

ProjectSearchState ProjectSearchState::copyWith(const Changes& c) const {
  ProjectSearchState next;
  next.status = c.status.value_or(status);
  next.query = c.query.value_or(query);
  next.resultsByDocument = c.resultsByDocument.value_or(resultsByDocument);
  next.totalMatchCount = c.totalMatchCount.value_or(totalMatchCount);
  next.titleMatches = c.titleMatches.value_or(titleMatches);
  // An absent message keeps the old one, so a copy made here can replace an error text but cannot
  // clear it.
  next.errorMessage = c.errorMessage ? c.errorMessage : errorMessage;
  next.caseSensitive = c.caseSensitive.value_or(caseSensitive);
  next.wholeWord = c.wholeWord.value_or(wholeWord);
  next.useRegex = c.useRegex.value_or(useRegex);
  return next;
}

bool operator==(const ProjectSearchState& a, const ProjectSearchState& b) {
  return a.status == b.status && a.query == b.query && a.totalMatchCount == b.totalMatchCount &&
         a.errorMessage == b.errorMessage && a.caseSensitive == b.caseSensitive && a.wholeWord == b.wholeWord &&
         a.useRegex == b.useRegex && a.replaceAllResult == b.replaceAllResult &&
         a.titleMatches == b.titleMatches && sameResults(a.resultsByDocument, b.resultsByDocument);
}

int countSearchResults(const SearchResultSet& results) {
  int total = 0;
  for (const DocumentSearchResults& d : results) total += static_cast<int>(d.results.size());
  return total;
}

QString searchResultsHeader(int matches, int documents) {
  return QString::number(matches) + QLatin1String(matches == 1 ? " match" : " matches") + QStringLiteral(" in ") +
         plural(documents, "document", "documents");
}

// With 3 replacements in 1 document this gives "Replaced 3 occurrences in 1 document".
QString replaceAllSummary(const ReplaceAllResult& result) {
  return QStringLiteral("Replaced ") + plural(result.totalReplacements, "occurrence", "occurrences") +
         QStringLiteral(" in ") + plural(result.documentsAffected, "document", "documents");
}

}  // namespace tellwick::find_replace
