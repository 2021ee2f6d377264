/*
 * Checks how a stat block's key and value pairs become display rows in the layout of a named game
 * system. Two helpers reduce the rows to plain text, in which a divider reads "—", and the tables
 * of expected values are written in that form. Blank data and randomly thinned data are run
 * through the templates to test what holds for any layout. Weights, colours and spacing, which
 * plain text loses, are compared on the rows themselves, and the parser of ability scores is
 * tested directly at the end.
 */
#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"

#include <gmock/gmock.h>

#include <random>

#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"

namespace tellwick::quick_insert {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = StatBlockRow::Kind;

QStringList texts(const std::vector<StatBlockRow>& rows) {
  QStringList out;
  for (const StatBlockRow& row : rows) out << row.plainText();
  return out;
}

// The layout follows from the `system` argument and not from a `_system` field, as the case
// passing "Dnd5e" with a `_system` of "dnd5e" shows: it takes the generic layout.
QStringList body(const StatBlockFieldList& fields, const QString& system) {
  return texts(buildStatBlockBody(fields, system));
}

const QStringList kLayouts = {"qob",    "dnd5e",    "dnd2024", "callOfCthulhu", "pathfinder2e", "worldOfDarknessV5",
                              "worldOfDarknessV5Spc", "werewolfW5", "hunterH5", "savageWorlds", "cypherSystem", "osr"};

TEST(StatBlockRendererTest, EmptyDataGivesNoRowsInEveryLayout) {
  QStringList names = kLayouts;
  // Two names that are not in the list above, so that the handling of unmatched names is held to
  // the same rule.
  names << "" << "Dnd5e";
  for (const QString& system : names) {
    SCOPED_TRACE(system.toStdString());
    EXPECT_THAT(body({}, system), IsEmpty());
    // Every key of every template, each with empty text; `_system` alone is set.
    StatBlockFieldList blank{{"_system", system}};
    // Adds the keys of all templates, not just this system's. The generic layout, which shows keys
    // it has no label for, therefore has to pass over blank ones too, and must not print `_system`
    // as a row.
    for (const StatBlockTemplate& t : statBlockTemplates()) {
      for (const StatBlockField& f : t.fields) blank.emplace_back(f.key, QString());
    }
    EXPECT_THAT(body(blank, system), IsEmpty());
  }
}

TEST(StatBlockRendererTest, NoLayoutEndsInADividerOrShowsTwoInARow) {
  // The seed is fixed and the standard defines this generator's sequence, so a failing round comes
  // up again on the next run.
  std::mt19937 random(20261217);
  for (const StatBlockTemplate& tmpl : statBlockTemplates()) {
    const QString system = statBlockSystemName(tmpl.system);
    SCOPED_TRACE(system.toStdString());
    for (int round = 0; round < 200; ++round) {
      StatBlockFieldList fields{{"_system", system}};
      for (const StatBlockField& f : tmpl.fields) {
        // Keeps about one field in three. Sparse data leaves whole sections empty, which is where
        // a divider could be left at the end or meet another one.
        if (random() % 3 != 0) continue;
        // Ability scores need pieces with a name and a value; a bare "x" would be skipped as a
        // piece without a value and the ability row would not appear.
        fields.emplace_back(f.key, f.type == StatBlockFieldType::abilityScores ? QStringLiteral("STR 3, DEX 4")
                                                                                : QStringLiteral("x"));
      }
      const std::vector<StatBlockRow> rows = buildStatBlockBody(fields, system);
      // `front` and `back` may not be called on an empty vector, and a round that kept no field
      // gives no rows.
      if (rows.empty()) continue;
      EXPECT_NE(rows.front().kind, Kind::divider);
      EXPECT_NE(rows.back().kind, Kind::divider);
      for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].kind == Kind::divider && rows[i - 1].kind == Kind::divider) << "row " << i;
      }
    }
  }
}

