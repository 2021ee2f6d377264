// The binder of "The Shattered Crown": the prologue, four chapters with the
// scene and the beat under Chapter 4, the appendices folder with its design
// notes and tips, the reference cards and the epilogue.

#include <string>

#include "features/documents/domain/usecases/document_serialization.h"
#include "features/documents/domain/usecases/tabletop_fences.h"
#include "features/samples/data/seed_ids.h"
#include "features/samples/data/system_sample_content.h"
#include "features/samples/data/ymra_module_texts.h"
#include "features/samples/data/ymra_test_project.h"

namespace tellwick::samples {

namespace {

using namespace ymra_texts;

// Module text in Markdown, converted by moduleMarkdown just before its row is written. Raw strings
// keep line breaks and leading spaces as typed, so indenting the text to match the code would
// change the stored content, and the ::: lines have to stay at the start of their line. The {@kind
// name|label} tags carry plain names: moduleMarkdown is given no SeedContext, so no seeded ids are
// put into them, unlike the links in the hand-built cards below.
const char* const kModulePrologue = R"md(# The Fall of the Crown

:::read-aloud
Three hundred years ago the Crown of Caldemere broke in the hands of its
last king. Its pieces fell like stars across the frontier, and wherever
one landed, the land remembered the king's rage.
:::

Long after the kingdom had fallen, settlers raised the town of
{@location loc_thornhaven|Thornhaven} beside the old fortress road. They
farmed the marsh edges and never asked what slept beneath the drowned
towers to the east.

{@npc npc_valen_thorn|Valen Thorn}, a scholar who once kept the town's
records, found the first fragment in those ruins and heard it speak. He
left Thornhaven that winter and did not come back.

Now the {@organization org_cult_of_the_shattered_crown|Cult of the Shattered Crown}
gathers in the drowned halls, and farmers have begun to vanish from the
homesteads. Someone must learn why before the Crown is whole again.)md";

// The hooks are a numbered list whose continuation lines are indented by three spaces, which keeps
// them inside their item in Markdown. Without the indent the text would depend on lazy
// continuation.
const char* const kModuleIntroduction = R"md(# Introduction

*The Shattered Crown* is a sandbox adventure for three to five tier-1
heroes, set in and around the frontier town of
{@location loc_thornhaven|Thornhaven} and written for the Quests of
Brightmoor rules. It takes four to six sessions to play.

## Adventure Background

For a month {@npc npc_mayor_aldric|Mayor Aldric} has watched farmers
disappear from the homesteads. {@npc npc_captain_brynn|Captain Brynn} and
{@organization org_the_night_watch|the Night Watch} have searched the woods
without finding a trace. None of them know that
{@npc npc_valen_thorn|Valen Thorn} has returned, or that his cult needs the
farmers for its ritual.

## Adventure Hooks

1. **The Mayor's Plea.** The mayor sends the heroes
   {@handout handout_mayors_letter|a letter} offering a reward for news.
2. **The Missing Friend.** One hero knew a farmer who vanished last week.
3. **The Stranger's Hint.** A cloaked stranger pays a hero to look into
   the old fortress, and will not say why.
4. **The Watch Needs Help.** Captain Brynn is short of hands and recruits
   anyone who can hold a sword.

## Guide Notes

Let the heroes explore the town at their own pace; every location has a
lead that points outward. A hero who succeeds on [RS 30 SENSE] while
talking to the mayor notices that he is hiding something about the
fortress.)md";

// The two fenced blocks follow each other and are not nested: the read-aloud text is closed by its
// own ::: before the guide note opens. Keep the pairs complete when editing, or the rest of the
// chapter runs into the open block.
const char* const kModuleThornhaven = R"md(# Thornhaven

:::read-aloud
Thornhaven sits behind a palisade of sharpened pine, its roofs black with
rain. Smoke rises from a forge at the end of the lane, and from the inn on
the square comes laughter that stops when you walk in.
:::

:::gm-note
Guide Note: The townsfolk are frightened and suspicious of outsiders. A
hero who succeeds on [RS 25 SENSE] in the square notices the cloaked
figure of {@npc npc_the_stranger|The Stranger} watching from the inn's
porch. He leaves before anyone can reach him.
:::

## The Gilded Tankard

{@location loc_the_gilded_tankard|The Gilded Tankard} is the heart of the
town, where everyone comes to drink and trade news. Heroes who buy a round
may roll on {@table table_tavern_rumors|Tavern Rumors}.
{@npc npc_the_stranger|The Stranger} sits in the corner booth most
evenings, paying in coins three centuries old.

## Sera's Forge

