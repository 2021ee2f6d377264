#pragma once

// The gateway between character records and the characters table. Every
// list belongs to one project, except the variants. Creating, saving and
// deleting a character keeps its binder twin in step (WorldbuildingSyncService),
// each in one transaction. Database failures reach the caller unchanged.

#include <optional>
#include <string>
#include <vector>

#include "core/database/operations/entity_names.h"
#include "core/database/tables/database_error.h"
#include "features/characters/domain/entities/character_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::characters {

class CharacterRepository {
 public:
  using DatabaseError = database::DatabaseError;

  virtual ~CharacterRepository() = default;

  virtual Result<std::optional<CharacterEntity>, DatabaseError> getCharacter(const std::string& id) = 0;
  // By name (byte order).
  virtual Result<std::vector<CharacterEntity>, DatabaseError> getCharacters(const std::string& projectId) = 0;
  // The ids and names of getCharacters, in its order.
  virtual Result<std::vector<database::EntityName>, DatabaseError> getCharacterNames(const std::string& projectId) {
    auto all = getCharacters(projectId);
    if (!all) return fail(all.error());
    return database::namesOf(all.value());
  }
  // Name, full name, the aliases' stored text or notes holding the query,
  // ASCII case aside; "%" and "_" in the query stay wildcards.
  virtual Result<std::vector<CharacterEntity>, DatabaseError> searchCharacters(const std::string& projectId,
                                                                               const std::string& query) = 0;
  // At once and after every committed change of the table.
  virtual Stream<std::vector<CharacterEntity>> watchCharacters(const std::string& projectId) = 0;
  virtual Stream<std::optional<CharacterEntity>> watchCharacter(const std::string& id) = 0;
  // The characters of any project whose "parentCharacterId" is exactly the id, by name.
  virtual Result<std::vector<CharacterEntity>, DatabaseError> getVariants(const std::string& parentId) = 0;
  // The row, its twin and the link together; the stored record with its twin's id.
  virtual Result<CharacterEntity, DatabaseError> createCharacter(const CharacterEntity& character) = 0;
  // Every field stamped now, and the twin retitled. A record without a
  // document id keeps the row's link.
  virtual Result<void, DatabaseError> updateCharacter(const CharacterEntity& character) = 0;
  // The row and its twin; relationships, variants and ids kept elsewhere stay.
  virtual Result<void, DatabaseError> deleteCharacter(const std::string& id) = 0;
};

}  // namespace tellwick::characters
