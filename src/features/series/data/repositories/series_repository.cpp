/*
 * Reads and writes the rows behind series, their book links and shared characters, and turns them
 * into entities. Reads take a stored row through one of the FromEntry mappers, with mapAll for
 * whole lists, while the watch methods apply the same mappers to each list a table stream
 * delivers. Writes fill a companion with the columns to change and stamp times in UTC; entities
 * carry those times as local. Work that may touch several rows runs through inTransaction, so a
 * failing step undoes the ones before it. The only state is the database pointer and the user id
 * callback; errors travel back as Result values.
 */
#include "features/series/data/repositories/series_repository.h"

#include <limits>

#include "core/database/app_database.h"
#include "core/database/operations/stream_transform.h"
#include "core/database/tables/continuity_facts_table.h"
#include "core/database/tables/series_books_table.h"
#include "core/database/tables/series_table.h"
#include "core/database/tables/shared_character_overrides_table.h"
#include "core/database/tables/shared_characters_table.h"
#include "features/documents/domain/node_id.h"
#include "platform/json/json.h"
#include "platform/sql/database.h"

namespace tellwick::series {

using database::DatabaseError;
using database::Query;
using database::SeriesBookEntry;
using database::SeriesEntry;
using database::SharedCharacterEntry;
using database::Value;
using database::Where;

namespace {

// Shared by getAllSeries and watchAllSeries, so a one-time read and a live view list the series
// alike. Series with equal sort orders fall back to their names.
constexpr const char* kSeriesOrder = "sort_order ASC, name ASC";
// Orders left with gaps or duplicates (removals, sync) still read one way.
constexpr const char* kBookOrder = "book_order ASC, created_at ASC, id ASC";

// Stored stamps are UTC so that they sort as texts; records hold local times.
DateTime seriesNowUtc() { return DateTime::nowUtc(); }

// Sort orders come from synced rows, so the largest may sit at the very top.
std::int64_t saturatingAdd(std::int64_t value, std::int64_t step) {
  // The bound is tested by subtraction, since value + step could itself overflow, which is
  // undefined for signed integers. With step 1000, a value 500 below the maximum gives the
  // maximum, while 3000 gives 4000. The step must not be negative, or the subtraction would
  // overflow instead.
  if (value > std::numeric_limits<std::int64_t>::max() - step) return std::numeric_limits<std::int64_t>::max();
  return value + step;
}

// Drops the int that table updates and deletes return. A statement that matches no row therefore
// counts as success, and callers cannot tell an unknown id from a changed row.
Result<void, DatabaseError> seriesAsVoid(const Result<int, DatabaseError>& r) {
  if (!r) return fail(r.error());
  return {};
}

// Runs `body` in one transaction and hands back its own error when it failed.
Result<void, DatabaseError> inTransaction(database::AppDatabase& db,
                                          const std::function<Result<void, DatabaseError>()>& body) {
  // The transaction callback can only return an SqlError, so the body's DatabaseError is carried
  // out through this variable, captured by reference.
  std::optional<DatabaseError> failure;
  auto done = db.connection().transaction([&]() -> Result<void, sql::SqlError> {
    auto result = body();
    if (result) return {};
    failure = result.error();
    // This error only tells the connection that the body failed, so that nothing is committed. Its
    // code 0 never reaches the caller, because the stored failure is returned in its place.
    return fail(sql::SqlError{.code = 0, .extendedCode = 0, .message = result.error().message()});
  });
  // The order of these checks matters: after a failed body both hold an error, and only the first
  // has the original. The second covers a transaction that fails by itself, for instance on
  // commit, although the body succeeded.
  if (failure) return fail(*failure);
  if (!done) return fail(DatabaseError(done.error()));
  return {};
}

// Keeps the order of the rows, so the order of the query is the order the caller sees. No rows
// give an empty list.
template <class Entity, class Row>
std::vector<Entity> mapAll(const std::vector<Row>& rows, Entity (*map)(const Row&)) {
  std::vector<Entity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(map(row));
  return out;
}

// Lets a select be passed straight in: its error goes through untouched and no row is mapped. No
// rows is a success with an empty list.
template <class Entity, class Row>
Result<std::vector<Entity>, DatabaseError> mapAll(const Result<std::vector<Row>, DatabaseError>& rows,
                                                  Entity (*map)(const Row&)) {
  if (!rows) return fail(rows.error());
  return mapAll(rows.value(), map);
}

// The watch methods need a function from a whole list to a whole list, which mapAll with its
// second parameter is not; this and bookList bind the mapper.
std::vector<SeriesEntity> seriesList(const std::vector<SeriesEntry>& rows) {
  return mapAll(rows, &SeriesRepository::seriesFromEntry);
}
std::vector<SeriesBookEntity> bookList(const std::vector<SeriesBookEntry>& rows) {
  return mapAll(rows, &SeriesRepository::bookFromEntry);
}

}  // namespace

// The database is kept as a pointer, so it must outlive the repository. The callback may be empty,
// and createSeries tests for that before calling it.
SeriesRepository::SeriesRepository(database::AppDatabase& db, CurrentUserId currentUserId)
    : db_(&db), currentUserId_(std::move(currentUserId)) {}

// In the entity a null sort order and a stored 0 look the same. The list queries sort on the
// stored column, so this substitute plays no part in their order.
SeriesEntity SeriesRepository::seriesFromEntry(const SeriesEntry& row) {
  return SeriesEntity{.id = row.id,
                      .name = row.name,
                      .description = row.description,
                      .coverImagePath = row.coverImagePath,
                      .sortOrder = row.sortOrder.value_or(0),
                      .createdAt = row.createdAt.toLocal(),
                      .updatedAt = row.updatedAt.toLocal()};
}

SeriesBookEntity SeriesRepository::bookFromEntry(const SeriesBookEntry& row) {
  return SeriesBookEntity{.id = row.id,
                          .seriesId = row.seriesId,
                          .projectId = row.projectId,
                          .bookOrder = row.bookOrder,
                          .createdAt = row.createdAt.toLocal()};
}

SharedCharacterEntity SeriesRepository::sharedCharacterFromEntry(const SharedCharacterEntry& row) {
  SharedCharacterEntity e{.id = row.id,
                          .seriesId = row.seriesId,
                          .sourceCharacterId = row.sourceCharacterId,
                          .name = row.name,
                          .baseData = Json::object(),
                          .createdAt = row.createdAt.toLocal(),
                          .updatedAt = row.updatedAt.toLocal()};
  // The entity starts with an empty object and is changed only when the text parses to an object.
  // Broken text and valid JSON such as [1] both leave {}, so one bad row does not fail the whole
  // list, and callers can rely on an object. The stored text is not rewritten.
  auto parsed = parseJson(std::string_view(row.baseData));
  if (parsed && parsed.value().is_object()) e.baseData = std::move(parsed).value();
  return e;
}

Result<std::int64_t, DatabaseError> SeriesRepository::nextSeriesSortOrder() {
  auto row = db_->connection().selectOne("SELECT MAX(sort_order) AS max_order FROM series");
  if (!row) return fail(DatabaseError(row.error()));
  // MAX over an empty table, or over nulls alone, still yields a row, but with a null in it. The
  // base then stays 0 and the first series gets 1000; with a largest order of 3000 the next gets
  // 4000. At the top of the range the new series shares the maximum, and the name decides between
  // them.
  std::int64_t largest = 0;
  if (row.value() && !(*row.value())["max_order"].isNull()) largest = (*row.value())["max_order"].asInt();
  return saturatingAdd(largest, kSortStep);
}

Result<SeriesEntity, DatabaseError> SeriesRepository::createSeries(const std::string& name,
                                                                   const std::string& description) {
  const std::string id = projects::createNodeId();
  // One stamp serves for both creation and update, so a new series has equal times in the row and
  // in the entity.
  const DateTime now = seriesNowUtc();
  auto sortOrder = nextSeriesSortOrder();
  if (!sortOrder) return fail(sortOrder.error());

  auto c = database::SeriesTableCompanion::insert(id, name, now, now);
  // Calling an empty std::function throws, hence the test. Without a callback the series is stored
  // with a null user.
  c.userId = currentUserId_ ? Value<std::string>(currentUserId_()) : Value<std::string>::null();
  c.description = description;
  c.coverImagePath = Value<std::string>::null();
  c.sortOrder = sortOrder.value();
  if (auto inserted = db_->seriesTable().insert(c); !inserted) return fail(inserted.error());

  // Built from the values just written instead of reading the row again. The times are made local
  // here so that the entity matches what seriesFromEntry gives later.
  return SeriesEntity{.id = id,
                      .name = name,
                      .description = description,
                      .coverImagePath = std::nullopt,
                      .sortOrder = sortOrder.value(),
                      .createdAt = now.toLocal(),
                      .updatedAt = now.toLocal()};
}

// An unknown id is a success holding no value; only a database failure is an error. Callers have
// to check both levels.
Result<std::optional<SeriesEntity>, DatabaseError> SeriesRepository::getSeriesById(const std::string& seriesId) {
  auto rows = db_->seriesTable().select(Query{.where = "id = ?", .args = {seriesId}, .limit = 1});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<SeriesEntity>();
  return std::optional<SeriesEntity>(seriesFromEntry(rows.value().front()));
}

Result<std::vector<SeriesEntity>, DatabaseError> SeriesRepository::getAllSeries() {
  return mapAll(db_->seriesTable().select(Query{.orderBy = kSeriesOrder}), &seriesFromEntry);
}

Stream<std::vector<SeriesEntity>> SeriesRepository::watchAllSeries() {
  return database::mapStream<std::vector<SeriesEntry>, std::vector<SeriesEntity>>(
      db_->seriesTable().watch(Query{.orderBy = kSeriesOrder}), &seriesList);
}

Result<void, DatabaseError> SeriesRepository::updateSeriesDetails(const std::string& seriesId,
                                                                  const std::string& name,
                                                                  const std::string& description) {
  // Only columns set on the companion are written, so the cover, the sort order and the creation
  // time keep their values.
  database::SeriesTableCompanion c;
  c.name = name;
  c.description = description;
  c.updatedAt = seriesNowUtc();
  return seriesAsVoid(db_->seriesTable().update(c, Where{"id = ?", {seriesId}}));
}

Result<void, DatabaseError> SeriesRepository::updateSeriesSortOrder(const std::string& seriesId,
                                                                    std::int64_t sortOrder) {
  database::SeriesTableCompanion c;
  c.sortOrder = sortOrder;
  return seriesAsVoid(db_->seriesTable().update(c, Where{"id = ?", {seriesId}}));
}

Result<void, DatabaseError> SeriesRepository::batchUpdateSeriesSortOrders(
    const std::vector<std::pair<std::string, std::int64_t>>& orders) {
  // An id listed twice ends with its last order, since the pairs are applied one after another. If
  // one update fails, the orders already written are rolled back.
  return inTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    for (const auto& [id, order] : orders) {
      if (auto updated = updateSeriesSortOrder(id, order); !updated) return updated;
    }
    return {};
  });
}

