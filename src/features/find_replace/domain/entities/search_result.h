#pragma once

// One match of a project search, the per-document result set and what a
// replace-all reports. Positions count UTF-16 code units of the document's
// searchable text (its text nodes' texts, one per line, trimmed).

#include <QString>
#include <QStringView>
#include <memory>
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

// The text one document gave a search, shared by all of that document's
// results.
struct SearchedText {
  std::string documentId;
  QString title;  // at the time of the search
  QString text;   // the searchable text
};

// A common query finds a hundred thousand matches and a writer reads the
// first few: a result is the match's place only, and its context is made
// from the shared text when it is read (when its row is shown).
class SearchResult {
 public:
  SearchResult() = default;
  SearchResult(std::shared_ptr<const SearchedText> source, int matchStart, int matchLength)
      : source_(std::move(source)), matchStart_(matchStart), matchLength_(matchLength) {}
  // A result with a text of its own.
  static SearchResult over(std::string documentId, QString title, QString text, int matchStart, int matchLength);

  const std::string& documentId() const;
  const QString& documentTitle() const;
  int matchStart() const { return matchStart_; }
  int matchLength() const { return matchLength_; }
  const std::shared_ptr<const SearchedText>& source() const { return source_; }

  // The match's line from at most 60 characters before the match to at most
  // 60 after it, and its parts around the match.
  QStringView contextView() const;
  qsizetype contextBeforeLength() const;
  QString context() const { return contextView().toString(); }
  QString contextBefore() const;
  QString contextAfter() const;
  // The matched characters; empty when they lie beyond the text.
  QString matchedText() const;

  // Title and context take no part.
  friend bool operator==(const SearchResult& a, const SearchResult& b) {
    return a.documentId() == b.documentId() && a.matchStart_ == b.matchStart_ && a.matchLength_ == b.matchLength_;
  }

 private:
  std::shared_ptr<const SearchedText> source_;
  int matchStart_ = 0;
  int matchLength_ = 0;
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
