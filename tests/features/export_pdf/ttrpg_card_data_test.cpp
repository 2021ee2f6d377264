// What each tabletop card shows, read from block metadata (no drawing).

#include <gtest/gtest.h>

#include <QColor>

#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"
#include "platform/json/json.h"

namespace tellwick::export_pdf {

void PrintTo(const TtrpgCardData& c, std::ostream* os) {
  *os << c.title.toStdString() << " | " << c.subtitle.value_or("<none>").toStdString() << " | "
      << QColor::fromRgba(c.accent).name().toStdString() << " |";
  for (const auto& [l, v] : c.fields) *os << " " << l.toStdString() << "=" << v.toStdString();
  *os << " | " << c.description.value_or("<none>").toStdString() << " | ";
  // An absent list section prints nothing between its bars, while a section without lines would
  // still show its heading and colon.
  if (c.listSection) *os << c.listSection->heading.toStdString() << ":" << c.listSection->lines.join("/").toStdString();
  *os << " | " << c.footer.value_or("<none>").toStdString();
}

namespace {

using exporting::ExportBlock;
using exporting::ExportBlockType;
using Fields = std::vector<std::pair<QString, QString>>;

// Builds a block from metadata written as a JSON literal. The default text is recognisable on
// purpose: where "Block text" turns up as an expected title, the card found no name in its
// metadata and fell back to the block's text.
ExportBlock ttrpgBlock(ExportBlockType type, const char* metadata, QString text = QStringLiteral("Block text")) {
  return ExportBlock(type, std::move(text), Json::parse(metadata));
}

struct CardCase {
  const char* name;
  ExportBlock block;
  // Written as an aggregate in the order title, subtitle, accent, fields, description, list
  // section, footer; an empty pair of braces stands for an absent optional or for no fields.
  TtrpgCardData expected;
};

// Going through QColor sets the alpha to opaque, so 0xC62828 becomes 0xFFC62828, the form in which
// a card holds its accent. The bare literal would have alpha 0 and compare unequal.
std::uint32_t rgb(QRgb v) { return QColor(v).rgba(); }

// Compares whole cards, so a field that appears, vanishes or moves fails its case. Empty metadata
// strings mostly count as absent: DEX "" and treasure "" give no field. The exceptions are pinned
// too: a recipe without an output still shows "1x ", and an affiliation without a type keeps an
// empty Type. A random table with neither title nor text is called "Random Table", and a GM note
// has a fixed title because its text becomes the description.
TEST(TtrpgCardData, CardsPerType) {
  // Lists may arrive as JSON arrays or as JSON text and must read the same; text that does not
  // decode gives no section. The ability has values for levels 1 and 3, so level 2 gets no line,
  // and {DAMAGE} takes level 1's "1d6". The sign of an affiliation change picks the colour: 3
  // prints "+3" in green, -1 is red, and "x" counts as 0 and stays green. A quest with "0" points
  // and no currency has no footer, while 2 and 150 give "Rewards: 2 UP, 150 currency".
  const std::vector<CardCase> cases = {
      {"stat block, known system, scores first",
       ttrpgBlock(ExportBlockType::statBlock,
                  R"({"hp":"45","name":"Ogre","_system":"qob","STR":18,"DEX":"","cr":"2","armorClass":"11"})"),
       {"Ogre", "QoB", rgb(0xC62828), Fields{{"STR", "18"}, {"HP", "45"}, {"CR", "2"}, {"Armor Class", "11"}}, {}, {}, {}}},
      {"stat block, unknown system and values of other kinds",
       ttrpgBlock(ExportBlockType::statBlock, R"({"_system":"osr","speed":2.5,"tags":["a","b"],"flying":true})"),
       {"Block text", "osr", rgb(0xC62828), Fields{{"Speed", "2.5"}, {"Tags", R"(["a","b"])"}, {"Flying", "true"}},
        {}, {}, {}}},
      {"stat block without a system", ttrpgBlock(ExportBlockType::statBlock, R"({"_system":""})"),
       {"Block text", {}, rgb(0xC62828), {}, {}, {}, {}}},
      {"random table, rows not JSON", ttrpgBlock(ExportBlockType::randomTable, R"({"rows":"[oops"})", ""),
       {"Random Table", "d6", rgb(0x424242), {}, {}, {}, {}}},
      {"random table, rows as a list",
       ttrpgBlock(ExportBlockType::randomTable, R"({"title":"Loot","dieType":"d4","rows":["Gold",3]})"),
       {"Loot", "d4", rgb(0x424242), {}, {}, TtrpgListSection{"Results", {"Gold", "3"}}, {}}},
      {"random table, rows as JSON text", ttrpgBlock(ExportBlockType::randomTable, R"({"rows":"[\"Rat\",\"Bat\"]"})"),
       {"Block text", "d6", rgb(0x424242), {}, {}, TtrpgListSection{"Results", {"Rat", "Bat"}}, {}}},
      {"room with read-aloud and description",
       ttrpgBlock(ExportBlockType::roomEntry,
                  R"({"roomName":"Crypt","monsters":"Ghoul","treasure":"","readAloud":"Cold.","description":"Dust."})"),
       {"Crypt", {}, rgb(0x455A64), Fields{{"Monsters", "Ghoul"}}, "Cold.\n\nDust.", {}, {}}},
      {"room with neither", ttrpgBlock(ExportBlockType::roomEntry, "{}"),
       {"Block text", {}, rgb(0x455A64), {}, {}, {}, {}}},
      {"GM note", ttrpgBlock(ExportBlockType::dmNote, "{}", "Remember the key."),
       {"GM Note", {}, rgb(0xFFA000), {}, "Remember the key.", {}, {}}},
      {"legendary item",
       ttrpgBlock(ExportBlockType::itemBlock,
                  R"({"name":"Sunblade","rarity":"Legendary","item_type":"weapon","value":"5000","weight":3,"description":"Bright.","flavor_text":"Warm."})"),
       {"Sunblade", "Legendary Weapon", rgb(0xFFA000),
        Fields{{"Type", "Weapon"}, {"Rarity", "Legendary"}, {"Value", "5000"}, {"Weight", "3"}}, "Bright.", {}, "Warm."}},
      {"item without rarity", ttrpgBlock(ExportBlockType::itemBlock, R"({"item_type":"ring"})"),
       {"Block text", "Ring", rgb(0x424242), Fields{{"Type", "Ring"}}, {}, {}, {}}},
      {"ability with levels 1 and 3 only",
       ttrpgBlock(ExportBlockType::abilityBlock,
                  R"({"name":"Blast","usage_type":"active","effect":"Deals {DAMAGE} fire.","levels":"3",
                      "level_values":"{\"1\":{\"damage\":\"1d6\"},\"3\":{\"damage\":\"3d6\",\"range\":30}}",
                      "skill_requirements":[{"skill_name":"Arcana","min_value":2},{"skill_name":"Focus"}],
                      "ability_prerequisites":"[{\"ability_name\":\"Fireball\",\"min_level\":3}]"})"),
       {"Blast", "active", rgb(0x7B1FA2), Fields{{"Usage", "active"}}, "Deals 1d6 fire.",
        TtrpgListSection{"Level Progression", {"Level 1: damage=1d6", "Level 3: damage=3d6, range=30"}},
        "Arcana 2 | Focus  | Requires: Fireball Lv3"}},
      {"quest with zero upgrade points",
       ttrpgBlock(ExportBlockType::questBlock,
                  R"({"quest_type":"main","source_npc":"npc_old_man_jenkins","rewards_upgrade_points":"0","rewards_currency":"",
                      "tasks":"[{\"description\":\"Find the well\"},{}]"})"),
       {"Block text", "Main", rgb(0xFFA000), Fields{{"Type", "Main"}, {"Source", "Old Man Jenkins"}}, {},
        TtrpgListSection{"Tasks", {"Find the well", ""}}, {}}},
      {"quest with rewards and tasks as a list",
       ttrpgBlock(ExportBlockType::questBlock,
                  R"({"rewards_upgrade_points":"2","rewards_currency":"150","tasks":["Talk",{"description":"Fight"}]})"),
       {"Block text", "Quest", rgb(0x616161), {}, {}, TtrpgListSection{"Tasks", {"Talk", "Fight"}},
        "Rewards: 2 UP, 150 currency"}},
      {"recipe without output values", ttrpgBlock(ExportBlockType::recipeBlock, "{}"),
       {"Block text", "Recipe", rgb(0x5D4037), Fields{{"Output", "1x "}}, {}, {}, {}}},
      {"recipe with ingredients",
       ttrpgBlock(ExportBlockType::recipeBlock,
                  R"({"difficulty":"Hard","category":"Smithing","skill_requirement":"{\"skill_name\":\"Forge\",\"min_value\":3}",
                      "output_quantity":"2","output_item":"Healing Potion",
                      "ingredients":[{"quantity":2,"item_name":"Iron Ingot"},{"item_name":"Hammer","is_consumed":false}]})"),
       {"Block text", "Difficulty: Hard", rgb(0x5D4037),
        Fields{{"Category", "Smithing"}, {"Skill", "Forge 3"}, {"Output", "2x Healing Potion"}}, {},
        TtrpgListSection{"Ingredients", {QStringLiteral("2\u00D7 Iron Ingot"), QStringLiteral("1\u00D7 Hammer (tool)")}}, {}}},
      {"affiliation +3", ttrpgBlock(ExportBlockType::affiliationBlock, R"({"change":3,"affiliation_name":"Guild"})"),
       {"Guild", "Affiliation", rgb(0x388E3C), Fields{{"Type", ""}, {"Change", "+3"}}, {}, {}, {}}},
      {"affiliation -1", ttrpgBlock(ExportBlockType::affiliationBlock, R"({"change":"-1","affiliation_type":"Faction","reason":"Theft"})"),
       {"Block text", "Faction", rgb(0xD32F2F), Fields{{"Type", "Faction"}, {"Change", "-1"}}, "Theft", {}, {}}},
      {"affiliation not a number", ttrpgBlock(ExportBlockType::affiliationBlock, R"({"change":"x"})"),
       {"Block text", "Affiliation", rgb(0x388E3C), Fields{{"Type", ""}, {"Change", "0"}}, {}, {}, {}}},
      {"spell", ttrpgBlock(ExportBlockType::spellBlock, R"({"spell_level":"3rd","range":"60 ft","area":"","scaling":"More."})"),
       {"Block text", "3rd", rgb(0x303F9F), Fields{{"Level", "3rd"}, {"Range", "60 ft"}}, {}, {}, "More."}},
      {"hazard",
       ttrpgBlock(ExportBlockType::hazardBlock,
                  R"({"hazard_type":"trap","hazard_level":"2","trigger":"Step","effect":"","hp":"20","countermeasures":"Jump"})"),
       {"Block text", "Trap Level 2", rgb(0xE64A19), Fields{{"Type", "Trap"}, {"Level", "2"}, {"HP", "20"}},
        "Trigger: Step", {}, "Countermeasures: Jump"}},
      {"feat", ttrpgBlock(ExportBlockType::featBlock, R"({"feat_level":"4","traits":"General","special":"Once."})"),
       {"Block text", "Level 4 - General", rgb(0x388E3C), Fields{{"Level", "4"}, {"Traits", "General"}}, {}, {}, "Once."}},
  };
  for (const CardCase& c : cases) {
    const auto card = ttrpgCardData(c.block);
    // Stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(*card, c.expected) << c.name;
  }
  EXPECT_FALSE(ttrpgCardData(ttrpgBlock(ExportBlockType::paragraph, "{}")));
  // A read-aloud box is drawn by the pipeline but has no card data: it is a box without title or
  // fields, so callers must handle it apart from the cards.
  EXPECT_FALSE(ttrpgCardData(ttrpgBlock(ExportBlockType::readAloudBox, "{}")));
}

// Checks the small text and colour helpers on their own, mainly for input that is empty, oddly
// cased or undecodable, where they must return something usable and not throw.
TEST(TtrpgCardData, TextRules) {
  EXPECT_EQ(humanizeEntitySlug("npc_old_man_jenkins"), "Old Man Jenkins");
  // Dropping the prefix would leave nothing to show, so the slug comes back unchanged.
  EXPECT_EQ(humanizeEntitySlug("npc_"), "npc_");
  // Without the prefix the rest of the rule still applies: underscores become spaces and each word
  // gets a capital.
  EXPECT_EQ(humanizeEntitySlug("red_dragon"), "Red Dragon");
  EXPECT_EQ(capitalize(""), "");
  // Only the first letter is raised and the rest is left alone, so "hP" becomes "HP" and not "Hp".
  EXPECT_EQ(capitalize("hP"), "HP");
  // The lookup ignores case: "MYTHIC" finds its own colour and not 0x424242, which an item without
  // a rarity gets.
  EXPECT_EQ(QColor::fromRgba(itemRarityColor("MYTHIC")), QColor(QRgb(0xD32F2F)));
  // The same holds for quest types; a quest without a type would get 0x616161.
  EXPECT_EQ(QColor::fromRgba(questTypeColor("Faction")), QColor(QRgb(0x1976D2)));
  // Template variables: unchanged without a level 1 object or on bad JSON.
  const Json m = Json::parse(R"({"level_values":{"1":{"dmg":"2d8"}}})");
  // Names in braces match without regard to case and the braces go with them. Here the level
  // values are an object, while the ability card above passes them as JSON text; both forms must
  // work.
  EXPECT_EQ(resolveAbilityTemplateVars("Hit {dmg} and {Dmg}", m), "Hit 2d8 and 2d8");
  // The placeholder stays visible when the values cannot be read, so the sentence keeps its other
  // words.
  EXPECT_EQ(resolveAbilityTemplateVars("Hit {dmg}", Json::parse(R"({"level_values":"{bad"})")), "Hit {dmg}");
  // A requirements list that does not decode ends the summary.
  EXPECT_EQ(abilityRequirementsSummary(Json::parse(R"({"skill_requirements":"nope","ability_prerequisites":
      [{"ability_name":"A","min_level":1}]})")), std::nullopt);
  // A skill requirement that does not decode gives an empty string, unlike the ability summary
  // above, which gives an absent value.
  EXPECT_EQ(recipeSkillSummary(Json::parse(R"({"skill_requirement":"{broken"})")), "");
}

}  // namespace
}  // namespace tellwick::export_pdf
