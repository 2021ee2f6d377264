// The world of "The Shattered Crown": its cast and creatures, places and
// factions, the ties between the cast, the history on the timeline and the
// setting's calendar. Rows go straight into the planning tables (no binder
// documents); ids and references are seed keys the writers map. Each row's
// custom fields start with its readable module entity id, which the chapter
// markers and the module export use.

#include <optional>
#include <string>
#include <vector>

#include "core/database/app_database.h"
#include "features/samples/data/sample_rows.h"
#include "features/samples/data/sample_writers.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/ymra_test_project.h"

namespace tellwick::samples {

namespace {

using OptText = std::optional<std::string>;

// The eight attribute codes in their order.
Json attributes(int str, int con, int fin, int agi, int intel, int wis, int res, int nex) {
  // All eight parameters are plain ints, so two swapped arguments still compile and show up later
  // as a wrong sheet. Read each call against the signature: Sera's attributes(5, 4, 5, 3, 3, 4, 4,
  // 1) gives STR 5, CON 4, FIN 5, AGI 3, INT 3, WIS 4, RES 4 and NEX 1.
  return object({{"STR", str}, {"CON", con}, {"FIN", fin}, {"AGI", agi}, {"INT", intel}, {"WIS", wis},
                 {"RES", res}, {"NEX", nex}});
}
// Wraps a set of attributes for the statBlockData entry. Where a row also has a top-level
// attributes entry, both are fed from the same local in characterSeeds, so the two copies cannot
// drift apart. Keep that pattern for new characters instead of typing the numbers twice.
Json statBlock(const Json& attrs) { return object({{"system", "qob"}, {"attributes", attrs}}); }
// Used for people, with climbing last. Brynn's speeds(6, 2, 0, 2) means ground 6, swim 2, fly 0
// and climb 2.
Json speeds(int ground, int swim, int fly, int climb) {
  return object({{"ground", ground}, {"swim", swim}, {"fly", fly}, {"climb", climb}});
}
// The creatures list climbing second.
Json creatureSpeeds(int ground, int climb, int swim, int fly) {
  // Same types as speeds() but another argument order, so mixing up the two compiles without
  // complaint. The spider's creatureSpeeds(8, 6, 0, 0) gives ground 8 and climb 6; the same
  // numbers passed to speeds() would give it a swim speed of 6 and no climbing at all.
  return object({{"ground", ground}, {"climb", climb}, {"swim", swim}, {"fly", fly}});
}
// Slot and type are codes, such as wielded_1, torso or carried and weapon, armor, gear or
// quest_item. They are taken as given without a check, so a misspelt code ends up in the custom
// fields unnoticed.
Json gear(const char* name, const char* slot, const char* type) {
  return object({{"name", name}, {"slot", slot}, {"type", type}});
}
// The result keeps the order of the arguments. Not every equipmentHints entry is made here: The
// Stranger's is a list of plain strings from texts(), so a reader of that field meets both objects
// and strings.
Json gearList(std::initializer_list<Json> items) {
  // Starting from an array matters when no items are passed: the result is then an empty list, not
  // the null that a default-built Json holds.
  Json list = Json::array();
  for (const Json& item : items) list.push_back(item);
  return list;
}

// The rows in characterSeeds fill this struct by position, so the order of the members is part of
// the data. Inserting or moving one shifts the values after it, and between neighbours of the same
// type, such as the run of OptText members, the compiler will not notice. The whole struct is also
// handed to sampleCharacterRow, so check that helper before renaming or removing a member.
struct CharacterSeed {
  // The seed key, by which locations, organizations, ties and events refer to a character.
  // Renaming one means changing it in those lists as well. It is independent of the shown name:
  // char_farmer_giles is the key of Farmer Holt, so a new display name needs no new key.
  const char* key;
  const char* name;
  // Left out for The Stranger, Valen Thorn and both creatures, which go by name alone.
  OptText fullName;
  // A place in the story, not a kind of being: Farmer Holt and the two creatures all have "minor".
  // What marks a creature is the isCreature entry in customFields.
  const char* role;
  std::optional<int> age;
  OptText gender, occupation, avatarPath;
  Json aliases, traits, catchphrases, tags;  // null: absent
  OptText physical, backstory, motivation, flaw, fear, speech, notes;
  // Data stored together as one JSON text. The keys vary from row to row: Holt has no attributes,
  // speeds or stat block, The Stranger has the stat block but neither of the other two, and
  // tacticsNotes, habitat and size appear on the creatures alone. Code that reads these fields has
  // to cope with a missing key.
  Json customFields;
};

// Builds the cast of six people and two creatures afresh on each call. A creature's tier is
// written twice, as a tag and as a number: the spider has "tier:1" and tier 1, the sentinel
// "tier:2" and tier 2. Change such a pair together, since nothing here compares them.
std::vector<CharacterSeed> characterSeeds() {
  // Left default-built, so it is null and marks a list as absent. That differs from Json::array(),
  // which is a list that exists but has no entries, as in the equipmentHints of both creatures.
  const Json none;
  // The sheets are built ahead of the rows because all but The Stranger's are used twice in their
  // row, once under attributes and once through statBlock.
  const Json sera = attributes(5, 4, 5, 3, 3, 4, 4, 1);
  const Json aldric = attributes(2, 2, 2, 2, 4, 4, 3, 1);
  const Json spider = attributes(4, 4, 3, 5, 1, 2, 2, 0);
  // Goes into statBlockData only. The Stranger's row has no top-level attributes entry, so code
  // looking there will not find these numbers.
  const Json stranger = attributes(18, 16, 14, 15, 20, 18, 16, 15);
  const Json brynn = attributes(4, 3, 4, 4, 3, 4, 5, 1);
  const Json valen = attributes(3, 3, 3, 3, 6, 5, 5, 4);
  const Json sentinel = attributes(7, 8, 1, 2, 1, 3, 6, 0);
  // A value in the middle of a row cannot be skipped: write std::nullopt or none for what is
  // absent. A row that stops early still compiles and leaves the remaining members empty,
  // customFields included, so check that a new row runs all the way to its customFields object.
  return {
      {"char_sera", "Sera the Smith", "Sera Ironforge", "supporting", 42, "female", "Blacksmith",
       "avatars/sera_the_smith.png", texts({"Sera", "the smith", "the blacksmith"}),
       texts({"Gruff", "Fair", "Protective"}), texts({"That'll cost ye.", "Sturdy as iron, or don't bother."}),
       texts({"role:shopkeeper", "role:quest-giver", "thornhaven"}),
       "A stocky dwarven woman with a braided grey beard and hands stained black with forge soot.",
       "Once an adventurer, she retired to the anvil after her partner died in the depths of the Sunken Fortress.",
       "She wants the Emerald Pendant her late partner wore brought back from the fortress.",
       "She distrusts outsiders until they prove themselves.", "Losing another person she cares about.",
       "Gruff and short, full of smithing metaphors; she softens only when her past comes up.",
       "The key figure of Act 1: returning the pendant earns the party her map of the fortress.",
       object({{"ymraEntityId", "npc_sera_the_smith"},
               {"secret", "She adventured in the Sunken Fortress herself and still remembers its layout."},
               {"informationKnown", texts({"Location of the Sunken Fortress entrance", "History of the Crown"})},
               {"tier", 2},
               {"attributes", sera},
               {"healthPool", 4},
               {"energyPool", 3},
               {"mindPool", 2},
               {"auraPool", 1},
               {"movementSpeeds", speeds(6, 0, 0, 0)},
               {"skillHints", object({{"Close Combat", 45}, {"Make", 60}, {"Athletics", 35}})},
               {"notableAbilities", texts({"Master Smith", "Weapon Repair"})},
               {"equipmentHints",
                gearList({gear("War Hammer", "wielded_1", "weapon"), gear("Leather Apron", "torso", "armor")})},
               {"statBlockData", statBlock(sera)}})},
      {"char_aldric", "Mayor Aldric", "Aldric Thornwall", "supporting", 56, "male", "Mayor of Thornhaven",
       std::nullopt, texts({"Aldric", "the mayor"}), texts({"Pragmatic", "Worried", "Honest"}),
       texts({"As mayor, I must...", "For the good of Thornhaven..."}), texts({"role:quest-giver", "thornhaven"}),
       "Tall and thin, his hair gone grey at the temples, with the tired eyes of a man who sleeps badly.",
       "His family has lived in Thornhaven for three generations; he has been its mayor for five years.",
       "He wants the disappearances solved before the town panics.", "He gives in when pressed hard enough.",
       "That the town learns how he is tied to the cult.", "Formal and careful; his sentences trail off when nervous.",
       std::nullopt,
       object({{"ymraEntityId", "npc_mayor_aldric"},
               {"secret", "The cult blackmails him, and he has quietly done what it asked."},
               {"tier", 1},
               {"attributes", aldric},
               {"healthPool", 3},
               {"energyPool", 2},
               {"mindPool", 2},
               {"auraPool", 1},
               {"movementSpeeds", speeds(5, 0, 0, 0)},
               {"skillHints", object({{"Convince", 50}, {"Social", 45}, {"Academics", 35}})},
               {"notableAbilities", texts({"Charisma", "Town Knowledge"})},
               {"statBlockData", statBlock(aldric)}})},
      {"char_giant_spider", "Giant Spider", std::nullopt, "minor", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, texts({"spider", "giant spider"}), texts({"Cunning", "Patient"}), none,
       texts({"tier:1", "role:monster"}),
       "A huge arachnid with grey-green chitin, bristling legs and eight small red eyes.",
       "The cult's rituals in the fortress drove it and its kin out into the woods, where they now hunt the "
       "travellers on the old paths.",
       "To hunt prey for its brood.", "It trusts its webs too much.", "Fire and bright light.", std::string(),
       "Followed carefully, a wounded spider retreats along the hidden trail that leads to the fortress.",
       object({{"ymraEntityId", "creature_giant_spider"},
               {"isCreature", true},
               {"tacticsNotes", "Ambushes from the canopy, singles out lone targets and retreats when outnumbered."},
               {"habitat", "Whispering Woods \u2014 dense canopy areas"},
               {"size", "large"},
               {"tier", 1},
               {"attributes", spider},
               {"healthPool", 6},
               {"energyPool", 4},
               {"mindPool", 1},
               {"auraPool", 0},
               {"movementSpeeds", creatureSpeeds(8, 6, 0, 0)},
               {"skillHints", object({{"Stealth", 8}, {"Sense", 5}, {"Athletics", 4}})},
               {"damageTypes", texts({"piercing"})},
               {"resistances", object({{"corrosive", 1}})},
               {"vulnerabilities", object({{"heat", 2}})},
               {"conditionImmunities", texts({"Confused"})},
               {"notableAbilities", texts({"Web Spin", "Venomous Bite"})},
               {"equipmentHints", Json::array()},
               {"statBlockData", statBlock(spider)}})},
      {"char_stranger", "The Stranger", std::nullopt, "supporting", std::nullopt, "unknown", "Traveler",
       std::nullopt, texts({"stranger", "the cloaked figure"}), texts({"Cryptic", "Amused", "Observant"}),
       texts({"Interesting choice...", "The die is already cast."}), texts({"role:ally", "thornhaven", "mystery"}),
       "A tall figure in a travel-worn cloak whose face stays in shadow.", std::nullopt,
       "Watches the heroes' choices to learn whether they are worthy.", std::nullopt,
       "Being found out before the time is right.", "Cryptic; speaks in riddles and half-truths.", std::nullopt,
       object({{"ymraEntityId", "npc_the_stranger"},
               {"secret", "The Stranger is an ancient dragon walking in human shape."},
               {"statBlockData", statBlock(stranger)},
               {"tier", 4},
               {"healthPool", 12},
               {"energyPool", 10},
               {"mindPool", 8},
               {"auraPool", 10},
               {"notableAbilities", texts({"Shapeshift", "Spellcasting", "Dragon Form"})},
               {"equipmentHints", texts({"Staff of concealment", "worn traveling cloak"})}})},
      {"char_farmer_giles", "Farmer Holt", "Holt Barrow", "minor", 38, "male", "Farmer", std::nullopt,
       texts({"Holt", "the farmer"}), texts({"Terrified", "Grateful", "Simple"}),
       texts({"Please, no...", "I just want to go home."}), texts({"thornhaven"}),
       "Weathered and gaunt from his captivity.",
       "A farmer from the Barrow homestead, seized by cultists on the road home at dusk.",
       "Just wants to go home.", "Freezes when he is frightened.", "Spiders and the dark.",
       "Simple country speech; he stutters when afraid.", std::nullopt,
       object({{"ymraEntityId", "npc_farmer_giles"},
               {"secret", "Before they took him he saw robed cultists slipping into the fortress."},
               {"tier", 0},
               {"healthPool", 2},
               {"energyPool", 2},
               {"mindPool", 1},
               {"auraPool", 0}})},
      {"char_brynn", "Captain Brynn", "Brynn Ashwood", "supporting", 34, "female", "Night Watch Captain",
       std::nullopt, texts({"Brynn", "the captain", "Captain Ashwood"}), texts({"Vigilant", "Loyal", "Stubborn"}),
       texts({"The Watch holds.", "On my patrol, no one goes missing."}),
       texts({"role:ally", "thornhaven", "night-watch"}),
       "Lean and sharp-eyed, her dark hair cropped short; an old wolf bite has left a pale scar across her left "
       "cheek.",
       "She joined the Night Watch at sixteen, rose through its ranks on merit and has led it as captain for the "
       "last three years.",
       "To protect the town and bring the missing home, whatever the mayor says.",
       "She will not hand a task to anyone else.", "That the disappearances happened because she failed.",
       "A clipped, military cadence; she says \"we\" where others would say \"I\".",
       "The key figure from Act 2 on; if the party has earned her trust she joins the assault on the fortress.",
       object({{"ymraEntityId", "npc_captain_brynn"},
               {"secret", "She suspects the mayor is hiding something but has no proof."},
               {"informationKnown", texts({"Patrol routes around Thornhaven", "Location of recent disappearance sites",
                                           "The cult's outer sentries in the forest"})},
               {"tier", 1},
               {"attributes", brynn},
               {"healthPool", 4},
               {"energyPool", 3},
               {"mindPool", 3},
               {"auraPool", 1},
               {"movementSpeeds", speeds(6, 2, 0, 2)},
               {"skillHints", object({{"Close Combat", 40}, {"Sense", 45}, {"Athletics", 35}, {"Convince", 30}})},
               {"notableAbilities", texts({"Tactical Command", "Night Vision"})},
               {"equipmentHints", gearList({gear("Watch Sword", "wielded_1", "weapon"),
                                            gear("Chain Shirt", "torso", "armor"),
                                            gear("Signal Horn", "carried", "gear")})},
               {"statBlockData", statBlock(brynn)}})},
      {"char_valen", "Valen Thorn", std::nullopt, "antagonist", 45, "male", "Cult Leader (posing as scholar)",
       std::nullopt, texts({"Valen", "the advisor", "Master Thorn"}), texts({"Charming", "Ruthless", "Patient"}),
       texts({"Knowledge is the truest power.", "You cannot stop what has already begun."}),
       texts({"role:villain", "thornhaven", "cult"}),
       "Handsome in a careful way, with calm grey eyes and a scholar's robes that hide a shirt of fine mail "
       "beneath.",
       "A historian who spent twenty years tracing the lost Crown, then gathered followers into a cult sworn to "
       "make it whole again.",
       "To reassemble the Crown and through it rule the whole frontier region.",
       "His arrogance: he cannot believe anyone in this backwater could outthink him.",
       "That the Crown will reject him when it is whole.",
       "Eloquent and academic, every kind word chosen to steer the listener where he wants.",
       "The main antagonist, unmasked in Act 3; the final fight takes place in the Sealed Vault.",
       object({{"ymraEntityId", "npc_valen_thorn"},
               {"secret", "He is the cult's true leader and keeps the mayor obedient with proof of his tax "
                          "embezzlement."},
               {"informationKnown",
                texts({"The history and location of all Crown fragments", "The Sealed Vault's ward patterns",
                       "Mayor Aldric's embezzlement secret"})},
               {"tier", 2},
               {"attributes", valen},
               {"healthPool", 5},
               {"energyPool", 4},
               {"mindPool", 5},
               {"auraPool", 4},
               {"movementSpeeds", speeds(5, 0, 0, 0)},
               {"skillHints", object({{"Academics", 55}, {"Convince", 50}, {"Psyche", 45}, {"Stealth", 35}})},
               {"damageTypes", texts({"psychic"})},
               {"notableAbilities", texts({"Dark Ritual", "Command Undead", "Crown Fragment Attunement"})},
               {"equipmentHints", gearList({gear("Ritual Dagger", "wielded_1", "weapon"),
                                            gear("Scholar's Robes", "torso", "armor"),
                                            gear("Crown Fragment", "carried", "quest_item")})},
               {"statBlockData", statBlock(valen)}})},
      {"char_hollow_sentinel", "Hollow Sentinel", std::nullopt, "minor", std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, texts({"sentinel", "stone guardian", "vault guard"}), none, none,
       texts({"tier:2", "role:monster", "construct"}), std::nullopt,
       "Stone guardians carved long ago to keep the vault shut, they slept for centuries until the cult's chanting "
       "woke them.",
       std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "The boss creature of the vault: social skills and effects on the mind do nothing to it.",
       object({{"ymraEntityId", "creature_hollow_sentinel"},
               {"isCreature", true},
               {"tacticsNotes", "Stands motionless until someone crosses the threshold, then attacks the nearest "
                                "target. It cannot be reasoned with."},
               {"habitat", "The Sealed Vault \u2014 Sunken Fortress"},
               {"size", "large"},
               {"tier", 2},
               {"attributes", sentinel},
               {"healthPool", 10},
               {"energyPool", 2},
               {"mindPool", 1},
               {"auraPool", 0},
               {"movementSpeeds", creatureSpeeds(4, 0, 0, 0)},
               {"skillHints", object({{"Close Combat", 50}, {"Athletics", 40}})},
               {"damageTypes", texts({"bludgeoning"})},
               {"resistances", object({{"piercing", 2}, {"corrosive", 1}})},
               {"vulnerabilities", object({{"psychic", 2}})},
               {"conditionImmunities", texts({"Frightened", "Charmed", "Poisoned"})},
               {"notableAbilities", texts({"Stone Slam", "Immovable Stance", "Threshold Guardian"})},
               {"equipmentHints", Json::array()},
               {"statBlockData", statBlock(sentinel)}})},
  };
}

// Filled by position like the cast. It refers to other rows in three ways: parent names the one
// place that contains this one, connected names its neighbours, and characters names the people
// and creatures found there.
struct LocationSeed {
  const char* key;
  const char* name;
  const char* type;
  // The Gilded Tankard and Sera's Forge lie in loc_thornhaven and The Sealed Vault in
  // loc_sunken_fortress; the other places have no parent. Each parent's row stands above those of
  // its children.
  OptText parent;
  // A link between neighbours is written in both rows: loc_thornhaven names loc_barrow_farmstead,
  // and the farmstead names the town back. Neither side is derived from the other, so add or
  // remove both. The places that have a parent are tied to it by that key alone and have no
  // connected list.
  Json connected, characters, tags;  // null: absent
  OptText description, history, significance, atmosphere, geography, culture, secrets;
  Json customFields;
};

// The first row already names loc_whispering_woods and loc_barrow_farmstead, whose rows come
// further down, so a reference cannot be resolved by looking among the places written so far.
// Entity ids are typed out because they do not always equal the key: loc_gilded_tankard carries
// loc_the_gilded_tankard.
std::vector<LocationSeed> locationSeeds() {
  const Json none;
  // The list is turned into text here, and createYmraLocations dumps the custom fields around it
  // once more. loreSections is therefore a JSON string inside JSON, and a reader must parse twice:
  // first the custom fields, then this value. Putting the array in directly would change the
  // stored shape.
  const std::string lore = dumpJson(Json::array(
      {object({{"title", "History"},
               {"content", "Thornhaven began fifty years ago as a seasonal logging camp gathered around an old "
                           "watchtower. The tower still stands in the market square, and the town grew up "
                           "around it."}}),
       object({{"title", "Current Events"},
               {"content", "Three residents have vanished in the past month. The mayor insists on keeping the "
                           "matter quiet."}})}));
  // Dumped to text first for the same reason as the lore, so it also needs a second parse. The
  // type of each block tells narration for the players (read_aloud) from a note for the game
  // master (gm_note), and the list order puts the narration first.
  const std::string blocks = dumpJson(Json::array(
      {object({{"type", "read_aloud"},
               {"content", "The ruins rise from the forest floor like broken teeth, their walls furred with moss. "
                           "Beyond the gate the ground slopes down into a cold, waiting shadow."}}),
       object({{"type", "gm_note"},
               {"content", "The fortress has three levels: the overgrown courtyard, the collapsed great hall and "
                           "the sealed vault below."}})}));
  // A character may be listed in several places: Sera is in the town and in her forge, Valen in
  // the town and in the vault. Moving someone therefore means looking through all the rows, not
  // just one.
  return {
      {"loc_thornhaven", "Thornhaven", "town", std::nullopt, texts({"loc_whispering_woods", "loc_barrow_farmstead"}),
       texts({"char_sera", "char_aldric", "char_stranger", "char_brynn", "char_valen"}),
       texts({"type:settlement", "hub", "safe-zone"}),
       "A frontier town of about two hundred people at the edge of the Whispering Woods.",
       "Founded fifty years ago as a logging settlement, it has outgrown its camp but not its wariness.",
       "The hub of the module: the adventure starts here and the party keeps coming back.",
       "Quiet tension; shutters close early and nobody walks alone after dark.",
       "A sloped valley between two wooded hills, the houses climbing from the river to the forest edge.",
       "Self-reliant settlers who trade fairly, keep to themselves and watch every outsider closely.",
       "Three people are missing, and the mayor knows more about it than he admits to anyone.",
       object({{"ymraEntityId", "loc_thornhaven"}, {"loreSections", lore}})},
      {"loc_gilded_tankard", "The Gilded Tankard", "building", std::string("loc_thornhaven"), none, none,
       texts({"thornhaven", "social"}), "The town's only tavern, warm and loud on market days.", std::nullopt,
       "The main social encounter; The Stranger is always at the corner table.",
       "Welcoming on the surface, but every newcomer is sized up.", std::nullopt,
       "The hub of gossip, where every stranger's business becomes everyone's.", std::nullopt,
       object({{"ymraEntityId", "loc_the_gilded_tankard"}})},
      {"loc_seras_forge", "Sera's Forge", "building", std::string("loc_thornhaven"), none, texts({"char_sera"}),
       texts({"thornhaven", "shop"}), "A squat stone building with a chimney that never stops smoking.",
       std::nullopt, std::nullopt, std::nullopt, "A workshop in front and an anvil yard behind.",
       "The centre of the town's commerce, known for fair prices.", std::nullopt,
       object({{"ymraEntityId", "loc_seras_forge"}})},
      {"loc_whispering_woods", "The Whispering Woods", "outdoor", std::nullopt,
       texts({"loc_thornhaven", "loc_sunken_fortress", "loc_barrow_farmstead"}), none,
       texts({"type:wilderness", "dangerous"}),
       "An ancient forest whose leaves seem to murmur even when the air is still.",
       std::nullopt, "The gateway to the endgame and the site of the combat encounters.",
       "An oppressive canopy and a rustling that is not the wind.", "Dense canopy over hidden ravines and old paths.",
       std::nullopt, "Spider nests in the high branches, and a hidden trail to the fortress.",
       object({{"ymraEntityId", "loc_the_whispering_woods"}})},
      {"loc_sunken_fortress", "The Sunken Fortress", "building", std::nullopt, texts({"loc_whispering_woods"}), none,
       texts({"type:dungeon", "dangerous", "endgame"}), "Half-collapsed ruins swallowed by the forest.",
       "Raised by an empire nobody remembers, it is now the cult's hidden home.",
       "The final location, with the boss and the treasure.", "Cold stone, dripping water, distant chanting.",
       "An overgrown fortification with several levels underground.",
       "Occupied by the cult, who keep its halls and their rites alike.",
       "The Crown lies in the deepest vault, and a portal waits beneath the great hall.",
       object({{"ymraEntityId", "loc_the_sunken_fortress"}, {"descriptionBlocks", blocks}})},
      {"loc_barrow_farmstead", "Barrow Farmstead", "outdoor", std::nullopt,
       texts({"loc_thornhaven", "loc_whispering_woods"}), texts({"char_farmer_giles"}),
       texts({"type:farmstead", "investigation"}),
       "An abandoned farmstead an hour's walk south of the town, its fields gone to seed since the family left.",
       "The Barrow family farmed it for generations; Holt was the last of them to work the land.",
       "An investigation site where the party finds the first clues to the cult.",
       "An eerie stillness; a half-eaten meal still waits on the kitchen table.", std::nullopt, std::nullopt,
       std::nullopt, object({{"ymraEntityId", "loc_barrow_farmstead"}})},
      {"loc_sealed_vault", "The Sealed Vault", "building", std::string("loc_sunken_fortress"), none,
       texts({"char_valen", "char_hollow_sentinel"}), texts({"type:dungeon", "endgame", "boss-room"}),
       "A warded circular chamber deep in the fortress; the Crown fragments rest on an altar at its heart.",
       "Built to contain the Crown after it shattered; its wards have been weakening for a century.",
       "The final boss room of the module, where the cult's plan is decided.",
       "Cold air, a hum of old magic and a golden light that pulses from the fragments.", std::nullopt,
       std::nullopt,
       "The fragments attune to whoever joins them, but only at the price of a sacrifice freely given.",
       object({{"ymraEntityId", "loc_the_sealed_vault"}})},
  };
}

// Lists come in two forms here. The five reference lists are Json arrays of seed keys, while
// aliases and tags are finished JSON text. Most of the other members are plain strings that
// createYmraOrganizations pairs with their columns one by one, so a new member needs a new pair
// there before it is stored.
struct OrganizationSeed {
  const char* key;
  const char* name;
  const char* fullName;
  const char* type;
  // Leaders and members hold character keys, headquarters location keys, allied and rivals
  // organization keys. A row with nothing to list passes an empty array, not the null used in the
  // cast and the places. The alliance of the council and the Night Watch is written in both rows,
  // so ending it takes two edits.
  Json leaders, members, headquarters, allied, rivals;
  // Pasted unescaped into a JSON text by createYmraOrganizations. It must not be null, and a quote
  // or a backslash in it would break that text.
  const char* entityId;
  // Has to be valid JSON exactly as typed, since no texts() call builds or escapes it. The raw
  // string literals in the rows let the inner quotes stand without backslashes. The same goes for
  // tags below.
  const char* aliases;  // fixed texts, as the organization editor writes them
  const char* motto;
  // Free text that is never compared with the numeric years in eventSeeds. The prose does lean on
  // it, though: the council dates from year 342 and the Night Watch from 350, and the Watch's
  // history says it was raised eight years into the town's life. Change one and the other has to
  // follow.
  const char* founding;
  const char* tags;
  const char* description;
  const char* publicAgenda;
  const char* hierarchy;
  // A single string with one title per line: the title, a colon, then its duty, with \n between
  // the entries. A colon inside a title would blur where the duty begins.
  const char* titles;
  const char* membership;
  const char* resources;
  const char* history;
  const char* culture;
  const char* philosophy;
  const char* secrets;
  const char* notes;
};

// Three factions whose texts name people in prose as well as by key. Valen Thorn leads the cult
// through char_valen, yet he is also named in the cult's history and in the secrets of the Night
// Watch. A new display name in the cast leaves those sentences untouched, so search the texts as
// well.
std::vector<OrganizationSeed> organizationSeeds() {
  const Json empty = Json::array();
  return {
      {"org_thornhaven_council", "The Thornhaven Council", "The Honorable Council of Thornhaven", "government",
       texts({"char_aldric"}), texts({"char_sera"}), texts({"loc_thornhaven"}), texts({"org_night_watch"}), empty,
       "org_the_thornhaven_council", R"(["The Council", "Town Council"])", "For the people, by the people",
       "Year 342 of the Third Era", R"(["government", "thornhaven"])",
       "The elected government of Thornhaven: a mayor and five elders who meet in the old watchtower. They settle "
       "disputes, set the tithe and keep the roads open.",
       "To keep Thornhaven safe, fed and trading with the towns downriver.",
       "The mayor chairs the council and breaks ties. Each elder answers for one part of the town's life.",
       "Mayor: chairs the council and speaks for the town\nElder of Defense: oversees the Night Watch\nElder of "
       "Trade: sets market days and tolls\nElder of Agriculture: settles land and harvest disputes\nElder of "
       "Justice: hears complaints and judges crimes\nElder of Public Works: keeps the walls, wells and roads",
       "Elders are chosen every four years by a show of hands in the market square; any landholder may stand.",
       "The town treasury, the granary, the watchtower archive and the loyalty of most of the settlers.",
       "The council formed when the logging camp became a town and needed someone to settle its quarrels over "
       "land and timber.",
       "Meetings are open and loud; decisions are made over bread and cider, and grudges rarely last past harvest.",
       "The town belongs to those who work it, and no one person should decide its fate alone.",
       "The council is split over the disappearances, and its elders guard an old secret: wards lie beneath the "
       "square.",
       "A cautious ally of the party; the mayor's fear makes the council slow to act."},
      {"org_cult_shattered_crown", "The Cult of the Shattered Crown", "The Sacred Order of the Shattered Crown",
       "secret", texts({"char_valen"}), empty, texts({"loc_sunken_fortress"}), empty,
       texts({"org_night_watch", "org_thornhaven_council"}), "org_cult_of_the_shattered_crown",
       R"(["The Cult", "Crown Seekers", "The Shattered"])", "Through ruin, rebirth", "Year 498 of the Third Era",
       R"(["cult", "villain", "secret"])",
       "A secret order that believes the Crown's shattering was a test. Its members work to gather the five "
       "fragments and remake the Crown for their master.",
       "Officially unknown \u2014 they operate in total secrecy.",
       "A high priest rules an inner circle of trusted followers. Seekers hunt for the fragments while initiates "
       "serve and wait.",
       "High Priest: leads the rites and speaks for the Crown\nInner Circle: keeps the fragments and plans the "
       "rituals\nSeeker: searches ruins and archives for the fragments\nInitiate: serves, watches and carries "
       "messages",
       "Recruits are drawn from the desperate and the curious; each must bring a secret to bind them to the order.",
       "Two Crown fragments, the ruins of the Sunken Fortress, stolen coin and an informant on the town council.",
       "Founded by scholars who read the Crown's history too closely, it lay dormant for decades until Valen Thorn "
       "woke it.",
       "Members meet masked and by night; names are never spoken inside the fortress walls.",
       "What was broken must be made whole, and whoever makes it whole is owed the world.",
       "Two of the five fragments are already found, and one elder of the council reports to the cult in secret.",
       "The main antagonist faction; let the party uncover it piece by piece across the acts."},
      {"org_night_watch", "The Night Watch", "Thornhaven's Night Watch", "military", texts({"char_brynn"}), empty,
       texts({"loc_thornhaven"}), texts({"org_thornhaven_council"}), texts({"org_cult_shattered_crown"}),
       "org_the_night_watch", R"(["The Watch"])", "Ever vigilant, ever ready", "Year 350 of the Third Era",
       R"(["military", "thornhaven"])",
       "A volunteer militia of more than twenty townsfolk who patrol the walls and roads after dark. Its members "
       "farm and trade by day and stand watch by night.",
       "To keep the roads and walls of Thornhaven safe after sunset.",
       "The captain leads, with a deputy to stand in for her. Senior watchmen lead patrols of three or four.",
       "Captain: commands the Watch and answers to the council\nDeputy: leads when the captain is away\nSenior "
       "Watchman: leads a patrol and trains recruits\nWatchman: walks the walls and sounds the alarm",
       "Any able resident over sixteen may join; the Watch meets monthly at The Gilded Tankard to share news.",
       "Spears and swords from Sera's Forge, a signal horn on every wall and the trust of the townsfolk.",
       "Raised after a winter of wolf attacks eight years into the town's life, it has never once been disbanded.",
       "Plain-spoken and proud; watchmen drink together, argue together and never leave one of their own behind.",
       "Nobody goes missing on our watch, and every resident is worth the walk into the dark.",
       "The captain suspects Valen Thorn, and two watchmen have already been approached by cult recruiters.",
       "A friendly faction; the Watch can ally with the party against the cult."},
  };
}

// Ties among the six people; the creatures have none. Both ends must be keys from characterSeeds.
// Each pair has a single row, so look for it in either order before adding another. Which end
// comes first can carry meaning: Valen stands first both as the mayor's blackmailer and as Holt's
// captor, and swapping the ends would turn the label round.
std::vector<SampleTie> relationshipSeeds() {
  // The label may be left out: rel_aldric_giles passes std::nullopt and is explained by its type
  // and description alone.
  return {
      {"rel_sera_aldric", "char_sera", "char_aldric", "ally", "Trusted allies", true, 4,
       "Longtime residents who trust each other; Sera forges the arms of the town watch."},
      {"rel_aldric_giles", "char_aldric", "char_farmer_giles", "professional", std::nullopt, false, 2,
       "Holt is one of the missing farmers the mayor is trying to find."},
      {"rel_brynn_aldric", "char_brynn", "char_aldric", "professional", "Chain of command", true, 3,
       "Brynn reports to the mayor and senses he is hiding something, yet stays loyal to his office."},
      {"rel_stranger_sera", "char_stranger", "char_sera", "neutral", "Mutual wariness", true, 2,
       "Sera senses danger in The Stranger, who respects her strength."},
      {"rel_valen_aldric", "char_valen", "char_aldric", "enemy", "Blackmailer", false, 4,
       "Valen keeps the mayor compliant with proof of the tax money Aldric took from the town treasury."},
      {"rel_brynn_sera", "char_brynn", "char_sera", "ally", "Arms supplier", true, 3,
       "Brynn buys the Watch's weapons and armour from Sera, and after years of dealings each respects the other."},
      {"rel_valen_giles", "char_valen", "char_farmer_giles", "enemy", "Captor", false, 5,
       "Valen ordered Holt's capture for the rituals, and Holt has seen his face."},
      {"rel_stranger_valen", "char_stranger", "char_valen", "rival", "Silent watcher", false, 3,
       "The Stranger watches the cult from the shadows and waits for the right moment, or the right heroes, to act."},
  };
}

// Although it has a base, the struct is still an aggregate, so a row opens with an inner pair of
// braces for the base part, from the key to the closing bool. The members declared here follow
// outside that pair, starting with endDay.
struct EventSeed : SampleDatedEvent {
  // Not part of the base, so createYmraTimelineEvents fills its column separately. The
  // Disappearances Begin sets it to 1; the other events leave it absent.
  std::optional<int> endDay;
  Json characters, locations;
  // Allows one link per event. In the rows each link points to an earlier event: the heroes'
  // arrival leads to the disappearances and on to the founding, while the first disappearance
  // leads to the cult's arrival and from there to the founding.
  const char* connectedTo;  // null: no connection
  // Read only when connectedTo is set, so the two are null together. A key without a label would
  // hand a null pointer to the code that builds the connection's JSON.
  const char* connectionLabel;
  // Holds the entity id in each row and may carry more: The Disappearances Begin adds a
  // branch_hint and a dc_check of 14. Readers should look keys up by name and expect the extra
  // ones to be missing.
  Json metadata;
  const char* description;
};

// The number after the date text ranks the events by date: the founding in 1197 is 0, then in 1247
// come the cult's arrival (month 5) as 1, the first disappearance (month 7) as 2, the
// disappearances (month 8) as 3 and the heroes (month 9) as 4. The rows themselves stand in
// another order, so an event added in between needs the later ones renumbered; its place in this
// list does not matter.
std::vector<EventSeed> eventSeeds() {
  const Json empty = Json::array();
  // Here none is std::nullopt, for numbers that are not given. In characterSeeds and locationSeeds
  // the same name is a null Json, so take care when copying cells between the lists. Events
  // without characters use empty instead.
  const auto none = std::nullopt;
  // The date text and the numeric date are typed separately, and nothing checks one against the
  // other. For the founding, "50 years ago" counted from the heroes' year 1247 gives 1197, the
  // year in the row. Moving the present means editing both forms.
  return {
      {{"event_founding", "Founding of Thornhaven", "50 years ago", 0, 1197, 3, 1, none, none, none, true},
       none, empty, texts({"loc_thornhaven"}), nullptr, nullptr,
       object({{"ymraEntityId", "lore_founding_of_thornhaven"}}),
       "A logging camp at the edge of the Whispering Woods puts up walls and becomes a settlement."},
      {{"event_disappearances", "The Disappearances Begin", "3 months ago", 3, 1247, 8, 14, 3, 1247, 9, false},
       1, texts({"char_aldric", "char_farmer_giles"}), texts({"loc_thornhaven", "loc_whispering_woods"}),
       "event_founding", "follows from",
       object({{"ymraEntityId", "lore_the_disappearances_begin"},
               {"branch_hint", "cult_investigation"},
               {"dc_check", 14}}),
       "Farmers and woodcutters vanish one after another; the cult is taking them for its rituals."},
      {{"event_cult_arrives", "The Cult Arrives", "6 months ago", 1, 1247, 5, none, none, none, none, false},
       none, texts({"char_valen"}), texts({"loc_thornhaven"}), "event_founding", "follows from",
       object({{"ymraEntityId", "lore_the_cult_arrives"}}),
       "Valen Thorn comes to Thornhaven with a band of followers who pass themselves off as merchants and scholars."},
      {{"event_first_disappearance", "First Disappearance", "4 months ago", 2, 1247, 7, none, none, none, none, false},
       none, empty, texts({"loc_whispering_woods"}), "event_cult_arrives", "caused by",
       object({{"ymraEntityId", "lore_first_disappearance"}}),
       "A woodcutter fails to come home from the forest. Nobody knows yet that the cult has begun choosing victims."},
      {{"event_heroes_arrive", "The Heroes Arrive", "Now", 4, 1247, 9, none, none, none, none, true},
       none, texts({"char_aldric"}), texts({"loc_thornhaven"}), "event_disappearances", "follows from",
       object({{"ymraEntityId", "lore_the_heroes_arrive"}}),
       "The player characters reach Thornhaven, drawn by rumours or hired by the worried mayor."},
  };
}

// The calendar's lists, every entry with the abbreviation the calendar
// reader requires (its first three letters).
Json calendarMonths() {
  // Holds two lengths because a month may gain days in a leap year. Stormfall and Longnight do,
  // going from 28 to 29; the other months repeat the same number.
  struct Month {
    const char* name;
    int normal;
    int leap;
  };
  // The lengths add up to 360 days in a normal year and 362 in a leap year. The order of the rows
  // is the order of the months in the stored list, so a new month belongs where it falls in the
  // year, not at the end.
  const Month months[] = {{"Frostmoon", 30, 30},   {"Stormfall", 28, 29}, {"Seedsow", 31, 31},
                          {"Bloomtide", 30, 30},   {"Sunpeak", 31, 31},   {"Highsummer", 30, 30},
                          {"Harvestmoon", 31, 31}, {"Goldfall", 30, 30},  {"Windbite", 30, 30},
                          {"Darktide", 31, 31},    {"Ashfall", 30, 30},   {"Longnight", 28, 29}};
  Json list = Json::array();
  for (const Month& m : months) {
    // substr counts bytes and returns a name shorter than three letters whole. Frostmoon becomes
    // Fro and Stormfall Sto, and the twelve results all differ. Keep it so when renaming a month,
    // and begin names with plain ASCII letters, because the cut could otherwise split a multi-byte
    // character.
    list.push_back(object({{"name", m.name},
                           {"abbreviation", std::string(m.name).substr(0, 3)},
                           {"daysNormal", m.normal},
                           {"daysLeap", m.leap}}));
  }
  return list;
}

// Works like calendarMonths but without lengths. The seven abbreviations differ among themselves,
// yet Windday and the month Windbite both shorten to Win, so an abbreviation identifies an entry
// only within its own list.
Json calendarWeekdays() {
  Json list = Json::array();
  for (const char* name : {"Moonday", "Ironday", "Windday", "Hearthday", "Starday", "Swordsday", "Restday"}) {
    list.push_back(object({{"name", name}, {"abbreviation", std::string(name).substr(0, 3)}}));
  }
  return list;
}

}  // namespace

// Writes the cast in list order and stops at the first failure, returning that error unchanged.
// The rows before it have already been passed to the writer and nothing here takes them back, so a
// caller that wants all or nothing has to arrange that around the call.
Result<void, DatabaseError> createYmraCharacters(const SeedWriter& writer, const std::string& projectId,
                                                 const DateTime& time) {
  // The loop extends the life of the temporary vector that characterSeeds returns, so s stays
  // valid throughout the body. Do not keep a reference or pointer to a row beyond the loop.
  for (const CharacterSeed& s : characterSeeds()) {
    database::CharactersCompanion c = sampleCharacterRow(s, projectId, time);
    // Assigned after sampleCharacterRow, so these two lines decide what the columns hold whatever
    // the helper left there. Sera is the one character with a picture path; for the others the
    // optional is empty.
    c.avatarPath = optionalText(s.avatarPath);
    c.customFields = dumpJson(s.customFields);
    if (auto done = writer.upsertCharacter(c); !done) return done;
  }
  return {};
}

// Follows the same pattern as the cast, including the early return on the first error. References
// such as parent and connected are still seed keys when the row is handed to the writer.
Result<void, DatabaseError> createYmraLocations(const SeedWriter& writer, const std::string& projectId,
                                                const DateTime& time) {
  for (const LocationSeed& s : locationSeeds()) {
    database::LocationsCompanion c = sampleLocationRow(s, projectId, time);
    // The second of the two dumps for loreSections and descriptionBlocks: those values are strings
    // by now, so their inner quotes get escaped here.
    c.customFields = dumpJson(s.customFields);
    if (auto done = writer.upsertLocation(c); !done) return done;
  }
  return {};
}

// Takes more steps than the other row writers because most of the faction's texts have columns of
// their own. The shared helper makes the base row, setColumns copies the paired members, and the
// fixed values follow. An error ends the loop and is returned, as for the cast.
Result<void, DatabaseError> createYmraOrganizations(const SeedWriter& writer, const std::string& projectId,
                                                    const DateTime& time) {
  for (const OrganizationSeed& s : organizationSeeds()) {
    using R = database::OrganizationsCompanion;
    using S = OrganizationSeed;
    database::OrganizationsCompanion c = sampleOrganizationRow(s, projectId, time);
    // Each col() pairs a column with the seed member that fills it. Some names differ:
    // foundingDate takes founding, titlesAndRoles takes titles and alliedOrganizationIds takes
    // allied. Since most members share the type const char*, a wrong pair would compile and store
    // a text under the wrong heading. Name, type, leaders, members, headquarters and rivals are
    // not paired here, so their columns keep what sampleOrganizationRow gave them.
    setColumns(c, s, col(&R::fullName, &S::fullName), col(&R::aliases, &S::aliases), col(&R::motto, &S::motto),
               col(&R::foundingDate, &S::founding), col(&R::description, &S::description),
               col(&R::publicAgenda, &S::publicAgenda), col(&R::hierarchy, &S::hierarchy),
               col(&R::titlesAndRoles, &S::titles), col(&R::membership, &S::membership),
               col(&R::resources, &S::resources), col(&R::history, &S::history), col(&R::culture, &S::culture),
               col(&R::philosophy, &S::philosophy), col(&R::secrets, &S::secrets), col(&R::notes, &S::notes),
               col(&R::alliedOrganizationIds, &S::allied), col(&R::tags, &S::tags));
    // None of the factions has a picture, a parent organization or an end date, and
    // OrganizationSeed has no members for them. Giving one faction such a value means adding a
    // member and replacing the fixed null.
    c.avatarPath = Value<std::string>::null();
    c.parentOrganizationId = Value<std::string>::null();
    c.dissolutionDate = Value<std::string>::null();
    // JSON text for an empty list, so a reader that parses the column gets a list with no entries.
    c.territoryIds = std::string("[]");
    // Built by joining strings instead of through dumpJson. For the Night Watch the result is
    // {"ymraEntityId": "org_the_night_watch"}. Further custom fields would be better added through
    // object() and dumpJson, which take care of quoting.
    c.customFields = std::string(R"({"ymraEntityId": ")") + s.entityId + "\"}";
    if (auto done = writer.upsertOrganization(c); !done) return done;
  }
  return {};
}

// Writes the module's single calendar, so there is no loop, and the writer's result is returned
// directly. Unlike the other functions it also needs the user's id. The second era has no endYear
// and so stays open; the timeline's years 1197 and 1247 both lie after its start in 800.
Result<void, DatabaseError> createYmraCalendarSystem(const SeedWriter& writer, const std::string& projectId,
                                                     const std::string& userId, const DateTime& time) {
  database::CalendarSystemsTableCompanion c;
  // The id is derived from the seed key right here, while createYmraTimelineEvents passes the same
  // key as plain text. The two spellings must stay identical, or the events would point to a
  // calendar that does not exist.
  c.id = writer.ids.seedUuid(std::string("cal_caldemerian"));
  c.userId = userId;
  c.projectId = projectId;
  // The calendar is bound to the project through projectId and to no series.
  c.seriesId = Value<std::string>::null();
  c.name = std::string("Caldemerian Calendar");
  c.description =
      std::string("The common calendar of the Caldemerian continent, used by most civilized realms.");
  // Months and weekdays are stored as JSON text, in the order in which their functions list them.
  c.monthsJson = dumpJson(calendarMonths());
  c.weekdaysJson = dumpJson(calendarWeekdays());
  // The first era ends where the second begins, so dates of the module's
  // present read in the Age of Crowns.
  c.erasJson = dumpJson(Json::array(
      {object({{"name", "Era of Founders"}, {"abbreviation", "EoF"}, {"startYear", 0}, {"endYear", 799}}),
       object({{"name", "Age of Crowns"}, {"abbreviation", "AC"}, {"startYear", 800}})}));
  c.hoursPerDay = std::int64_t{24};
  // Belongs together with the two day counts per month: with leap years switched on, daysLeap has
  // a use beside daysNormal, which here makes a difference of two days, 362 against 360.
  c.leapRulesJson = dumpJson(object({{"hasLeapYears", true}, {"interval", 4}, {"offset", 0}}));
  // 45.0 stays a real number in the stored text.
  c.moonsJson =
      dumpJson(Json::array({object({{"name", "Silver Moon"}, {"phaseLengthDays", 28.5}, {"phaseOffset", 0}}),
                            object({{"name", "Blood Moon"}, {"phaseLengthDays", 45.0}, {"phaseOffset", 12}})}));
  c.isDefault = true;
  // Both stamps take the caller's time, so they are equal in the row as it is handed over.
  c.createdAt = time;
  c.updatedAt = time;
  return writer.upsertCalendarSystem(c);
}

// Turns each EventSeed into a row: the shared helper covers the dated part, and the lines after it
// add the links, the metadata and the end day. The first failed write ends the loop with its
// error, leaving later events unwritten.
Result<void, DatabaseError> createYmraTimelineEvents(const SeedWriter& writer, const std::string& projectId,
                                                     const DateTime& time) {
  for (const EventSeed& s : eventSeeds()) {
    database::TimelineEventsTableCompanion c = sampleDatedEventRow(s, projectId, time);
    // The module gives no duration, linked document or colour for its events, so these columns are
    // set to null for each row.
    c.duration = Value<std::string>::null();
    c.linkedDocumentId = Value<std::string>::null();
    c.color = Value<std::int64_t>::null();
    // The plain seed key of the one calendar made by createYmraCalendarSystem, not its derived id.
    // Running it through seedUuid here as well would give the writer an id where the other
    // references in the row are keys.
    c.calendarSystemId = std::string("cal_caldemerian");
    // The link is stored twice, here as a bare list of event keys and in connectionsJson together
    // with its label. Both come from connectedTo, which keeps them in agreement. For the cult's
    // arrival this list holds event_founding, and the other column holds that key as targetId with
    // the label "follows from".
    c.connectedEventIds = optionalList(s.connectedTo ? texts({s.connectedTo}) : Json::array());
    // An event without a link, such as the founding, gets the text of an empty list. The outer
    // Json::array keeps a single connection inside a list, so readers see the same shape whether
    // or not there is a link.
    c.connectionsJson =
        dumpJson(s.connectedTo ? Json::array({object({{"targetId", s.connectedTo}, {"label", s.connectionLabel}})})
                               : Json::array());
    c.metadata = dumpJson(s.metadata);
    // sampleDatedEventRow works on the dated part shared with other samples, so the end day is
    // added here from the module's own member; the empty optional covers events that have none.
    c.endDay = optionalNumber(s.endDay);
    if (auto done = writer.upsertTimelineEvent(c); !done) return done;
  }
  return {};
}

// The ties use the shared SampleTie type and carry no module entity ids or custom fields, so the
// common helper can write the whole list and no loop is needed here. Its result, error or success,
// is passed straight on.
Result<void, DatabaseError> createYmraRelationships(const SeedWriter& writer, const std::string& projectId,
                                                    const DateTime& time) {
  return writeSampleTies(writer, projectId, time, relationshipSeeds());
}

}  // namespace tellwick::samples
