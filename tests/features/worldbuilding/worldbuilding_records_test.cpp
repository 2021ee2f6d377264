/*
 * Checks how character, location, organization and relationship records travel between the entity,
 * the model that wraps a database row, and the row itself, whose list and custom-field columns
 * hold JSON text. A row is read with fromRow and toEntity; an entity is written with fromEntity,
 * whose result offers the row as values and the write form as toCompanion. The tests build one end
 * by hand and compare the other, so they touch no database. The rest covers copyWith, relationship
 * labels and the ids made from names.
 */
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

// Turns a list into one string so that a case can hold a plain expected text: {"1", "a"} gives
// "1|a". The bar is added only once out has content, so an empty list and a list holding one empty
// string both give "".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : "|") + item;
  return out;
}

// Each case spoils one stored column and states what the entity holds after reading. The kinds
// differ on purpose: the same twice-encoded list reads as "x" for a character but as an empty list
// for an organization, so the readers can't be merged into one without changing results.
TEST(WorldbuildingRecords, StoredTextsReadTolerantlyEachByItsOwnRule) {
  struct Case {
    const char* name;
    // Kept as a function so that the conversion runs inside the loop, where the trace already
    // names the case.
    std::function<std::string()> read;
    std::string expected;
  };
  // The row starts with valid empty JSON in these columns and fill then overwrites one value, so
  // an unexpected result can only come from the column the case is about. The parameter is auto
  // because each case passes a lambda of its own type.
  auto character = [](auto fill) {
    database::CharacterRow row;
    row.aliases = row.personalityTraits = row.catchphrases = row.tags = "[]";
    row.customFields = "{}";
    fill(row);
    return characters::CharacterModel::fromRow(row).toEntity();
  };
  // Same pattern for organizations. The id lists, such as leaderIds, are not set here and stay as
  // a new row has them.
  auto organization = [](auto fill) {
    database::OrganizationRow row;
    row.aliases = row.tags = "[]";
    row.customFields = "{}";
    fill(row);
    return organizations::OrganizationModel::fromRow(row).toEntity();
  };
  // Same pattern for locations, where tags and customFields are the columns the cases vary.
  auto location = [](auto fill) {
    database::LocationRow row;
    row.tags = "[]";
    row.customFields = "{}";
    fill(row);
    return locations::LocationModel::fromRow(row).toEntity();
  };
  // Passes a stored name through the enum and back, so a name the enum doesn't know shows up as
  // the fallback. "Family" gives "neutral". Since stored "neutral" gives the same text as the
  // fallback, the "mentor" case is the one that shows a stored name is really taken over.
  auto relationshipType = [](const char* stored) {
    database::Relationship row;
    row.type = stored;
    return characters::relationshipTypeName(characters::RelationshipModel::fromRow(row).toEntity().type);
  };
  // Custom fields also differ by kind: a location turns the number 3 into the text "3", while a
  // character keeps 1 and 2 as numbers and leaves z before a. A character's custom fields stored
  // as a list instead of a map read as an empty map.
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
         // "hero" is no known role, and reading it yields the supporting role instead of an error.
         return characters::characterRoleName(character([](auto& r) { r.role = "hero"; }).role);
       }, "supporting"},
      {"type cult", [&] {
         // An unknown organization type falls back in the same way, here to "other".
         return organizations::organizationTypeName(organization([](auto& r) { r.type = "cult"; }).type);
       }, "other"},
      {"relationship Family", [&] { return relationshipType("Family"); }, "neutral"},
      {"relationship neutral", [&] { return relationshipType("neutral"); }, "neutral"},
      {"relationship mentor", [&] { return relationshipType("mentor"); }, "mentor"},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message. EXPECT_EQ doesn't stop the test, so one failing
    // case leaves the later ones to run.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(), c.expected);
  }
}

