#pragma once

// Search and replace over the stored documents of a project. Every call
// answers through a future on the calling (UI) thread's loop.

#include <QFuture>
#include <QPromise>
#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "features/find_replace/domain/entities/search_result.h"
#include "platform/result/result.h"
#include "platform/state/run_control.h"

namespace tellwick::find_replace {

struct DocumentSearchError {
  enum class Kind { database, worker, formatting };
  Kind kind = Kind::database;
  // For the log only: never manuscript text.
  std::string message;
};

// The first documents' matches for a caller that shows only so many.
struct LimitedSearchResults {
  // Whole documents, in order, until more than the limit's matches were taken.
  SearchResultSet results;
  // Every document with a match, taken or not (the size searchProject's set has).
  int documentsWithMatches = 0;
};

template <class T>
using SearchFuture = QFuture<Result<T, DocumentSearchError>>;

class DocumentSearchRepository {
 public:
  virtual ~DocumentSearchRepository() = default;

  // Every match of `query` (never empty) in the project's documents.
  virtual SearchFuture<SearchResultSet> searchProject(const std::string& projectId, const QString& query,
                                                      const SearchOptions& options) = 0;

  // searchProject's documents up to the first after which more than
  // `matchLimit` matches were taken; the rest are only counted.
  virtual SearchFuture<LimitedSearchResults> searchProjectUpTo(const std::string& projectId, const QString& query,
                                                               const SearchOptions& options,
                                                               std::size_t matchLimit) = 0;

  // The documents (not in the trash) and planning records of the project
  // whose titles or names match `query` as a search of the text would, by
  // kind (documents, characters, locations, organizations, events), each in
  // title order. None by default.
  virtual SearchFuture<std::vector<TitleMatch>> searchTitles(const std::string& projectId, const QString& query,
                                                             const SearchOptions& options) {
    (void)projectId;
    (void)query;
    (void)options;
    QPromise<Result<std::vector<TitleMatch>, DocumentSearchError>> none;
    none.start();
    none.addResult(std::vector<TitleMatch>{});
    none.finish();
    return none.future();
  }

  // Replaces the reported match when the stored text there is still
  // `expectedText` (the result's matchedText); false when nothing was written.
  virtual SearchFuture<bool> replaceInDocument(const std::string& documentId, int matchStart, int matchLength,
                                               const QString& expectedText, const QString& replacement) = 0;

  // Every match in the project, one document per turn of the loop; a backup
  // snapshot of each document before it changes when the instance keeps
  // snapshots. `control` hears (done, total) after each document and can stop
  // the run after the document in hand.
  virtual SearchFuture<ReplaceAllOutcome> replaceAllInProject(const std::string& projectId, const QString& query,
                                                              const QString& replacement, const SearchOptions& options,
                                                              std::shared_ptr<RunControl> control = nullptr) = 0;
};

}  // namespace tellwick::find_replace
