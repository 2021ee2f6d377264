#include "features/characters/data/models/character_model.h"

#include <nlohmann/json.hpp>

#include "platform/json/stored_json.h"

namespace tellwick::characters {

namespace {

std::vector<std::string> listOf(const std::string& text) { return storedTextList(text, StoredDecode::twice); }

}  // namespace

CharacterModel CharacterModel::fromEntity(const CharacterEntity& e) {
  database::CharacterRow r;
  r.id = e.id;
  r.projectId = e.projectId;
  r.documentId = e.documentId;
  r.name = e.name;
  r.fullName = e.fullName;
  r.aliases = compactJsonList(e.aliases);
  r.role = characterRoleName(e.role);
  r.avatarPath = e.avatarPath;
  r.physicalDescription = e.physicalDescription;
  r.age = e.age;
  r.birthday = e.birthday;
  r.gender = e.gender;
  r.occupation = e.occupation;
  r.personalityTraits = compactJsonList(e.personalityTraits);
  r.backstory = e.backstory;
  r.motivation = e.motivation;
  r.internalNeed = e.internalNeed;
  r.flaw = e.flaw;
  r.fear = e.fear;
  r.lie = e.lie;
  r.truth = e.truth;
  r.arc = e.arc;
  r.ghostWound = e.ghostWound;
  r.speechPattern = e.speechPattern;
  r.vocabularyLevel = e.vocabularyLevel;
  r.catchphrases = compactJsonList(e.catchphrases);
  r.customFields = compactJson(e.customFields.is_object() ? e.customFields : Json::object());
  r.notes = e.notes;
  r.tags = compactJsonList(e.tags);
  // Stored in UTC, so lists ordered by time stay in time order.
  r.createdAt = e.createdAt.toUtc();
  r.updatedAt = e.updatedAt.toUtc();
  return CharacterModel{std::move(r)};
}

CharacterEntity CharacterModel::toEntity() const {
  const auto& r = values;
  CharacterEntity e;
  e.id = r.id;
  e.projectId = r.projectId;
  e.documentId = r.documentId;
  e.name = r.name;
  e.fullName = r.fullName;
  e.aliases = listOf(r.aliases);
  e.role = characterRoleFromName(r.role);
  e.avatarPath = r.avatarPath;
  e.physicalDescription = r.physicalDescription;
  e.age = r.age;
  e.birthday = r.birthday;
  e.gender = r.gender;
  e.occupation = r.occupation;
  e.personalityTraits = listOf(r.personalityTraits);
  e.backstory = r.backstory;
  e.motivation = r.motivation;
  e.internalNeed = r.internalNeed;
  e.flaw = r.flaw;
  e.fear = r.fear;
  e.lie = r.lie;
  e.truth = r.truth;
  e.arc = r.arc;
  e.ghostWound = r.ghostWound;
  e.speechPattern = r.speechPattern;
  e.vocabularyLevel = r.vocabularyLevel;
  e.catchphrases = listOf(r.catchphrases);
  e.customFields = storedObject(r.customFields, StoredDecode::twice);
  e.notes = r.notes;
  e.tags = listOf(r.tags);
  e.createdAt = r.createdAt.toLocal();
  e.updatedAt = r.updatedAt.toLocal();
  return e;
}

database::CharactersCompanion CharacterModel::toCompanion() const {
  const auto& r = values;
  database::CharactersCompanion c;
  c.id = r.id;
  c.projectId = r.projectId;
  c.documentId = r.documentId;
  c.name = r.name;
  c.fullName = r.fullName;
  c.aliases = r.aliases;
  c.role = r.role;
  c.avatarPath = r.avatarPath;
  c.physicalDescription = r.physicalDescription;
  c.age = r.age;
  c.birthday = r.birthday;
  c.gender = r.gender;
  c.occupation = r.occupation;
  c.personalityTraits = r.personalityTraits;
  c.backstory = r.backstory;
  c.motivation = r.motivation;
  c.internalNeed = r.internalNeed;
  c.flaw = r.flaw;
  c.fear = r.fear;
  c.lie = r.lie;
  c.truth = r.truth;
  c.arc = r.arc;
  c.ghostWound = r.ghostWound;
  c.speechPattern = r.speechPattern;
  c.vocabularyLevel = r.vocabularyLevel;
  c.catchphrases = r.catchphrases;
  c.customFields = r.customFields;
  c.notes = r.notes;
  c.tags = r.tags;
  c.createdAt = r.createdAt;
  c.updatedAt = r.updatedAt;
  return c;
}

}  // namespace tellwick::characters
