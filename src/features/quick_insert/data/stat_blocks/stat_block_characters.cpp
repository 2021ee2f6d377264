/*
 * Writes a stat block's fields into character records, either as a new character or as an update
 * of one that exists. Both paths turn the fields into JSON with the same function and keep the
 * result under the "statBlockData" custom field. The update reads the character first, compares
 * its project with the caller's and only then writes, so a refused copy leaves the record
 * untouched.
 */
#include "features/quick_insert/data/stat_blocks/stat_block_characters.h"

#include <QUuid>

#include "features/characters/data/repositories/character_repository.h"
#include "platform/log/debug_log.h"
#include "platform/time/date_time.h"

namespace tellwick::quick_insert {

Json statBlockDataJson(const editor::BlockFields& data) {
  Json object = Json::object();
  for (const auto& [key, value] : data.entries()) object[key.toStdString()] = value.toStdString();
  return object;
}

Result<characters::CharacterEntity, database::DatabaseError> createStatBlockCharacter(
    characters::CharacterRepository& repository, const QString& projectId, const editor::BlockFields& data) {
  characters::CharacterEntity character;
  character.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  character.projectId = projectId.toStdString();
  character.name = data.value(QStringLiteral("name"), QStringLiteral("Unnamed")).toStdString();
  character.role = characters::CharacterRole::supporting;
  character.customFields = Json::object();
  character.customFields["statBlockData"] = statBlockDataJson(data);
  // One reading of the clock serves both stamps, so a new character's are equal.
  character.createdAt = character.updatedAt = DateTime::nowUtc();
  return repository.createCharacter(character);
}

StatBlockCopy copyStatBlockToCharacter(characters::CharacterRepository& repository, const QString& characterId,
                                       const QString& projectId, const editor::BlockFields& data) {
  auto found = repository.getCharacter(characterId.toStdString());
  if (!found) {
    logDebug(QStringLiteral("StatBlock"), QStringLiteral("reading character %1 failed").arg(characterId));
    return StatBlockCopy::failed;
  }
  // A read can succeed and still find nothing: the outer result carries a database error, the
  // inner value tells whether there is a character.
  if (!found.value()) return StatBlockCopy::missing;
  const characters::CharacterEntity& character = *found.value();
  // A block from sync or a shared document must not write into another project.
  if (QString::fromStdString(character.projectId) != projectId) {
    logDebug(QStringLiteral("StatBlock"), QStringLiteral("character %1 is not in the open project; not written").arg(characterId));
    return StatBlockCopy::otherProject;
  }
  // Starting from the present fields keeps the other keys through the update. Anything that is not
  // a JSON object cannot hold keys, so an empty object takes its place.
  Json fields = character.customFields.is_object() ? character.customFields : Json::object();
  fields["statBlockData"] = statBlockDataJson(data);
  auto written = repository.updateCharacter(character.copyWith({.customFields = std::move(fields)}));
  if (!written) {
    logDebug(QStringLiteral("StatBlock"), QStringLiteral("writing character %1 failed").arg(characterId));
    return StatBlockCopy::failed;
  }
  return StatBlockCopy::written;
}

}  // namespace tellwick::quick_insert
