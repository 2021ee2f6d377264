// The adventure and science-fantasy game-system samples: "The Hex-Stone
// Mine" (Savage Worlds) and "The Amber Monolith" (Cypher System).

#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/system_samples.h"

namespace tellwick::samples {

namespace {

// Only )md" closes this literal, so the quotes in difficulty="Hard" need no escaping. Line breaks
// are part of the text: it starts right at the # with no blank line before it and ends on :::
// without a newline. The ::: lines come in pairs, one opening a block and one closing it, so an
// edit must keep both. The creature line repeats the counts of the mine collapse entry below, 1
// demon and 4 dead; nothing ties the two together in code, so change them together.
const char* const kMineChapter = R"md(# The Hex-Stone Mine

:::read-aloud
The headframe of Widow's Shaft creaks in the desert wind. Blue light
pulses from the mouth of the mine, and from far below comes a dry,
endless rattle, like a thousand snakes shaking their tails at once.
:::

:::gm-note
GM Note: The miners dug into a vein of hex-stone and woke what slept in
it. A [Common Knowledge] roll recalls the stories of the rattlesnake
demon. A [Notice] roll spots the fresh cracks around the pit props before
the cage goes down, so the heroes can brace them.
:::

## Level 1: The Shaft

The cage drops forty feet before the cable jams. Climbing the last stretch
down the ladder takes an [Athletics] roll.

## Level 2: The Vein

The hex-stone glows through the walls, and the dead miners stand up
again whenever it flares. The demon coils in the deepest gallery.

:::encounter{difficulty="Hard"}
**Creatures:** 1x Rattlesnake Demon, 4x Restless Dead

**Terrain:** Loose rock (difficult ground), dim light
:::)md";

// Difficulties follow the system's rule that the number to roll is three times the level: the
// tasks at 3, 4 and 5 ask for 9, 12 and 15. The encounter block repeats by hand what the ambush
// entry holds as data, one chieftain at level 4 and four brutes at level 2, and the chieftain's
// stat block gives level 4 again. A change of level has to reach all three places.
const char* const kMonolithChapter = R"md(# The Amber Monolith

:::read-aloud
The monolith rises out of the grass like a shard of frozen honey, a
hundred feet tall. Shapes hang inside it, dark and motionless, and when
the sun touches its face the whole plain hums with a low, sweet note.
:::

:::gm-note
GM Note: A band of horned brutes camps at the base and worships the hum.
A [Difficulty 4 (level 4)] Intellect task reads the glyphs round the
entrance as a warning. A [Difficulty 3 (level 3)] Speed task slips past
their sentries. A GM intrusion here wakes one of the shapes inside.
:::

## The Base

The brutes' camp rings the monolith with bone totems. The entrance is a
crack just wide enough for one explorer at a time.

## The Interior

Inside, the amber is soft and warm and the hum becomes words. A
[Difficulty 5 (level 5)] task frees one of the suspended devices.

:::encounter{difficulty="Level 4"}
**Creatures:** 1x Horned Brute Chieftain (Level 4), 4x Horned Brute (Level 2)

**Terrain:** Amber shards (difficult terrain), humming light
:::)md";

}  // namespace

