#pragma once

// One match of a project search, the per-document result set and what a
// replace-all reports. Positions count UTF-16 code units of the document's
// searchable text (its text nodes' texts, one per line, trimmed).

#include <QString>
#include <string>
#include <vector>

namespace tellwick::find_replace {

struct SearchOptions {
  bool caseSensitive = false;
  bool wholeWord = false;  // ignored with useRegex
  bool useRegex = false;
  friend bool operator==(const SearchOptions&, const SearchOptions&) = default;
};

// Characters of context kept on each side of a match.
inline constexpr int kSearchContextLength = 60;

struct SearchResult {
  std::string documentId;
  QString documentTitle;  // at the time of the search
  // The match's line from at most 60 characters before the match to at most
  // 60 after it.
  QString context;
  int matchStart = 0;
  int matchLength = 0;
  QString contextBefore;
  QString contextAfter;

  // A common query finds tens of thousands of matches and a writer reads the
  // first few: until makeContext(), the three context strings are empty and
  // the document's text (shared, not copied) and the match's line
  // (lineStart..lineEnd) stand for them.
  QString pendingText;
  int lineStart = 0;
  int lineEnd = 0;

  bool hasContext() const { return pendingText.isNull(); }
  // Fills context, contextBefore and contextAfter from the pending text, and lets it go.
  void makeContext();
  // The context and the length of its part before the match, made or not.
  QStringView contextView() const;
  qsizetype contextBeforeLength() const;

  // The matched characters as `context` holds them; empty when they do not fit.
  QString matchedText() const;

  // Title and context take no part.
  friend bool operator==(const SearchResult& a, const SearchResult& b) {
    return a.documentId == b.documentId && a.matchStart == b.matchStart && a.matchLength == b.matchLength;
  }
};

struct DocumentSearchResults {
  std::string documentId;
  std::vector<SearchResult> results;  // in text order, never empty
  friend bool operator==(const DocumentSearchResults&, const DocumentSearchResults&) = default;
};

// In the order the documents were searched; only documents with a match.
using SearchResultSet = std::vector<DocumentSearchResults>;

// A document or planning record whose title (or name) holds the query.
struct TitleMatch {
  enum class Kind { document, character, location, organization, event };
  Kind kind = Kind::document;
  std::string id;
  QString title;
  friend bool operator==(const TitleMatch&, const TitleMatch&) = default;
};
// "Document", "Character", "Location", "Organization", "Event".
QString titleMatchKindLabel(TitleMatch::Kind kind);

struct DocumentReplacementCount {
  std::string documentId;
  int count = 0;
  friend bool operator==(const DocumentReplacementCount&, const DocumentReplacementCount&) = default;
};

// In the order the documents were handled; only documents with a replacement.
using ReplacementCounts = std::vector<DocumentReplacementCount>;

struct ReplaceAllOutcome {
  ReplacementCounts counts;
  // Documents left unchanged because their backup snapshot could not be stored.
  std::vector<std::string> skippedDocumentIds;
  // Stopped on request: the counts cover the documents replaced before.
  bool stopped = false;

  int totalReplacements() const;
};

}  // namespace tellwick::find_replace