TEST(StatBlockRendererTest, LayoutsReadTheirSystemsValues) {
  // One block: the fields as stored, the system that lays them out and the plain text expected of
  // each row.
  struct Case {
    const char* name;
    const char* system;
    StatBlockFieldList fields;
    QStringList expected;
  };
  // Nine of the eleven pairs given, in three rows of three under their heading; A10 and A11 are
  // left out.
  QStringList elevenRows = {"Attributes", "A1 1 · A2 2 · A3 3", "A4 4 · A5 5 · A6 6", "A7 7 · A8 8 · A9 9"};
  // Rows follow the layout's order, whatever the order of the fields. Values are compared as exact
  // text: in qob a speed of "0" is hidden but " 0" is shown, in pathfinder2e "Common" is hidden
  // but "common" is shown, and in savageWorlds "Yes" makes a wild card while "yes" gives an extra.
  // The generic layout drops the name and blank values, and splits an unknown key at its capitals,
  // so shipTonnage becomes "ship Tonnage".
  const Case cases[] = {
      {"qob speed without the zero modes", "qob",
       {{"speed_ground", "6"}, {"speed_swim", "0"}, {"speed_fly", "0"}, {"speed_climb", "0"}}, {"Speed Ground 6"}},
      {"qob all speeds zero", "qob",
       {{"speed_ground", "0"}, {"speed_swim", "0"}, {"speed_fly", "0"}, {"speed_climb", "0"}}, {}},
      {"qob a blank before the zero is shown", "qob", {{"speed_ground", "6"}, {"speed_fly", " 0"}},
       {"Speed Ground 6, Fly  0"}},
      {"qob summary capitalises the size", "qob", {{"size", "medium"}, {"tier", "2"}, {"role", "ally"}},
       {"Medium | Tier 2 | ally"}},
      {"qob summary keeps a capital", "qob", {{"size", "Huge"}, {"tags", "beast"}}, {"Huge | beast"}},
      {"qob pools and sections", "qob",
       {{"attributes", "STR 5, CON 3"}, {"hema_health", "6"}, {"hema_mind", "4"}, {"resistances", "fire"},
        {"lore", "Old.\n\nVery old."}},
       {"STR 5  CON 3", "—", "Health 6 | Mind 4", "—", "Resistances fire", "—", "Lore", "Old.", "Very old."}},
      {"pf2e Common is hidden", "pathfinder2e", {{"rarity", "Common"}, {"creatureType", "Dragon"}}, {"Dragon"}},
      {"pf2e common in lower case is shown", "pathfinder2e", {{"rarity", "common"}, {"creatureType", "Dragon"}},
       {"[common] Dragon"}},
      {"pf2e summary with its level", "pathfinder2e",
       {{"rarity", "Rare"}, {"creatureType", "Dragon"}, {"additionalTraits", "Fire"}, {"level", "9"}},
       {"[Rare] Dragon Fire — Creature 9"}},
      {"pf2e saves and perception", "pathfinder2e",
       {{"perception", "+12"}, {"specialSenses", "darkvision"}, {"ac", "28"}, {"fortitude", "+19"}, {"will", "+15"}},
       {"Perception +12; darkvision", "—", "AC 28", "Fort +19, Will +15"}},
      {"savage worlds lower-case yes is an extra", "savageWorlds", {{"wildCard", "yes"}}, {"Extra"}},
      {"savage worlds wild card", "savageWorlds", {{"wildCard", "Yes"}, {"agility", "d8"}, {"vigor", "d6"}},
       {"Wild Card", "—", "Agi d8 · Vig d6"}},
      {"v5 eleven attribute pairs show nine", "worldOfDarknessV5",
       {{"attributes", "A1 1, A2 2, A3 3, A4 4, A5 5, A6 6, A7 7, A8 8, A9 9, A10 10, A11 11"}}, elevenRows},
      {"v5 summary", "worldOfDarknessV5", {{"concept", "Fixer"}, {"clan", "Ventrue"}, {"faction", "Camarilla"}},
       {"Fixer — Ventrue — (Camarilla)"}},
      {"another case of a name takes the generic layout", "Dnd5e",
       {{"_system", "dnd5e"}, {"name", "Wolf"}, {"savingThrows", "Dex +3"}, {"hp", ""}, {"shipTonnage", "40"}},
       {"Saving Throws: Dex +3", "ship Tonnage: 40"}},
      {"scores keep their value", "dnd5e", {{"abilities", "STR 14 (+2), DEX 12"}}, {"STR 14 (+2)  DEX 12"}},
      {"a piece without a value is skipped", "dnd5e", {{"abilities", "STR 10 (+0), DEX"}}, {"STR 10 (+0)"}},
      {"dnd5e summary, rows, abilities and sections in order", "dnd5e",
       {{"size", "Large"}, {"creatureType", "dragon"}, {"subtype", "chromatic"}, {"alignment", "chaotic evil"},
        {"ac", "15"}, {"abilities", "STR 19"}, {"senses", "darkvision 60 ft."}, {"sensesDetail", "passive Perception 13"},
        {"cr", "5"}, {"traits", "Keen Smell.\n \n  Amphibious."}},
       {"Large dragon (chromatic), chaotic evil", "—", "Armor Class 15", "—", "STR 19", "—",
        "Senses darkvision 60 ft., passive Perception 13", "Challenge 5", "—", "Traits", "Keen Smell.",
        "  Amphibious."}},
      {"dnd2024 short labels", "dnd2024", {{"ac", "12"}, {"hp", "7"}, {"cr", "1/8"}, {"lairXp", "50"}},
       {"AC 12", "HP 7", "—", "CR 1/8", "—", "Lair XP 50"}},
      {"dnd5e defences before the senses, languages and challenge", "dnd5e",
       {{"cr", "2"}, {"languages", "Common"}, {"conditionImmunities", "charmed"}, {"damageImmunities", "poison"},
        {"damageResistances", "cold"}, {"damageVulnerabilities", "fire"}, {"senses", "darkvision 60 ft."}},
       {"Damage Vulnerabilities fire", "Damage Resistances cold", "Damage Immunities poison",
        "Condition Immunities charmed", "Senses darkvision 60 ft.", "Languages Common", "Challenge 2"}},
      {"dnd2024 defences, then gear and habitat after the challenge", "dnd2024",
       {{"habitat", "Forest"}, {"gear", "Spear"}, {"cr", "1"}, {"vulnerabilities", "fire"},
        {"resistances", "cold"}, {"immunities", "poison"}},
       {"Immunities poison", "Resistances cold", "Vulnerabilities fire", "CR 1", "Gear Spear", "Habitat Forest"}},
      {"call of cthulhu", "callOfCthulhu",
       {{"occupation", "Professor"}, {"characteristics", "STR 50"}, {"hp", "11"}, {"san", "60"}, {"build", "0"},
        {"attacksPerRound", "1"}},
       {"Professor", "—", "STR 50", "HP 11 · SAN 60", "Build 0", "Attacks/Round 1"}},
      {"cypher summary", "cypherSystem", {{"level", "4"}, {"targetNumber", "12"}, {"health", "12"}},
       {"Level 4 (target 12)", "—", "Health 12"}},
      {"osr", "osr", {{"alignment", "Chaotic"}, {"thaco", "19"}, {"morale", "8"}, {"saveAs", "F1"}, {"numberAppearing", "2d4"}},
       {"Chaotic", "—", "THAC0 19", "—", "Morale 8 | Save F1", "No. Appearing 2d4"}},
      {"v5 spc", "worldOfDarknessV5Spc", {{"physicalPool", "5"}, {"mentalPool", "3"}, {"notableMerits", "Resources"}},
       {"Physical 5 | Mental 3", "—", "Notable Merits/Flaws", "Resources"}},
      {"werewolf", "werewolfW5", {{"tribe", "Glass Walkers"}, {"auspice", "Ragabash"}, {"rage", "3"}},
       {"Glass Walkers — Ragabash", "—", "Rage 3"}},
      {"hunter", "hunterH5", {{"creed", "Entrepreneurial"}, {"drive", "Curiosity"}, {"desperation", "2"}},
       {"Entrepreneurial — Drive: Curiosity", "—", "Desperation 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The text after `<<` is built when the comparison fails, and puts the actual rows on one
    // line.
    EXPECT_EQ(body(c.fields, c.system), c.expected) << body(c.fields, c.system).join(" / ").toStdString();
  }
}

TEST(StatBlockRendererTest, RowsCarryTheirWeightsColoursAndSpacing) {
  const std::vector<StatBlockRow> rows = buildStatBlockBody(
      {{"alignment", "Chaotic"}, {"ac", "7"}, {"morale", "8"}, {"saveAs", "F1"}, {"specialAbilities", "Fly."}}, "osr");
  // Five fields give eight rows: summary, divider, AC, divider, morale with save, divider, section
  // header and its text. The assertion stops the test before the indices below could run past the
  // end.
  ASSERT_EQ(rows.size(), 8u);
  const StatBlockRow& summary = rows[0];
  EXPECT_THAT(summary.runs, ElementsAre(StatBlockRun{"Chaotic", 400, true, StatBlockRun::Colour::secondary}));
  EXPECT_EQ(summary.spaceBelow, 4);
  EXPECT_EQ(rows[1].kind, Kind::divider);
  // The label and its value are separate runs, so they can differ in weight, and the blank between
  // them belongs to the label.
  EXPECT_THAT(rows[2].runs, ElementsAre(StatBlockRun{"AC ", 700}, StatBlockRun{"7"}));
  EXPECT_EQ(rows[2].spaceBelow, 2);
  // The separator is a run of its own in the secondary colour, so it does not take on the weight
  // of the label after it.
  EXPECT_THAT(rows[4].runs, ElementsAre(StatBlockRun{"Morale ", 700}, StatBlockRun{"8"},
                                        StatBlockRun{" | ", 400, false, StatBlockRun::Colour::secondary},
                                        StatBlockRun{"Save ", 700}, StatBlockRun{"F1"}));
  const StatBlockRow& header = rows[6];
  EXPECT_THAT(header.runs, ElementsAre(StatBlockRun{"Special Abilities", 700, true}));
  EXPECT_EQ(header.spaceAbove, 4);
  EXPECT_EQ(header.spaceBelow, 2);

  const std::vector<StatBlockRow> abilities = buildStatBlockBody({{"abilities", "STR 14 (+2), DEX 12"}}, "dnd5e");
  // A block with scores alone gives one row, with no divider around it.
  ASSERT_EQ(abilities.size(), 1u);
  EXPECT_EQ(abilities[0].kind, Kind::abilities);
  // This kind of row keeps its content in `abilities`, with name and value apart. Each piece is
  // cut at its first blank, so the modifier stays with the value: "STR 14 (+2)" gives "STR" and
  // "14 (+2)".
  EXPECT_THAT(abilities[0].abilities,
              ElementsAre(StatBlockAbilityItem{"STR", "14 (+2)"}, StatBlockAbilityItem{"DEX", "12"}));
  EXPECT_EQ(abilities[0].spaceAbove, 2);
}

TEST(StatBlockRendererTest, AbilityScoresParseByPiecesAndBlanks) {
  using Pairs = std::vector<std::pair<QString, QString>>;
  EXPECT_EQ(parseAbilityScores("STR 14 (+2), DEX 12"), (Pairs{{"STR", "14 (+2)"}, {"DEX", "12"}}));
  // Pieces end at a comma followed by a blank. "STR  10" loses its extra blank, "DEX" has no value
  // and is dropped along with the empty piece, and "CON 3,WIS 4" has no blank after its comma, so
  // it stays one piece with the value "3,WIS 4".
  EXPECT_EQ(parseAbilityScores("STR  10, DEX, , CON 3,WIS 4"), (Pairs{{"STR", "10"}, {"CON", "3,WIS 4"}}));
  EXPECT_EQ(parseAbilityScores(""), Pairs{});
  EXPECT_EQ(systemDisplayName("pathfinder2e"), "PF2e");
  // A name without a display form comes back as it was given.
  EXPECT_EQ(systemDisplayName("gurps"), "gurps");
}

}  // namespace
}  // namespace tellwick::quick_insert