{@npc npc_sera_the_smith|Sera the Smith} runs
{@shop shop_seras_forge|her forge} and has little patience for idle talk.
She lost an {@item item_emerald_pendant|Emerald Pendant} in the woods and
will teach {@ability ability_forgefire|Forgefire} to whoever brings it
back. She also sells a salve brewed to the
{@recipe recipe_glow_salve|glow-salve recipe} her mother left her.

## Outskirts

Beyond the palisade the homesteads stand empty. At
{@location loc_barrow_farmstead|Barrow Farmstead} the door hangs open and
the supper is still on the table. The old stones there tell of the
{@lore lore_founding_of_thornhaven|founding of Thornhaven}. Heroes who
head into the trees should roll on
{@table table_forest_hazards|Forest Hazards} and will be glad of a tin of
{@item item_glow_salve|Glow Salve}.

The watch house stands by the north gate, where Captain Brynn keeps a map
of every homestead with the empty ones marked in red. She will share it
with anyone willing to walk the woods.)md";

// First half of Chapter 3. It stops right after an opened read-aloud fence and its line break,
// because createYmraChapterDocuments puts the shared spider nest text there. Nothing may be added
// after that fence, and this half is not valid on its own. The heading "W3. Spider Nest" is also
// what the side quest on the reference cards refers to with "Find area W3".
const char* const kModuleWoodsOpening = R"md(# The Whispering Woods

:::read-aloud
The trees close in overhead until the daylight turns green and dim. The
wind moves through the leaves like a crowd murmuring, and now and then you
could swear it says your name.
:::

## Tracking

The farmers' trail leads east along a deer path. A hero who succeeds on
[RS 35 SURVIVAL] finds drag marks and torn cloth, the first real sign of
the {@quest quest_find_missing_farmers|missing farmers}.

## W3. Spider Nest

The trail ends at {@encounter enc_spider_nest|the spider nest}, where three
{@creature creature_giant_spider|giant spiders} lie in wait in the canopy.

:::encounter{difficulty="moderate" tier="1"}
**Creatures:** 3x Giant Spider (Tier 1)

**Terrain:** Webs (difficult terrain), dim green light
:::

:::read-aloud
)md";

// Second half of Chapter 3. The raw string begins with a line break, so the ::: that closes the
// read-aloud block lands on a line of its own, whether or not the inserted text ends with a break.
// Removing that first break could glue the fence to the last sentence.
const char* const kModuleWoodsClosing = R"md(
:::

**Treasure:**

- Glow Salve
- Emerald Pendant (quest item)

:::gm-note
Guide Note: {@npc npc_farmer_giles|Farmer Holt} hangs cocooned in the webs
and is still alive. If the heroes cut him free he tells them the robed
figures took the others east, towards the fortress.
:::)md";

// Chapter 4, the parent of the vault scene and of the Crown Revealed beat, which play out the
// Sealed Vault section in detail. Names, the two sentinels and the two fragments should stay in
// step between the three texts. The affiliation fences carry their change as signed text, "+2" for
// the watch and "-3" for the cult.
const char* const kModuleSunkenFortress = R"md(# The Sunken Fortress

:::read-aloud
Half the fortress has sunk into the marsh. Its towers lean like drunken
giants, black water laps at the arrow slits, and somewhere inside a bell
tolls once, though there is no wind to ring it.
:::

:::gm-note
Guide Note: The cult keeps watch from the gatehouse. Slipping past takes
[RS 30 STEALTH]; a hero who studies the carvings on the gate and succeeds
on [RS 35 ACADEMICS] learns that the vault can only be opened from within
by the Crown's blood.
:::

## The Outer Halls

{@location loc_the_sunken_fortress|The Sunken Fortress} was the last
stronghold of the old kingdom. Its outer halls are flooded to the knee,
and cultists patrol them in pairs. Every cultist carries a scrap of the
cult's cipher, and every scrap brings the heroes closer to the heart of
{@quest quest_stop_the_cult|Stop the Cult}. Captured farmers are kept in
the old barracks, chained and dazed.

## The Sealed Vault

Below the keep lies {@location loc_the_sealed_vault|the Sealed Vault},
where two fragments of the Crown rest on an altar of black stone. The
{@encounter enc_vault_guardians|vault guardians} wake the moment anyone
crosses the threshold: two
{@creature creature_hollow_sentinel|Hollow Sentinels}, empty armour
filled with blue light.

:::encounter{difficulty="hard" tier="2"}
**Creatures:** 2x Hollow Sentinel (Tier 2)

**Terrain:** Rubble in the eastern half, dim blue light
:::

:::gm-note
Guide Note: Touching a fragment floods the mind with the dead king's
memories. A hero who fails [RS 40 PSYCHE] is stunned for a round and hears
the Crown promise them a kingdom of their own.
:::

