// "Crypt of the Blood Knight": the D&D 5e game-system sample.

#include <string>

#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/system_samples.h"
#include "platform/json/json.h"

namespace tellwick::samples {

namespace {

// Markdown body of the chapter that is handed over as doc_chapter_crypt below. As a raw string it
// keeps quotes, line breaks and indentation exactly as typed, and only the closing bracket
// followed by md and a quote ends it. The heading sits directly after the opening bracket so that
// the text does not start with a blank line. The ::: blocks come in open and close pairs. Facts
// here are repeated as data in the entries: area C2 has three CR 1/4 skeletons at Medium, just
// like enc_crypt_guardians, so change both together.
const char* const kCryptChapter = R"md(# The Blood Crypt

:::read-aloud
The stair ends in a low vault that smells of iron and old candles.
Red crystals set in the walls give a light the colour of a wound.
Somewhere below, armour scrapes on stone, patient and regular.
The air is cold enough to see your breath, and it does not move.
:::

:::gm-note
DM Note: The Blood Knight waits in C3 and knows the party is here
the moment they pass the first crystal. A [DC 15 Perception] check
hears the armour from the stair. A [DC 12 Religion] check recognises
the defaced chapel symbols as the sign of a knightly order that
swore to guard the dead, and failed.
:::

## C1. Entry Corridor

The poison dart trap covers the corridor's last ten feet. A
[DC 15 Investigation] check finds the pressure plates under the dust.

## C2. The Ossuary

Skulls fill the niches from floor to ceiling. Reading the warding
runes on the arch takes a [DC 14 Arcana] check.

:::encounter{difficulty="Medium"}
**Creatures:** 3x Skeleton (CR 1/4)

**Terrain:** Rubble (difficult terrain), dim light
:::

## C3. The Blood Altar

The Blood Knight kneels before the altar and rises when it is touched.)md";

}  // namespace

