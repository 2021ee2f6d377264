#pragma once

// What the stat-block flows write into characters: the block's data as a
// character's "statBlockData", a new character made for a block, and the
// copy of a block into its linked character. A character is written only
// when it belongs to the open project.

#include <QString>

#include <string>

#include "core/database/tables/database_error.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/entities/block_fields.h"
#include "platform/result/result.h"

namespace tellwick::characters {
class CharacterRepository;
}

namespace tellwick::quick_insert {

// The data as a JSON object of texts, in its order.
Json statBlockDataJson(const editor::BlockFields& data);

// A supporting character of the project named after the data's "name"
// ("Unnamed" when missing), holding the data; created and updated now, in UTC.
Result<characters::CharacterEntity, database::DatabaseError> createStatBlockCharacter(
    characters::CharacterRepository& repository, const QString& projectId, const editor::BlockFields& data);

enum class StatBlockCopy {
  written,
  missing,       // no such character: nothing to write
  otherProject,  // the link names another project's character: left alone
  failed,        // reading or writing failed
};

// Replaces the character's "statBlockData" whole; its other custom fields stay.
StatBlockCopy copyStatBlockToCharacter(characters::CharacterRepository& repository, const QString& characterId,
                                       const QString& projectId, const editor::BlockFields& data);

}  // namespace tellwick::quick_insert