:::affiliation{name="The Night Watch" type="Renown" change="+2"}
Freeing the captured farmers earns the gratitude of Captain Brynn and the
Night Watch.
:::

:::affiliation{name="Cult of the Shattered Crown" type="Hostility" change="-3"}
Breaking into the vault makes the heroes the cult's sworn enemies.
:::)md";

// Opens with a paragraph, where the chapters open with a level-one heading. The beat's title comes
// from its document row instead.
const char* const kModuleCrownRevealed = R"md(When {@npc npc_valen_thorn|Valen Thorn} lifts the fragments from the
altar, they fuse in his hands into half a crown, and every crystal in the
vault goes dark at once.

**Key beats:**

- Valen offers the heroes a place at his side.
- The Crown whispers each hero's deepest fear aloud.
- The fortress begins to flood.)md";

// The scaling rules are advice to the reader; nothing here applies them. The thresholds in the
// chapters are written for four heroes, so a check of [RS 30 SENSE] becomes 25 for three heroes
// and 35 for five. Changing a threshold in a chapter needs no change here.
const char* const kModuleDesignNotes = R"md(# Design Notes

## Tone

The module is frontier horror with a hopeful heart: the woods and the
fortress are frightening, but the town is worth saving.

## Difficulty Scaling

- Two or three heroes: lower every RS threshold by 5.
- Four heroes: run the module as written.
- Five or more heroes: raise every RS threshold by 5.

## NPC Voice Guide

- Mayor Aldric: nervous, talks too fast, wrings his hat.
- Captain Brynn: blunt and tired, never wastes a word.
- Sera the Smith: gruff, speaks to her tools more than to people.
- The Stranger: soft-spoken, answers questions with questions.
- Valen Thorn: calm and courteous, as if he has already won.)md";

// Picks up threads laid in the chapters, such as the Stranger's old coins in Thornhaven and the
// fragments from the vault, so a change to those scenes should be followed through here.
const char* const kModuleEpilogue = R"md(# Seeds of the Future

With the fragments out of the cult's hands, {@location loc_thornhaven|Thornhaven}
breathes again. {@npc npc_mayor_aldric|Mayor Aldric} declares a feast, and
{@npc npc_captain_brynn|Captain Brynn} offers the heroes a place in the
watch.

{@npc npc_sera_the_smith|Sera the Smith} forges a case for the fragments
and refuses payment. {@npc npc_the_stranger|The Stranger} is gone from his
booth, leaving a coin on the table that bears the dead king's face.

The {@organization org_cult_of_the_shattered_crown|Cult of the Shattered Crown}
is broken but not destroyed, and
{@organization org_the_thornhaven_council|the Thornhaven Council} argues
over what to do with the fragments now in its care. Some want them buried
in the marsh again; others want them sold to the highest bidder before
the cult can return for them.

## Adventure Hooks for Future Modules

- **The Fifth Fragment.** A map in Valen's notes points north, to the ice.
- **The Stranger's Debt.** The coin he left is a summons, and it is due.
- **A Council Divided.** One councillor wants the Crown made whole.)md";

// Turns module Markdown into the string stored as a document's content. The order of the two steps
// is fixed: the serializer first turns the text into document form, and the lifting of the :::
// fences works on that result, not on the Markdown. fromUtf8 decodes the literal's bytes as UTF-8.
std::string moduleMarkdown(const char* markdown) {
  return editor::liftTabletopFences(editor::DocumentSerializer::fromMarkdown(QString::fromUtf8(markdown)));
}

// Gives the metadata JSON as a string, for example {"sectionType":"prologue"}. Used for the
// prologue, the epilogue and Appendix B; the other documents pass std::nullopt in that place.
std::string moduleSectionMetadata(std::initializer_list<std::pair<const char*, Json>> members) {
  return dumpJson(object(members));
}

// The object form of a node's text, with an empty span list for text without inline formatting. It
// is used by the quotes and by the paragraphs and header that are built by hand, while cardNode
// stores "text" as a plain string.
Json cardText(const char* text) { return object({{"text", text}, {"spans", Json::array()}}); }

// A plain heading or paragraph. The node ids are fixed strings, not seeded ones, so a rebuilt
// sample has the same node ids in each copy. They have to differ from each other within one
// document.
Json cardNode(const char* type, const char* id, const char* text) {
  return object({{"type", type}, {"id", id}, {"text", text}});
}

// A custom block of text fields linked to the compendium entry `entry`.
Json cardBlock(SeedContext& ids, const char* type, const char* id, Json fields, const char* entry) {
  // Nests the values under "fields", unlike room_entry, npc_dialogue, random_table and dm_note,
  // whose values sit directly in the node. The link is derived from the entry's seed name, so it
  // meets the compendium row only while both use the same name in the same namespace. Renaming an
  // entry means changing it here as well.
  return object({{"type", type},
                 {"id", id},
                 {"fields", std::move(fields)},
                 {"linkedCompendiumId", ids.seedUuid(std::string(entry))},
                 {"isCollapsed", false}});
}