Result<void, DatabaseError> SeriesRepository::deleteSeries(const std::string& seriesId) {
  return inTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    const Where bySeries{"series_id = ?", {seriesId}};
    if (auto done = db_->continuityFactsTable().deleteWhere(bySeries); !done) return fail(done.error());
    // Overrides carry no series id and are found through their shared characters, so this has to
    // run before those are deleted. The other way round the subquery would find nothing and the
    // overrides would stay behind, with no foreign key to remove them.
    if (auto done = db_->sharedCharacterOverridesTable().deleteWhere(
            Where{"shared_character_id IN (SELECT id FROM shared_characters WHERE series_id = ?)", {seriesId}});
        !done) {
      return fail(done.error());
    }
    if (auto done = db_->sharedCharactersTable().deleteWhere(bySeries); !done) return fail(done.error());
    if (auto done = db_->seriesBooksTable().deleteWhere(bySeries); !done) return fail(done.error());
    if (auto done = db_->seriesTable().deleteWhere(Where{"id = ?", {seriesId}}); !done) return fail(done.error());
    return {};
  });
}

// The parameters come project first, but the placeholders take the series first. All are strings,
// so a swapped pair would compile and simply find nothing.
Result<std::optional<SeriesBookEntity>, DatabaseError> SeriesRepository::findBook(const std::string& projectId,
                                                                                  const std::string& seriesId) {
  // Sync can leave two links for one pair; the oldest is the one kept.
  auto rows = db_->seriesBooksTable().select(Query{.where = "series_id = ? AND project_id = ?",
                                                   .args = {seriesId, projectId},
                                                   .orderBy = "created_at ASC",
                                                   .limit = 1});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<SeriesBookEntity>();
  return std::optional<SeriesBookEntity>(bookFromEntry(rows.value().front()));
}