// copyWith must tell two things apart for a nullable field: left out of the argument means keep,
// while given as an empty optional means clear. Collapsing them into one optional would make it
// impossible to remove an age or an image path.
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
  // A fixed time in the past, so the fresh updatedAt checked below is certain to be later.
  c.createdAt = DateTime::local(2024, 1, 1);
  c.updatedAt = c.createdAt;

  const auto renamed = c.copyWith({.name = std::string("Mara Vey")});
  // Comparing whole records shows that nothing but the name and updatedAt changed. The new
  // updatedAt can't be predicted, so it is copied over from the result and checked separately.
  auto expected = c;
  expected.name = "Mara Vey";
  expected.updatedAt = renamed.updatedAt;
  EXPECT_EQ(renamed, expected);
  EXPECT_GT(renamed.updatedAt.microsecondsSinceEpoch(), c.updatedAt.microsecondsSinceEpoch());

  // The age goes from 30 to none because an empty optional was passed; documentId wasn't mentioned
  // and stays "d".
  const auto cleared = c.copyWith({.age = std::optional<std::int64_t>()});
  EXPECT_EQ(cleared.age, std::nullopt);
  EXPECT_EQ(cleared.documentId, "d");

  locations::LocationEntity l;
  l.primaryImagePath = "a.png";
  l.parentLocationId = "up";
  // Giving only tags leaves the image path alone; the next line passes an empty optional for the
  // path itself and clears it.
  EXPECT_EQ(l.copyWith({.tags = std::vector<std::string>{"x"}}).primaryImagePath, "a.png");
  EXPECT_EQ(l.copyWith({.primaryImagePath = std::optional<std::string>()}).primaryImagePath, std::nullopt);
  organizations::OrganizationEntity o;
  o.motto = "Ever on";
  // Organizations follow the same rule: the motto is cleared when given as none and kept when only
  // the name is given.
  EXPECT_EQ(o.copyWith({.motto = std::optional<std::string>()}).motto, std::nullopt);
  EXPECT_EQ(o.copyWith({.name = std::string("Guild")}).motto, "Ever on");
}

// Covers the JSON text that goes into the columns: no spaces after colons or commas, and empty
// collections written as "[]" or "{}".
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
  // c.tags was never filled, and the column still gets an empty list, not a null.
  EXPECT_EQ(row.tags, "[]");
  // The round trip also covers the fields left unset here, which must come back as they were.
  EXPECT_EQ(characters::CharacterModel::fromRow(row).toEntity(), c);

  organizations::OrganizationEntity o;
  // The type is stored by its name, so renaming an enum value's stored text would change how
  // existing rows read.
  o.type = organizations::OrganizationType::secret;
  const auto orgRow = organizations::OrganizationModel::fromEntity(o).values;
  EXPECT_EQ(orgRow.type, "secret");
  EXPECT_EQ(orgRow.leaderIds, "[]");
  EXPECT_EQ(orgRow.customFields, "{}");
}

