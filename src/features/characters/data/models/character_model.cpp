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

CharacterEntity CharacterModel::toEntity() const& { return CharacterModel{values}.toEntity(); }

CharacterEntity CharacterModel::toEntity() && {
  auto& r = values;
  CharacterEntity e;
  e.id = std::move(r.id);
  e.projectId = std::move(r.projectId);
  e.documentId = std::move(r.documentId);
  e.name = std::move(r.name);
  e.fullName = std::move(r.fullName);
  e.aliases = listOf(r.aliases);
  e.role = characterRoleFromName(r.role);
  e.avatarPath = std::move(r.avatarPath);
  e.physicalDescription = std::move(r.physicalDescription);
  e.age = r.age;
  e.birthday = std::move(r.birthday);
  e.gender = std::move(r.gender);
  e.occupation = std::move(r.occupation);
  e.personalityTraits = listOf(r.personalityTraits);
  e.backstory = std::move(r.backstory);
  e.motivation = std::move(r.motivation);
  e.internalNeed = std::move(r.internalNeed);
  e.flaw = std::move(r.flaw);
  e.fear = std::move(r.fear);
  e.lie = std::move(r.lie);
  e.truth = std::move(r.truth);
  e.arc = std::move(r.arc);
  e.ghostWound = std::move(r.ghostWound);
  e.speechPattern = std::move(r.speechPattern);
  e.vocabularyLevel = std::move(r.vocabularyLevel);
  e.catchphrases = listOf(r.catchphrases);
  e.customFields = storedObject(r.customFields, StoredDecode::twice);
  e.notes = std::move(r.notes);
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