// Does not look for an existing link; addBookToSeries does that first, in the same transaction.
// Another caller would have to do the same or risk a second link for the pair.
Result<SeriesBookEntity, DatabaseError> SeriesRepository::insertBook(const std::string& projectId,
                                                                     const std::string& seriesId) {
  auto books = getBooksInSeries(seriesId);
  if (!books) return fail(books.error());
  // An empty series gives its first book order 0. Otherwise the result is one past the largest
  // order, not the number of books: orders 0, 1 and 5 lead to 6, so gaps left by removals are not
  // filled. Taking the maximum over all books also keeps the result from going below 0 when stored
  // orders are negative.
  std::int64_t order = 0;
  for (const auto& book : books.value()) order = std::max(order, saturatingAdd(book.bookOrder, 1));

  const std::string id = projects::createNodeId();
  const DateTime now = seriesNowUtc();
  auto c = database::SeriesBooksTableCompanion::insert(id, seriesId, projectId, now);
  c.bookOrder = order;
  if (auto inserted = db_->seriesBooksTable().insert(c); !inserted) return fail(inserted.error());
  return SeriesBookEntity{
      .id = id, .seriesId = seriesId, .projectId = projectId, .bookOrder = order, .createdAt = now.toLocal()};
}

Result<SeriesBookEntity, DatabaseError> SeriesRepository::addBookToSeries(const std::string& projectId,
                                                                          const std::string& seriesId) {
  // Filled on both paths on which the body succeeds, so it holds a value once the check of done
  // below has passed. If the commit fails it may be filled as well, but then the error is returned
  // and the link is dropped.
  std::optional<SeriesBookEntity> link;
  auto done = inTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    auto existing = findBook(projectId, seriesId);
    if (!existing) return fail(existing.error());
    if (existing.value()) {
      link = existing.value();
      return {};
    }
    auto inserted = insertBook(projectId, seriesId);
    if (!inserted) return fail(inserted.error());
    link = inserted.value();
    return {};
  });
  if (!done) return fail(done.error());
  return *link;
}

