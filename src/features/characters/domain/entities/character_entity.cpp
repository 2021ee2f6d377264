#include "features/characters/domain/entities/character_entity.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

namespace tellwick::characters {

namespace {

struct CharacterRoleNames {
  CharacterRole role;
  const char* name;
  const char* label;
};

constexpr std::array<CharacterRoleNames, 5> kCharacterRoles{{
    {CharacterRole::protagonist, "protagonist", "Protagonist"},
    {CharacterRole::antagonist, "antagonist", "Antagonist"},
    {CharacterRole::supporting, "supporting", "Supporting"},
    {CharacterRole::minor, "minor", "Minor"},
    {CharacterRole::mentioned, "mentioned", "Mentioned"},
}};

template <class T>
void take(T& field, const std::optional<T>& given) {
  if (given) field = *given;
}

}  // namespace

std::string characterRoleName(CharacterRole role) {
  for (const auto& r : kCharacterRoles) {
    if (r.role == role) return r.name;
  }
  return "supporting";
}

std::string characterRoleLabel(CharacterRole role) {
  for (const auto& r : kCharacterRoles) {
    if (r.role == role) return r.label;
  }
  return "Supporting";
}

CharacterRole characterRoleFromName(std::string_view name) {
  for (const auto& r : kCharacterRoles) {
    if (name == r.name) return r.role;
  }
  return CharacterRole::supporting;
}

std::optional<CharacterRole> characterRoleMatching(std::string_view text) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& r : kCharacterRoles) {
    const std::string_view name = r.name;
    if (name.size() == text.size() && std::equal(name.begin(), name.end(), text.begin(),
                                                 [&](char a, char b) { return a == lower(b); })) {
      return r.role;
    }
  }
  return std::nullopt;
}

CharacterEntity CharacterEntity::copyWith(const CharacterChanges& c) const {
  CharacterEntity copy = *this;
  take(copy.documentId, c.documentId);
  take(copy.name, c.name);
  take(copy.fullName, c.fullName);
  take(copy.aliases, c.aliases);
  take(copy.role, c.role);
  take(copy.avatarPath, c.avatarPath);
  take(copy.physicalDescription, c.physicalDescription);
  take(copy.age, c.age);
  take(copy.gender, c.gender);
  take(copy.occupation, c.occupation);
  take(copy.personalityTraits, c.personalityTraits);
  take(copy.backstory, c.backstory);
  take(copy.motivation, c.motivation);
  take(copy.internalNeed, c.internalNeed);
  take(copy.flaw, c.flaw);
  take(copy.fear, c.fear);
  take(copy.lie, c.lie);
  take(copy.truth, c.truth);
  take(copy.arc, c.arc);
  take(copy.ghostWound, c.ghostWound);
  take(copy.speechPattern, c.speechPattern);
  take(copy.catchphrases, c.catchphrases);
  take(copy.customFields, c.customFields);
  take(copy.notes, c.notes);
  take(copy.tags, c.tags);
  copy.updatedAt = c.updatedAt ? *c.updatedAt : DateTime::now();
  return copy;
}

}  // namespace tellwick::characters
