/*
 * Feeds fenced div nodes to the block serializer and compares the type, text and metadata of the
 * single block that comes back. The first class picks the kind, the attributes fill named fields,
 * and the inner text is split by line into descriptions, labelled fields and lists. One helper
 * wraps classes, attributes and inner text into a node and returns the block, which the table of
 * cases then checks. The stat block test also reads a document from a resource file.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "features/export/domain/serializers/document_to_blocks_serializer.h"
#include "platform/json/json.h"

namespace tellwick::exporting {
namespace {

ExportBlock fenced(const Json& classes, const Json& attributes, const char* inner) {
  const Json node{{"type", "quarto_fenced_div"}, {"classes", classes}, {"attributes", attributes},
                  {"innerContent", inner}};
  // Goes through serializeDecoded with a bare array of nodes, so no JSON text is parsed here. A
  // count other than one is reported as a failure, and a default block stands in for an empty
  // result because front() on an empty vector is undefined.
  const auto blocks = DocumentToBlocksSerializer(WritingLayoutType::prose, false).serializeDecoded(Json::array({node}));
  EXPECT_EQ(blocks.size(), 1u);
  return blocks.empty() ? ExportBlock() : blocks.front();
}

TEST(FencedTabletopBlocks, Kinds) {
  struct Case {
    const char* name;
    Json classes;
    Json attributes;
    const char* inner;
    const char* type;
    const char* text;
    const char* metadata;
  };
  // In the item, a line wholly in single asterisks becomes flavour text and the last one wins, so
  // "x" replaces the line about Ann, while a bare "**" stays in the description. In the recipe, "-
  // 2x Carrot" gives quantity 2, "(tool)" marks the pot as not consumed, and "- a pinch of salt"
  // has no count, so it joins the description. In the hazard, detection takes just its own line
  // and "Break a leg." after it goes back to the effect, whereas the spell's scaling runs on to
  // the end.
  const Case cases[] = {
      {"no classes", Json::array(), Json{{"id", "x"}}, "  Plain {@npc a_1|Ann}.  ", "paragraph", "Plain Ann.",
       R"({"id":"x"})"},
      {"only the first class counts", Json{"note", "stat-block"}, Json::object(), "| STR | 8 |", "paragraph",
       "| STR | 8 |", "{}"},
      {"item", Json{"item"}, Json{{"name", "Lamp"}, {"type", "gear"}},
       "Bright.\n**\n*Old {@npc a_1|Ann} used it*\n*x*", "itemBlock", "Lamp",
       R"({"name":"Lamp","rarity":"","item_type":"gear","description":"Bright.\n**","flavor_text":"x"})"},
      {"ability", Json{"ability"}, Json{{"name", "Dash"}}, " Run. ", "abilityBlock", "Dash",
       R"({"name":"Dash","usage_type":"","speed_type":"","effect":"Run."})"},
      {"quest without other text", Json{"quest"}, Json{{"name", "Q"}}, "1. Find it\n2.  Bring it", "questBlock", "Q",
       R"({"name":"Q","quest_type":"","tasks":"[{\"description\":\"Find it\"},{\"description\":\"Bring it\"}]"})"},
      {"recipe", Json{"recipe"}, Json{{"name", "Stew"}},
       "Hearty.\n**Ingredients:**\n- 2x Carrot\n- 1x Pot (tool)\n- a pinch of salt\nSimmer.\n**Output:** 3x Bowl",
       "recipeBlock", "Stew",
       R"({"name":"Stew","difficulty":"","description":"Hearty.\n- a pinch of salt\nSimmer.",)"
       R"("ingredients":"[{\"quantity\":2,\"item_name\":\"Carrot\",\"is_consumed\":true},)"
       R"({\"quantity\":1,\"item_name\":\"Pot\",\"is_consumed\":false}]","output_item":"Bowl","output_quantity":"3"})"},
      {"affiliation", Json{"affiliation"}, Json{{"name", "Guild"}}, "", "affiliationBlock", "Guild",
       R"({"affiliation_name":"Guild","affiliation_type":"","change":"0"})"},
      {"room entry", Json{"room-entry"}, Json{{"name", "Crypt"}},
       "> Cold air.\nDust.\n**Monsters:** Rats\n**Monsters:** Bats", "roomEntry", "Crypt",
       R"({"roomName":"Crypt","readAloud":"Cold air.","description":"Dust.","monsters":"Bats"})"},
      {"npc dialogue default", Json{"npc-dialogue"}, Json::object(), "Halt!", "npcDialogue", "Halt!",
       R"({"npcName":"NPC"})"},
      {"gm note default", Json{"gm-note"}, Json::object(), "Secret.", "dmNote", "Secret.", R"({"gmTitle":"GM Note"})"},
      {"random table with header and separator", Json{"random-table"}, Json::object(),
       "| d6 | Result |\n|:--|--:|\n| 1 | Gold |\n| 2 | Gems |\n| 3 | Nothing |", "randomTable", "",
       R"({"title":"","dieType":"d6","rows":"[\"Gold\",\"Gems\",\"Nothing\"]"})"},
      {"encounter", Json{"encounter"}, Json{{"name", "{@npc o_1|Ogres}"}, {"tier", "2"}},
       "**Creatures:** 3 ogres\nAmbush.", "encounterBlock", "Ogres",
       R"({"tier":"2","creatures":"3 ogres","description":"Ambush."})"},
      {"read aloud", Json{"read-aloud"}, Json{{"tone", "grim"}}, "It is dark.", "readAloudBox", "It is dark.",
       R"({"tone":"grim"})"},
      {"skill check", Json{"skill-check"}, Json{{"skill", "Stealth"}, {"dc", "12"}}, "Sneak past.", "skillCheck",
       "Sneak past.", R"({"skill":"Stealth","dc":"12","description":"Sneak past."})"},
      {"spell", Json{"spell"}, Json{{"name", "Spark"}, {"level", "1"}},
       "Zap.\n**At Higher Levels:** More zap.\nEven more.", "spellBlock", "Spark",
       R"({"name":"Spark","spell_level":"1","description":"Zap.","scaling":"More zap.\nEven more."})"},
      {"hazard", Json{"hazard"}, Json{{"name", "Pit"}},
       "Deep.\n**Effect:** Fall.\n**Detection:** DC 10\nBreak a leg.", "hazardBlock", "Pit",
       R"({"name":"Pit","detection":"DC 10","effect":"Fall.\nBreak a leg.","description":"Deep."})"},
      {"feat", Json{"feat"}, Json{{"name", "Tough"}, {"level", "2"}},
       "Hardy.\n**Prerequisites:** Con 13\n**Special:** Twice.\nStacks.", "featBlock", "Tough",
       R"({"name":"Tough","feat_level":"2","prerequisites":"Con 13","description":"Hardy.",)"
       R"("special":"Twice.\nStacks."})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ExportBlock b = fenced(c.classes, c.attributes, c.inner);
    EXPECT_EQ(exportBlockTypeName(b.type), c.type);
    EXPECT_EQ(b.text, QString::fromUtf8(c.text));
    // Comparing the dumped text fixes key order and value kinds as well: quantity is the number 2
    // inside ingredients, yet output_quantity is the string "3". The lists in tasks, ingredients
    // and rows are strings that hold JSON of their own.
    EXPECT_EQ(dumpJson(b.metadata), c.metadata);
    EXPECT_TRUE(b.spans.empty());
  }
}

TEST(FencedTabletopBlocks, StatBlockTableKeepsOnlyRealRows) {
  QFile file(":/export/fixtures/stat_block_table.json");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto blocks =
      DocumentToBlocksSerializer(WritingLayoutType::prose, false).serialize(file.readAll().toStdString()).value();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].type, ExportBlockType::statBlock);
  EXPECT_EQ(blocks[0].text, "goblin_boss");
  EXPECT_EQ(dumpJson(blocks[0].metadata),
            R"({"name":"goblin_boss","STR":"8","DEX":"14","_system":"dnd5e"})");
  // A name attribute wins over the table's row.
  const ExportBlock named = fenced(Json{"stat-block"}, Json{{"name", "Boss"}}, "| name | Minion |");
  EXPECT_EQ(named.text, "Boss");
  // The losing row leaves no trace in the metadata, and _system is written even when the
  // attributes give none, as an empty string.
  EXPECT_EQ(dumpJson(named.metadata), R"({"name":"Boss","_system":""})");
}

}  // namespace
}  // namespace tellwick::exporting