Result<std::vector<SeriesBookEntity>, DatabaseError> SeriesRepository::getBooksInSeries(const std::string& seriesId) {
  return mapAll(db_->seriesBooksTable().select(Query{.where = "series_id = ?", .args = {seriesId}, .orderBy = kBookOrder}),
                &bookFromEntry);
}

// Uses the same filter and order as getBooksInSeries; keep the two alike, or a live view would
// differ from a one-time read.
Stream<std::vector<SeriesBookEntity>> SeriesRepository::watchBooksInSeries(const std::string& seriesId) {
  return database::mapStream<std::vector<SeriesBookEntry>, std::vector<SeriesBookEntity>>(
      db_->seriesBooksTable().watch(Query{.where = "series_id = ?", .args = {seriesId}, .orderBy = kBookOrder}),
      &bookList);
}

// Sorted by book order across all series, so books of different series are mixed: the books at
// order 0 come first, then those at 1. Within one series the order is the same as in
// getBooksInSeries, so grouping by series id keeps it right.
Result<std::vector<SeriesBookEntity>, DatabaseError> SeriesRepository::getAllSeriesBooks() {
  return mapAll(db_->seriesBooksTable().select(Query{.orderBy = kBookOrder}), &bookFromEntry);
}

Stream<std::vector<SeriesBookEntity>> SeriesRepository::watchAllSeriesBooks() {
  return database::mapStream<std::vector<SeriesBookEntry>, std::vector<SeriesBookEntity>>(
      db_->seriesBooksTable().watch(Query{.orderBy = kBookOrder}), &bookList);
}

