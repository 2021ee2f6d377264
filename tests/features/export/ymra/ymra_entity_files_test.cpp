/*
 * Runs the entity serializer over one hand-built tabletop project and checks the files that come
 * out. fixtureProject builds the data and serializeFixture turns it into an ordered list of path
 * and text pairs. The tests compare that list with golden copies, hand it to an outside Python
 * script together with the schemas, pick out converted references, and spoil single stored values
 * to get an error. Each test builds its own fixture, so it may change its copy. Adding or
 * reordering entities there shifts the expected paths, the golden files and the positions that the
 * error cases index.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_entity_serializer.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "support/outside_programs.h"

namespace tellwick::exporting::ymra {
namespace {

// Set at compile time by the build. The folder must hold golden/, schemas/ and
// check_entity_files.py, because the tests append those names to it.
const QString kYmraTestDir = QStringLiteral(TELLWICK_YMRA_TEST_DIR);

// A small tabletop project: every kind of entity file and the references
// between them, including ones to entities outside the export.
struct FixtureProject {
  std::vector<characters::CharacterEntity> characters;
  std::vector<locations::LocationEntity> locations;
  std::vector<organizations::OrganizationEntity> organizations;
  std::vector<characters::RelationshipEntity> relationships;
  std::vector<timeline::TimelineEventEntity> events;
  // Quests, encounters and items are plain documents here. The text under "ymraEntityType" in
  // their metadata picks the folder, so "quest" leads to entities/quest/.
  std::vector<binder::DocumentEntity> documents;
};

// Positions matter: the error cases reach characters[0] (Brynn), events[1] (Guild Founded) and
// documents[0], [1] and [2] (quest, encounter, item). Entities refer to one another by project id,
// so one must have its id before another copies it.
FixtureProject fixtureProject() {
  FixtureProject p;
  characters::CharacterEntity brynn;
  brynn.id = "c1a0e8f2-0001";
  brynn.name = "Brynn Ashford";
  brynn.aliases = {"the Ferrywoman"};
  brynn.role = characters::CharacterRole::protagonist;
  // The extension is lower-cased for the module path, assets/avatars/npc_brynn_ashford.png, while
  // the source path keeps its spelling.
  brynn.avatarPath = "C:/art/Portrait.PNG";
  brynn.occupation = "Ferry keeper";
  brynn.personalityTraits = {"wry", "patient"};
  brynn.backstory = "Grew up on the Falmere docks.";
  brynn.catchphrases = {"Mind the rope."};
  brynn.age = 41;
  brynn.gender = "";
  // A braced list of key and value pairs becomes a JSON object and other lists become arrays, so
  // "informationKnown" holds an array with one text. Brynn's attributes sit inside
  // "statBlockData"; the bear keeps its own at the top level.
  brynn.customFields = {{"qobRole", ""},
                        {"secret", "Owes the guild a debt"},
                        {"informationKnown", {"The vault's door opens at low tide"}},
                        {"healthPool", 12},
                        {"skillHints", {{"athletics", 2}, {"lore", 1}}},
                        {"statBlockData", {{"system", "qob"}, {"attributes", {{"body", 2}, {"mind", 3}}}}}};
  brynn.tags = {"ally"};
  characters::CharacterEntity tom;
  tom.id = "c1a0e8f2-0002";
  tom.name = "Old Tom";
  tom.role = characters::CharacterRole::minor;
  // The only dot is in the folder name, so the file has no extension and the module path falls
  // back to .png.
  tom.avatarPath = "C:/art.old/portrait";
  // Text under "attributes" is accepted in this block, which has "_system" and no "system". An
  // array in the same place in Brynn's block ends the export.
  tom.customFields = {{"statBlockData", {{"_system", "qob"}, {"name", "Old Tom"}, {"attributes", "body 1"}}}};
  // The non-ASCII letter makes the byte comparisons cover how such text is written.
  tom.notes = "Sells bait \u00e0 la carte.";
  characters::CharacterEntity bear;
  bear.id = "c1a0e8f2-0003";
  bear.name = "Cave Bear";
  bear.backstory = "Sleeps under the ford.";
  bear.physicalDescription = "Grey muzzle";
  // The boolean true under "isCreature" moves the character to entities/creature/ with the prefix
  // creature_ instead of npc_. "energyPool" is present but null, which is not the same as a
  // missing key.
  bear.customFields = {{"isCreature", true},
                       {"tacticsNotes", "Charges the nearest light"},
                       {"size", "large"},
                       {"attributes", {{"body", 4}}},
                       {"healthPool", 30},
                       {"energyPool", nullptr},
                       {"damageTypes", {"crushing"}}};
  p.characters = {brynn, tom, bear};

  locations::LocationEntity falmere;
  falmere.id = "l0c-0001";
  falmere.name = "Falmere";
  falmere.type = "town";
  falmere.description = "A ferry town.";
  // "l0c-gone" matches no location in the fixture, so the list mixes an id that can be converted
  // with one that cannot.
  falmere.connectedLocationIds = {"l0c-0002", "l0c-gone"};
  falmere.characterIds = {brynn.id, tom.id};
  // "descriptionBlocks" is JSON stored as text, so the value is a string here and not an array.
  falmere.customFields = {{"ymraEntityId", "loc_falmere"},
                          {"descriptionBlocks", R"([{"kind":"text","body":"Mist at dawn"}])"}};
  locations::LocationEntity vault;
  vault.id = "l0c-0002";
  vault.name = "The Sunken Vault";
  vault.type = "dungeon";
  vault.parentLocationId = falmere.id;
  // Text that does not parse as JSON must not stop the export: serializeFixture expects success
  // with this value in place.
  vault.customFields = {{"descriptionBlocks", "Not JSON: {broken"}};
  p.locations = {falmere, vault};

  organizations::OrganizationEntity guild;
  guild.id = "0rg-0001";
  // The apostrophe vanishes without leaving a separator, which gives org_ferrymens_guild.
  guild.name = "Ferrymen's Guild";
  guild.type = organizations::OrganizationType::guild;
  guild.motto = "Across, always.";
  guild.leaderIds = {brynn.id};
  guild.headquarterIds = {falmere.id};
  guild.rivalOrganizationIds = {"0rg-elsewhere"};
  p.organizations = {guild};

  characters::RelationshipEntity friends;
  friends.sourceCharacterId = brynn.id;
  friends.targetCharacterId = tom.id;
  // The underscore is needed because friend is a C++ keyword.
  friends.type = characters::RelationshipType::friend_;
  friends.description = "Old drinking partners";
  friends.strength = 4;
  // Brynn is the target of this one-way relationship, yet it appears in her file as the second
  // entry. The source is not in the fixture, so its project id stays as it is.
  characters::RelationshipEntity outside;
  outside.sourceCharacterId = "c-outside-project";
  outside.targetCharacterId = brynn.id;
  outside.type = characters::RelationshipType::custom;
  outside.customLabel = "creditor";
  outside.isBidirectional = false;
  p.relationships = {friends, outside};

  timeline::TimelineEventEntity flood;
  flood.id = "ev-0001";
  flood.title = "The Great Flood";
  flood.description = "The river rose.";
  flood.storyDate = "Spring 1204";
  flood.sortOrder = 1;
  flood.year = 1204;
  // Months are stored from zero and written from one: 0 here becomes "month": 1 in the lore file.
  flood.month = 0;
  // Equals the calendar UUID that serializeFixture passes, so the file names the calendar as
  // "cal_harptos".
  flood.calendarSystemId = "cal-uuid";
  flood.characterIds = {brynn.id};
  flood.locationIds = {falmere.id};
  flood.connections = {{"ev-0002", "led to"}, {"ev-gone", ""}};
  // An empty stored id counts as none, so the id is made from the title: lore_the_great_flood.
  flood.metadata = {{"mood", "grim"}, {"ymraEntityId", ""}};
  timeline::TimelineEventEntity founding;
  founding.id = "ev-0002";
  founding.title = "Guild Founded";
  founding.sortOrder = 2;
  founding.isRequired = false;
  // With the module id as its sole entry, the metadata leaves nothing else to write, and the lore
  // file must have no "metadata" key.
  founding.metadata = {{"ymraEntityId", "lore_guild_founded"}};
  p.events = {flood, founding};

  binder::DocumentEntity quest;
  quest.id = "doc-quest";
  quest.title = "The Lost Ring";
  // "source_npc" also works backwards: it puts this quest into Brynn's "quest_involvement". The
  // number 3 among the locations and the text under "note" are no references and must not stop the
  // export.
  quest.metadata = Json{{"ymraEntityType", "quest"},
                        {"customFields",
                         {{"source_npc", brynn.id},
                          {"connects_to", "l0c-0002"},
                          {"related_entities", {{"locations", {vault.id, 3}}, {"note", "kept"}}}}}};
  binder::DocumentEntity ambush;
  ambush.id = "doc-enc";
  ambush.title = "Goblin Ambush";
  // Three shapes of creature: a reference to an exported character, a reference to one outside the
  // fixture, and bare text that is no object at all.
  Json creatures = Json::array();
  creatures.push_back(Json{{"entity_ref", bear.id}, {"count", 2}});
  creatures.push_back(Json{{"entity_ref", "c-outside-project"}});
  creatures.push_back("rats");
  ambush.metadata =
      Json{{"ymraEntityType", "encounter"}, {"customFields", {{"location_ref", vault.id}, {"creatures", creatures}}}};
  binder::DocumentEntity ring;
  ring.id = "doc-item";
  ring.title = "Ring of Tides";
  // The module id is read from the top level of the metadata. The "id" inside "customFields" is
  // ordinary data and does not name the file.
  ring.metadata = Json{{"ymraEntityType", "item"},
                       {"ymraEntityId", "item_ring_of_tides"},
                       {"customFields", {{"id", "kept in place"}, {"rarity", "rare"}, {"treasure", {ambush.id, 5}}}}};
  p.documents = {quest, ambush, ring};
  return p;
}

// Uses EXPECT because a fatal gtest assertion cannot stand in a function that returns a value. On
// failure the caller gets an empty list, and its own checks then fail too. The serializer comes
// from the caller, who may read uuidMap afterwards.
YmraFiles serializeFixture(YmraEntitySerializer& serializer, const FixtureProject& p) {
  auto files = serializer.serializeAll(std::string("cal_harptos"), std::string("cal-uuid"), p.characters, p.locations,
                                       p.organizations, p.relationships, p.events, p.documents);
  EXPECT_TRUE(files) << (files ? "" : files.error().message.toStdString());
  return files ? *files : YmraFiles{};
}

// A file that cannot be opened reads as empty, so a missing golden copy shows up as a text
// difference.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(YmraEntityFiles, EveryFileEqualsItsGoldenCopy) {
  YmraEntitySerializer serializer;
  const YmraFiles files = serializeFixture(serializer, fixtureProject());
  std::vector<std::string> paths;
  for (const auto& [path, text] : files) paths.push_back(path);
  // The order is part of the contract: characters, organizations, locations, events, then
  // documents. Organizations come before locations although they are passed after them.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "entities/npc/npc_brynn_ashford.json", "entities/npc/npc_old_tom.json",
                       "entities/creature/creature_cave_bear.json", "entities/organization/org_ferrymens_guild.json",
                       "entities/location/loc_falmere.json", "entities/location/loc_the_sunken_vault.json",
                       "entities/lore/lore_the_great_flood.json", "entities/lore/lore_guild_founded.json",
                       "entities/quest/quest_the_lost_ring.json", "entities/encounter/enc_goblin_ambush.json",
                       "entities/item/item_ring_of_tides.json"}));
  // Setting the variable, even to an empty value, overwrites the golden copies with the fresh
  // output. The comparison below then reads back what was just written, so the changed files
  // themselves have to be looked over.
  const bool rewrite = qEnvironmentVariableIsSet("TELLWICK_WRITE_GOLDEN");
  for (const auto& [path, text] : files) {
    SCOPED_TRACE(path);
    const QString golden = kYmraTestDir + QStringLiteral("/golden/") + QString::fromStdString(path);
    if (rewrite) {
      QDir().mkpath(QFileInfo(golden).path());
      // The file object ends with this block, which flushes and closes it before the same path is
      // read for the comparison.
      QFile out(golden);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(text.data(), static_cast<qint64>(text.size()));
    }
    EXPECT_EQ(text, readFile(golden).toStdString());
  }
}

// Rebuilds the module's folder tree in a temporary directory and passes the script the schema
// folder first, then the written files. The script's exit code decides the result, and its output
// is shown on failure.
TEST(YmraEntityFiles, PythonRedumpsTheSameBytesAndTheSchemasAcceptEveryFile) {
  YmraEntitySerializer serializer;
  const YmraFiles files = serializeFixture(serializer, fixtureProject());
  // Removes the tree when it goes out of scope, so it has to outlive the run of the script.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList written;
  for (const auto& [path, text] : files) {
    const QString target = dir.filePath(QString::fromStdString(path));
    QDir().mkpath(QFileInfo(target).path());
    QFile out(target);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.data(), static_cast<qint64>(text.size()));
    written << target;
  }
  const auto run = testing::runOutsideProgram(
      "/usr/bin/python3",
      QStringList{kYmraTestDir + QStringLiteral("/check_entity_files.py"), kYmraTestDir + QStringLiteral("/schemas")} +
          written,
      "python3-jsonschema");
  // No result at all is a different failure from a non-zero exit code, and must be ruled out
  // before run is dereferenced.
  ASSERT_TRUE(run);
  EXPECT_EQ(run->exitCode, 0) << run->output.toStdString() << run->errors.toStdString();
}

// Gives a null Json both when the path is not in the list and when its text does not parse.
Json fileJson(const YmraFiles& files, std::string_view path) {
  const std::string* text = findYmraFile(files, path);
  if (!text) return Json();
  auto parsed = parseJson(std::string_view(*text));
  return parsed ? *parsed : Json();
}

TEST(YmraEntityFiles, ReferencesUseModuleIdsOfExportedEntitiesOnly) {
  const FixtureProject p = fixtureProject();
  YmraEntitySerializer serializer;
  const YmraFiles files = serializeFixture(serializer, p);
  const Json brynn = fileJson(files, "entities/npc/npc_brynn_ashford.json");
  EXPECT_EQ(brynn["relationships"][0]["entity_ref"], "npc_old_tom");
  EXPECT_EQ(brynn["relationships"][1]["entity_ref"], "c-outside-project");
  EXPECT_EQ(brynn["quest_involvement"], Json::array({"quest_the_lost_ring"}));
  const Json ambush = fileJson(files, "entities/encounter/enc_goblin_ambush.json");
  EXPECT_EQ(ambush["creatures"][0]["entity_ref"], "creature_cave_bear");
  EXPECT_EQ(ambush["creatures"][1]["entity_ref"], "c-outside-project");
  const Json flood = fileJson(files, "entities/lore/lore_the_great_flood.json");
  EXPECT_EQ(flood["structured_date"], (Json{{"year", 1204}, {"month", 1}, {"calendar_system_id", "cal_harptos"}}));
  EXPECT_FALSE(fileJson(files, "entities/lore/lore_guild_founded.json").contains("metadata"));
  // The map is filled by serializeAll and pairs project ids with module ids. The calendar is its
  // last entry.
  EXPECT_EQ(serializer.uuidMap().back(), (std::pair<std::string, std::string>{"cal-uuid", "cal_harptos"}));

  // The avatar keys equal the files' "avatar" values.
  const auto avatars = YmraEntitySerializer::collectAvatarPaths(p.characters);
  ASSERT_TRUE(avatars);
  // Pairs run from module path to source path. The bear has no avatar and therefore no entry.
  EXPECT_EQ(*avatars, (YmraFiles{{"assets/avatars/npc_brynn_ashford.png", "C:/art/Portrait.PNG"},
                                 {"assets/avatars/npc_old_tom.png", "C:/art.old/portrait"}}));
  EXPECT_EQ(fileJson(files, "entities/npc/npc_old_tom.json")["avatar"], "assets/avatars/npc_old_tom.png");
}

// Each case puts one wrong value into an otherwise good fixture, so the message can come from that
// value alone. The whole message is compared, including the entity's display name.
TEST(YmraEntityFiles, StoredValuesOfTheWrongKindEndTheExportNamingTheEntity) {
  struct Case {
    const char* name;
    std::function<void(FixtureProject&)> spoil;
    const char* message;
  };
  // Document metadata is optional and has to be dereferenced before it is changed; characters and
  // events hold theirs directly. In the last case the type would become a folder name, and "../x"
  // would climb out of entities/.
  const Case cases[] = {
      {"qobRole", [](FixtureProject& p) { p.characters[0].customFields["qobRole"] = 3; },
       "The character \"Brynn Ashford\" has a \"qobRole\" that is not text."},
      {"statBlockData", [](FixtureProject& p) { p.characters[0].customFields["statBlockData"] = "qob"; },
       "The character \"Brynn Ashford\" has a \"statBlockData\" that is not an object."},
      {"attributes",
       [](FixtureProject& p) { p.characters[0].customFields["statBlockData"]["attributes"] = Json::array(); },
       "The character \"Brynn Ashford\" has stat-block \"attributes\" that are not an object."},
      {"customFields", [](FixtureProject& p) { (*p.documents[2].metadata)["customFields"] = "rare"; },
       "The compendium entry \"Ring of Tides\" has \"customFields\" that are not an object."},
      {"source_npc", [](FixtureProject& p) { (*p.documents[0].metadata)["customFields"]["source_npc"] = 1; },
       "The compendium entry \"The Lost Ring\" has a \"source_npc\" that is not text."},
      {"event id", [](FixtureProject& p) { p.events[1].metadata["ymraEntityId"] = false; },
       "The timeline event \"Guild Founded\" has a \"ymraEntityId\" that is not text."},
      {"climbing type", [](FixtureProject& p) { (*p.documents[1].metadata)["ymraEntityType"] = "../x"; },
       "The compendium entry \"Goblin Ambush\" has the type \"../x\", which cannot name a folder in the module."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureProject p = fixtureProject();
    c.spoil(p);
    YmraEntitySerializer serializer;
    // No calendar is passed, although the flood event still names one; the expected errors do not
    // depend on it.
    auto files = serializer.serializeAll(std::nullopt, std::nullopt, p.characters, p.locations, p.organizations,
                                         p.relationships, p.events, p.documents);
    ASSERT_FALSE(files);
    EXPECT_EQ(files.error().message.toStdString(), c.message);
  }
}

}  // namespace
}  // namespace tellwick::exporting::ymra
