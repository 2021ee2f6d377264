#pragma once

// The patterns of a project search and the matching of its documents.
//
// A query is matched the way the writer's regular expressions are written
// everywhere in the app: ECMAScript rules without Unicode mode ("^" and "$"
// only at the ends of the text searched, "." never across a line break,
// ASCII "\w" and "\b"). A literal query is escaped, and without case
// sensitivity each of its characters matches exactly the characters that
// ECMAScript's case folding makes equal to it (so "k" does not match the
// Kelvin sign, nor "ß" the capital "ẞ"). Every pattern carries the match
// limit, so a runaway one ends as "no match" instead of freezing.

#include <QRegularExpression>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "features/find_replace/domain/entities/search_result.h"
#include "platform/text/ecma_pattern.h"

namespace tellwick::find_replace {

// None when the pattern does not compile (or cannot be translated).
std::optional<QRegularExpression> buildSearchPattern(const QString& query, const SearchOptions& options);

using TextMatch = exporting::MatchSpan;

// Every match left to right, one character on after an empty one; none when
// the match limit was reached.
std::optional<std::vector<TextMatch>> findTextMatches(const QRegularExpression& pattern, const QString& text);

// A literal query of ASCII characters, compared character by character with
// the results its pattern gives: without case sensitivity an ASCII letter
// matches only its two cases (no other character folds to or from ASCII),
// and whole words are bounded as "\b" bounds them.
struct AsciiLiteral {
  QString needle;  // never empty
  bool caseSensitive = false;
  bool wholeWord = false;
};

// None for a regular expression, an empty query or one with a character
// beyond ASCII.
std::optional<AsciiLiteral> asciiLiteralOf(const QString& query, const SearchOptions& options);

// Every match left to right, as findTextMatches gives them over well-formed text.
std::vector<TextMatch> findAsciiLiteral(const AsciiLiteral& literal, QStringView text);

struct SearchableDocument {
  std::string id;
  QString title;
  QString text;  // the searchable text, never empty
  // Whether `text` is well-formed UTF-16, when checked once (a search
  // otherwise checks it before matching).
  std::optional<bool> validUtf16 = std::nullopt;
};

struct DocumentMatching {
  SearchResultSet results;
  int documentsOverLimit = 0;  // counted as no match
};

// The result for the match start..start+length of the document's text.
SearchResult makeSearchResult(const SearchableDocument& document, int start, int length);

// Past this many characters of text, matchDocuments works on every processor.
inline constexpr qsizetype kParallelMatchChars = 256 * 1024;

// Matches each document in order (the step the worker runs for large projects).
// With `ascii` (the same query as `pattern`), well-formed texts are compared
// without the pattern engine.
DocumentMatching matchDocuments(const std::vector<SearchableDocument>& documents, const QRegularExpression& pattern,
                                const AsciiLiteral* ascii = nullptr);

struct LimitedDocumentMatching {
  // Whole documents, in order, until more than the limit's matches were taken.
  SearchResultSet results;
  int documentsWithMatches = 0;  // taken or not; the same documents matchDocuments keeps
  int documentsOverLimit = 0;    // counted as no match
};

// matchDocuments for a caller that shows only the first matches: the
// documents after the limit are only tested for a match, without results.
// `literal` (an escaped query) lets the test stop at the first match: such a
// pattern's work at each start is bounded by its length, so it cannot reach
// the match limit later in the text.
LimitedDocumentMatching matchDocumentsUpTo(const std::vector<SearchableDocument>& documents,
                                           const QRegularExpression& pattern, bool literal, std::size_t matchLimit,
                                           const AsciiLiteral* ascii = nullptr);

}  // namespace tellwick::find_replace
