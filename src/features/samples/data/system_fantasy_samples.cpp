// The fantasy game-system samples beside D&D 5e: "The Siege of Brightwall"
// (D&D 2024), "Shadows of Grimhaven" (Pathfinder 2e) and "Tomb of the Iron
// God" (old-school rules).

#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/system_samples.h"

namespace tellwick::samples {

namespace {

// Chapter text for the D&D 2024 sample, kept as a raw string so that the quoted difficulty
// attribute needs no escapes and each line break is part of the text. The encounter block repeats
// enc_wall_breach: one Siege Golem of CR 7 and four Soldiers of CR 1/2, rated Hard. The sally port
// in the note and in Phase 2 is also the subject of the second quest task. An edit to any of these
// has to be carried over by hand, as nothing here links the text to the entries.
const char* const kSiegeChapter = R"md(# The Siege of Brightwall

:::read-aloud
Smoke hangs over the river, and the drums of the besiegers never stop.
From the gatehouse you can see the golem, taller than the outer wall,
dragging its ram arm through the mud towards the eastern gate.
:::

:::gm-note
DM Note: The golem reaches the wall at the end of the third round. A
[DC 14 Perception] check from the towers spots the sappers digging under
the eastern rampart. A [DC 13 History] check recalls that the keep's
founders sealed a sally port behind the chapel, which the garrison can
open for a sortie.
:::

## Phase 1: The Walls

The rampart cracks with every blow of the ram. Holding it takes bodies on
the wall and a [DC 12 Athletics] check to brace the timbers.

:::encounter{difficulty="Hard"}
**Creatures:** 1x Siege Golem (CR 7), 4x Soldier (CR 1/2)

**Terrain:** Crumbling rampart, smoke (lightly obscured)
:::

## Phase 2: The Sortie

Through the sally port the heroes can strike the golem's handlers in the
siege lines. A [DC 15 Stealth] check gets them there unseen.)md";

// Chapter text for the Pathfinder sample. Creatures are rated by level instead of CR, and the note
// is addressed to the GM. Two details are held again as data further down: the DC 15 Perception
// check for the loose tiles is the detection value of hazard_hidden_pit, and the two level 3
// drakes are the creatures of enc_drake_ambush. The text ends on the closing ::: of the encounter
// block, with the raw string's end right behind it, so text added after that block needs a line
// break first.
const char* const kCatacombChapter = R"md(# Shadows of Grimhaven

:::read-aloud
Under the chapel of Grimhaven the air turns stale and cold. Bones line
the walls in neat patterns, and the lantern light bends as if something
is drinking it. Far ahead, claws click on stone.
:::

:::gm-note
GM Note: Two shadow drakes have nested in the gallery and hunt by the
light the party carries. A [DC 18 Perception] check hears their wings
before they strike. A [DC 16 Religion] check reads the warding psalm
carved at the entrance, which keeps the drakes out of S1.
:::

## S1. The Ossuary Entrance

Stacked skulls frame the doorway. The floor before the second arch hides
a pit; a [DC 15 Perception] check notices the loose tiles.

## S2. The Shadow Gallery

Painted saints look down from a long hall whose lamps are all broken. The
drakes circle in the vaulted dark above the party's light.

:::encounter{difficulty="Moderate"}
**Creatures:** 2x Shadow Drake (Level 3)

**Terrain:** Dim light, high vaulted ceiling
:::)md";

// Chapter text for the old-school sample. The bracketed checks name an ability but give no DC,
// unlike those in the other chapters, and creatures are rated by hit dice. The four skeletons in
// the alcoves match the count of 4 in enc_tomb_entrance and the "four figures" of its read-aloud
// text. The blade between the last two pillars is hazard_scything_blade, whose description gives
// the same place.
const char* const kTombChapter = R"md(# Tomb of the Iron God

:::read-aloud
The bronze doors stand open a hand's width. Beyond them a hall of black
iron pillars runs into the dark, and every pillar is carved with the same
blank, patient face. Somewhere deeper, a hammer rings once and stops.
:::

:::gm-note
Referee Note: Roll for wandering monsters every two turns. A door sealed
with rust needs a [Strength check] to force, and each attempt makes noise.
A character who studies the faces may make an [Intelligence check] to
notice that their eyes all follow the same corridor, towards the forge.
:::