// Content of the vault scene, built directly as nodes and not passed through moduleMarkdown,
// because its blocks hold ids that have to come from `ids`. The nodes appear in the document in
// the order they are pushed: heading, room, Valen's speech, then the choice left to the party.
std::string vaultScene(SeedContext& ids) {
  Json nodes = Json::array();
  nodes.push_back(cardNode("header2", "node_vault_heading", "The Vault Encounter"));
  // The room and the speech below carry their own text and also a link to a compendium entry. The
  // text is a copy in the node, so editing one of the two does not change the other.
  nodes.push_back(object({{"type", "room_entry"},
                          {"id", "node_vault_room"},
                          {"roomName", "The Sealed Vault"},
                          {"readAloud", kVaultReadAloud},
                          {"description", kVaultDescription},
                          {"monsters", kVaultMonsters},
                          {"treasure", kVaultTreasure},
                          {"linkedCompendiumId", ids.seedUuid(std::string("doc_room_sealed_vault"))},
                          {"isCollapsed", false}}));
  nodes.push_back(object({{"type", "npc_dialogue"},
                          {"id", "node_valen_speech"},
                          {"npcName", "Valen Thorn"},
                          {"dialogueText", kValenSpeech},
                          {"linkedCompendiumId", ids.seedUuid(std::string("doc_npc_dialogue_valen"))},
                          {"isCollapsed", false}}));
  nodes.push_back(cardNode("paragraph", "node_vault_para", "The party must decide: fight or negotiate."));
  // The same outer shape, a version of 1 and the node list, ends the three hand-built documents. A
  // change to that format has to be made in each of them.
  return dumpJson(object({{"version", 1}, {"nodes", nodes}}));
}

