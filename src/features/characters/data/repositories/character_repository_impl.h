/*
 * Declares the character repository that sits over the application database and a worldbuilding
 * sync service. Reads and writes return a Result that carries either the value or a DatabaseError,
 * while the two watch methods hand out streams for callers that want later changes too. A lookup
 * by id can also succeed with an empty optional, so callers need to tell a missing character from
 * a failed read.
 */
#pragma once

#include <memory>

#include "features/characters/data/repositories/character_repository.h"

namespace tellwick {
class WorldbuildingSyncService;
}
namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::characters {

class CharacterRepositoryImpl final : public CharacterRepository {
 public:
  // Without a sync service it makes its own over the same database.
  explicit CharacterRepositoryImpl(database::AppDatabase& db, std::shared_ptr<WorldbuildingSyncService> sync = {});

  Result<std::optional<CharacterEntity>, DatabaseError> getCharacter(const std::string& id) override;
  Result<std::vector<CharacterEntity>, DatabaseError> getCharacters(const std::string& projectId) override;
  Result<std::vector<database::EntityName>, DatabaseError> getCharacterNames(const std::string& projectId) override;
  Result<std::vector<CharacterEntity>, DatabaseError> searchCharacters(const std::string& projectId,
                                                                       const std::string& query) override;
  Stream<std::vector<CharacterEntity>> watchCharacters(const std::string& projectId) override;
  Stream<std::optional<CharacterEntity>> watchCharacter(const std::string& id) override;
  Result<std::vector<CharacterEntity>, DatabaseError> getVariants(const std::string& parentId) override;
  Result<CharacterEntity, DatabaseError> createCharacter(const CharacterEntity& character) override;
  Result<void, DatabaseError> updateCharacter(const CharacterEntity& character) override;
  Result<void, DatabaseError> deleteCharacter(const std::string& id) override;

 private:
  // Not owned, so the database has to outlive this repository.
  database::AppDatabase* db_;
  // A shared_ptr can hold a type that is merely declared here, because its deleter is fixed where
  // the object is made.
  std::shared_ptr<WorldbuildingSyncService> sync_;
};

}  // namespace tellwick::characters
