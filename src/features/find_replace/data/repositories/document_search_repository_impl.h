#pragma once

// The project search engine over the stored documents. Searches read the
// searchable texts from the search index when one is given (rows whose entry
// is not current are read from their content), otherwise every stored
// document; either way the results are the same. Up to 50 documents of a
// literal query are matched on the calling thread; more, and every regular
// expression, in a one-shot worker that gets copies of the texts.

#include <functional>
#include <memory>
#include <optional>

#include "features/find_replace/domain/repositories/document_search_repository.h"
#include "platform/time/date_time.h"

class QObject;

namespace tellwick::database {
class AppDatabase;
class SearchIndex;
}  // namespace tellwick::database

namespace tellwick::binder {
class SnapshotRepository;
}

namespace tellwick::find_replace {

struct SearchableDocument;

class DocumentSearchRepositoryImpl final : public DocumentSearchRepository {
 public:
  // The largest number of documents a literal query matches on the calling thread.
  static constexpr int kInlineMatchLimit = 50;
  static constexpr const char* kBackupSnapshotPrefix = "Pre-replace backup ";

  // Without `snapshots` a replace-all stores no backups. `localNow` names the
  // backups (the local time now when none is given).
  explicit DocumentSearchRepositoryImpl(database::AppDatabase& db,
                                        std::shared_ptr<binder::SnapshotRepository> snapshots = nullptr,
                                        std::shared_ptr<database::SearchIndex> index = nullptr,
                                        std::function<DateTime()> localNow = {});
  ~DocumentSearchRepositoryImpl() override;
  DocumentSearchRepositoryImpl(const DocumentSearchRepositoryImpl&) = delete;
  DocumentSearchRepositoryImpl& operator=(const DocumentSearchRepositoryImpl&) = delete;

  SearchFuture<SearchResultSet> searchProject(const std::string& projectId, const QString& query,
                                              const SearchOptions& options) override;
  SearchFuture<LimitedSearchResults> searchProjectUpTo(const std::string& projectId, const QString& query,
                                                       const SearchOptions& options, std::size_t matchLimit) override;
  SearchFuture<bool> replaceInDocument(const std::string& documentId, int matchStart, int matchLength,
                                       const QString& expectedText, const QString& replacement) override;
  SearchFuture<ReplaceAllOutcome> replaceAllInProject(const std::string& projectId, const QString& query,
                                                      const QString& replacement, const SearchOptions& options,
                                                      std::shared_ptr<RunControl> control = nullptr) override;

  // Tests: runs on the thread that matches, before it matches.
  void setMatchingObserver(std::function<void()> observer) { matchingObserver_ = std::move(observer); }

  // "Pre-replace backup 2024-03-05T09:07:02" for that local time.
  static QString backupSnapshotName(const DateTime& localTime);

 private:
  struct ReplaceAllRun;
  Result<std::vector<SearchableDocument>, DocumentSearchError> searchableDocuments(const std::string& projectId);
  // Reads the project's texts and hands them to `match` (with the pattern),
  // here or in the worker; `Out` is what an invalid pattern gives.
  template <class Out, class Match>
  SearchFuture<Out> runSearch(const std::string& projectId, const QString& query, const SearchOptions& options,
                              Match match);
  Result<bool, DocumentSearchError> replaceOne(const std::string& documentId, int matchStart, int matchLength,
                                               const QString& expectedText, const QString& replacement);
  Result<void, DocumentSearchError> replaceAllInDocument(ReplaceAllRun& run, const std::string& documentId);
  void replaceAllStep(const std::shared_ptr<ReplaceAllRun>& run);
  void rememberEntry(const std::string& documentId, const std::string& projectId, const std::string& content);

  database::AppDatabase* db_;
  std::shared_ptr<binder::SnapshotRepository> snapshots_;
  std::shared_ptr<database::SearchIndex> index_;
  std::function<DateTime()> localNow_;
  std::function<void()> matchingObserver_;
  std::unique_ptr<QObject> context_;
};

}  // namespace tellwick::find_replace
