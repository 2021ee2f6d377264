#pragma once

// Reads a project's characters. Failures reach the caller.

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

  virtual ~CharacterRepository() = default;

  // By name.
  virtual Result<std::vector<CharacterEntity>, DatabaseError> getCharacters(const std::string& projectId) = 0;
};

class CharacterRepositoryImpl : public CharacterRepository {
 public:
  explicit CharacterRepositoryImpl(database::AppDatabase& db);

  Result<std::vector<CharacterEntity>, DatabaseError> getCharacters(const std::string& projectId) override;

 private:
  database::AppDatabase* db_;
};

}  // namespace tellwick::characters
