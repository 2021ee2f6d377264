#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "features/characters/data/models/character_model.h"
#include "features/characters/data/models/relationship_model.h"
#include "features/locations/data/models/location_model.h"
#include "features/organizations/data/models/organization_model.h"
#include "features/ttrpg/domain/ymra_slug.h"

namespace tellwick {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : "|") + item;
  return out;
}

TEST(WorldbuildingRecords, StoredTextsReadTolerantlyEachByItsOwnRule) {
  struct Case {
    const char* name;
    std::function<std::string()> read;
    std::string expected;
  };
  auto character = [](auto fill) {
    database::CharacterRow row;
    row.aliases = row.personalityTraits = row.catchphrases = row.tags = "[]";
    row.customFields = "{}";
    fill(row);
    return characters::CharacterModel::fromRow(row).toEntity();
  };
  auto organization = [](auto fill) {
    database::OrganizationRow row;
    row.aliases = row.tags = "[]";
    row.customFields = "{}";
    fill(row);
    return organizations::OrganizationModel::fromRow(row).toEntity();
  };
  auto location = [](auto fill) {
    database::LocationRow row;
    row.tags = "[]";
    row.customFields = "{}";
    fill(row);
    return locations::LocationModel::fromRow(row).toEntity();
  };
  auto relationshipType = [](const char* stored) {
    database::Relationship row;
    row.type = stored;
    return characters::relationshipTypeName(characters::RelationshipModel::fromRow(row).toEntity().type);
  };
  const std::vector<Case> cases = {
      {"aliases that are no JSON", [&] { return joined(character([](auto& r) { r.aliases = "not json"; }).aliases); },
       ""},
      {"custom fields as a list",
       [&] { return character([](auto& r) { r.customFields = "[]"; }).customFields.dump(); }, "{}"},
      {"a character's list encoded twice",
       [&] { return joined(character([](auto& r) { r.tags = R"("[\"x\"]")"; }).tags); }, "x"},
      {"an organization's list encoded twice",
       [&] { return joined(organization([](auto& r) { r.tags = R"("[\"x\"]")"; }).tags); }, ""},
      {"a location's non-text tags", [&] { return joined(location([](auto& r) { r.tags = "[1,true]"; }).tags); },
       "1|true"},
      {"a location's custom number",
       [&] { return location([](auto& r) { r.customFields = R"({"k":3})"; }).customFields.dump(); }, R"({"k":"3"})"},
      {"a character's non-text element kept as its JSON",
       [&] { return joined(character([](auto& r) { r.aliases = R"([1,"a"])"; }).aliases); }, "1|a"},
      {"a custom-field map keeps its order",
       [&] { return character([](auto& r) { r.customFields = R"({"z":1,"a":2})"; }).customFields.dump(); },
       R"({"z":1,"a":2})"},
      {"role hero", [&] {
         return characters::characterRoleName(character([](auto& r) { r.role = "hero"; }).role);
       }, "supporting"},
      {"type cult", [&] {
         return organizations::organizationTypeName(organization([](auto& r) { r.type = "cult"; }).type);
       }, "other"},
      {"relationship Family", [&] { return relationshipType("Family"); }, "neutral"},
      {"relationship neutral", [&] { return relationshipType("neutral"); }, "neutral"},
      {"relationship mentor", [&] { return relationshipType("mentor"); }, "mentor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(), c.expected);
  }
}

TEST(WorldbuildingRecords, CopyWithKeepsWhatIsNotGivenAndClearsWhatIsGivenAsNone) {
  characters::CharacterEntity c;
  c.id = "c";
  c.projectId = "p";
  c.documentId = "d";
  c.name = "Mara";
  c.age = 30;
  c.birthday = "spring";
  c.vocabularyLevel = "plain";
  c.aliases = {"M"};
  c.createdAt = DateTime::local(2024, 1, 1);
  c.updatedAt = c.createdAt;

  const auto renamed = c.copyWith({.name = std::string("Mara Vey")});
  auto expected = c;
  expected.name = "Mara Vey";
  expected.updatedAt = renamed.updatedAt;
  EXPECT_EQ(renamed, expected);
  EXPECT_GT(renamed.updatedAt.microsecondsSinceEpoch(), c.updatedAt.microsecondsSinceEpoch());

  const auto cleared = c.copyWith({.age = std::optional<std::int64_t>()});
  EXPECT_EQ(cleared.age, std::nullopt);
  EXPECT_EQ(cleared.documentId, "d");

  locations::LocationEntity l;
  l.primaryImagePath = "a.png";
  l.parentLocationId = "up";
  EXPECT_EQ(l.copyWith({.tags = std::vector<std::string>{"x"}}).primaryImagePath, "a.png");
  EXPECT_EQ(l.copyWith({.primaryImagePath = std::optional<std::string>()}).primaryImagePath, std::nullopt);
  organizations::OrganizationEntity o;
  o.motto = "Ever on";
  EXPECT_EQ(o.copyWith({.motto = std::optional<std::string>()}).motto, std::nullopt);
  EXPECT_EQ(o.copyWith({.name = std::string("Guild")}).motto, "Ever on");
}

TEST(WorldbuildingRecords, ModelsWriteCompactJsonInTheRecordsOrder) {
  characters::CharacterEntity c;
  c.customFields = Json::object();
  c.customFields["parentCharacterId"] = "abc";
  c.customFields["parentCharacterName"] = "Mara";
  c.aliases = {"a", "b"};
  c.createdAt = c.updatedAt = DateTime::local(2024, 1, 1, 9, 30);
  const auto row = characters::CharacterModel::fromEntity(c).values;
  EXPECT_EQ(row.customFields, R"({"parentCharacterId":"abc","parentCharacterName":"Mara"})");
  EXPECT_EQ(row.aliases, R"(["a","b"])");
  EXPECT_EQ(row.tags, "[]");
  EXPECT_EQ(characters::CharacterModel::fromRow(row).toEntity(), c);

  organizations::OrganizationEntity o;
  o.type = organizations::OrganizationType::secret;
  const auto orgRow = organizations::OrganizationModel::fromEntity(o).values;
  EXPECT_EQ(orgRow.type, "secret");
  EXPECT_EQ(orgRow.leaderIds, "[]");
  EXPECT_EQ(orgRow.customFields, "{}");
}

TEST(WorldbuildingRecords, RelationshipLabelsAndModuleIds) {
  using characters::RelationshipType;
  struct Case {
    RelationshipType type;
    std::optional<std::string> customLabel;
    std::string label;
  };
  const Case cases[] = {
      {RelationshipType::custom, "Sworn", "Sworn"},
      {RelationshipType::custom, "", ""},
      {RelationshipType::custom, std::nullopt, "Custom"},
      {RelationshipType::friend_, "Old label", "Friend"},
  };
  for (const Case& c : cases) {
    characters::RelationshipEntity r;
    r.type = c.type;
    r.customLabel = c.customLabel;
    EXPECT_EQ(r.label(), c.label);
  }
  EXPECT_EQ(ttrpg::ymraEntityId("npc", "Old Tom"), "npc_old_tom");
  EXPECT_EQ(ttrpg::ymraEntityId("org", "The  Iron-Hand -Guild"), "org_the_iron_hand_guild");
}

}  // namespace
}  // namespace tellwick
