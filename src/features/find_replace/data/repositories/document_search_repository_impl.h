#pragma once

// The project search engine over the stored documents. Searches read the
// searchable texts from the search index when one is given (rows whose entry
// is not current are read from their content), otherwise every stored
// document; either way the results are the same. Up to 50 documents of a
// literal query are matched on the calling thread; more, and every regular
// expression, in a one-shot worker that shares the texts read.
//
// The texts of the last project searched are kept for the next search while
// the database shows no write since (none through this connection, no commit
// of another), and dropped when no search came for kTextCacheIdleMs: an
// assistant's plan searches again and again, and each read of a large
// project's texts costs the window its longest stall.

#include <QString>

#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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
  static constexpr int kTextCacheIdleMs = 30'000;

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
  SearchFuture<std::vector<TitleMatch>> searchTitles(const std::string& projectId, const QString& query,
                                                     const SearchOptions& options) override;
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
  struct TextCache;
  using SharedDocuments = std::shared_ptr<const std::vector<SearchableDocument>>;
  Result<SharedDocuments, DocumentSearchError> searchableDocuments(const std::string& projectId);
  // The texts, and the index entries' generations behind them.
  using ReadTexts = std::pair<std::vector<SearchableDocument>, std::unordered_map<std::string, std::pair<std::int64_t, QString>>>;
  Result<ReadTexts, DocumentSearchError> readSearchableDocuments(
      const std::string& projectId, const std::unordered_map<std::string, std::pair<std::int64_t, QString>>& known);
  // What changes with every write the texts could depend on; none when it cannot be read.
  std::optional<std::pair<std::int64_t, std::int64_t>> writeStamp();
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
  std::unique_ptr<TextCache> cache_;
  std::uint64_t cacheUses_ = 0;
};

}  // namespace tellwick::find_replace
