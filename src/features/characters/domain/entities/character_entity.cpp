#include "features/characters/domain/entities/character_entity.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/database/tables/characters_table.h"
#include "platform/json/json.h"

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

std::vector<std::string> characterTextList(const std::string& text) {
  std::vector<std::string> out;
  auto parsed = parseJson(std::string_view(text));
  if (!parsed || !parsed.value().is_array()) return out;
  for (const auto& item : parsed.value()) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

Json characterFieldMap(const std::string& text) {
  auto parsed = parseJson(std::string_view(text));
  if (!parsed || !parsed.value().is_object()) return Json::object();
  return std::move(parsed.value());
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

CharacterEntity CharacterEntity::fromRow(const database::CharacterRow& row) {
  return CharacterEntity{.id = row.id,
                         .projectId = row.projectId,
                         .name = row.name,
                         .fullName = row.fullName,
                         .role = characterRoleFromName(row.role),
                         .physicalDescription = row.physicalDescription,
                         .age = row.age,
                         .birthday = row.birthday,
                         .gender = row.gender,
                         .occupation = row.occupation,
                         .personalityTraits = characterTextList(row.personalityTraits),
                         .backstory = row.backstory,
                         .createdAt = row.createdAt.toLocal(),
                         .updatedAt = row.updatedAt.toLocal(),
                         .customFields = characterFieldMap(row.customFields)};
}

}  // namespace tellwick::characters
