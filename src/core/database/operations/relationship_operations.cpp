/*
 * Reads and writes the rows that link two characters, going straight to the relationships table
 * without a transaction. The list reads and the pair look-up share one ordering, so they agree on
 * which of several rows is the oldest. A failure from the table is handed back to the caller as
 * the result's error.
 */
#include "core/database/operations/relationship_operations.h"

#include <utility>

#include "core/database/app_database.h"
#include "core/database/operations/first_synced_row.h"
#include "core/database/operations/lenient_rows.h"

namespace tellwick::database {

namespace {

// The id breaks ties between equal created_at values; without it the pair look-up could pick a
// different duplicate from one call to the next.
constexpr const char* kOldestFirst = "created_at ASC, id ASC";

Query relationshipsOf(const std::string& projectId) {
  return Query{.where = "project_id = ?", .args = {projectId}, .orderBy = kOldestFirst};
}

}  // namespace

Result<std::vector<Relationship>, DatabaseError> RelationshipOperations::getRelationshipsForProject(
    const std::string& projectId) const {
  return db_->relationships().select(relationshipsOf(projectId));
}

Stream<std::vector<Relationship>> RelationshipOperations::watchRelationshipsForProject(
    const std::string& projectId) const {
  return watchLeniently(db_->relationships(), relationshipsOf(projectId));
}

Result<std::vector<Relationship>, DatabaseError> RelationshipOperations::getRelationshipsForCharacter(
    const std::string& characterId) const {
  // The id is bound once per column. A row naming the character in both columns still comes back
  // once, since OR tests each row a single time.
  return db_->relationships().select(Query{.where = "character_a_id = ? OR character_b_id = ?",
                                           .args = {characterId, characterId},
                                           .orderBy = kOldestFirst});
}

Result<std::optional<Relationship>, DatabaseError> RelationshipOperations::getRelationshipBetween(
    const std::string& first, const std::string& second) const {
  // For A and B the bound values are A, B, B, A, so a row stored as A to B or as B to A matches.
  // The limit is 2 because the second row serves only to reveal a duplicate.
  auto rows = db_->relationships().select(
      Query{.where = "(character_a_id = ? AND character_b_id = ?) OR (character_a_id = ? AND character_b_id = ?)",
            .args = {first, second, second, first},
            .orderBy = kOldestFirst,
            .limit = 2});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<Relationship>();
  if (rows.value().size() > 1) {
    logDuplicateSyncedRows(db_->relationships().entityName(), "character_a_id and character_b_id",
                           first + " / " + second, rows.value().front().id);
  }
  return std::optional<Relationship>(std::move(rows.value().front()));
}

Result<std::int64_t, DatabaseError> RelationshipOperations::insertRelationship(
    const RelationshipsCompanion& companion) const {
  return db_->relationships().insert(companion, InsertMode::insert);
}

Result<int, DatabaseError> RelationshipOperations::updateRelationship(const RelationshipsCompanion& companion) const {
  // An id that is absent and one explicitly set to null are both refused here, before the table is
  // touched, because the id picks the row to update.
  if (!companion.id.present() || companion.id.isNull()) {
    return fail(DatabaseError(ArgumentError{"updateRelationship needs the relationship's id"}));
  }
  return db_->relationships().updateByKey(companion);
}

Result<int, DatabaseError> RelationshipOperations::deleteRelationship(const std::string& id) const {
  return db_->relationships().deleteWhere(Where{"id = ?", {id}});
}

}  // namespace tellwick::database
