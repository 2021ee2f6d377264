/*
 * Maps character roles to their stored names and display labels, and builds changed copies of a
 * character. One table serves both directions of the role conversion, with supporting as the
 * fallback except in the case-insensitive lookup.
 */
#include "features/characters/domain/entities/character_entity.h"

#include <nlohmann/json.hpp>

namespace tellwick::characters {

namespace {

// The second column is what gets stored. Renaming an entry would make rows written with the old
// text read back as supporting.
constexpr worldbuilding::NamedValues<CharacterRole, 5> kCharacterRoles{{
    {CharacterRole::protagonist, "protagonist", "Protagonist"},
    {CharacterRole::antagonist, "antagonist", "Antagonist"},
    {CharacterRole::supporting, "supporting", "Supporting"},
    {CharacterRole::minor, "minor", "Minor"},
    {CharacterRole::mentioned, "mentioned", "Mentioned"},
}};

}  // namespace

std::string characterRoleName(CharacterRole role) {
  return worldbuilding::entryOf(kCharacterRoles, role, CharacterRole::supporting).name;
}

std::string characterRoleLabel(CharacterRole role) {
  return worldbuilding::entryOf(kCharacterRoles, role, CharacterRole::supporting).label;
}

// The match is exact, so "Antagonist" gives supporting here, while characterRoleMatching finds
// antagonist for it.
CharacterRole characterRoleFromName(std::string_view name) {
  return worldbuilding::valueNamed(kCharacterRoles, name, CharacterRole::supporting);
}

std::optional<CharacterRole> characterRoleMatching(std::string_view text) {
  return worldbuilding::valueMatching(kCharacterRoles, text);
}

// Every field but id, project, birthday, vocabulary level and creation time.
#define TELLWICK_CHARACTER_CHANGEABLE(X)                                                                      \
  X(documentId) X(name) X(fullName) X(aliases) X(role) X(avatarPath) X(physicalDescription) X(age) X(gender) \
  X(occupation) X(personalityTraits) X(backstory) X(motivation) X(internalNeed) X(flaw) X(fear) X(lie)       \
  X(truth) X(arc) X(ghostWound) X(speechPattern) X(catchphrases) X(customFields) X(notes) X(tags)

CharacterEntity CharacterEntity::copyWith(const CharacterChanges& changes) const {
  CharacterEntity copy = *this;
  // A new changeable field needs both a member in CharacterChanges and an entry in the list above,
  // otherwise the change is dropped silently.
  TELLWICK_CHARACTER_CHANGEABLE(TELLWICK_TAKE_CHANGE)
  copy.updatedAt = worldbuilding::stampOf(changes.updatedAt);
  return copy;
}

}  // namespace tellwick::characters