// Content of the quick reference appendix: a level-two heading for most cards, followed by the
// block itself. It mixes three ways of storing a tabletop block: values directly in the node,
// values under "fields", and ordinary text nodes marked through extraMetadata. Copy the form of
// the same block type when adding a card.
std::string referenceCards(SeedContext& ids) {
  Json nodes = Json::array();
  nodes.push_back(cardNode("header1", "node_appendix_heading", "Appendix: Quick Reference Cards"));
  nodes.push_back(cardNode("paragraph", "node_appendix_intro",
                          "This appendix shows every inline tabletop block the module uses, ready to copy."));
  // An ordinary quote. It has no extraMetadata, which is what sets it apart from the read-aloud
  // box further down, also a blockquote.
  nodes.push_back(object({{"type", "blockquote"},
                          {"id", "node_quote_old_saying"},
                          {"text", cardText("Where shadows gather, the crown awaits.")}}));

  nodes.push_back(cardNode("header2", "node_sb_heading", "Creature: Giant Spider"));
  // The values are strings, the numbers included. The system key stands here as "_system" and
  // again as "system" in the node around it, so the two have to be changed together.
  Json spider = object({{"name", "Giant Spider"},  {"_system", "qob"},         {"STR", "4"},
                        {"CON", "4"},              {"FIN", "3"},               {"AGI", "5"},
                        {"INT", "1"},              {"WIS", "2"},               {"RES", "2"},
                        {"NEX", "0"},              {"Health Pool", "6"},       {"Energy Pool", "4"},
                        {"Mind Pool", "1"},        {"Aura Pool", "0"},         {"Movement", "Ground 8, Climb 6"},
                        {"Notable Abilities", "Web Spin, Venomous Bite"},      {"Tier", "1"}});
  // Linked twice, to a character and to a compendium entry. The two seed names differ,
  // "char_giant_spider" and "doc_sb_giant_spider", so the links are two different ids.
  nodes.push_back(object({{"type", "stat_block"},
                          {"id", "node_sb_giant_spider"},
                          {"system", "qob"},
                          {"fields", spider},
                          {"linkedCharacterId", ids.seedUuid(std::string("char_giant_spider"))},
                          {"linkedCompendiumId", ids.seedUuid(std::string("doc_sb_giant_spider"))},
                          {"isCollapsed", false}}));

  nodes.push_back(cardNode("header2", "node_rt_heading", "Quick Loot Table"));
  // The die and the row count belong together: a d4 needs four rows, one for each face, so a roll
  // of 3 gives the Glow Salve and a 4 the Emerald Pendant. These two are also the treasure listed
  // at the end of Chapter 3. Adding a row calls for a larger die.
  nodes.push_back(object({{"type", "random_table"},
                          {"id", "node_rt_quick_loot"},
                          {"dieType", "d4"},
                          {"title", "Spider Nest Loot"},
                          {"rows", texts({"Silk bundle worth 15 coin", "Desiccated pouch containing 2d6 coin",
                                          "Glow Salve (1 use remaining)", "Emerald Pendant (quest item)"})},
                          {"linkedCompendiumId", ids.seedUuid(std::string("doc_table_spider_nest_loot"))},
                          {"isCollapsed", false}}));

  nodes.push_back(cardNode("header2", "node_quest_heading", "Side Quest: Clear the Spider Nest"));
  // Kept as a JSON array here and dumped to a string below, because the quest's fields hold text.
  // In the finished document the list is therefore JSON inside a JSON string and has to be parsed
  // a second time by whoever reads it.
  Json questTasksText = Json::array(
      {object({{"description", "Locate the nest"}, {"completion_criteria", "Find area W3"}}),
       object({{"description", "Defeat or drive off the spiders"}, {"completion_criteria", "Kill or rout all 3 spiders"}}),
       object({{"description", "Report back"}, {"completion_criteria", "Return to Thornhaven"}})});
  // Giver, place and encounter are stored as seeded ids in ordinary text fields, so they depend on
  // the seed names "char_brynn", "loc_thornhaven" and "doc_enc_spider_nest" being the ones used
  // for those rows. The last argument is the quest's own entry.
  nodes.push_back(cardBlock(
      ids, "quest", "node_quest_clear_spiders",
      object({{"name", "Clear the Spider Nest"},
              {"description", "Drive the giant spiders out of the Whispering Woods before they reach the farms."},
              {"quest_type", "side"},
              {"tasks", dumpJson(questTasksText)},
              {"rewards_upgrade_points", "10"},
              {"rewards_currency", "50"},
              {"source_npc", ids.seedUuid(std::string("char_brynn"))},
              {"source_location", ids.seedUuid(std::string("loc_thornhaven"))},
              {"failure_conditions", "The spiders move closer to town if the nest is left alone too long."},
              {"connects_to", ids.seedUuid(std::string("doc_enc_spider_nest"))},
              {"tags", "combat,wilderness"},
              {"notes", "Brynn pays on the heroes' word. She sends a watchman to check a day later."}}),
      "doc_quest_clear_spider_nest"));

  nodes.push_back(cardNode("header2", "node_item_heading", "Item: Shadow Blade"));
  // Amounts with a unit, "500 coin" and "3 lbs", are free text, and the tags are one
  // comma-separated string, not a JSON list.
  nodes.push_back(cardBlock(
      ids, "item", "node_item_shadow_blade",
      object({{"name", "Shadow Blade"},
              {"rarity", "rare"},
              {"item_type", "weapon"},
              {"description", "A slim black sword forged from shadow-iron. Its edge is hard to see even in daylight."},
              {"flavor_text", "Light bends around it. Whoever holds it hears their own heartbeat slow."},
              {"value", "500 coin"},
              {"weight", "3 lbs"},
              {"tags", "weapon,magical,shadow"},
              {"notes", "Sera sells it only after the pendant comes back. It grants +1 to Stealth in dim light."}}),
      "doc_item_shadow_blade"));

  nodes.push_back(cardNode("header2", "node_ability_heading", "Ability: Venomous Bite"));
  // One entry for each level, in order. Level 1 reaches from 0 to 1 and level 2 from 0 to 2, with
  // a standard range of 1 in both.
  Json rangesText = Json::array({object({{"minimum", 0}, {"standard", 1}, {"maximum", 1}}),
                                 object({{"minimum", 0}, {"standard", 1}, {"maximum", 2}})});
  // Keyed by the level number as text, where the ranges above go by position. The inner names are
  // the same at both levels.
  Json levelValues = object({{"1", object({{"Damage", "2d4 piercing + venom"}, {"Duration", "1 round"}})},
                             {"2", object({{"Damage", "3d4 piercing + venom"}, {"Duration", "2 rounds"}})}});
  // The per-level fields have to agree with "levels", which is 2: two costs, two ranges, two
  // charge counts, two target counts and two sets of values. Read across, level 2 costs 10, has 5
  // charges, reaches up to 2, hits 1 target and deals 3d4 for 2 rounds. "charges" repeats the
  // count of level 1, which is 3. Adding a third level means extending each of these lists.
  Json ability = cardBlock(
      ids, "ability", "node_ability_venomous_bite",
      object({{"name", "Venomous Bite"},
              {"effect", "The spider sinks its fangs in, and the venom slows the target for {duration}."},
              {"levels", "2"},
              {"usage_type", "Manual"},
              {"speed_type", "Quick"},
              {"target_types", "Creature"},
              {"charges", "3"},
              {"recharge_condition", "quickRest"},
              {"upgrade_point_cost", "5,10"},
              {"skill_check_options", "Close Combat"},
              {"opposing_skill_options", "Dodge"},
              {"ranges_by_level", dumpJson(rangesText)},
              {"charges_by_level", "3,5"},
              {"number_of_targets_by_level", "1,1"},
              {"level_values", dumpJson(levelValues)},
              {"tags", "melee,venom,creature"},
              {"notes", "An antivenom poultice ends the venom at once. The bite cannot poison a construct."}}),
      "doc_ability_venomous_bite");
  // Set after the block is built because cardBlock writes a fixed set of members. It belongs to
  // the node itself, next to "fields", and not inside them. That is also why the ability is held
  // in a variable before it is pushed.
  ability["expandedSections"] = "0,1,3";
  nodes.push_back(ability);

  nodes.push_back(cardNode("header2", "node_recipe_heading", "Recipe: Antivenom Poultice"));
  // Within the list the quantities are strings, but is_consumed is a real boolean.
  Json ingredients = Json::array(
      {object({{"item_name", "Thornroot"}, {"quantity", "2"}, {"is_consumed", true}}),
       object({{"item_name", "Spider Venom Sac"}, {"quantity", "1"}, {"is_consumed", true}}),
       object({{"item_name", "Clean Bandage"}, {"quantity", "1"}, {"is_consumed", true}})});
  // One crafting uses up 2 Thornroot, 1 Spider Venom Sac and 1 Clean Bandage and yields 2
  // poultices. The ingredients and the skill requirement are both dumped to strings, like the
  // quest's tasks, and min_value stays a number inside its string.
  nodes.push_back(cardBlock(
      ids, "recipe", "node_recipe_antivenom",
      object({{"name", "Antivenom Poultice"},
              {"description", "A bandage soaked in thornroot and venom that draws spider poison from a wound."},
              {"category", "herbalism"},
              {"ingredients", dumpJson(ingredients)},
              {"output_item", "Antivenom Poultice"},
              {"output_quantity", "2"},
              {"difficulty", "Apprentice"},
              {"skill_requirement", dumpJson(object({{"skill_name", "Nurture"}, {"min_value", 2}}))},
              {"crafting_time", "30 minutes"},
              {"tags", "herbalism,healing,antivenom"},
              {"notes", "The venom sacs must come from a freshly killed spider. They spoil within a day."}}),
      "doc_recipe_antivenom_poultice"));

  nodes.push_back(cardNode("header2", "node_dm_heading", "Guide Notes"));
  // Stores the note directly in the node and has its own gmTitle, so the label shown here does not
  // depend on the heading above it.
  nodes.push_back(object({{"type", "dm_note"},
                          {"id", "node_dm_pacing_note"},
                          {"noteText", kPacingTip},
                          {"gmTitle", "Guide Note"},
                          {"linkedCompendiumId", ids.seedUuid(std::string("doc_dm_note_pacing"))},
                          {"isCollapsed", false}}));

  nodes.push_back(cardNode("header2", "node_aff_heading", "Reputation Changes"));
  // The change is signed text, "+1". It is a separate award from the "+2" that Chapter 4 gives for
  // freeing the farmers, though both go to the Night Watch as Renown.
  nodes.push_back(cardBlock(ids, "affiliation", "node_aff_watch_renown",
                              object({{"affiliation_name", "The Night Watch"},
                                      {"affiliation_type", "Renown"},
                                      {"change", "+1"},
                                      {"reason", "Awarded for clearing the spider nest at Captain Brynn's request."}}),
                              "doc_aff_watch_renown"));

  // From here three blocks are ordinary nodes, a blockquote, a paragraph and a header, whose
  // ttrpgBlockType alone marks them as tabletop blocks. They have no compendium link and no
  // collapsed state. Dropping extraMetadata would leave valid but plain text.
  nodes.push_back(object({{"type", "blockquote"},
                          {"id", "node_ra_spider_lair"},
                          {"text", cardText("Silk brushes your face in the dark. Above you, something heavy "
                                              "shifts its weight from one branch to another.")},
                          {"extraMetadata", object({{"ttrpgBlockType", "readAloudBox"}})}}));
  nodes.push_back(object({{"type", "paragraph"},
                          {"id", "node_sc_perception"},
                          {"text", cardText("[RS 15 Perception]")},
                          {"extraMetadata", object({{"ttrpgBlockType", "skillCheck"}})}}));
  // The header is the whole encounter card: no creatures, difficulty or tier are stored with it,
  // unlike the fenced encounters in the chapters, which give difficulty and tier as attributes.
  nodes.push_back(object({{"type", "header2"},
                          {"id", "node_enc_spider_ambush"},
                          {"text", cardText("Action Sequence: Spider Ambush")},
                          {"extraMetadata", object({{"ttrpgBlockType", "encounter"}})}}));
  nodes.push_back(cardNode("paragraph", "node_appendix_closing",
                          "These reference cards can be inserted inline in any chapter using the / quick-insert "
                          "menu."));
  return dumpJson(object({{"version", 1}, {"nodes", nodes}}));
}

