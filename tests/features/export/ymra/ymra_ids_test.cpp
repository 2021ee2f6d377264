/*
 * Pins down how names become module ids, file names and chapter slugs, and how references to those
 * ids are found in text. One table of slug cases serves two tests: the first runs the slug
 * functions over it, the second has Python confirm its lower-case column. The remaining tests
 * cover stored against made ids, which ids and type words may name files, avatar extensions, and
 * repeated chapter titles. Stored ids come from user data and end up in paths, so refusals are
 * tested next to the successes.
 */
#include <gtest/gtest.h>

#include <functional>


#include "features/characters/domain/entities/character_entity.h"
#include "features/documents/domain/document_entity.h"
#include "features/export/data/ymra/ymra_entity_ref.h"
#include "features/export/data/ymra/ymra_id_utils.h"
#include "features/locations/domain/entities/location_entity.h"
#include "features/organizations/domain/entities/organization_entity.h"
#include "features/timeline/domain/entities/timeline_event_entity.h"
#include "features/ttrpg/domain/ymra_slug.h"
#include "platform/json/json.h"
#include "support/outside_programs.h"

namespace tellwick::exporting::ymra {
namespace {

// One name followed through its stages. "Old  Tom's Boat" lower-cases to "old  tom's boat", slugs
// to "old-toms-boat" and becomes the id "npc_old_toms_boat", with underscores for hyphens.
struct SlugCase {
  const char* name;
  std::string input;
  std::string lowered;  // what full Unicode lower-casing gives
  std::string slug;
  std::string npcId;
};

// Built once and shared, so the column that Python confirms is the same one the slug test relies
// on.
const std::vector<SlugCase>& slugCases() {
  static const std::vector<SlugCase> cases = {
      {"title", "The Shattered Crown", "the shattered crown", "the-shattered-crown", "npc_the_shattered_crown"},
      {"punctuation and outer spaces", "  Dr. Jekyll & Mr. Hyde ", "  dr. jekyll & mr. hyde ", "dr-jekyll-mr-hyde",
       "npc_dr_jekyll_mr_hyde"},
      {"dash run", "Room 12 -- East Wing", "room 12 -- east wing", "room-12-east-wing", "npc_room_12_east_wing"},
      {"apostrophe and double space", "Old  Tom's Boat", "old  tom's boat", "old-toms-boat", "npc_old_toms_boat"},
      {"accent dropped", "Caf\u00e9 Noir", "caf\u00e9 noir", "caf-noir", "npc_caf_noir"},
      {"three hyphens", "---", "---", "", "npc_"},
      {"empty", "", "", "", "npc_"},
      {"tab", "Old\tTom", "old\ttom", "old-tom", "npc_old_tom"},
      {"no-break space", "Old\u00a0Tom", "old\u00a0tom", "old-tom", "npc_old_tom"},
      {"line separator", "Old\u2028Tom", "old\u2028tom", "old-tom", "npc_old_tom"},
      {"only r survives", "\u00c6r\u00f8", "\u00e6r\u00f8", "r", "npc_r"},
      {"question marks", "???", "???", "", "npc_"},
      {"Kelvin sign", "\u212a", "k", "k", "npc_k"},
      {"dotted capital I", "\u0130stanbul", "i\u0307stanbul", "istanbul", "npc_istanbul"},
  };
  return cases;
}

TEST(YmraIds, SlugsAndEntityIdsFollowTheSlugRules) {
  for (const auto& c : slugCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ttrpg::ymraSlugify(c.input), c.slug);
    EXPECT_EQ(ttrpg::ymraEntityId("npc", c.input), c.npcId);
    // Lower-casing first: the reference lower-case form slugs the same.
    EXPECT_EQ(ttrpg::ymraSlugify(c.lowered), c.slug);
  }
}

TEST(YmraIds, TheLowerCasingColumnIsPythonsStrLower) {
  // Both arrays are filled in table order, because the results are compared by position.
  Json inputs = Json::array();
  Json expected = Json::array();
  for (const auto& c : slugCases()) {
    inputs.push_back(c.input);
    expected.push_back(c.lowered);
  }
  // The names travel as one JSON argument, so spaces, tabs and empty names arrive intact. Python's
  // json.dumps escapes non-ASCII characters by default, which keeps the output independent of the
  // terminal encoding.
  const auto run = testing::runOutsideProgram(
      "/usr/bin/python3",
      {"-c", "import json,sys; print(json.dumps([s.lower() for s in json.loads(sys.argv[1])]))",
       toQString(dumpJson(inputs))},
      "python3");
  ASSERT_TRUE(run);
  ASSERT_EQ(run->exitCode, 0) << run->errors.toStdString();
  auto lowered = parseJson(run->output.trimmed());
  ASSERT_TRUE(lowered);
  EXPECT_EQ(*lowered, expected);
}

TEST(YmraIds, EntityRefsAreFoundLeftToRight) {
  struct Case {
    const char* text;
    std::vector<YmraEntityRef> refs;
  };
  // Several spaces may follow the kind, and display text after the bar is left out of the result,
  // even when it spans lines. A bar with nothing after it, or a hyphen in the id, makes the marker
  // no reference. A dot in the id is allowed, and the kind keeps its letter case.
  const Case cases[] = {
      {"{@npc npc_a}{@loc loc_b}", {{"npc", "npc_a"}, {"loc", "loc_b"}}},
      {"{@npc  npc_a|Tom}", {{"npc", "npc_a"}}},
      {"{@npc npc_a|}", {}},
      {"{@npc npc-a}", {}},
      {"{@npc npc.a}", {{"npc", "npc.a"}}},
      {"{@NPC npc_a}", {{"NPC", "npc_a"}}},
      {"See {@location loc_falmere|the\ntown} first", {{"location", "loc_falmere"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(findAllEntityRefs(QString::fromUtf8(c.text)), c.refs);
  }
}

characters::CharacterEntity character(const std::string& name, Json custom) {
  characters::CharacterEntity c;
  c.id = "uuid-" + name;
  c.name = name;
  c.customFields = std::move(custom);
  return c;
}

// Documents keep the module id in their metadata, where the character helper above puts it into
// customFields.
binder::DocumentEntity compendiumEntry(const std::string& title, Json metadata) {
  binder::DocumentEntity d;
  d.id = "doc-" + title;
  d.title = title;
  d.metadata = std::move(metadata);
  return d;
}

TEST(YmraIds, EachKindGetsItsStoredOrMadeModuleId) {
  struct Case {
    const char* name;
    // Wraps id functions with different arguments under one signature. The call waits until the
    // loop, where the trace already names the case.
    std::function<YmraResult<std::string>()> id;
    std::string expected;      // empty when an error is expected
    std::string errorNames{};  // what the error must name
  };
  locations::LocationEntity location;
  location.name = "The Sunken Vault";
  location.customFields = {{"ymraEntityId", ""}};
  organizations::OrganizationEntity guild;
  guild.name = "Iron Guild";
  guild.customFields = {{"ymraEntityId", "org_smiths"}};
  timeline::TimelineEventEntity emptyEvent;
  emptyEvent.title = "Fall of Falmere";
  emptyEvent.metadata = {{"ymraEntityId", ""}};
  // Keeps the title of the first event. Ignoring the stored id would give lore_fall_of_falmere,
  // which differs from the expected lore_fall.
  timeline::TimelineEventEntity storedEvent = emptyEvent;
  storedEvent.metadata = {{"ymraEntityId", "lore_fall"}};
  organizations::OrganizationEntity climbing = guild;
  climbing.customFields = {{"ymraEntityId", "a/b"}};
  // A usable stored id is taken as it stands, without a prefix: "q.ring" stays "q.ring". Made ids
  // take a prefix that can differ from the type word, such as enc_ for "encounter". Only the
  // boolean true makes a creature; the text "true" does not. The lambdas that capture by reference
  // need the entities above to live until the loop has run.
  const Case cases[] = {
      {"stored character id", [] { return characterModuleId(character("Old Tom", {{"ymraEntityId", "npc_tom"}})); },
       "npc_tom"},
      {"empty character id is made",
       [] { return characterModuleId(character("Old Tom", {{"ymraEntityId", ""}})); }, "npc_old_tom"},
      {"creature", [] { return characterModuleId(character("Cave Bear", {{"isCreature", true}})); },
       "creature_cave_bear"},
      {"isCreature as text is an NPC",
       [] { return characterModuleId(character("Cave Bear", {{"isCreature", "true"}})); }, "npc_cave_bear"},
      {"empty location id is made", [&] { return locationModuleId(location); }, "loc_the_sunken_vault"},
      {"stored organization id", [&] { return organizationModuleId(guild); }, "org_smiths"},
      {"empty event id is made", [&] { return loreModuleId(emptyEvent); }, "lore_fall_of_falmere"},
      {"stored event id", [&] { return loreModuleId(storedEvent); }, "lore_fall"},
      {"encounter", [] { return compendiumModuleId(compendiumEntry("Goblin Ambush", Json::object()), "encounter"); },
       "enc_goblin_ambush"},
      {"empty entry id is made",
       [] { return compendiumModuleId(compendiumEntry("Lost Ring", {{"ymraEntityId", ""}}), "quest"); },
       "quest_lost_ring"},
      {"stored entry id",
       [] { return compendiumModuleId(compendiumEntry("Lost Ring", {{"ymraEntityId", "q.ring"}}), "quest"); },
       "q.ring"},
      {"climbing id refused", [] { return characterModuleId(character("Old Tom", {{"ymraEntityId", "../x"}})); }, "",
       "Old Tom"},
      {"slash refused", [&] { return organizationModuleId(climbing); }, "", "Iron Guild"},
      {"id that is no text", [] { return characterModuleId(character("Old Tom", {{"ymraEntityId", 7}})); }, "",
       "\"ymraEntityId\""},
      {"type that is no text",
       [] { return compendiumTypeWord(compendiumEntry("Lost Ring", {{"ymraEntityType", 3}})); }, "",
       "\"ymraEntityType\""},
      {"type that names a path",
       [] { return compendiumTypeWord(compendiumEntry("Lost Ring", {{"ymraEntityType", "C:\\x"}})); }, "",
       "Lost Ring"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto id = c.id();
    // Empty can stand for "error expected" because a made id has at least its prefix and an empty
    // stored id is replaced.
    if (c.expected.empty()) {
      ASSERT_FALSE(id);
      EXPECT_TRUE(id.error().message.contains(QString::fromStdString(c.errorNames))) << id.error().message.toStdString();
    } else {
      ASSERT_TRUE(id) << id.error().message.toStdString();
      EXPECT_EQ(*id, c.expected);
    }
  }
}

// Ids may contain single dots, type words may not, so "q.ring" passes as an id only. Two dots in a
// row, slashes, backslashes, colons and empty text fail for both.
TEST(YmraIds, OnlyMarkerCharactersNameFiles) {
  struct Case {
    std::string text;
    bool id;
    bool type;
  };
  const Case cases[] = {
      {"npc_old_tom", true, true}, {"q.ring", true, false}, {"../x", false, false}, {"a..b", false, false},
      {"a/b", false, false},       {"C:\\x", false, false}, {"", false, false},     {"entities", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isSafeModuleId(c.text), c.id);
    EXPECT_EQ(isSafeTypeWord(c.text), c.type);
  }
}

// Only the part after the last slash or backslash counts, so the dot in "C:/art.old/portrait" is
// ignored. A missing, empty, overlong or spaced extension falls back to "png"; others are
// lower-cased.
TEST(YmraIds, ExtensionsComeFromTheFileNameAlone) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:/art/Portrait.PNG", "png"},   {"C:/art.old/portrait", "png"}, {"C:/art/portrait", "png"},
      {"C:\\art\\Bear.JPG", "jpg"},     {"/art/bear.webp", "webp"},     {"/art/bear.", "png"},
      {"/art/bear.toolong", "png"},     {"/art/bear.j pg", "png"},
  };
  for (const auto& [path, extension] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(moduleFileExtension(path), extension);
  }
  EXPECT_EQ(avatarPackagePath("npc_tom", "C:/art.old/portrait"), "assets/avatars/npc_tom.png");
}

TEST(YmraIds, ChapterSlugsNeverRepeat) {
  EXPECT_EQ(ymraChapterSlugs({"Part One: Arrival", "???", "Part One: Arrival", "Part One: Arrival", "Chapter 2"}),
            (std::vector<std::string>{"part-one-arrival", "chapter-2", "part-one-arrival-2", "part-one-arrival-3",
                                      "chapter-2-2"}));
}

}  // namespace
}  // namespace tellwick::exporting::ymra
