#include "features/characters/data/repositories/character_repository.h"

#include "core/database/app_database.h"
#include "core/database/tables/characters_table.h"

namespace tellwick::characters {

CharacterRepository::CharacterRepository(database::AppDatabase& db) : db_(&db) {}

Result<std::vector<CharacterEntity>, CharacterRepository::DatabaseError> CharacterRepository::getCharacters(
    const std::string& projectId) {
  auto rows = db_->characters().select(
      database::Query{.where = "project_id = ?", .args = {projectId}, .orderBy = "name ASC"});
  if (!rows) return fail(rows.error());
  std::vector<CharacterEntity> out;
  out.reserve(rows.value().size());
  for (const auto& row : rows.value()) out.push_back(CharacterEntity::fromRow(row));
  return out;
}

Result<std::optional<CharacterEntity>, CharacterRepository::DatabaseError> CharacterRepository::getCharacterById(
    const std::string& id) {
  auto rows = db_->characters().select(
      database::Query{.where = "id = ?", .args = {id}, .orderBy = "created_at ASC, id ASC", .limit = 1});
  if (!rows) return fail(rows.error());
  if (rows.value().empty()) return std::optional<CharacterEntity>();
  return std::optional<CharacterEntity>(CharacterEntity::fromRow(rows.value().front()));
}

}  // namespace tellwick::characters