## Level 1: The Iron Halls

Four iron skeletons stand in alcoves along the hall and step out when
anyone passes the third pillar. The floor between the last two pillars
hides a scything blade.

:::encounter{difficulty="Standard"}
**Creatures:** 4x Iron Skeleton (HD 2)

**Terrain:** Pillars (cover), darkness
:::

## Level 2: The Forge

The god's forge still glows. Its anvil holds the tomb's treasure, and a
[Strength check] lifts the lid of the quenching trough.)md";

}  // namespace

// Follows the same two-stage pattern as the other create functions: a positional initializer for
// the short records, then assignments for the entries and the stat fields, then a single call that
// takes everything. Unlike the D&D 5e function, it leaves repeated JSON shapes to the helpers
// texts, questTasks, d6Entries and statFields. No argument is checked here, and the ids are
// literals that do not depend on the project.
Result<void, DatabaseError> createDnd2024Content(const SeedWriter& writer, const std::string& projectId,
                                                 const std::string& slug, const DateTime& time) {
  // Used twice, in the initializer and in the statFields call, so the content and the stat block
  // cannot name different systems.
  const std::string system = "dnd2024";
  // The order of the values must follow the struct, including the empty braces in the middle. The
  // creature's name is typed separately for the character, for the reference and for statFields
  // below, and it also appears in the encounter, the quest and the chapter, so a rename has to
  // touch them all. The chapter's title, "Chapter 1: The Siege", is a separate string from the
  // heading inside the text, "The Siege of Brightwall".
  SystemSampleContent s{
      system,
      {"char_siege_golem", "Siege Golem", "Construct Siege Engine",
       "A towering engine of riveted iron and oak, built to batter down gates. Furnace light glows between its "
       "plates as it walks."},
      {"loc_brightwall", "Brightwall Keep", "fortress",
       "A limestone keep on a river bluff, its white walls scarred by weeks of siege. The last loyal garrison "
       "holds the inner bailey and its well."},
      {},
      {"doc_chapter_siege", "Chapter 1: The Siege", kSiegeChapter},
      {"Creature Reference", "node_sb_siege_golem", "Siege Golem", Json()},
      true};
  // Seven entries, one of each kind, with only the keys that have something to say: the feat has
  // no action_cost and the spell no notes. Six texts go to d6Entries because the dice expression
  // is d6, so another die would need another way to build the rows. Creature counts are numbers,
  // but cr is text so that "7" and "1/2" can share one key. Prices such as "2,000 gp" are text as
  // well. Where a long value is split over two literals, the space at the end of the first one
  // keeps the words apart.
  s.entries = {
      {"spell_guiding_bolt", "spell", "doc_spell_guiding_bolt", "Guiding Bolt",
       object({{"description", "A flash of light streaks at a creature, and the next attack against it has advantage."},
               {"spell_level", "1st"},
               {"category", "Evocation"},
               {"casting_info", "1 action"},
               {"range", "120 feet"},
               {"components", "V, S"},
               {"duration", "1 round"},
               {"defense", "Ranged spell attack"},
               {"scaling", "The radiant damage rises by 1d6 for each slot level above 1st."}})},
      {"hazard_collapsing_rampart", "hazard", "doc_hazard_collapsing_rampart", "Collapsing Rampart",
       object({{"description", "A stretch of wall weakened by the ram and by sappers below."},
               {"hazard_type", "Structural Hazard"},
               {"hazard_level", "CR 3"},
               {"detection", "Fresh cracks run through the mortar."},
               {"trigger", "The golem strikes the wall a third time."},
               {"effect", "Creatures on the rampart fall 20 feet and take 4d10 bludgeoning damage."},
               {"countermeasures", "Bracing the timbers or clearing the rampart in time."}})},
      {"feat_devastating_swing", "feat", "doc_feat_great_weapon_master", "Devastating Swing",
       object({{"description", "Your heavy weapon blows land with crushing force."},
               {"prerequisites", "Level 4+, Strength 13+"},
               {"special", "Once per turn, a hit with a heavy weapon deals extra damage equal to your proficiency "
                           "bonus. A critical hit lets you make one more attack as a bonus action."}})},
      {"enc_wall_breach", "encounter", "doc_enc_wall_breach", "Wall Breach",
       object({{"encounter_type", "combat"},
               {"difficulty", "Hard"},
               {"read_aloud", "The eastern wall gives way in a roar of dust, and the golem steps through the gap."},
               {"creatures", Json::array({object({{"name", "Siege Golem"}, {"count", 1}, {"cr", "7"}}),
                                          object({{"name", "Soldier"}, {"count", 4}, {"cr", "1/2"}})})},
               {"terrain_hazards", texts({"Rubble in the breach (difficult terrain)", "Smoke (lightly obscured)"})}})},
      {"item_commanders_shield", "item", "doc_item_commanders_shield", "Commander's Shield",
       object({{"item_type", "armor"},
               {"rarity", "rare"},
               {"description", "A kite shield bearing Brightwall's white tower. Allies near its bearer stand firm."},
               {"attunement", "Requires attunement"},
               {"value", "2,000 gp"}})},
      {"quest_defend_keep", "quest", "doc_quest_defend_keep", "Defend Brightwall Keep",
       object({{"quest_type", "main"},
               {"description", "Hold the keep until the relief column arrives at dawn."},
               {"tasks", questTasks({"Hold the eastern wall", "Lead the sortie through the sally port",
                                     "Destroy the Siege Golem"})},
               {"rewards", object({{"currency", "500 gp"}, {"other", "Commander's Shield"}})}})},
      {"table_siege_events", "table", "doc_table_siege_events", "Siege Events",
       object({{"description", "Roll at the start of each round of the siege."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A volley of fire arrows lands in the stables.",
                                      "The besiegers' drums fall silent for a moment.",
                                      "A ladder slams against the northern wall.",
                                      "A wounded runner brings word from the gate.",
                                      "The golem's furnace flares and it staggers.",
                                      "A section of wall groans and sheds stones."})}})},
  };
  // The name and system go in as separate arguments, so the list has no "name" or "_system" pair,
  // unlike the hand-built D&D 5e object. The figures depend on one another: CON 17 gives +3, so
  // 14d12 + 42 averages 14 x 6.5 + 14 x 3 = 133, DEX 9 gives -1 and so an initiative score of 9,
  // and WIS 11 gives +0 and so passive Perception 10. Damage types and conditions share the one
  // "immunities" string here, where the D&D 5e sheet keeps them under two keys.
  s.reference.fields =
      statFields("Siege Golem", system,
                 {{"size", "Huge"},
                  {"creatureType", "Construct"},
                  {"alignment", "Unaligned"},
                  {"initiative", "-1 (9)"},
                  {"ac", "17 (natural armor)"},
                  {"hp", "133 (14d12 + 42)"},
                  {"speed", "30 ft."},
                  {"STR", "22"},
                  {"DEX", "9"},
                  {"CON", "17"},
                  {"INT", "3"},
                  {"WIS", "11"},
                  {"CHA", "1"},
                  {"immunities", "Poison,Psychic,Charmed,Exhaustion,Frightened,Poisoned"},
                  {"senses", "Darkvision"},
                  {"sensesDetail", "120 ft., passive Perception 10"},
                  {"cr", "7"},
                  {"gear", "Battering ram arm"},
                  {"habitat", "Urban"},
                  {"traits", "Siege Monster. The golem deals double damage to objects and structures. Its ram arm "
                             "can break a portcullis or a barred gate in a single blow."}});
  // Nothing is handed to the writer until this call, so the entries and the stat fields must
  // already be in place. Its result is returned as it is, errors included.
  return writeSystemSample(writer, projectId, slug, time, s);
}