// Every field of each kind set, its row and the row's companion as each kind has always written
// them, and the row read back to the same record.
TEST(WorldbuildingRecords, EachKindWritesItsRowAsBeforeAndReadsItBack) {
  // Given as UTC and converted, so the entity holds local times while the expected texts below end
  // in Z. The row must print 04:05:06 whatever time zone the test runs in.
  const DateTime created = DateTime::utc(2024, 2, 3, 4, 5, 6).toLocal();
  const DateTime updated = DateTime::utc(2024, 7, 8, 9, 10, 11).toLocal();
  Json custom = Json::object();
  custom["z \"q\""] = "\xC3\xBC";
  // Added after the key starting with z, though y sorts first. A map that sorted its keys would
  // swap the two and break the expected texts.
  custom["ymraEntityId"] = "npc_x";

  characters::CharacterEntity c;
  c.id = "c1"; c.projectId = "p1"; c.documentId = "d1"; c.name = "Mara \"M\" \xC3\xBC"; c.fullName = "Mara Vey";
  c.aliases = {"M", "Vey"}; c.role = characters::CharacterRole::antagonist; c.avatarPath = "a.png";
  c.physicalDescription = "tall"; c.age = 41; c.birthday = "spring"; c.gender = "f"; c.occupation = "pilot";
  c.personalityTraits = {"bold"}; c.backstory = "b"; c.motivation = "m"; c.internalNeed = "n"; c.flaw = "f";
  c.fear = "dark"; c.lie = "l"; c.truth = "t"; c.arc = "a"; c.ghostWound = "g"; c.speechPattern = "s";
  c.vocabularyLevel = "plain"; c.catchphrases = {"Go."}; c.customFields = custom; c.notes = "note";
  c.tags = {"x", "y"}; c.createdAt = created; c.updatedAt = updated;

  // Nothing here sets climate, terrain, population, economy, government, sights, sounds or smells,
  // which the location row has as columns; the expected texts show what becomes of them.
  locations::LocationEntity l;
  l.id = "l1"; l.projectId = "p1"; l.documentId = "d2"; l.parentLocationId = "l0"; l.name = "Saltmarsh";
  l.type = "city"; l.description = "d"; l.history = "h"; l.significance = "s"; l.atmosphere = "a";
  l.geography = "g"; l.culture = "c"; l.secrets = "x"; l.imagePaths = {"1.png", "2.png"};
  l.primaryImagePath = "2.png"; l.connectedLocationIds = {"l2"}; l.sceneIds = {"s1"}; l.characterIds = {"c1"};
  l.customFields = Json::object(); l.customFields["k"] = "v"; l.tags = {"port"}; l.notes = "n";
  l.createdAt = created; l.updatedAt = updated;

  organizations::OrganizationEntity o;
  o.id = "o1"; o.projectId = "p1"; o.documentId = "d3"; o.name = "Guild"; o.fullName = "The Guild";
  o.aliases = {"G"}; o.type = organizations::OrganizationType::merchant; o.avatarPath = "g.png";
  o.parentOrganizationId = "o0"; o.motto = "Ever"; o.foundingDate = "1100"; o.dissolutionDate = "1200";
  o.description = "d"; o.publicAgenda = "p"; o.hierarchy = "h"; o.titlesAndRoles = "t"; o.membership = "m";
  o.resources = "r"; o.history = "hi"; o.culture = "c"; o.philosophy = "ph"; o.secrets = "s";
  o.leaderIds = {"c1"}; o.memberIds = {"c2", "c3"}; o.headquarterIds = {"l1"}; o.territoryIds = {"l2"};
  o.alliedOrganizationIds = {"o2"}; o.rivalOrganizationIds = {"o3"}; o.customFields = custom;
  o.tags = {"trade"}; o.notes = "n"; o.createdAt = created; o.updatedAt = updated;

  const auto characterModel = characters::CharacterModel::fromEntity(c);
  // The row prints column values as stored: lists and custom fields appear as JSON text, and the
  // quotes in the name stay unescaped because that column is plain text.
  EXPECT_EQ(characterModel.values.toString(),
            R"(CharacterRow(id: c1, projectId: p1, documentId: d1, name: Mara "M" ü, fullName: Mara Vey, )"
            R"(aliases: ["M","Vey"], role: antagonist, avatarPath: a.png, physicalDescription: tall, age: 41, )"
            R"(birthday: spring, gender: f, occupation: pilot, personalityTraits: ["bold"], backstory: b, )"
            R"(motivation: m, internalNeed: n, flaw: f, fear: dark, lie: l, truth: t, arc: a, ghostWound: g, )"
            R"(speechPattern: s, vocabularyLevel: plain, catchphrases: ["Go."], )"
            R"(customFields: {"z \"q\"":"ü","ymraEntityId":"npc_x"}, notes: note, tags: ["x","y"], )"
            R"(createdAt: 2024-02-03 04:05:06.000Z, updatedAt: 2024-07-08 09:10:11.000Z))");
  // The companion marks which columns a write carries. Here each named column has a Value and only
  // rowid is absent, which leaves its choice to the database.
  EXPECT_EQ(characterModel.toCompanion().toString(),
            R"(CharactersCompanion(id: Value(c1), projectId: Value(p1), documentId: Value(d1), )"
            R"(name: Value(Mara "M" ü), fullName: Value(Mara Vey), aliases: Value(["M","Vey"]), )"
            R"(role: Value(antagonist), avatarPath: Value(a.png), physicalDescription: Value(tall), )"
            R"(age: Value(41), birthday: Value(spring), gender: Value(f), occupation: Value(pilot), )"
            R"(personalityTraits: Value(["bold"]), backstory: Value(b), motivation: Value(m), )"
            R"(internalNeed: Value(n), flaw: Value(f), fear: Value(dark), lie: Value(l), truth: Value(t), )"
            R"(arc: Value(a), ghostWound: Value(g), speechPattern: Value(s), vocabularyLevel: Value(plain), )"
            R"(catchphrases: Value(["Go."]), customFields: Value({"z \"q\"":"ü","ymraEntityId":"npc_x"}), )"
            R"(notes: Value(note), tags: Value(["x","y"]), createdAt: Value(2024-02-03 04:05:06.000Z), )"
            R"(updatedAt: Value(2024-07-08 09:10:11.000Z), rowid: Value.absent()))");
  // Reading back must give an equal record, times included, although the row holds them in UTC.
  EXPECT_EQ(characterModel.toEntity(), c);
  const auto locationModel = locations::LocationModel::fromEntity(l);
  // The row has to hold something in the eight columns from climate to smells, so they read as
  // null here.
  EXPECT_EQ(locationModel.values.toString(),
            R"(LocationRow(id: l1, projectId: p1, documentId: d2, parentLocationId: l0, name: Saltmarsh, )"
            R"(type: city, description: d, history: h, significance: s, atmosphere: a, geography: g, )"
            R"(culture: c, secrets: x, imagePaths: ["1.png","2.png"], primaryImagePath: 2.png, )"
            R"(connectedLocationIds: ["l2"], sceneIds: ["s1"], characterIds: ["c1"], customFields: {"k":"v"}, )"
            R"(tags: ["port"], climate: null, terrain: null, population: null, economy: null, )"
            R"(government: null, sights: null, sounds: null, smells: null, notes: n, )"
            R"(createdAt: 2024-02-03 04:05:06.000Z, updatedAt: 2024-07-08 09:10:11.000Z))");
  // In the companion those eight are absent, not Value(null). The difference matters on update: an
  // absent column is left alone, while a null would wipe what is stored.
  EXPECT_EQ(locationModel.toCompanion().toString(),
            R"(LocationsCompanion(id: Value(l1), projectId: Value(p1), documentId: Value(d2), )"
            R"(parentLocationId: Value(l0), name: Value(Saltmarsh), type: Value(city), description: Value(d), )"
            R"(history: Value(h), significance: Value(s), atmosphere: Value(a), geography: Value(g), )"
            R"(culture: Value(c), secrets: Value(x), imagePaths: Value(["1.png","2.png"]), )"
            R"(primaryImagePath: Value(2.png), connectedLocationIds: Value(["l2"]), sceneIds: Value(["s1"]), )"
            R"(characterIds: Value(["c1"]), customFields: Value({"k":"v"}), tags: Value(["port"]), )"
            R"(climate: Value.absent(), terrain: Value.absent(), population: Value.absent(), )"
            R"(economy: Value.absent(), government: Value.absent(), sights: Value.absent(), )"
            R"(sounds: Value.absent(), smells: Value.absent(), notes: Value(n), )"
            R"(createdAt: Value(2024-02-03 04:05:06.000Z), updatedAt: Value(2024-07-08 09:10:11.000Z), )"
            R"(rowid: Value.absent()))");
  EXPECT_EQ(locationModel.toEntity(), l);
  const auto organizationModel = organizations::OrganizationModel::fromEntity(o);
  // The dates of founding and dissolution are plain text, so "1100" passes through unparsed,
  // unlike createdAt and updatedAt.
  EXPECT_EQ(organizationModel.values.toString(),
            R"(OrganizationRow(id: o1, projectId: p1, documentId: d3, name: Guild, fullName: The Guild, )"
            R"(aliases: ["G"], type: merchant, avatarPath: g.png, parentOrganizationId: o0, motto: Ever, )"
            R"(foundingDate: 1100, dissolutionDate: 1200, description: d, publicAgenda: p, hierarchy: h, )"
            R"(titlesAndRoles: t, membership: m, resources: r, history: hi, culture: c, philosophy: ph, )"
            R"(secrets: s, leaderIds: ["c1"], memberIds: ["c2","c3"], headquarterIds: ["l1"], )"
            R"(territoryIds: ["l2"], alliedOrganizationIds: ["o2"], rivalOrganizationIds: ["o3"], )"
            R"(customFields: {"z \"q\"":"ü","ymraEntityId":"npc_x"}, tags: ["trade"], notes: n, )"
            R"(createdAt: 2024-02-03 04:05:06.000Z, updatedAt: 2024-07-08 09:10:11.000Z))");
  // As with characters, only rowid is absent, so a write from this companion replaces each of the
  // other columns.
  EXPECT_EQ(organizationModel.toCompanion().toString(),
            R"(OrganizationsCompanion(id: Value(o1), projectId: Value(p1), documentId: Value(d3), )"
            R"(name: Value(Guild), fullName: Value(The Guild), aliases: Value(["G"]), type: Value(merchant), )"
            R"(avatarPath: Value(g.png), parentOrganizationId: Value(o0), motto: Value(Ever), )"
            R"(foundingDate: Value(1100), dissolutionDate: Value(1200), description: Value(d), )"
            R"(publicAgenda: Value(p), hierarchy: Value(h), titlesAndRoles: Value(t), membership: Value(m), )"
            R"(resources: Value(r), history: Value(hi), culture: Value(c), philosophy: Value(ph), )"
            R"(secrets: Value(s), leaderIds: Value(["c1"]), memberIds: Value(["c2","c3"]), )"
            R"(headquarterIds: Value(["l1"]), territoryIds: Value(["l2"]), )"
            R"(alliedOrganizationIds: Value(["o2"]), rivalOrganizationIds: Value(["o3"]), )"
            R"(customFields: Value({"z \"q\"":"ü","ymraEntityId":"npc_x"}), tags: Value(["trade"]), )"
            R"(notes: Value(n), createdAt: Value(2024-02-03 04:05:06.000Z), )"
            R"(updatedAt: Value(2024-07-08 09:10:11.000Z), rowid: Value.absent()))");
  EXPECT_EQ(organizationModel.toEntity(), o);
}

// Label and id rules, each checked from input to final text.
TEST(WorldbuildingRecords, RelationshipLabelsAndModuleIds) {
  using characters::RelationshipType;
  struct Case {
    RelationshipType type;
    std::optional<std::string> customLabel;
    std::string label;
  };
  // The custom label counts only for the custom type: "Old label" on a friend is ignored and gives
  // "Friend". An empty custom label is kept as empty; only a missing one becomes "Custom". The
  // enum value ends in an underscore because friend is a C++ keyword.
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
  // The prefix is joined to the name with an underscore, and the name is lowercased with its space
  // replaced.
  EXPECT_EQ(ttrpg::ymraEntityId("npc", "Old Tom"), "npc_old_tom");
  // A run of separators becomes one underscore: the two spaces after "The" give one, the hyphen in
  // "Iron-Hand" gives one, and the space and hyphen before "Guild" give one together.
  EXPECT_EQ(ttrpg::ymraEntityId("org", "The  Iron-Hand -Guild"), "org_the_iron_hand_guild");
}

}  // namespace
}  // namespace tellwick
