#pragma once

// One character of a project: the record every worldbuilding screen, the
// series bible, entity references and the assistant's tools pass around.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/worldbuilding/domain/profile_record.h"

namespace tellwick::characters {

// In this order; the stored text is the value's name.
enum class CharacterRole { protagonist, antagonist, supporting, minor, mentioned };

std::string characterRoleName(CharacterRole role);
// "Protagonist", "Antagonist", "Supporting", "Minor", "Mentioned".
std::string characterRoleLabel(CharacterRole role);
// The role whose name equals the text exactly; supporting for any other text.
CharacterRole characterRoleFromName(std::string_view name);
// The role whose name equals the text in any letter case ("Antagonist" as
// a writer types it); none for any other text.
std::optional<CharacterRole> characterRoleMatching(std::string_view text);

struct CharacterChanges;

struct CharacterEntity : worldbuilding::ProfileRecord {
  std::optional<std::string> fullName;
  std::vector<std::string> aliases;
  CharacterRole role = CharacterRole::supporting;
  std::optional<std::string> avatarPath;
  std::optional<std::string> physicalDescription;
  std::optional<std::int64_t> age;
  std::optional<std::string> birthday;
  std::optional<std::string> gender;
  std::optional<std::string> occupation;
  std::vector<std::string> personalityTraits;
  std::optional<std::string> backstory;
  std::optional<std::string> motivation;
  std::optional<std::string> internalNeed;
  std::optional<std::string> flaw;
  std::optional<std::string> fear;
  std::optional<std::string> lie;
  std::optional<std::string> truth;
  std::optional<std::string> arc;
  std::optional<std::string> ghostWound;
  std::optional<std::string> speechPattern;
  std::optional<std::string> vocabularyLevel;
  std::vector<std::string> catchphrases;

  // The given fields replaced; id, project, birthday, vocabulary level and
  // creation time always kept. updatedAt is the given time or now.
  CharacterEntity copyWith(const CharacterChanges& changes) const;

  friend bool operator==(const CharacterEntity&, const CharacterEntity&) = default;
};

// A field left out keeps its value; a nullable field given as std::nullopt
// inside the outer optional (`.age = std::optional<std::int64_t>()`) clears it.
struct CharacterChanges {
  template <class T>
  using Clearable = std::optional<std::optional<T>>;

  Clearable<std::string> documentId{};
  std::optional<std::string> name{};
  Clearable<std::string> fullName{};
  std::optional<std::vector<std::string>> aliases{};
  std::optional<CharacterRole> role{};
  Clearable<std::string> avatarPath{};
  Clearable<std::string> physicalDescription{};
  Clearable<std::int64_t> age{};
  Clearable<std::string> gender{};
  Clearable<std::string> occupation{};
  std::optional<std::vector<std::string>> personalityTraits{};
  Clearable<std::string> backstory{};
  Clearable<std::string> motivation{};
  Clearable<std::string> internalNeed{};
  Clearable<std::string> flaw{};
  Clearable<std::string> fear{};
  Clearable<std::string> lie{};
  Clearable<std::string> truth{};
  Clearable<std::string> arc{};
  Clearable<std::string> ghostWound{};
  Clearable<std::string> speechPattern{};
  std::optional<std::vector<std::string>> catchphrases{};
  std::optional<Json> customFields{};
  Clearable<std::string> notes{};
  std::optional<std::vector<std::string>> tags{};
  std::optional<DateTime> updatedAt{};
};

}  // namespace tellwick::characters