// Content of Appendix B: four callouts, a two-column dialogue and a footnote with its definition.
// It takes no SeedContext because none of its blocks links to a compendium entry, so the result is
// the same for each user.
std::string tipsAndWarnings() {
  Json nodes = Json::array();
  nodes.push_back(cardNode("header1", "node_showcase_heading", "Appendix B: Tips & Warnings"));
  struct Callout {
    const char* id;
    const char* type;
    const char* text;
  };
  // One callout for each of the four types. The order of the array is the order in the document,
  // and the id has to be unique because it becomes the node's id.
  const Callout callouts[] = {
      {"node_callout_info", "info",
       "Thornhaven is the hub of the whole module. Let the heroes return to it between every trip outward."},
      {"node_callout_warning", "warning",
       "The vault fight is tuned for a full party of tier-1 heroes. Use the easy adjustment for a smaller group."},
      {"node_callout_tip", "tip",
       "The Stranger exists to give hints when the table is stuck. Let him appear whenever the heroes lose the "
       "thread."},
      {"node_callout_danger", "danger",
       "Do not reveal Valen Thorn before the vault. The module's last act depends on his return being a "
       "surprise."},
  };
  for (const Callout& c : callouts) {
    nodes.push_back(object({{"type", "callout_box"},
                            {"id", c.id},
                            {"calloutType", c.type},
                            {"text", c.text},
                            {"isCollapsed", false}}));
  }
  nodes.push_back(cardNode("header2", "node_dual_heading", "Sample Dialogue: Sera and The Stranger"));
  // The dialogue block's stored keys, as the editor reads them.
  nodes.push_back(object({{"type", "dual_dialogue"},
                          {"id", "node_dual_sera_stranger"},
                          {"character1", "Sera the Smith"},
                          {"dialogue1", "You've been sitting in that booth for a week.\nWhat are you waiting for?\n"
                                        "Buy something or get out of my light."},
                          {"character2", "The Stranger"},
                          {"dialogue2", "For someone to find what you lost.\nThe woods keep it, not the thieves.\n"
                                        "Send the new ones, smith."}}));
  nodes.push_back(cardNode("paragraph", "node_dual_note",
                          "Use this exchange when the heroes first visit the forge. It points them at the woods "
                          "without telling them why."));
  nodes.push_back(cardNode("header2", "node_footnote_heading", "Historical Notes"));
  // The marker [1] is ordinary characters in the text, with no span to mark it. Its number is
  // repeated by hand in the definition below, so renumbering one means renumbering the other.
  nodes.push_back(object({{"type", "paragraph"},
                          {"id", "node_footnote_para"},
                          {"text", cardText("The Shattered Crown dates to the Era of Founders[1], predating all "
                                              "known civilizations in Caldemere.")}}));
  // The definition is a node of its own, placed after the paragraph that cites it. footnoteNumber
  // is a JSON number, not text like the values on the reference cards.
  nodes.push_back(object({{"type", "footnote_def"},
                          {"id", "node_footnote_1"},
                          {"footnoteNumber", 1},
                          {"bodyText", "The Era of Founders (0\u2013799) is the earliest era in the Caldemerian "
                                       "Calendar. See the Calendar appendix for details."}}));
  return dumpJson(object({{"version", 1}, {"nodes", nodes}}));
}

}  // namespace