// Builds the whole sample in memory and touches the database only in the last statement, so
// nothing can fail halfway through the filling. The content is filled in three steps: the fixed
// parts by position, then the entries, then the stat fields. The last two start out empty and must
// be set before the write. The slug is not used here but passed on, and ends up as the module id
// of each entry.
Result<void, DatabaseError> createSavageWorldsContent(const SeedWriter& writer, const std::string& projectId,
                                                      const std::string& slug, const DateTime& time) {
  // Must stay equal to this sample's key in the system table. The same string goes into the
  // content and into the stat fields as "_system", and it later picks the stat block template, so
  // one variable keeps those uses in step.
  const std::string system = "savageWorlds";
  // Members are filled by position, so the order must follow the struct: system, antagonist,
  // place, entries, chapter, reference, demo flag. Most are plain strings, and two swapped texts
  // would still compile. The antagonist and the place leave out their last member, which stays
  // null, so no full name or atmosphere is written. The empty braces and the empty Json are
  // placeholders for the steps below, and the final false means no demo page is made.
  SystemSampleContent s{
      system,
      {"char_rattler", "Rattlesnake Demon", "Abomination",
       "A serpent as long as a stagecoach, its scales flecked with glowing blue stone. Its tail rattles like "
       "a gatling gun."},
      {"loc_deadman_mine", "Widow's Shaft", "dungeon",
       "A silver mine in the badlands, abandoned after the hex-stone strike of last spring. The town below "
       "swears the dead still work its tunnels."},
      {},
      {"doc_chapter_mine", "Chapter 1: The Mine", kMineChapter},
      {"Creature Reference", "node_sb_rattler", "Rattlesnake Demon", Json()},
      false};
  // Each row gives entity id, type, document seed name, title and fields. Here the seed name is
  // the entity id with "doc_" in front, but nothing derives one from the other, so a renamed id
  // needs both edited. Field values are mostly text, while creature counts are numbers and tasks,
  // creatures and table entries are arrays. The four quest steps are numbered by position: "Ride
  // out to Widow's Shaft" gets order 1 and "Seal the hex-stone vein" order 4, so inserting a step
  // renumbers those after it.
  s.entries = {
      {"spell_bolt", "spell", "doc_spell_bolt", "Bolt (Power)",
       object({{"description", "A bolt of energy leaps from the caster's hand at a single target."},
               {"category", "Power"},
               {"casting_info", "1 Power Point"},
               {"range", "Smarts x2"},
               {"duration", "Instant"},
               {"defense", "Arcane skill roll against the target"},
               {"scaling", "Spend 2 more Power Points for 3d6 damage."},
               {"notes", "Hex-stone adds a die of damage and a backlash on a critical failure."}})},
      {"hazard_ghost_rock_vein", "hazard", "doc_hazard_ghost_rock_vein", "Unstable Hex-Stone Vein",
       object({{"description", "A seam of hex-stone that flares when struck."},
               {"hazard_type", "Environmental"},
               {"detection", "A Notice roll spots the blue glow in the rock."},
               {"trigger", "Striking the seam with a pick or a bullet."},
               {"effect", "2d6 damage in a Medium Blast Template."},
               {"countermeasures", "Covering the seam with wet canvas."}})},
      {"feat_improved_frenzy", "feat", "doc_feat_improved_frenzy", "Improved Frenzy",
       object({{"description", "You strike in a whirlwind of blows."},
               {"prerequisites", "Veteran, Frenzy"},
               {"special", "Roll a second Fighting die with no multi-action penalty."}})},
      {"enc_mine_collapse", "encounter", "doc_enc_mine_collapse", "Mine Collapse",
       object({{"encounter_type", "combat"},
               {"difficulty", "Hard"},
               {"read_aloud", "The props crack, the roof sags, and out of the dust the dead miners shamble forward."},
               {"creatures", Json::array({object({{"name", "Rattlesnake Demon"}, {"count", 1}}),
                                          object({{"name", "Restless Dead"}, {"count", 4}})})}})},
      {"item_ghost_rock_shard", "item", "doc_item_ghost_rock_shard", "Hex-Stone Shard",
       object({{"item_type", "resource"},
               {"description", "A fist-sized lump of glowing blue stone, cold to the touch."},
               {"value", "$200"},
               {"notes", "Powers a device for a week, or a bolt for a day."}})},
      {"quest_secure_mine", "quest", "doc_quest_secure_mine", "Secure the Hex-Stone Mine",
       object({{"quest_type", "main"},
               {"description", "Put the dead to rest and claim the mine for the town."},
               {"tasks", questTasks({"Ride out to Widow's Shaft", "Descend to the second level",
                                     "Slay the Rattlesnake Demon", "Seal the hex-stone vein"})},
               {"rewards", object({{"currency", "$500"}, {"other", "A share of the mine"}})}})},
      {"table_mine_encounters", "table", "doc_table_mine_encounters", "Mine Encounters",
       object({{"description", "Draw for every stretch of tunnel the posse walks."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A miner's lamp still burning.", "A dead mule with its eyes glowing blue.",
                                      "Rattling from behind the walls.", "A cart rolls downhill by itself.",
                                      "A cave-in blocks the way back.", "Two restless dead at their picks."})}})},
  };
  // Replaces the empty Json set above; left empty, the stat block would be written with null
  // fields. The values are text, even plain numbers such as pace "8", because the helper takes
  // only strings and entries like "d12+2" or "13 (2)" are not numbers at all. Edges and abilities
  // hold one item per line, split by \n. The name repeats the antagonist's by hand.
  s.reference.fields = statFields("Rattlesnake Demon", system,
                                  {{"wildCard", "Yes"},
                                   {"agility", "d8"},
                                   {"smarts", "d6 (A)"},
                                   {"spirit", "d8"},
                                   {"strength", "d12+2"},
                                   {"vigor", "d10"},
                                   {"pace", "8"},
                                   {"parry", "6"},
                                   {"toughness", "13 (2)"},
                                   {"edges", "Quick\nImproved Frenzy"},
                                   {"hindrances", "Vengeful"},
                                   {"gear", "None"},
                                   {"specialAbilities",
                                    "Bite: Str+d6, poison.\nRattle: Fear test for all within 12 inches.\nSize 5: "
                                    "+5 Toughness, Large."}});
  // The first and only write. The struct holds bare pointers to string literals, which live as
  // long as the program, so passing it by reference from this frame is enough. An error comes back
  // to the caller unchanged.
  return writeSystemSample(writer, projectId, slug, time, s);
}

