/*
 * Translates between stored collection rows and the entities the rest of the feature uses. The
 * one-time read and the watch share one conversion, so both give the same entities for the same
 * rows. Criteria are stored as JSON, and times as UTC but handed out as local time. The clock and
 * the id maker can be supplied by the caller, which makes new ids and times predictable.
 */
#include "features/collections/data/collection_repository.h"

#include <QUuid>

#include <utility>

#include "core/database/operations/stream_transform.h"

namespace tellwick::collections {

namespace {

std::vector<CollectionEntity> collectionsFromRows(const std::vector<database::CollectionRow>& rows) {
  std::vector<CollectionEntity> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(CollectionRepository::fromRow(row));
  return out;
}

}  // namespace

CollectionRepository::CollectionRepository(database::AppDatabase& db, Clock clock, IdMaker newId)
    : CollectionRepository(std::make_shared<database::CollectionOperations>(db), std::move(clock), std::move(newId)) {}

CollectionRepository::CollectionRepository(std::shared_ptr<database::CollectionOperations> operations, Clock clock,
                                           IdMaker newId)
    : ops_(std::move(operations)), clock_(std::move(clock)), newId_(std::move(newId)) {
  // Calling an empty std::function throws, so missing ones are filled in here. The other
  // constructor delegates to this one and gets the same defaults.
  if (!clock_) clock_ = [] { return DateTime::now(); };
  if (!newId_) newId_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
}

// The values are matched to the entity's fields by position. Reordering fields of the same type
// there, such as the two times, would still compile but swap their contents.
CollectionEntity CollectionRepository::fromRow(const database::CollectionRow& row) {
  return CollectionEntity{row.id,        row.projectId, row.name, row.icon, FilterCriteria::fromJson(row.filterCriteria),
                          row.sortOrder, row.createdAt.toLocal(), row.updatedAt.toLocal()};
}

Result<std::vector<CollectionEntity>, database::DatabaseError> CollectionRepository::getCollectionsForProject(
    const std::string& projectId) {
  auto rows = ops_->getCollectionsForProject(projectId);
  if (!rows) return fail(rows.error());
  return collectionsFromRows(rows.value());
}

Stream<std::vector<CollectionEntity>> CollectionRepository::watchCollectionsForProject(const std::string& projectId) {
  return database::mapStream<std::vector<database::CollectionRow>, std::vector<CollectionEntity>>(
      ops_->watchCollectionsForProject(projectId), collectionsFromRows);
}

Result<CollectionEntity, database::DatabaseError> CollectionRepository::createCollection(const std::string& projectId,
                                                                                         const std::string& name,
                                                                                         const FilterCriteria& criteria) {
  // Read once, so creation and change time are equal and the row and the entity hold the same
  // instant: at UTC+2, 14:00 in the entity is 12:00 in the row.
  const DateTime now = clock_();
  CollectionEntity made{newId_(), projectId, name, std::nullopt, criteria, 0, now, now};
  database::CollectionsCompanion row;
  row.id = made.id;
  row.projectId = made.projectId;
  row.name = made.name;
  row.icon = database::Value<std::string>::null();
  row.filterCriteria = criteria.toJson();
  // The synced table has no defaults of its own, so the defaults are written.
  row.sortOrder = 0;
  row.createdAt = now.toUtc();
  row.updatedAt = now.toUtc();
  // The entity is returned only after the insert succeeds; on failure it is discarded with its new
  // id.
  if (auto inserted = ops_->insertCollection(row); !inserted) return fail(inserted.error());
  return made;
}

Result<void, database::DatabaseError> CollectionRepository::updateCollection(const std::string& collectionId,
                                                                             const std::string& name,
                                                                             const FilterCriteria& criteria) {
  // A partial row: only the three fields set here are meant to change. The id is passed separately
  // to pick the row.
  database::CollectionsCompanion row;
  row.name = name;
  row.filterCriteria = criteria.toJson();
  row.updatedAt = clock_().toUtc();
  if (auto updated = ops_->updateCollection(collectionId, row); !updated) return fail(updated.error());
  return {};
}

Result<void, database::DatabaseError> CollectionRepository::deleteCollection(const std::string& collectionId) {
  // Only a failure is passed on; whatever the operation yields on success is dropped.
  if (auto deleted = ops_->deleteCollection(collectionId); !deleted) return fail(deleted.error());
  return {};
}

}  // namespace tellwick::collections
