#pragma once

// All reading and writing of the series tables: series with their place on
// the home grid, the books linked to them, and the shared characters of the
// series bible. Nothing is caught here; failures reach the caller, which
// turns them into its own error texts. No table declares a foreign key, so
// the links between rows are kept by this class alone.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/series/data/repositories/series_catalog.h"
#include "features/series/domain/entities/series_book_entity.h"
#include "features/series/domain/entities/series_entity.h"
#include "features/series/domain/entities/shared_character_entity.h"
#include "platform/json/json_fwd.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::database {
class AppDatabase;
struct SeriesEntry;
struct SeriesBookEntry;
struct SharedCharacterEntry;
}  // namespace tellwick::database

namespace tellwick::series {

class SeriesRepository final : public SeriesCatalog {
 public:
  using DatabaseError = database::DatabaseError;
  // The signed-in user's id, none when nobody is signed in.
  using CurrentUserId = std::function<std::optional<std::string>()>;

  static constexpr std::int64_t kSortStep = 1000;

  explicit SeriesRepository(database::AppDatabase& db, CurrentUserId currentUserId = {});

  // 1000 past the largest sort order (null orders do not count).
  Result<SeriesEntity, DatabaseError> createSeries(const std::string& name, const std::string& description) override;
  // The first row when sync left duplicates.
  Result<std::optional<SeriesEntity>, DatabaseError> getSeriesById(const std::string& seriesId);
  // By sort order, then name.
  Result<std::vector<SeriesEntity>, DatabaseError> getAllSeries() override;
  Stream<std::vector<SeriesEntity>> watchAllSeries() override;

  // Name, description and updated_at.
  Result<void, DatabaseError> updateSeriesDetails(const std::string& seriesId, const std::string& name,
                                                  const std::string& description) override;
  // Sort order only; updated_at stays.
  Result<void, DatabaseError> updateSeriesSortOrder(const std::string& seriesId, std::int64_t sortOrder) override;
  // In one transaction, in the given order.
  Result<void, DatabaseError> batchUpdateSeriesSortOrders(
      const std::vector<std::pair<std::string, std::int64_t>>& orders) override;
  // The series with its continuity facts, shared characters (and their
  // overrides) and book links, in one transaction; the projects stay.
  Result<void, DatabaseError> deleteSeries(const std::string& seriesId) override;

  // The existing link when the project already is a book of the series
  // (nothing written); otherwise a new last book. Check and insert share one
  // transaction.
  Result<SeriesBookEntity, DatabaseError> addBookToSeries(const std::string& projectId,
                                                          const std::string& seriesId) override;
  // By book order, then creation time and id.
  Result<std::vector<SeriesBookEntity>, DatabaseError> getBooksInSeries(const std::string& seriesId);
  Stream<std::vector<SeriesBookEntity>> watchBooksInSeries(const std::string& seriesId);
  Result<std::vector<SeriesBookEntity>, DatabaseError> getAllSeriesBooks() override;
  Stream<std::vector<SeriesBookEntity>> watchAllSeriesBooks() override;
  // The link only; the project is not touched.
  Result<void, DatabaseError> removeBookFromSeries(const std::string& seriesBookId) override;
  // Book order = position in the list, in one transaction; unknown ids change nothing.
  Result<void, DatabaseError> batchReorderBooks(const std::vector<std::string>& seriesBookIds) override;

  // Does not check whether the character is shared already.
  Result<SharedCharacterEntity, DatabaseError> promoteCharacterToSeries(const Json& baseData, const std::string& name,
                                                                        const std::string& seriesId,
                                                                        const std::string& sourceCharacterId);
  // By name.
  Result<std::vector<SharedCharacterEntity>, DatabaseError> getSharedCharacters(const std::string& seriesId);
  // With its per-book overrides, in one transaction.
  Result<void, DatabaseError> removeSharedCharacter(const std::string& sharedCharacterId);

  // A null sort order reads as 0.
  static SeriesEntity seriesFromEntry(const database::SeriesEntry& row);
  static SeriesBookEntity bookFromEntry(const database::SeriesBookEntry& row);
  // Base data that is not a JSON object reads as an empty object.
  static SharedCharacterEntity sharedCharacterFromEntry(const database::SharedCharacterEntry& row);

 private:
  Result<std::int64_t, DatabaseError> nextSeriesSortOrder();
  Result<std::optional<SeriesBookEntity>, DatabaseError> findBook(const std::string& projectId,
                                                                  const std::string& seriesId);
  Result<SeriesBookEntity, DatabaseError> insertBook(const std::string& projectId, const std::string& seriesId);

  database::AppDatabase* db_;
  CurrentUserId currentUserId_;
};

}  // namespace tellwick::series
