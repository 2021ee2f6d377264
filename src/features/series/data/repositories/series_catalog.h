#pragma once

// The series and the books linked to them, as the projects home shows and
// arranges them. SeriesRepository implements it; the projects feature holds
// only this. Nothing is caught: failures reach the caller.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/series/domain/entities/series_book_entity.h"
#include "features/series/domain/entities/series_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::series {

class SeriesCatalog {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~SeriesCatalog() = default;

  // 1000 past the largest sort order (null orders do not count).
  virtual Result<SeriesEntity, DatabaseError> createSeries(const std::string& name, const std::string& description) = 0;
  // By sort order, then name.
  virtual Result<std::vector<SeriesEntity>, DatabaseError> getAllSeries() = 0;
  virtual Stream<std::vector<SeriesEntity>> watchAllSeries() = 0;
  // Name, description and updated_at.
  virtual Result<void, DatabaseError> updateSeriesDetails(const std::string& seriesId, const std::string& name,
                                                          const std::string& description) = 0;
  // Sort order only; updated_at stays.
  virtual Result<void, DatabaseError> updateSeriesSortOrder(const std::string& seriesId, std::int64_t sortOrder) = 0;
  // In one transaction, in the given order.
  virtual Result<void, DatabaseError> batchUpdateSeriesSortOrders(
      const std::vector<std::pair<std::string, std::int64_t>>& orders) = 0;
  // The series with its continuity facts, shared characters and book links; the projects stay.
  virtual Result<void, DatabaseError> deleteSeries(const std::string& seriesId) = 0;

  // The existing link when the project already is a book of the series; otherwise a new last book.
  virtual Result<SeriesBookEntity, DatabaseError> addBookToSeries(const std::string& projectId,
                                                                  const std::string& seriesId) = 0;
  virtual Result<std::vector<SeriesBookEntity>, DatabaseError> getAllSeriesBooks() = 0;
  virtual Stream<std::vector<SeriesBookEntity>> watchAllSeriesBooks() = 0;
  // The link only; the project is not touched.
  virtual Result<void, DatabaseError> removeBookFromSeries(const std::string& seriesBookId) = 0;
  // Book order = position in the list, in one transaction; unknown ids change nothing.
  virtual Result<void, DatabaseError> batchReorderBooks(const std::vector<std::string>& seriesBookIds) = 0;
};

}  // namespace tellwick::series