// The remaining books are not renumbered. Removing the middle one of 0, 1, 2 leaves 0 and 2, and
// the next book added gets 3.
Result<void, DatabaseError> SeriesRepository::removeBookFromSeries(const std::string& seriesBookId) {
  return seriesAsVoid(db_->seriesBooksTable().deleteWhere(Where{"id = ?", {seriesBookId}}));
}

Result<void, DatabaseError> SeriesRepository::batchReorderBooks(const std::vector<std::string>& seriesBookIds) {
  return inTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    // Positions start at 0, as in insertBook. Books missing from the list keep their old order and
    // may then tie with a listed one, so pass all books of the series. An id given twice ends at
    // its later position.
    for (std::size_t i = 0; i < seriesBookIds.size(); ++i) {
      database::SeriesBooksTableCompanion c;
      c.bookOrder = static_cast<std::int64_t>(i);
      if (auto updated = db_->seriesBooksTable().update(c, Where{"id = ?", {seriesBookIds[i]}}); !updated) {
        return fail(updated.error());
      }
    }
    return {};
  });
}

// The base data should be a JSON object: it is stored as text, and sharedCharacterFromEntry reads
// anything else back as {}. The returned entity holds the data as passed in, not as read back.
Result<SharedCharacterEntity, DatabaseError> SeriesRepository::promoteCharacterToSeries(
    const Json& baseData, const std::string& name, const std::string& seriesId,
    const std::string& sourceCharacterId) {
  const std::string id = projects::createNodeId();
  const DateTime now = seriesNowUtc();
  auto c = database::SharedCharactersTableCompanion::insert(id, seriesId, sourceCharacterId, name, now, now);
  c.baseData = dumpJson(baseData);
  if (auto inserted = db_->sharedCharactersTable().insert(c); !inserted) return fail(inserted.error());
  return SharedCharacterEntity{.id = id,
                               .seriesId = seriesId,
                               .sourceCharacterId = sourceCharacterId,
                               .name = name,
                               .baseData = baseData,
                               .createdAt = now.toLocal(),
                               .updatedAt = now.toLocal()};
}

Result<std::vector<SharedCharacterEntity>, DatabaseError> SeriesRepository::getSharedCharacters(
    const std::string& seriesId) {
  return mapAll(
      db_->sharedCharactersTable().select(Query{.where = "series_id = ?", .args = {seriesId}, .orderBy = "name ASC"}),
      &sharedCharacterFromEntry);
}

// The overrides refer to the character by id and nothing in the database removes them along with
// it. With both deletes in one transaction, a failure of the second also brings the overrides
// back.
Result<void, DatabaseError> SeriesRepository::removeSharedCharacter(const std::string& sharedCharacterId) {
  return inTransaction(*db_, [&]() -> Result<void, DatabaseError> {
    if (auto done = db_->sharedCharacterOverridesTable().deleteWhere(
            Where{"shared_character_id = ?", {sharedCharacterId}});
        !done) {
      return fail(done.error());
    }
    if (auto done = db_->sharedCharactersTable().deleteWhere(Where{"id = ?", {sharedCharacterId}}); !done) {
      return fail(done.error());
    }
    return {};
  });
}

}  // namespace tellwick::series
