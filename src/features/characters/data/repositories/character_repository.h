#pragma once

// Reads a project's characters. Failures reach the caller.

#include <optional>
#include <string>
#include <vector>

#include "core/database/tables/database_error.h"
#include "features/characters/domain/entities/character_entity.h"
#include "platform/result/result.h"

namespace tellwick::database {
class AppDatabase;
}

namespace tellwick::characters {

class CharacterRepository {
 public:
  using DatabaseError = database::DatabaseError;

  explicit CharacterRepository(database::AppDatabase& db);

  // By name.
  Result<std::vector<CharacterEntity>, DatabaseError> getCharacters(const std::string& projectId);
  Result<std::optional<CharacterEntity>, DatabaseError> getCharacterById(const std::string& id);

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::characters
