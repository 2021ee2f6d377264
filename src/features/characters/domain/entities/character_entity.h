#pragma once

// One character of a project, as far as readers outside the character
// screens use it: its name, role and the profile fields a series bible
// copies when the character is shared across a series.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/time/date_time.h"

namespace tellwick::database {
struct CharacterRow;
}

namespace tellwick::characters {

// In this order; the stored text is the value's name.
enum class CharacterRole { protagonist, antagonist, supporting, minor, mentioned };

std::string characterRoleName(CharacterRole role);
// "Protagonist", "Antagonist", "Supporting", "Minor", "Mentioned".
std::string characterRoleLabel(CharacterRole role);
// The role whose name equals the text exactly; supporting for any other text.
CharacterRole characterRoleFromName(std::string_view name);

struct CharacterEntity {
  std::string id;
  std::string projectId;
  std::string name;
  std::optional<std::string> fullName;
  CharacterRole role = CharacterRole::supporting;
  std::optional<std::string> physicalDescription;
  std::optional<std::int64_t> age;
  std::optional<std::string> birthday;
  std::optional<std::string> gender;
  std::optional<std::string> occupation;
  std::vector<std::string> personalityTraits;
  std::optional<std::string> backstory;
  DateTime createdAt;
  DateTime updatedAt;
  // The writer's own fields by key; a column that is not a JSON object reads as none.
  Json customFields = Json::object();

  // A traits column that is not a JSON array of texts reads as no traits.
  static CharacterEntity fromRow(const database::CharacterRow& row);

  friend bool operator==(const CharacterEntity&, const CharacterEntity&) = default;
};

}  // namespace tellwick::characters
