// The compendium of "The Shattered Crown": thirty-one entries the chapters'
// markers and the reference cards name by kind and module entity id.

#include <initializer_list>
#include <utility>

#include "features/samples/data/seed_ids.h"
#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/system_samples.h"
#include "features/samples/data/ymra_module_texts.h"
#include "features/samples/data/ymra_test_project.h"

namespace tellwick::samples {

namespace {

// Handed over unchanged with each insert in createYmraTtrpgDocuments, so all the entries carry the
// same module id and none can set its own. It is separate from the display title in the prose:
// rewording that title leaves the id alone, while changing the id here moves the whole compendium
// to the new one at once.
constexpr const char* kModuleId = "the-shattered-crown";

// Builds the "value" field of the item entries, so entryValue(35, "coin") gives {"amount": 35,
// "currency": "coin"} for the Glow Salve. The currency is free text, stored as passed: the Crown
// Fragment uses 0 with "priceless", so a reader of this field can't take a zero amount to mean
// worthless, or the word to name real money. Quest rewards are written out by hand instead,
// because their amount sits beside a "unit" key and not a "currency" key.
Json entryValue(std::int64_t amount, const char* currency) {
  return object({{"amount", amount}, {"currency", currency}});
}

// Turns pairs of description and completion criteria into the "tasks" list of a quest, numbering
// them by position. The numbers are never written by hand, so adding a task in the middle
// renumbers those after it. Both halves of a pair are plain strings, so a swapped pair still
// compiles and shows up only as a task whose goal and criteria have changed places.
Json entryTasks(std::initializer_list<std::pair<const char*, const char*>> items) {
  // Starting from an explicit array makes an empty input come back as [], so the "tasks" field
  // stays a list whatever the number of pairs. The two list helpers below begin the same way for
  // the same reason.
  Json list = Json::array();
  // Holds the number of the last task written, so zero means none yet. Starting at 1 would give
  // the first task the number 2, because the loop raises the counter before storing it.
  int order = 0;
  for (const auto& [description, criteria] : items) {
    // The counter goes up once per pair and the raised value is stored. The three tasks of "Clear
    // the Spider Nest" come out with order 1, 2 and 3, and "Report back" is 3. With a postfix
    // increment the same list would read 0, 1, 2.
    list.push_back(object({{"order", ++order}, {"description", description}, {"completion_criteria", criteria}}));
  }
  return list;
}

// Leaves the building of the rows to d6Entries and adds no check of its own on how many results
// come in. Its one user, the Tavern Rumors table, passes six strings to go with its "d6" dice
// expression, so a rumor added or removed there calls for a look at the die as well. The d8 and d4
// tables don't use this helper; they spell out range_min and range_max for each row.
Json moduleFaces(std::initializer_list<const char*> results) { return d6Entries(results); }

// Builds one stock line of a shop. The name, description, type and rarity are all plain strings,
// so the compiler won't notice two of them swapped; the order is name, price, description, type,
// rarity, stock. The price is a double here, while entryValue takes a whole number, so the Shadow
// Blade costs 500.0 in Sera's shop and 500 in its own item entry. The two are separate literals
// and have to be changed together.
Json inventoryHint(const char* name, double price, const char* description, const char* type, const char* rarity,
          std::int64_t stock, const char* notes = nullptr) {
  // The price is wrapped in a list of one object with the currency fixed to "coin", so the Iron
  // Sword gets "prices": [{"currency_id": "coin", "amount": 100.0}]. A second currency would need
  // a further element in that list, not another key. The stock figure is stored without a range
  // check: the ale passes -1 and keeps it, so code that reads stock_quantity has to expect a
  // negative number.
  Json h = object({{"item_name", name},
                   {"prices", Json::array({object({{"currency_id", "coin"}, {"amount", price}})})},
                   {"description", description},
                   {"item_type", type},
                   {"rarity", rarity},
                   {"stock_quantity", stock}});
  // The key is added only when a note was passed, so for most goods "notes" is absent rather than
  // null or empty, and a reader must test for the key first. Only the Shadow Blade passes one, to
  // say that it goes on sale after the Emerald Pendant is returned. The test is for a null
  // pointer, so an empty string would still create the key.
  if (notes) h["notes"] = notes;
  return h;
}

// Builds the "ranges_by_level" field of an ability, one min and max object per level in the order
// given. Forgefire's {{0, 1}, {0, 2}, {0, 3}} becomes three objects, and the third, 0 to 3,
// belongs to level 3. The position is the only link to a level, so the number of pairs must equal
// the ability's "levels" value.
Json rangeList(std::initializer_list<std::pair<int, int>> items) {
  Json list = Json::array();
  // Both bounds are stored as they come, with no check that min is not above max, so the order
  // inside a pair is up to whoever writes the entry: {0, 6} for Shadow Step means min 0 and max 6.
  for (const auto& [min, max] : items) list.push_back(object({{"min", min}, {"max", max}}));
  return list;
}

// Builds the plain number lists of the abilities: charges, upgrade costs and target counts by
// level. A single number still yields a list, so Shadow Step's intList({3}) is [3] and not 3, and
// one-level abilities keep the same shape as the others.
Json intList(std::initializer_list<int> items) {
  Json list = Json::array();
  // The input order is kept and repeats are not merged, which matters because the index stands for
  // the level. Forgefire's target counts {1, 1, 3} stay three numbers, giving one target at levels
  // 1 and 2 and three at level 3. Dropping the repeated 1 would shift the 3 to level 2.
  for (int i : items) list.push_back(i);
  return list;
}

// Describes one line of a recipe's ingredients. The flag separates materials that are used up from
// things that are only needed at hand: the Thornroot Poultice consumes 2 Thornroot and 1 Clean
// Water, while its Mortar & Pestle is passed with false. Ingredients are tied to items by name
// alone, with no entity id, so the spelling is what any match has to rely on.
Json recipeIngredient(const char* name, int quantity, bool consumed) {
  return object({{"item_name", name}, {"quantity", quantity}, {"is_consumed", consumed}});
}

// One row of the compendium before it is stored. The rows are filled by position, so the order of
// the members is part of the format: moving one means reordering all the rows below. The first
// four members share a type, and a swap among them would compile without complaint. The string
// members are bare pointers that own nothing; that works because the rows give them string
// literals, which live as long as the program. A string built at run time would have to outlive
// the row.
struct ModuleEntry {
  // Names the kind of entry and so decides which keys belong in the fields. The key style changes
  // with it: "item" and "quest" use names such as flavor_text and source_npc, "room_entry" and
  // "npc_dialogue" use roomName and npcName, and "stat_block" uses labels such as "Health Pool".
  // Nothing here checks a kind against its keys, so copy the style from an existing row of the
  // same kind.
  const char* type;
  // Has to stay unique within the list and stable over time, since it is one half of how an entry
  // is looked up. Its prefix mostly shortens or repeats the kind, such as "enc_" for an encounter
  // or "sb_" for a stat block, but this is a convention of the data and no code here takes it
  // apart.
  const char* entityId;
  // The seed name of the document, kept apart from the entity id because one can't be worked out
  // from the other. Most rows only put "doc_" in front, but faction_the_night_watch goes with
  // doc_faction_night_watch, and dm_note_pacing_tip with doc_dm_note_pacing. The "connects_to"
  // lists of the quests use these names and not entity ids, so renaming a document means updating
  // those lists too.
  const char* document;
  // The title of the stored document, independent of any name inside the fields. The two can
  // differ on purpose of the data: the recipe is titled "Glow Salve Recipe" while its name field
  // is "Glow Salve", and the "Pacing Tip" note has "Guide Note" as its gmTitle. Changing one does
  // not change the other.
  const char* title;
  // The body of the entry, with links still written as seed names such as char_brynn,
  // loc_sealed_vault or doc_enc_spider_nest. It is not stored in this form: the insert loop first
  // passes it through seedCustomFieldRefs. Value types differ between kinds and should be kept
  // when editing: an encounter has the number 1 as its "tier", while the stat block holds its
  // figures as text, such as "6" for the Health Pool.
  Json fields;
};

// Builds the full list afresh on each call and hands it over by value, so the caller owns it and
// no JSON stays in memory between runs. The using directive lets the long passages, such as the
// vault texts and Valen's speech, be named without a prefix. The rows are in no order of
// dependency: "Find the Missing Farmers" connects to the spider nest encounter, which comes after
// it.
std::vector<ModuleEntry> moduleEntries() {
  using namespace ymra_texts;
  // Several facts are repeated across rows and must agree. The number of spiders, 3, stands in the
  // encounter's count, its overview and a quest task; the adjustments are relative to it, so easy
  // means 2 and hard means 4. By-level lists need as many elements as "levels" says, here 3, 1 and
  // 2 for the three abilities. The d8 and d4 tables cover each face once, 1 to 8 and 1 to 4. Long
  // texts are adjacent literals joined without a space, so a split line needs its own at the
  // break.
  return {
      {"item", "item_emerald_pendant", "doc_item_emerald_pendant", "Emerald Pendant",
       object({{"item_type", "quest_item"},
               {"rarity", "rare"},
               {"description", "A teardrop emerald on a fine silver chain, engraved with Sera's maker's mark."},
               {"flavor_text", "It is warm, as if someone had only just taken it off."},
               {"value", entryValue(500, "coin")},
               {"weight", 0.1},
               {"properties", texts({"quest_item", "bound"})},
               {"notes", "Returning it to Sera the Smith unlocks her map of the Sunken Fortress."}})},
      {"item", "item_glow_salve", "doc_item_glow_salve", "Glow Salve",
       object({{"item_type", "consumable"},
               {"rarity", "uncommon"},
               {"description", "A tin of pale green ointment brewed from luminous moss."},
               {"flavor_text", "It smells of wet stone and gives off a soft, steady light."},
               {"uses", 3},
               {"effect", "Apply to skin or gear to shed dim light for 1 hour."},
               {"value", entryValue(35, "coin")}})},
      {"quest", "quest_find_missing_farmers", "doc_quest_find_missing_farmers", "Find the Missing Farmers",
       object({{"quest_type", "main"},
               {"source_npc", "char_aldric"},
               {"description", "Three farmers from the outlying homesteads have vanished in a fortnight. The mayor "
                               "wants them found before the town panics."},
               {"tasks", entryTasks({{"Investigate the farmers' last known locations", "Visit all three homesteads"},
                                {"Follow the trail into the Whispering Woods", "Find the spider nest at W3"},
                                {"Rescue any survivors", "Bring the survivors out of the woods"},
                                {"Report back to Mayor Aldric", "Return to the town hall"}})},
               {"rewards", object({{"currency", object({{"amount", 100}, {"unit", "coin per farmer rescued"}})},
                                   {"upgrade_points", 25},
                                   {"reputation", "Hero of Thornhaven"},
                                   {"other", "Access to town armory"}})},
               {"failure_conditions", "All farmers dead"},
               {"connects_to", texts({"doc_enc_spider_nest"})},
               {"related_entities", object({{"npcs", texts({"char_aldric", "char_farmer_giles"})},
                                            {"locations", texts({"loc_whispering_woods", "loc_sunken_fortress"})}})}})},
      {"encounter", "enc_spider_nest", "doc_enc_spider_nest", "Spider Nest Ambush",
       object({{"encounter_type", "combat"},
               {"difficulty", "moderate"},
               {"tier", 1},
               {"location_ref", "loc_whispering_woods"},
               {"read_aloud", kSpiderNestReadAloud},
               {"overview", "Three giant spiders nest in the canopy at W3. They drop on whoever walks last."},
               {"creatures", Json::array({object({{"entity_ref", "char_giant_spider"},
                                                  {"count", 3},
                                                  {"tactics", "Ambush from above, focus on isolated targets"}})})},
               {"terrain_hazards", texts({"Webs (difficult terrain): Movement halved"})},
               {"treasure", texts({"25 coin", "Glow Salve", "Emerald Pendant (quest item)"})},
               {"map_ref", "map_whispering_woods_w3"},
               {"development", "A survivor cocooned in the webs can still be saved. He saw robed figures "
                               "leading the spiders' victims east."},
               {"adjustments", object({{"easy", object({{"remove_creatures", 1}})},
                                       {"hard", object({{"add_creatures", 1},
                                                        {"hazard", "Poison spores (DC 12 CON save or poisoned 1 hour)"}})}})}})},
      {"shop", "shop_seras_forge", "doc_shop_seras_forge", "Sera's Forge Shop",
       object({{"description", "A smoky forge at the end of Ironmonger Lane, its anvil ringing from dawn to dusk."},
               {"location_ref", "loc_seras_forge"},
               {"npc_name", "Sera the Smith"},
               {"npc_ref", "char_sera"},
               {"npc_description", "A broad-armed smith with a scarred jaw and a short temper. She is kind to anyone "
                                   "who treats her tools with respect."},
               {"services", texts({"Weapon repair: 25 coin/item", "Armor fitting: 10 coin",
                                   "Custom orders: price negotiable"})},
               {"inventory_hints",
                Json::array({inventoryHint("Iron Sword", 100.0, "A plain, well-balanced blade.", "weapon", "common", 5),
                             inventoryHint("Leather Armor", 150.0, "Boiled leather, fitted while you wait.", "armor", "common",
                                  3),
                             inventoryHint("Shadow Blade", 500.0, "A black blade that drinks the light around it.", "weapon",
                                  "rare", 1, "Only available after returning the Emerald Pendant")})}})},
      {"table", "table_tavern_rumors", "doc_table_tavern_rumors", "Tavern Rumors",
       object({{"description", "Roll when players ask for local gossip at The Gilded Tankard."},
               {"dice_expression", "d6"},
               {"reroll_duplicates", true},
               {"entries", moduleFaces({"Farmers keep vanishing from the homesteads east of town.",
                                  "Sera the Smith once forged blades for a king, or so she says when drunk.",
                                  "Lights have been seen moving in the ruins at night.",
                                  "The mayor has not slept properly in weeks.",
                                  "A cloaked stranger pays for his ale in ancient coins.",
                                  "Nobody who sleeps inside the Sunken Fortress wakes up the same."})}})},
      {"handout", "handout_mayors_letter", "doc_handout_mayors_letter", "Mayor's Letter",
       object({{"handout_type", "letter"},
               {"player_visible", true},
               {"description", "A hastily written letter on official town stationery."},
               {"file", "assets/handouts/letter_from_mayor.png"},
               {"reveal_condition", "Given to players after speaking with Mayor Aldric."}})},
      {"encounter", "enc_vault_guardians", "doc_enc_vault_guardians", "Vault Guardians",
       object({{"encounter_type", "combat"},
               {"difficulty", "hard"},
               {"tier", 2},
               {"location_ref", "loc_sealed_vault"},
               {"read_aloud", "Two suits of hollow armour turn their empty helms towards you, blue light pooling "
                              "where their eyes should be."},
               {"overview", "The sentinels guard the altar and the Crown fragments. They do not pursue beyond the "
                            "vault door."},
               {"creatures", Json::array({object({{"entity_ref", "char_hollow_sentinel"},
                                                  {"count", 2},
                                                  {"tactics", "Stand between intruders and the altar and strike "
                                                              "whoever touches a fragment."}})})},
               {"terrain_hazards", texts({"Rubble in the eastern half (difficult terrain)",
                                          "Dim light: ranged attacks at disadvantage beyond 6 squares"})},
               {"treasure", texts({"Crown Fragment (quest item)", "150 coin (ancient coinage)"})},
               {"development", "When the second sentinel falls, Valen Thorn steps out of the shadows behind the "
                               "altar."},
               {"adjustments",
                object({{"easy", object({{"remove_creatures", 1}, {"note", "One sentinel is already damaged"}})},
                        {"hard", object({{"add_creatures", 1},
                                         {"hazard", "Collapsing ceiling (RS 30 Athletics or take bludgeoning damage)"}})}})}})},
      {"table", "table_forest_hazards", "doc_table_forest_hazards", "Forest Hazards",
       object({{"description", "Roll once for each day of travel through the Whispering Woods. Every hazard calls "
                               "for a skill check of the game system."},
               {"dice_expression", "d8"},
               {"reroll_duplicates", false},
               {"entries", Json::array({
                               object({{"range_min", 1}, {"range_max", 1},
                                       {"result", "A fallen trunk blocks the trail; [RS 25 ATHLETICS] to climb over."}}),
                               object({{"range_min", 2}, {"range_max", 2},
                                       {"result", "Fresh claw marks on the bark; [RS 20 SENSE] to read them."}}),
                               object({{"range_min", 3}, {"range_max", 3},
                                       {"result", "The path forks and fades; [RS 30 SURVIVAL] to stay on course."}}),
                               object({{"range_min", 4}, {"range_max", 4},
                                       {"result", "An old waystone in a lost script; [RS 25 ACADEMICS] to read it."}}),
                               object({{"range_min", 5}, {"range_max", 5},
                                       {"result", "A silk tripwire across the path; [RS 20 SENSE] to spot it."}}),
                               object({{"range_min", 6}, {"range_max", 6},
                                       {"result", "A bog hidden under moss; [RS 30 SURVIVAL] to find firm ground."}}),
                               object({{"range_min", 7}, {"range_max", 7},
                                       {"result", "A hunting cat stalks the party; [RS 25 STEALTH] to slip away."}}),
                               object({{"range_min", 8}, {"range_max", 8},
                                       {"result", "Whispers in the trees; [RS 35 PSYCHE] to shake off the dread."}}),
                           })}})},
      {"quest", "quest_stop_the_cult", "doc_quest_stop_the_cult", "Stop the Cult",
       object({{"quest_type", "main"},
               {"source_npc", "char_brynn"},
               {"description", "The Cult of the Shattered Crown means to reforge the Crown in the Sunken Fortress. "
                               "Captain Brynn asks the heroes to stop them."},
               {"tasks", entryTasks({{"Gather intelligence on the cult", "Decode the cult cipher note"},
                                {"Infiltrate the Sunken Fortress", "Reach the sealed vault"},
                                {"Defeat the vault guardians", "Destroy both Hollow Sentinels"},
                                {"Confront Valen Thorn", "Defeat or turn Valen Thorn"}})},
               {"rewards", object({{"currency", object({{"amount", 500}, {"unit", "coin"}})},
                                   {"upgrade_points", 50},
                                   {"reputation", "Saviors of Thornhaven"},
                                   {"other", "The Shattered Crown (if reassembled)"}})},
               {"failure_conditions", "The cult completes its ritual and the Crown wakes."},
               {"connects_to", texts({"doc_enc_vault_guardians", "doc_quest_find_missing_farmers"})},
               {"related_entities", object({{"npcs", texts({"char_brynn", "char_valen"})},
                                            {"locations", texts({"loc_sunken_fortress", "loc_sealed_vault"})},
                                            {"creatures", texts({"char_hollow_sentinel"})}})}})},
      {"faction", "faction_the_night_watch", "doc_faction_night_watch", "The Night Watch",
       object({{"description", "Thornhaven's small town guard, a dozen volunteers under Captain Brynn. They are "
                               "underpaid, overworked and fiercely loyal to the town."},
               {"type", "military"},
               {"leader_ref", "char_brynn"},
               {"headquarters_ref", "loc_thornhaven"},
               {"motto", "Ever vigilant, ever ready"},
               {"public_agenda", "Keep the roads and homesteads of Thornhaven safe."},
               {"reputation_tiers",
                Json::array({object({{"tier", 1}, {"name", "Acquaintance"},
                                     {"description", "The watch knows your faces and will answer a question."}}),
                             object({{"tier", 2}, {"name", "Trusted Ally"},
                                     {"description", "The watch shares its patrol reports and lends you a hand."}}),
                             object({{"tier", 3}, {"name", "Honorary Member"},
                                     {"description", "You wear the watch's badge. Its armory is open to you."}})})},
               {"notes", "The watch suspects someone in town feeds the cult. Brynn trusts outsiders more than "
                         "her own council."}})},
      {"ability", "ability_forgefire", "doc_ability_forgefire", "Forgefire",
       object({{"name", "Forgefire"},
               {"effect", "You wreathe a weapon in forge heat, searing foes and tempering the steel."},
               {"levels", 3},
               {"usage_type", texts({"active", "active", "active"})},
               {"speed_type", texts({"standard", "standard", "quick"})},
               {"target_types", texts({"single", "single", "multi"})},
               {"charges_by_level", intList({2, 3, 4})},
               {"recharge_condition", texts({"short_rest", "short_rest", "encounter"})},
               {"upgrade_point_cost", intList({10, 15, 25})},
               {"usage_cost_options", Json::array({object({{"resource", "stamina"}, {"amount", 5}})})},
               {"skill_check_options", texts({"Crafting", "Melee"})},
               {"opposing_skill_options", texts({"Endurance"})},
               {"ranges_by_level", rangeList({{0, 1}, {0, 2}, {0, 3}})},
               {"number_of_targets_by_level", intList({1, 1, 3})},
               {"level_values", Json::array({object({{"label", "Damage"},
                                                     {"values", texts({"2d6 heat", "3d6 heat", "4d6 heat"})}}),
                                             object({{"label", "Temper Bonus"},
                                                     {"values", texts({"+1", "+2", "+3"})}})})},
               {"requirement_options",
                Json::array({object({{"type", "skill"}, {"skill_name", "Crafting"}, {"min_rank", 3}})})},
               {"tags", texts({"heat", "crafting", "combat"})},
               {"notes", "Sera teaches it to those who return her pendant."}})},
      {"ability", "ability_shadow_step", "doc_ability_shadow_step", "Shadow Step",
       object({{"name", "Shadow Step"},
               {"effect", "You vanish into one shadow and step out of another you can see."},
               {"levels", 1},
               {"usage_type", texts({"active"})},
               {"speed_type", texts({"quick"})},
               {"target_types", texts({"self"})},
               {"charges_by_level", intList({3})},
               {"recharge_condition", texts({"long_rest"})},
               {"upgrade_point_cost", intList({15})},
               {"ranges_by_level", rangeList({{0, 6}})},
               {"number_of_targets_by_level", intList({1})},
               {"tags", texts({"shadow", "movement", "teleportation"})},
               {"notes", "The cult's scouts use it to vanish from pursuers. Both ends must be in dim light."}})},
      {"recipe", "recipe_glow_salve", "doc_recipe_glow_salve", "Glow Salve Recipe",
       object({{"name", "Glow Salve"},
               {"description", "Moss and fat rendered together into a salve that gives off light."},
               {"category", "alchemy"},
               {"ingredients", Json::array({recipeIngredient("Luminous Moss", 3, true), recipeIngredient("Rendered Fat", 1, true),
                                            recipeIngredient("Glass Vial", 1, false)})},
               {"output", object({{"item_name", "Glow Salve"}, {"quantity", 3}})},
               {"difficulty", "Apprentice"},
               {"skill_requirement", object({{"skill_name", "Crafting"}, {"min_rank", 2}})},
               {"crafting_time", "1 hour"},
               {"tags", texts({"alchemy", "consumable", "light"})},
               {"notes", "Luminous moss grows on the north side of the woods' oldest oaks."}})},
      {"hazard", "hazard_spider_web_trap", "doc_hazard_spider_web_trap", "Spider Web Trap",
       object({{"description", "Sticky strands strung between the trees at chest height, nearly invisible in the "
                               "gloom."},
               {"hazard_type", "Natural Trap"},
               {"hazard_level", "Tier 1"},
               {"detection", "[RS 25 SENSE] to spot the webs before walking into them."},
               {"trigger", "Walking through the web strands"},
               {"effect", "The victim is restrained until they succeed on RS 30 ATHLETICS. The trembling strands "
                          "alert the spiders, who arrive within 2 rounds."},
               {"countermeasures", "[RS 20 SURVIVAL] to cut through or burn the webs."},
               {"notes", "Fire clears a web in one round but may wake the whole nest. The spiders rebuild cleared "
                         "webs overnight."}})},
      {"hazard", "hazard_crumbling_floor", "doc_hazard_crumbling_floor", "Crumbling Vault Floor",
       object({{"description", "Water has eaten into the foundations, and the flagstones before the vault sag."},
               {"hazard_type", "Environmental Hazard"},
               {"hazard_level", "Tier 1"},
               {"detection", "[RS 20 SENSE] to notice the cracked flagstones."},
               {"trigger", "More than 150 lbs of weight on the weakened section"},
               {"effect", "The floor gives way into a 10-foot fall into cold water for 1d6 damage. Climbing out "
                          "takes [RS 25 ATHLETICS]."},
               {"countermeasures", "[RS 25 SURVIVAL] to find safe paths along the walls."},
               {"notes", "The sentinels will not follow anyone into the water. A clever party can use the hole "
                         "to escape."}})},
      {"item", "item_crown_fragment", "doc_item_crown_fragment", "Crown Fragment",
       object({{"item_type", "artifact"},
               {"rarity", "legendary"},
               {"description", "A jagged shard of dark gold, one of the five pieces of the Shattered Crown."},
               {"flavor_text", "It hums faintly when another fragment is near."},
               {"value", entryValue(0, "priceless")},
               {"weight", 0.5},
               {"properties", texts({"artifact", "quest_item", "sentient"})},
               {"attunement", "An attuned bearer gains +1 to PSYCHE checks but is troubled by nightmares."},
               {"notes", "There are five fragments. Two lie in the vault. The cult holds two more. The fifth is "
                         "lost."}})},
      {"item", "item_watch_sword", "doc_item_watch_sword", "Watch Sword",
       object({{"item_type", "weapon"},
               {"rarity", "common"},
               {"description", "A short, sturdy sword issued to every member of the Night Watch."},
               {"flavor_text", "The hilt is wrapped in the watch's green leather."},
               {"value", entryValue(75, "coin")},
               {"weight", 2.5},
               {"properties", texts({"light", "one-handed"})},
               {"damage", "1d6+STR slashing"},
               {"notes", "Captain Brynn gives one to each hero who reaches Trusted Ally. Sera keeps them sharp "
                         "for free."}})},
      {"handout", "handout_cult_cipher", "doc_handout_cult_cipher", "Cult Cipher Note",
       object({{"handout_type", "puzzle"},
               {"player_visible", true},
               {"description", "A scrap of vellum in a letter cipher. Decoded it reads: \"The fragments wake at the "
                               "dark of the moon. Bring the farmers to the vault and let the Crown drink. -- V.T.\""},
               {"reveal_condition", "Found on a cultist in the woods; [RS 25 SENSE] spots the hidden pocket and "
                                    "[RS 30 ACADEMICS] breaks the cipher."},
               {"notes", "The initials V.T. belong to Valen Thorn. Sera recognises the handwriting if shown it."}})},
      {"shop", "shop_gilded_tankard", "doc_shop_gilded_tankard", "The Gilded Tankard Inn",
       object({{"description", "Thornhaven's only inn, warm and loud, with a gilded tankard hanging over the door."},
               {"location_ref", "loc_gilded_tankard"},
               {"npc_name", "Marta Kettleblack"},
               {"npc_description", "The innkeeper, a round, sharp-eyed woman who hears every rumour in town first."},
               {"services", texts({"Common room bed: 5 coin/night", "Private room: 15 coin/night", "Hot meal: 3 coin",
                                   "Stabling: 2 coin/night", "Bath: 1 coin"})},
               {"inventory_hints",
                Json::array({inventoryHint("Ale (pint)", 1.0, "Brown ale brewed in the cellar.", "consumable", "common", -1),
                             inventoryHint("Thornhaven Mead", 5.0, "Honey mead with a bite of thornroot.", "consumable",
                                  "uncommon", 6),
                             inventoryHint("Travel Rations (3 days)", 8.0, "Hard bread, cheese and smoked sausage.",
                                  "consumable", "common", 10)})}})},
      {"recipe", "recipe_thornroot_poultice", "doc_recipe_thornroot_poultice", "Thornroot Poultice",
       object({{"name", "Thornroot Poultice"},
               {"description", "A simple green paste that stops bleeding and eases bruises."},
               {"category", "herbalism"},
               {"ingredients", Json::array({recipeIngredient("Thornroot", 2, true), recipeIngredient("Clean Water", 1, true),
                                            recipeIngredient("Mortar & Pestle", 1, false)})},
               {"output", object({{"item_name", "Thornroot Poultice"}, {"quantity", 2}})},
               {"difficulty", "Novice"},
               {"skill_requirement", object({{"skill_name", "Nurture"}, {"min_rank", 1}})},
               {"crafting_time", "15 minutes"},
               {"tags", texts({"herbalism", "healing", "basic"})},
               {"notes", "Every farmer in Thornhaven knows this one."}})},
      {"quest", "quest_clear_spider_nest", "doc_quest_clear_spider_nest", "Clear the Spider Nest",
       object({{"quest_type", "side"},
               {"source_npc", "char_brynn"},
               {"description", "Giant spiders have nested in the Whispering Woods and attack anyone on the trail."},
               {"tasks", entryTasks({{"Locate the nest", "Find area W3"},
                                {"Defeat or drive off the spiders", "Kill or rout all 3 spiders"},
                                {"Report back", "Return to Thornhaven"}})},
               {"rewards", object({{"currency", object({{"amount", 50}, {"unit", "coin"}})}, {"upgrade_points", 10}})},
               {"failure_conditions", "Spiders relocate closer to town if left unchecked for too long."},
               {"connects_to", texts({"doc_enc_spider_nest"})},
               {"related_entities", object({{"npcs", texts({"char_brynn"})},
                                            {"locations", texts({"loc_whispering_woods"})}})}})},
      {"item", "item_shadow_blade", "doc_item_shadow_blade", "Shadow Blade",
       object({{"item_type", "weapon"},
               {"rarity", "rare"},
               {"description", "A slim black sword forged from shadow-iron. Its edge is hard to see even in daylight."},
               {"flavor_text", "Light bends around it. Whoever holds it hears their own heartbeat slow."},
               {"value", entryValue(500, "coin")},
               {"weight", 3.0},
               {"properties", texts({"magical", "shadow"})},
               {"damage", "1d8+STR slashing"},
               {"notes", "Sera sells it at the forge only after the Emerald Pendant is returned. Its wielder gains "
                         "+1 to Stealth in dim light."}})},
      {"ability", "ability_venomous_bite", "doc_ability_venomous_bite", "Venomous Bite",
       object({{"name", "Venomous Bite"},
               {"effect", "The spider sinks its fangs in, and the venom slows the target for {duration}."},
               {"levels", 2},
               {"usage_type", texts({"active", "active"})},
               {"speed_type", texts({"quick", "quick"})},
               {"target_types", texts({"single", "single"})},
               {"charges_by_level", intList({3, 5})},
               {"recharge_condition", texts({"quickRest", "quickRest"})},
               {"upgrade_point_cost", intList({5, 10})},
               {"skill_check_options", texts({"Close Combat"})},
               {"opposing_skill_options", texts({"Dodge"})},
               {"ranges_by_level", rangeList({{0, 1}, {0, 2}})},
               {"number_of_targets_by_level", intList({1, 1})},
               {"level_values", Json::array({object({{"label", "Damage"},
                                                     {"values", texts({"2d4 piercing + venom", "3d4 piercing + venom"})}}),
                                             object({{"label", "Duration"},
                                                     {"values", texts({"1 round", "2 rounds"})}})})},
               {"tags", texts({"melee", "venom", "creature"})},
               {"notes", "An antivenom poultice ends the effect at once."}})},
      {"recipe", "recipe_antivenom_poultice", "doc_recipe_antivenom_poultice", "Antivenom Poultice",
       object({{"name", "Antivenom Poultice"},
               {"description", "A bandage soaked in thornroot and venom that draws spider poison from a wound."},
               {"category", "herbalism"},
               {"ingredients", Json::array({recipeIngredient("Thornroot", 2, true), recipeIngredient("Spider Venom Sac", 1, true),
                                            recipeIngredient("Clean Bandage", 1, true)})},
               {"output", object({{"item_name", "Antivenom Poultice"}, {"quantity", 2}})},
               {"difficulty", "Apprentice"},
               {"skill_requirement", object({{"skill_name", "Nurture"}, {"min_rank", 2}})},
               {"crafting_time", "30 minutes"},
               {"tags", texts({"herbalism", "healing", "antivenom"})},
               {"notes", "The venom sacs must come from a freshly killed spider. They spoil in a day."}})},
      {"affiliation", "aff_watch_renown", "doc_aff_watch_renown", "Night Watch Renown",
       object({{"affiliation_name", "The Night Watch"},
               {"affiliation_type", "Renown"},
               {"change", "+1"},
               {"reason", "Awarded for clearing the spider nest at Captain Brynn's request."}})},
      {"stat_block", "sb_giant_spider", "doc_sb_giant_spider", "Giant Spider",
       object({{"name", "Giant Spider"},
               {"system", "qob"},
               {"STR", "4"},
               {"CON", "4"},
               {"FIN", "3"},
               {"AGI", "5"},
               {"INT", "1"},
               {"WIS", "2"},
               {"RES", "2"},
               {"NEX", "0"},
               {"Health Pool", "6"},
               {"Energy Pool", "4"},
               {"Mind Pool", "1"},
               {"Aura Pool", "0"},
               {"Movement", "Ground 8, Climb 6"},
               {"Notable Abilities", "Web Spin, Venomous Bite"},
               {"Tier", "1"}})},
      {"table", "table_spider_nest_loot", "doc_table_spider_nest_loot", "Spider Nest Loot",
       object({{"description", "Roll when looting the spider nest in the Whispering Woods."},
               {"dice_expression", "d4"},
               {"reroll_duplicates", false},
               {"entries", Json::array({object({{"range_min", 1}, {"range_max", 1}, {"result", "Silk bundle worth 15 coin"}}),
                                        object({{"range_min", 2}, {"range_max", 2}, {"result", "Desiccated pouch containing 2d6 coin"}}),
                                        object({{"range_min", 3}, {"range_max", 3}, {"result", "Glow Salve (1 use remaining)"}}),
                                        object({{"range_min", 4}, {"range_max", 4}, {"result", "Emerald Pendant (quest item)"}})})}})},
      {"room_entry", "room_sealed_vault", "doc_room_sealed_vault", "The Sealed Vault",
       object({{"roomName", "The Sealed Vault"},
               {"readAloud", kVaultReadAloud},
               {"description", kVaultDescription},
               {"monsters", kVaultMonsters},
               {"treasure", kVaultTreasure}})},
      {"npc_dialogue", "npc_dialogue_valen_speech", "doc_npc_dialogue_valen", "Valen Thorn Speech",
       object({{"npcName", "Valen Thorn"}, {"dialogueText", kValenSpeech}})},
      {"dm_note", "dm_note_pacing_tip", "doc_dm_note_pacing", "Pacing Tip",
       object({{"gmTitle", "Guide Note"}, {"noteText", kPacingTip}})},
  };
}

}  // namespace

// Stores the compendium entries for one project, one insert at a time in list order, and reports
// the first database error to the caller. It opens no transaction and undoes nothing itself, so
// entries inserted before a failure are left to the caller or the writer to deal with. All rows
// get the same time, so timestamps can't be used to recover the list order.
Result<void, DatabaseError> createYmraTtrpgDocuments(const SeedWriter& writer, const std::string& projectId,
                                                     const DateTime& time) {
  // The loop keeps the returned temporary vector alive until it ends, so binding each row by
  // reference avoids a second copy of its JSON. No reference or pointer to a row's fields may be
  // kept past the loop.
  for (const ModuleEntry& e : moduleEntries()) {
    // The fields go through seedCustomFieldRefs with the writer's ids, and its result is what gets
    // stored, so a new row should use seed names for its links and never a finished id. The
    // arguments follow a different order from the struct: the entity id comes before the type, and
    // the document name after the fields. Both pairs are strings, so take care when touching this
    // call.
    if (auto done = insertTtrpgDoc(writer, projectId, time, e.entityId, e.type, seedCustomFieldRefs(writer.ids, e.fields),
                                   e.document, kModuleId, e.title);
        !done) {
      // Leaves at the first failure with the database error untouched, so the caller sees the
      // original cause. If the third row failed, the first two would already have been handed to
      // the writer and the remaining rows would never be tried.
      return done;
    }
  }
  // The empty result means success and is reached only when no insert has reported an error. An
  // empty list would end here as well, since the loop would have nothing to do.
  return {};
}

}  // namespace tellwick::samples
