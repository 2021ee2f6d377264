#pragma once

// The project search screen's state: what the last search asked for and
// found, and what the last replace-all did.

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/find_replace/domain/entities/search_result.h"

namespace tellwick::find_replace {

enum class ProjectSearchStatus { idle, searching, replacing, done, error };

// Compared by identity: every replace-all gives a new one, so the panel
// announces each exactly once.
struct ReplaceAllResult {
  int totalReplacements = 0;
  int documentsAffected = 0;
  // Left unchanged because their backup snapshot could not be stored.
  std::vector<std::string> skippedDocumentIds;
};

struct ProjectSearchState {
  ProjectSearchStatus status = ProjectSearchStatus::idle;
  QString query;  // of the last search started
  SearchResultSet resultsByDocument;
  int totalMatchCount = 0;
  // The documents and planning records whose titles match, listed in a group of their own.
  std::vector<TitleMatch> titleMatches;
  std::optional<QString> errorMessage;
  bool caseSensitive = false;
  bool wholeWord = false;
  bool useRegex = false;
  std::shared_ptr<const ReplaceAllResult> replaceAllResult;

  int documentCount() const { return static_cast<int>(resultsByDocument.size()); }
  SearchOptions options() const { return {caseSensitive, wholeWord, useRegex}; }

  // An absent field keeps its value; the result keeps no replaceAllResult.
  struct Changes {
    std::optional<ProjectSearchStatus> status = std::nullopt;
    std::optional<QString> query = std::nullopt;
    std::optional<SearchResultSet> resultsByDocument = std::nullopt;
    std::optional<int> totalMatchCount = std::nullopt;
    std::optional<std::vector<TitleMatch>> titleMatches = std::nullopt;
    std::optional<QString> errorMessage = std::nullopt;
    std::optional<bool> caseSensitive = std::nullopt;
    std::optional<bool> wholeWord = std::nullopt;
    std::optional<bool> useRegex = std::nullopt;
  };
  ProjectSearchState copyWith(const Changes& changes) const;

  // Results compare with their titles and contexts too, so a search that
  // finds the same places in changed text still shows the new contexts.
  friend bool operator==(const ProjectSearchState& a, const ProjectSearchState& b);
};

// The sum of the list lengths.
int countSearchResults(const SearchResultSet& results);

// "<n> match<es> in <m> document<s>".
QString searchResultsHeader(int matches, int documents);
// "Replaced <n> occurrence<s> in <m> document<s>".
QString replaceAllSummary(const ReplaceAllResult& result);

}  // namespace tellwick::find_replace