// Follows the same three steps as the mine sample: fixed parts, entries, stat fields, then a
// single write. What differs is the data, since this system rates things by level, so the hazard,
// the creatures and the stat block carry one.
Result<void, DatabaseError> createCypherContent(const SeedWriter& writer, const std::string& projectId,
                                                const std::string& slug, const DateTime& time) {
  // Has to match the key in the system table and a name the stat block code recognises; for an
  // unrecognised name the stat fields are written in the order given instead of the template's.
  const std::string system = "cypherSystem";
  // The antagonist's key does double duty: it is the id given to the character row, and the stat
  // block's link is derived from it. Both read it from here, so renaming it keeps them joined. The
  // node id names the stat block inside the reference document and is separate from that key.
  SystemSampleContent s{
      system,
      {"char_margr_leader", "Horned Brute Chieftain", "Abhuman Chieftain",
       "A goat-horned giant draped in amber beads, his hide painted with glyphs. He wields a club made from a "
       "machine's broken limb."},
      {"loc_amber_monolith", "The Amber Monolith", "ruin",
       "A hundred-foot shard of amber on an empty plain, left by a world long gone. Shapes hang suspended inside "
       "it, and it hums at sunrise."},
      {},
      {"doc_chapter_monolith", "Chapter 1: The Monolith", kMonolithChapter},
      {"Creature Reference", "node_sb_margr_leader", "Horned Brute Chieftain", Json()},
      false};
  // The hazard, feat and encounter have document names that are not "doc_" plus the entity id, so
  // look a document up by its third column and do not compute it. The creatures carry a numeric
  // level beside the count, 4 for the chieftain and 2 for the brutes, while the hazard's level is
  // the text "Level 4". In the table each result gets its position as both bounds: the glass
  // flower is 1 to 1 and the weightless ring 6 to 6.
  s.entries = {
      {"spell_onslaught", "spell", "doc_spell_onslaught", "Onslaught (Focus Ability)",
       object({{"description", "You strike a foe with a blast of raw mental force."},
               {"category", "Esotery"},
               {"casting_info", "1 Intellect point"},
               {"range", "Short"},
               {"duration", "Instant"},
               {"defense", "Intellect defense"},
               {"scaling", "Apply Effort to deal 3 more points of damage per level."},
               {"notes", "Ignores armor."}})},
      {"hazard_ancient_device_trap", "hazard", "doc_hazard_numenera_trap", "Ancient Device Trap",
       object({{"description", "A lattice of amber threads that lashes out at intruders."},
               {"hazard_type", "Device"},
               {"hazard_level", "Level 4"},
               {"detection", "An Intellect task notices the threads tremble."},
               {"trigger", "Touching the threads or speaking inside the crack."},
               {"effect", "4 points of damage and the victim is stuck for a round."},
               {"countermeasures", "A Speed task to pass, or an Intellect task to quiet the hum."}})},
      {"feat_ancient_devices_trained", "feat", "doc_feat_numenera_trained", "Trained in Ancient Devices",
       object({{"description", "You understand the devices of the worlds before."},
               {"special", "Tasks to identify or use ancient devices are one step easier."},
               {"notes", "A skill many explorers start with."}})},
      {"enc_margr_ambush", "encounter", "doc_enc_margr_camp", "Horned Brute Ambush",
       object({{"encounter_type", "combat"},
               {"difficulty", "Level 4"},
               {"read_aloud", "Horns rise from the long grass on every side, and the chieftain bellows a challenge."},
               {"creatures", Json::array({object({{"name", "Horned Brute Chieftain"}, {"count", 1}, {"level", 4}}),
                                          object({{"name", "Horned Brute"}, {"count", 4}, {"level", 2}})})}})},
      {"item_amber_cipher", "item", "doc_item_amber_cipher", "Amber Cipher",
       object({{"item_type", "cypher"},
               {"level", "1d6+2"},
               {"description", "A bead of amber that, crushed, wraps the user in a hardened shell."},
               {"notes", "Grants +2 Armor for one hour."}})},
      {"quest_explore_monolith", "quest", "doc_quest_explore_monolith", "Explore the Amber Monolith",
       object({{"quest_type", "main"},
               {"description", "Reach the heart of the monolith and learn what its hum is saying."},
               {"tasks", questTasks({"Get past the brutes' camp", "Enter the crack", "Free a suspended device",
                                     "Answer the voice in the amber"})},
               {"rewards", object({{"other", "An artifact of the prior worlds"}})}})},
      {"table_numenera_oddities", "table", "doc_table_numenera_oddities", "Ancient Oddities",
       object({{"description", "Roll when an explorer searches the amber."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A glass flower that turns to face the speaker.", "A cube that is warm on one side.",
                                      "A feather of woven metal.", "A coin that shows a different face each day.",
                                      "A shard that whispers in a dead language.", "A ring that weighs nothing."})}})},
  };
  // The target number is three times the level, 4 x 3 = 12, and nothing computes it here, so a new
  // level needs a new target number as well. The same goes for the level repeated in the ambush
  // entry and the chapter. Pairs may stand in a different order from the template, because the
  // writer sorts them before they are stored.
  s.reference.fields = statFields("Horned Brute Chieftain", system,
                                  {{"level", "4"},
                                   {"targetNumber", "12"},
                                   {"health", "15"},
                                   {"damageInflicted", "5 points"},
                                   {"armor", "1"},
                                   {"movement", "Short"},
                                   {"modifications", "Intimidation as level 5"},
                                   {"combat", "Charges with his horns, then swings the machine-limb club at every "
                                              "foe in reach."},
                                   {"interaction", "Respects strength; may parley with whoever beats him in a duel."},
                                   {"use", "Guardian of the monolith's entrance."},
                                   {"loot", "Amber beads (1d6 cyphers' worth of trade)"},
                                   {"gmIntrusion", "The chieftain's roar calls two more brutes from the grass."}});
  // With the demo flag false, the write ends after the reference document and reports success
  // without making a layout page.
  return writeSystemSample(writer, projectId, slug, time, s);
}

}  // namespace tellwick::samples