// Same sequence as createDnd2024Content, with game data shaped for Pathfinder: levels in place of
// CR, and ability modifiers in place of scores. When adding a record, fill it in before the final
// call, because the content is passed on only once.
Result<void, DatabaseError> createPathfinder2eContent(const SeedWriter& writer, const std::string& projectId,
                                                      const std::string& slug, const DateTime& time) {
  // Passed both to the content and to statFields, which keeps the two in agreement from a single
  // spelling.
  const std::string system = "pathfinder2e";
  // Positional again, with empty braces holding a place in the middle and an empty Json() where
  // the creature's fields are still to come. The reference keeps the title "Creature Reference"
  // and the last value stays true, as in the D&D samples; the old-school sample differs in both.
  SystemSampleContent s{
      system,
      {"char_shadow_drake", "Shadow Drake", "Dragon",
       "A lean black drake whose scales swallow light. Its wings make no sound, and its eyes shine a dull silver "
       "in any lantern's glow."},
      {"loc_sandpoint_catacombs", "Grimhaven Catacombs", "dungeon",
       "Burial tunnels beneath Grimhaven's oldest chapel, lined with neatly stacked bones. The deeper galleries "
       "have been dark for a century."},
      {},
      {"doc_chapter_catacombs", "Chapter 1: The Catacombs", kCatacombChapter},
      {"Creature Reference", "node_sb_shadow_drake", "Shadow Drake", Json()},
      true};
  // The key sets differ from the D&D entries even for the same kind. The feat adds feat_level and
  // traits, the hazard adds ac and hp because the pit's cover can be broken, and the item has
  // price, usage and activate where the others have value. The type of "level" depends on its
  // place: it is the number 3 for the encounter's creatures but the text "3" for the item, so copy
  // the form used by the same kind of entry. The quest's reward repeats the title "Shadow Essence
  // Vial" as plain text.
  s.entries = {
      {"spell_magic_missile", "spell", "doc_spell_magic_missile", "Magic Missile",
       object({{"description", "Darts of force fly from your hand and strike without fail."},
               {"spell_level", "1"},
               {"category", "Force"},
               {"casting_info", "1 to 3 actions"},
               {"range", "120 feet"},
               {"defense", "None"},
               {"scaling", "Heightened (+2): you fire one more missile for each action spent."}})},
      {"hazard_hidden_pit", "hazard", "doc_hazard_hidden_pit", "Hidden Pit Trap",
       object({{"description", "A covered pit in the floor of the ossuary entrance."},
               {"hazard_type", "Trap"},
               {"hazard_level", "Level 0"},
               {"detection", "Perception DC 15 (trained) notices the loose tiles."},
               {"trigger", "A creature walks onto the tiles."},
               {"effect", "The creature falls 10 feet and takes falling damage."},
               {"countermeasures", "Thievery DC 12 wedges the tiles shut."},
               {"ac", "10"},
               {"hp", "12 (Hardness 3)"}})},
      {"feat_quick_reflexes", "feat", "doc_feat_incredible_initiative", "Quick Reflexes",
       object({{"description", "You react faster than others when danger strikes."},
               {"feat_level", "1"},
               {"traits", "General"},
               {"prerequisites", "None"},
               {"special", "You gain a +2 circumstance bonus to initiative rolls."}})},
      {"enc_drake_ambush", "encounter", "doc_enc_drake_ambush", "Drake Ambush",
       object({{"encounter_type", "combat"},
               {"difficulty", "Moderate"},
               {"read_aloud", "Two shapes drop from the dark vault, wings spread wide and silent."},
               {"creatures", Json::array({object({{"name", "Shadow Drake"}, {"count", 2}, {"level", 3}})})},
               {"terrain_hazards", texts({"Dim light", "High vaulted ceiling (the drakes fly out of reach)"})}})},
      {"item_shadow_essence", "item", "doc_item_shadow_essence", "Shadow Essence Vial",
       object({{"item_type", "consumable"},
               {"rarity", "uncommon"},
               {"description", "A stoppered vial of swirling darkness taken from a shadow drake's gland."},
               {"level", "3"},
               {"price", "20 gp"},
               {"usage", "held in 1 hand"},
               {"activate", "1 action (Interact)"},
               {"effect", "You become concealed in dim light for 1 minute."}})},
      {"quest_purify_catacombs", "quest", "doc_quest_purify_catacombs", "Purify the Catacombs",
       object({{"quest_type", "main"},
               {"description", "Drive the shadow drakes from the catacombs and reconsecrate the ossuary."},
               {"tasks", questTasks({"Enter the catacombs", "Slay the shadow drakes", "Reconsecrate the ossuary"})},
               {"rewards", object({{"currency", "60 gp"}, {"other", "Shadow Essence Vial"}})}})},
      {"table_catacomb_finds", "table", "doc_table_catacomb_finds", "Catacomb Discoveries",
       object({{"description", "Roll when the party searches a burial niche."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A silver holy symbol worth 5 gp.", "A sealed letter to a long-dead widow.",
                                      "A skull with a coin in its jaw.", "A nest of shed black scales.",
                                      "A cracked reliquary, empty.", "A map of the tunnels scratched on slate."})}})},
  };
  // Ability values are modifiers with their sign, such as "+4", not scores such as "16". They have
  // to be text, since a JSON number cannot keep a leading plus. The three saves have keys of their
  // own, and hp is a bare "45" with no dice formula to keep in step. The level "3" should stay
  // equal to the level given for the drakes in enc_drake_ambush and in the chapter's encounter
  // block.
  s.reference.fields =
      statFields("Shadow Drake", system,
                 {{"level", "3"},
                  {"rarity", "Common"},
                  {"size", "Large"},
                  {"creatureType", "Dragon"},
                  {"perception", "+10"},
                  {"specialSenses", "darkvision"},
                  {"languages", "Draconic"},
                  {"ac", "18"},
                  {"fortitude", "+10"},
                  {"reflex", "+12"},
                  {"will", "+8"},
                  {"hp", "45"},
                  {"speed", "25 feet, fly 60 feet"},
                  {"STR", "+4"},
                  {"DEX", "+4"},
                  {"CON", "+2"},
                  {"INT", "-1"},
                  {"WIS", "+1"},
                  {"CHA", "+1"},
                  {"abilities_special", "Light Eater. The drake snuffs a light source within 30 feet as a free "
                                        "action once per round; it is hidden while in darkness."}});
  // The only point where this function can fail with a DatabaseError; the error is passed up
  // without being handled or changed here.
  return writeSystemSample(writer, projectId, slug, time, s);
}