// Builds the whole sample in a local value and hands it over in one call at the end. The value is
// made in two stages: the short records go in through the initializer, then the long entry list
// and the creature's stat fields are assigned. The ids are fixed literals and are not combined
// with projectId or slug here, so each call describes the same content. The time comes from the
// caller, since this function reads no clock, and none of the arguments is checked before being
// passed on.
Result<void, DatabaseError> createDnd5eContent(const SeedWriter& writer, const std::string& projectId,
                                               const std::string& slug, const DateTime& time) {
  // The same text is spelled out again as "_system" in the creature's fields below. The two are
  // not linked, so a change to one has to be made to the other.
  const std::string system = "dnd5e";
  // The values are matched by position, so their order must follow the struct, and the empty
  // braces hold a place that keeps the later values in line. The reference record starts with an
  // empty Json() because its fields are long and are set further down. The last value is true here
  // and for two of the samples in the fantasy file, but false for "osr".
  SystemSampleContent s{
      system,
      {"char_blood_knight", "Blood Knight", "Undead Warrior",
       "A suit of crimson-stained plate armour that walks without a body. Necromancy holds every joint, and "
       "it never tires."},
      {"loc_blood_crypt", "The Blood Crypt", "dungeon",
       "A blood-streaked tomb beneath a ruined chapel on the moor. Its vaults hold the order's dead, and one of "
       "them still stands guard.",
       "Oppressive, cold, dimly lit by red crystals"},
      {},
      {"doc_chapter_crypt", "Chapter 1: The Blood Crypt", kCryptChapter},
      {"Creature Reference", "node_sb_blood_knight", "Blood Knight", Json()},
      true};
  // One entry for each of seven kinds, each with its own set of JSON keys. The doc_ id is written
  // out and cannot be worked out from the first id: hazard_poison_dart_trap goes with
  // doc_hazard_dart_trap. Counts, task order and table ranges are numbers, while a value such as
  // cr is text because it may be a fraction like "1/4". The table rows must cover the d6 without
  // gaps or overlaps; here each row has equal ends, from 1 to 1 up to 6 to 6. The quest reward
  // names the amulet by its title, so renaming the item means editing both.
  s.entries = {
      {"spell_hold_person", "spell", "doc_spell_hold_person", "Hold Person",
       object({{"description", "A humanoid you can see must succeed on a saving throw or be paralysed."},
               {"spell_level", "2nd"},
               {"category", "Enchantment"},
               {"casting_info", "1 action"},
               {"range", "60 feet"},
               {"components", "V, S, M (an iron pin)"},
               {"duration", "Concentration, up to 1 minute"},
               {"defense", "WIS save"},
               {"scaling", "One more humanoid for each slot level above 2nd."},
               {"notes", "The Blood Knight's cultists favour this spell."}})},
      {"hazard_poison_dart_trap", "hazard", "doc_hazard_dart_trap", "Poison Dart Trap",
       object({{"description", "Hidden tubes in the walls fire poisoned darts."},
               {"hazard_type", "Mechanical Trap"},
               {"hazard_level", "CR 1"},
               {"detection", "Pressure plates show under the dust to a careful search."},
               {"trigger", "Stepping on a plate."},
               {"effect", "Four darts: 1d4 piercing and 2d10 poison damage each."},
               {"countermeasures", "Wedging the plates or stepping over them."},
               {"notes", "Located in the entry corridor, area C1."}})},
      {"feat_guardian_stance", "feat", "doc_feat_sentinel", "Guardian Stance",
       object({{"description", "You punish foes who slip past your guard."},
               {"prerequisites", "None"},
               {"action_cost", "Reaction"},
               {"special", "A creature you hit with an opportunity attack stops moving. It cannot move again this turn."},
               {"notes", "The Blood Knight fights with this stance."}})},
      {"enc_crypt_guardians", "encounter", "doc_enc_crypt_guardians", "Crypt Guardians",
       object({{"encounter_type", "combat"},
               {"difficulty", "Medium"},
               {"read_aloud", "Three skeletons step out of the ossuary's niches, bones clicking."},
               {"overview", "The skeletons guard the way to the altar. They fight until destroyed."},
               {"creatures", Json::array({object({{"name", "Skeleton"}, {"count", 3}, {"cr", "1/4"}})})},
               {"terrain_hazards", Json::array({"Rubble (difficult terrain in the eastern half)"})},
               {"treasure", Json::array({"12 gp", "Rusted longsword (non-magical)"})}})},
      {"item_bloodstone_amulet", "item", "doc_item_bloodstone_amulet", "Bloodstone Amulet",
       object({{"item_type", "wondrous_item"},
               {"rarity", "uncommon"},
               {"description", "A dark red stone on a tarnished chain, warm to the touch."},
               {"attunement", "Requires attunement"},
               {"properties", Json::array({"Once per day, regain 2d4 + 2 hit points as a bonus action."})},
               {"value", "250 gp"}})},
      {"quest_purge_crypt", "quest", "doc_quest_purge_crypt", "Purge the Crypt",
       object({{"quest_type", "main"},
               {"description", "End the Blood Knight's watch and free the chapel's dead."},
               {"tasks", Json::array({object({{"order", 1}, {"description", "Enter the Blood Crypt"}}),
                                      object({{"order", 2}, {"description", "Defeat the crypt guardians"}}),
                                      object({{"order", 3}, {"description", "Destroy the Blood Knight"}}),
                                      object({{"order", 4}, {"description", "Shatter the necromantic focus"}})})},
               {"rewards", object({{"currency", "200 gp"}, {"other", "Bloodstone Amulet"}})}})},
      {"table_crypt_dressing", "table", "doc_table_crypt_dressing", "Crypt Dressing",
       object({{"description", "Roll to add atmospheric details to crypt chambers."},
               {"dice_expression", "d6"},
               {"entries", Json::array({object({{"range_min", 1}, {"range_max", 1}, {"result", "A cracked helm lies upturned, full of old wax."}}),
                                        object({{"range_min", 2}, {"range_max", 2}, {"result", "Red crystals hum faintly when touched."}}),
                                        object({{"range_min", 3}, {"range_max", 3}, {"result", "A name is scratched over and over into a pillar."}}),
                                        object({{"range_min", 4}, {"range_max", 4}, {"result", "Dried flowers crumble on a child's sarcophagus."}}),
                                        object({{"range_min", 5}, {"range_max", 5}, {"result", "Footprints in the dust lead into a blank wall."}}),
                                        object({{"range_min", 6}, {"range_max", 6}, {"result", "A cold draught carries the smell of iron."}})})}})},
  };
  // All values are text, even plain scores, since many carry extra words or signs. The derived
  // figures have to be kept in step by hand. CON 14 gives +2, so 8d8 + 16 averages 8 x 4.5 + 8 x 2
  // = 52 hit points, and WIS 12 gives +1, so passive Perception is 10 + 1 = 11. Several conditions
  // share one string, separated by a comma with no space.
  s.reference.fields = object({{"name", "Blood Knight"},
                        {"_system", "dnd5e"},
                        {"size", "Medium"},
                        {"creatureType", "Undead"},
                        {"alignment", "Lawful Evil"},
                        {"ac", "18 (plate armor, shield)"},
                        {"hp", "52 (8d8 + 16)"},
                        {"speed", "30 ft."},
                        {"STR", "16"},
                        {"DEX", "11"},
                        {"CON", "14"},
                        {"INT", "10"},
                        {"WIS", "12"},
                        {"CHA", "8"},
                        {"savingThrows", "WIS"},
                        {"damageImmunities", "Poison"},
                        {"conditionImmunities", "Exhaustion,Poisoned"},
                        {"senses", "Darkvision"},
                        {"sensesDetail", "60 ft., passive Perception 11"},
                        {"languages", "understands Common but cannot speak"},
                        {"cr", "3"},
                        {"traits", "Unholy Vigil. The Blood Knight cannot be surprised while it stands within its crypt, "
                                   "and it regains 5 hit points at the start of its turn while it touches the altar."}});
  // Must come last, after the entries and the reference fields have been filled in, because this
  // call receives the finished value. The writer is not used before this point, and the result
  // goes straight back, so a DatabaseError reaches the caller unchanged.
  return writeSystemSample(writer, projectId, slug, time, s);
}

}  // namespace tellwick::samples
