/*
 * Translates between relationship rows and entities on top of RelationshipOperations, which is
 * built afresh over the same database for each call. Reads turn rows into entities through
 * RelationshipModel, and writes go the other way into a companion. An error from the query group
 * is passed on as it came, and no state is kept between calls apart from the database pointer.
 */
#include "features/characters/data/repositories/relationship_repository.h"

#include "core/database/operations/relationship_operations.h"
#include "core/database/operations/stream_transform.h"
#include "features/characters/data/models/relationship_model.h"

namespace tellwick::characters {

namespace {

using database::DatabaseError;
using database::RelationshipOperations;

// Shared by the two list reads. A failed result passes its error on, and otherwise the entities
// keep the order of the rows, with no rows giving an empty list rather than an error.
Result<std::vector<RelationshipEntity>, DatabaseError> entitiesOf(
    Result<std::vector<database::Relationship>, DatabaseError> rows) {
  if (!rows) return fail(rows.error());
  std::vector<RelationshipEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(RelationshipModel::fromRow(row).toEntity());
  return out;
}

}  // namespace

Result<std::vector<RelationshipEntity>, DatabaseError> RelationshipRepositoryImpl::getRelationships(
    const std::string& projectId) {
  return entitiesOf(RelationshipOperations(*db_).getRelationshipsForProject(projectId));
}

Stream<std::vector<RelationshipEntity>> RelationshipRepositoryImpl::watchRelationships(const std::string& projectId) {
  // The stream carries plain row lists, not Results, so entitiesOf does not fit and the conversion
  // is repeated per emission.
  return database::mapStream<std::vector<database::Relationship>, std::vector<RelationshipEntity>>(
      RelationshipOperations(*db_).watchRelationshipsForProject(projectId),
      [](const std::vector<database::Relationship>& rows) {
        std::vector<RelationshipEntity> out;
        out.reserve(rows.size());
        for (const auto& row : rows) out.push_back(RelationshipModel::fromRow(row).toEntity());
        return out;
      });
}

Result<std::vector<RelationshipEntity>, DatabaseError> RelationshipRepositoryImpl::getRelationshipsForCharacter(
    const std::string& characterId) {
  return entitiesOf(RelationshipOperations(*db_).getRelationshipsForCharacter(characterId));
}

Result<std::optional<RelationshipEntity>, DatabaseError> RelationshipRepositoryImpl::getRelationshipBetween(
    const std::string& first, const std::string& second) {
  auto row = RelationshipOperations(*db_).getRelationshipBetween(first, second);
  if (!row) return fail(row.error());
  // No matching row is a success holding an empty optional, which keeps it apart from the failure
  // above.
  if (!row.value()) return std::optional<RelationshipEntity>();
  return std::optional<RelationshipEntity>(RelationshipModel::fromRow(*row.value()).toEntity());
}

Result<RelationshipEntity, DatabaseError> RelationshipRepositoryImpl::createRelationship(
    const RelationshipEntity& relationship) {
  auto inserted =
      RelationshipOperations(*db_).insertRelationship(RelationshipModel::fromEntity(relationship).toCompanion(true));
  if (!inserted) return fail(inserted.error());
  // The argument is returned without reading the row back, so values set during the insert do not
  // show in it.
  return relationship;
}

Result<void, DatabaseError> RelationshipRepositoryImpl::updateRelationship(const RelationshipEntity& relationship) {
  // The new time goes into a copy, so the caller's entity keeps its old updatedAt.
  const auto stamped = relationship.copyWith(DateTime::now());
  auto updated =
      RelationshipOperations(*db_).updateRelationship(RelationshipModel::fromEntity(stamped).toCompanion(false));
  if (!updated) return fail(updated.error());
  return {};
}

Result<void, DatabaseError> RelationshipRepositoryImpl::deleteRelationship(const std::string& id) {
  auto deleted = RelationshipOperations(*db_).deleteRelationship(id);
  if (!deleted) return fail(deleted.error());
  return {};
}

}  // namespace tellwick::characters
