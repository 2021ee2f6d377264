#include "features/characters/data/repositories/character_repository.h"

#include "core/database/app_database.h"
#include "core/database/tables/characters_table.h"

namespace tellwick::characters {

CharacterRepositoryImpl::CharacterRepositoryImpl(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<CharacterEntity>, CharacterRepository::DatabaseError> CharacterRepositoryImpl::getCharacters(
    const std::string& projectId) {
  auto rows = db_->characters().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC"});
  if (!rows) return fail(rows.error());
  std::vector<CharacterEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(CharacterEntity::fromRow(row));
  return out;
}

}  // namespace tellwick::characters