// Same sequence as the two functions above, for rules that use hit dice, saving throw classes and
// morale. Two of the fixed values in the initializer set it apart from the other samples: the
// reference title and the closing false.
Result<void, DatabaseError> createOsrContent(const SeedWriter& writer, const std::string& projectId,
                                             const std::string& slug, const DateTime& time) {
  // One spelling serves both the initializer and the statFields call. The doc id of the spell
  // below has the same three letters as its ending, but it is a literal and does not follow a
  // change made here.
  const std::string system = "osr";
  // The reference is titled "Monster Reference", and the last value is false, where the other
  // three samples pass true. Keep that difference when copying one of these initializers as a
  // start for another system. The empty braces and the empty Json() keep their places for the same
  // reason as before: values are matched by position, and the long parts are assigned below.
  SystemSampleContent s{
      system,
      {"char_iron_skeleton", "Iron Skeleton", "Undead Guardian",
       "A skeleton whose bones were dipped in molten iron. It moves with a grinding creak and never lets go of "
       "its notched sword."},
      {"loc_iron_tomb", "Tomb of the Iron God", "dungeon",
       "A tomb cut into a mountain's roots, where a forgotten smith god was laid to rest. Its halls are lined with "
       "black iron pillars."},
      {},
      {"doc_chapter_tomb", "Level 1: The Iron Halls", kTombChapter},
      {"Monster Reference", "node_sb_iron_skeleton", "Iron Skeleton", Json()},
      false};
  // The first id, spell_magic_missile, is also used by the Pathfinder sample, but the doc ids
  // differ: this one ends in _osr. Keep them distinct when adding entries that share a name with
  // another system's. Keys that these rules have no use for are left out, so the spell has no
  // components or scaling and the hazard no hazard_level. Creatures carry "hd" as text instead of
  // cr or level, with the armour class in notes; that "AC 5 [14]" must agree with the stat fields
  // below.
  s.entries = {
      {"spell_magic_missile", "spell", "doc_spell_magic_missile_osr", "Magic Missile",
       object({{"description", "A glowing dart flies from the caster's finger and never misses."},
               {"spell_level", "1"},
               {"category", "Arcane"},
               {"range", "150'"},
               {"duration", "1 turn"},
               {"defense", "None"},
               {"notes", "Each missile deals 1d6+1 damage."}})},
      {"hazard_scything_blade", "hazard", "doc_hazard_scything_blade", "Scything Blade Trap",
       object({{"description", "A blade swings out of the wall between the last two pillars."},
               {"hazard_type", "Trap"},
               {"detection", "Searching finds the slot in the wall on a 1-in-6 (dwarves 2-in-6)."},
               {"trigger", "Stepping on the flagstone before the slot."},
               {"effect", "1d8 damage; save versus paralysis to avoid."},
               {"countermeasures", "Jamming the slot with an iron spike."}})},
      {"feat_shield_mastery", "feat", "doc_feat_shield_mastery", "Shield Mastery",
       object({{"description", "A veteran fighter turns aside blows with the shield."},
               {"prerequisites", "Fighter, level 3"},
               {"special", "Once per round, the fighter may sacrifice the shield to ignore one hit."}})},
      {"enc_tomb_entrance", "encounter", "doc_enc_tomb_entrance", "Tomb Entrance",
       object({{"encounter_type", "combat"},
               {"read_aloud", "Iron bones grind as four figures step out of their alcoves."},
               {"creatures", Json::array({object(
                                 {{"name", "Iron Skeleton"}, {"count", 4}, {"hd", "2"}, {"notes", "AC 5 [14]"}})})},
               {"treasure", texts({"30 gp in a rotted purse", "An iron holy symbol"})}})},
      {"item_iron_blessing", "item", "doc_item_iron_blessing", "Iron God's Blessing",
       object({{"item_type", "potion"},
               {"description", "A thick grey draught that tastes of metal; the drinker's skin hardens like iron."},
               {"value", "300 gp"},
               {"notes", "AC improves by 4 for 1 turn."}})},
      {"quest_plunder_tomb", "quest", "doc_quest_plunder_tomb", "Plunder the Tomb of the Iron God",
       object({{"quest_type", "main"},
               {"description", "Break into the tomb and carry off the Iron God's treasure."},
               {"tasks", questTasks({"Force the bronze doors", "Pass the iron halls", "Reach the forge",
                                     "Escape with the treasure"})},
               {"rewards", object({{"currency", "1,200 gp"}, {"other", "Iron God's Blessing"}})}})},
      {"table_tomb_traps", "table", "doc_table_tomb_traps", "Tomb Traps",
       object({{"description", "Roll when a door or chest in the tomb is opened."},
               {"dice_expression", "d6"},
               {"entries", d6Entries({"A needle in the lock (save versus poison).", "The floor tilts towards a pit.",
                                      "A cloud of iron dust blinds for 1 turn.", "A bell rings; roll for wandering monsters.",
                                      "Nothing happens.", "A portcullis drops behind the party."})}})},
  };
  // Several values give two forms of the same figure and must be edited as a pair. The descending
  // armour class 5 and the ascending [14] add up to 19, and so do the attack value 18 and its
  // bonus [+1]. The 20' in brackets is a third of the 60' movement. Two hit dice of d8 average 2 x
  // 4.5 = 9, the hp given. The encounter's four skeletons fall within the 2 to 8 that 2d4 can
  // give. The \n in specialAbilities is a real line break that puts each ability on its own line.
  s.reference.fields =
      statFields("Iron Skeleton", system,
                 {{"ac", "5 [14]"},
                  {"hd", "2"},
                  {"hp", "9"},
                  {"attacks", "1 x sword (1d8)"},
                  {"thaco", "18 [+1]"},
                  {"movement", "60' (20')"},
                  {"morale", "12"},
                  {"saveAs", "F1"},
                  {"alignment", "Chaotic"},
                  {"xp", "20"},
                  {"numberAppearing", "2d4 (0)"},
                  {"treasureType", "None"},
                  {"specialAbilities", "Undead: immune to sleep and charm.\nIron bones: edged weapons do half damage."}});
  // Comes after both assignments for the same reason as in the functions above: the call takes s
  // as it stands at that moment. Success or failure is then reported to the caller through the
  // returned Result.
  return writeSystemSample(writer, projectId, slug, time, s);
}

}  // namespace tellwick::samples