// Writes the whole binder, one document at a time. The first failure is returned at once and
// nothing after it is written; the rows before it are not removed here, so undoing them is left to
// the caller's transaction. The position in the binder comes from the order number of each
// document, not from the order of these calls, which is why the prologue can be written near the
// end.
Result<void, DatabaseError> createYmraChapterDocuments(const SeedWriter& writer, const std::string& projectId,
                                                       const DateTime& time) {
  // Joins the two halves of Chapter 3 around the shared read-aloud text. The first piece is made a
  // std::string because two char pointers cannot be added. The string lives until the function
  // returns, so the pointer taken from it below stays valid during the conversion.
  const std::string woods = std::string(kModuleWoodsOpening) + kSpiderNestReadAloud + kModuleWoodsClosing;
  // Fixes the arguments that are the same for each document. It captures by reference, which is
  // fine because it is called only inside this function. The content is an argument, so it is
  // fully built before the row is written.
  const auto write = [&](const SampleDocument& doc, const std::string& content) {
    return writeSampleDocumentContent(writer, projectId, time, doc, content);
  };
  using Doc = SampleDocument;
  // Parents before their children; Markdown converted just before its row.
  if (auto done = write(Doc{"doc_intro", nullptr, "Introduction", 0, 0, "chapter", "draft", std::nullopt, std::nullopt,
                            std::nullopt},
                        moduleMarkdown(kModuleIntroduction));
      !done) {
    return done;
  }
  if (auto done = write(Doc{"doc_thornhaven", nullptr, "Chapter 2: Thornhaven", 1, 0, "chapter", "draft",
                            std::nullopt, std::nullopt, std::nullopt},
                        moduleMarkdown(kModuleThornhaven));
      !done) {
    return done;
  }
  if (auto done = write(Doc{"doc_whispering_woods", nullptr, "Chapter 3: The Whispering Woods", 2, 0, "chapter",
                            "draft", std::nullopt, std::nullopt, std::nullopt},
                        moduleMarkdown(woods.c_str()));
      !done) {
    return done;
  }
  if (auto done = write(Doc{"doc_sunken_fortress", nullptr, "Chapter 4: The Sunken Fortress", 3, 0, "chapter",
                            "draft", std::nullopt, std::nullopt, std::nullopt},
                        moduleMarkdown(kModuleSunkenFortress));
      !done) {
    return done;
  }
  // Of the two numbers after the title, the first is the order among siblings and the second the
  // depth. The scene is 0 at depth 1 and the beat after it 1 at depth 1, both under Chapter 4,
  // which is 3 at depth 0. The parent is given by its seed name and has to match the name used for
  // the chapter.
  if (auto done = write(Doc{"doc_vault_scene", "doc_sunken_fortress", "The Vault Encounter", 0, 1, "scene", "draft",
                            std::nullopt, std::nullopt, std::nullopt},
                        vaultScene(writer.ids));
      !done) {
    return done;
  }
  if (auto done = write(Doc{"doc_beat_crown_revealed", "doc_sunken_fortress", "The Crown Revealed", 1, 1, "beat",
                            "draft", std::nullopt, std::nullopt, std::nullopt},
                        moduleMarkdown(kModuleCrownRevealed));
      !done) {
    return done;
  }
  // Has to be written before Design Notes and Appendix B, which name it as their parent. Order 4
  // puts it between Chapter 4 (3) and the reference cards (5), which stay at the top level outside
  // the folder.
  if (auto done = writeRootFolder(writer, projectId, time, "doc_folder_appendices", "Appendices", 4, nullptr); !done) {
    return done;
  }
  if (auto done = write(Doc{"doc_appendix_reference", nullptr, "Appendix: Quick Reference Cards", 5, 0, "chapter",
                            "draft", std::nullopt, std::nullopt, std::nullopt},
                        referenceCards(writer.ids));
      !done) {
    return done;
  }
  // The one document here that sets the last field, to false, instead of leaving it at its
  // default. Its order in the folder is 1 and that of Appendix B is 2.
  if (auto done = write(Doc{"doc_note_design_notes", "doc_folder_appendices", "Design Notes", 1, 1, "note", "draft",
                            std::nullopt, std::nullopt, std::nullopt, false},
                        moduleMarkdown(kModuleDesignNotes));
      !done) {
    return done;
  }
  // Order -1 places the prologue before the Introduction at 0 without renumbering the chapters. It
  // is the only document here with the status "final".
  if (auto done = write(Doc{"doc_prologue", nullptr, "Prologue: The Fall of the Crown", -1, 0, "chapter", "final",
                            moduleSectionMetadata({{"sectionType", "prologue"}}), std::nullopt, std::nullopt},
                        moduleMarkdown(kModulePrologue));
      !done) {
    return done;
  }
  // Order 10 leaves 6 to 9 free, so sections can be added after the reference cards without moving
  // the epilogue. Its metadata has a second member, formatInclusion, which the other two sections
  // with metadata do not have.
  if (auto done = write(Doc{"doc_epilogue", nullptr, "Epilogue: Seeds of the Future", 10, 0, "chapter", "draft",
                            moduleSectionMetadata({{"sectionType", "epilogue"}, {"formatInclusion", "printOnly"}}),
                            std::nullopt, std::nullopt},
                        moduleMarkdown(kModuleEpilogue));
      !done) {
    return done;
  }
  // The last document, so its result is returned directly as the result of the whole function. It
  // is a chapter inside the folder, marked as an appendix by its section type and not by its
  // place.
  return write(Doc{"doc_appendix_showcase", "doc_folder_appendices", "Appendix B: Tips & Warnings", 2, 1, "chapter",
                   "draft", moduleSectionMetadata({{"sectionType", "appendix"}}), std::nullopt, std::nullopt},
               tipsAndWarnings());
}

}  // namespace tellwick::samples
