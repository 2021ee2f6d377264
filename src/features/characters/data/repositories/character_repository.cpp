/*
 * Reads a project's characters through the shared projectRowsByName helper, which gives the
 * records or the database error. The database is held by pointer and must outlive the repository.
 */
#include "features/characters/data/repositories/character_repository.h"

#include "core/database/app_database.h"
#include "core/database/operations/project_rows_by_name.h"
#include "core/database/tables/characters_table.h"

namespace tellwick::characters {

CharacterRepositoryImpl::CharacterRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<CharacterEntity>, CharacterRepository::DatabaseError> CharacterRepositoryImpl::getCharacters(
    const std::string& projectId) {
  return database::projectRowsByName<CharacterEntity>(db_->characters(), projectId);
}

}  // namespace tellwick::characters
