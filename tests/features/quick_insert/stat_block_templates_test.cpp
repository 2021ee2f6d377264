/*
 * Compares the stat block template table with copies of the expected data kept in the tests. One
 * test walks the systems and checks title, key order, ability score field and options, the next
 * compares the opening fields of the qob template in full, and the last checks how a field key
 * becomes a label. The tests share no state and read the templates through statBlockTemplates()
 * and templateForSystem(). A deliberate change to a key, its position or a title therefore has to
 * be made here as well.
 */
#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"

#include <gmock/gmock.h>

namespace tellwick::quick_insert {
namespace {

using Type = StatBlockFieldType;

// Keeps the order and any repeats of the fields, so comparing the result also catches a moved or
// doubled field, not just a missing one.
QStringList keysOf(const StatBlockTemplate& t) {
  QStringList keys;
  for (const StatBlockField& f : t.fields) keys << f.key;
  return keys;
}

// Works from one row per system, looks the template up by system and compares it with the row.
// SCOPED_TRACE adds the title to a failure, which otherwise wouldn't show the row it came from.
TEST(StatBlockTemplatesTest, EverySystemHasItsTitleKeysAndAbilityField) {
  struct Case {
    StatBlockSystem system;
    const char* title;
    const char* keys;  // after "name"
    // Null marks a system whose template has no field of type abilityScores.
    const char* abilityField;
  };
  // The compiler joins adjacent literals without a separator, so a piece that is continued must
  // end in a space. Without the one after "speed_fly", the list would hold the single key
  // "speed_flyspeed_climb".
  const Case cases[] = {
      {StatBlockSystem::qob, "Quests of Brightmoor Stat Block",
       "size tier tags role attributes hema_health hema_energy hema_mind hema_aura speed_ground speed_swim speed_fly "
       "speed_climb resistances vulnerabilities condition_immunities damage_types notable_abilities equipment_hints "
       "skill_hints lore",
       "attributes"},
      {StatBlockSystem::callOfCthulhu, "Call of Cthulhu 7e Stat Block",
       "occupation characteristics hp mp san luck damageBonus build moveRate dodge attacksPerRound armor skills attacks "
       "sanityLoss spells special notes",
       "characteristics"},
      {StatBlockSystem::cypherSystem, "Cypher System Stat Block",
       "level targetNumber health damageInflicted armor movement modifications combat interaction use loot gmIntrusion",
       nullptr},
      {StatBlockSystem::dnd5e, "Dungeons & Dragons 5e Stat Block",
       "size creatureType subtype alignment ac hp speed abilities savingThrows skills damageVulnerabilities "
       "damageResistances damageImmunities conditionImmunities senses sensesDetail languages cr traits actions "
       "bonusActions reactions legendaryActions mythicActions",
       "abilities"},
      {StatBlockSystem::dnd2024, "Dungeons & Dragons 5.5e Stat Block",
       "size creatureType subtype alignment ac hp speed initiative abilities savingThrows skills immunities resistances "
       "vulnerabilities senses sensesDetail languages cr gear habitat traits actions bonusActions reactions "
       "legendaryActions lairXp",
       "abilities"},
      {StatBlockSystem::hunterH5, "Hunter: The Reckoning H5 NPC",
       "creed drive attributes physicalSkills socialSkills mentalSkills health willpower desperation edges perks "
       "touchstones notes",
       "attributes"},
      {StatBlockSystem::osr, "Old School Essentials Stat Block",
       "alignment ac hd hp attacks thaco movement morale saveAs xp numberAppearing treasureType specialAbilities",
       nullptr},
      {StatBlockSystem::pathfinder2e, "Pathfinder 2e Creature",
       "rarity creatureType additionalTraits level size perception specialSenses languages skills abilities items ac "
       "fortitude reflex will hp immunities weaknesses resistances speed strikes spells abilities_special notes",
       "abilities"},
      {StatBlockSystem::savageWorlds, "Savage Worlds Stat Block",
       "wildCard agility smarts spirit strength vigor skills pace parry toughness edges hindrances gear "
       "specialAbilities powers",
       nullptr},
      {StatBlockSystem::worldOfDarknessV5, "Vampire: The Masquerade V5 NPC",
       "concept clan faction generation bloodPotency predatorType attributes physicalSkills socialSkills mentalSkills "
       "disciplines health willpower humanity hunger advantages flaws weapons notes",
       "attributes"},
      {StatBlockSystem::worldOfDarknessV5Spc, "VtM V5 Simplified NPC (SPC)",
       "concept physicalPool socialPool mentalPool exceptionalPools health willpower bloodPotency hunger disciplines "
       "notableMerits notes",
       nullptr},
      {StatBlockSystem::werewolfW5, "Werewolf: The Apocalypse W5 NPC",
       "tribe auspice attributes physicalSkills socialSkills mentalSkills rage health willpower renown gifts rites "
       "forms notes",
       "attributes"},
  };
  // Together with the lookup of each row, this makes a template added without a row fail. It
  // asserts because the rows can't be trusted to cover the table once the sizes differ.
  ASSERT_EQ(statBlockTemplates().size(), std::size(cases));
  // The position in the table matters here: qob has to stay the first entry.
  EXPECT_EQ(statBlockTemplates().front().system, StatBlockSystem::qob);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const StatBlockTemplate* t = templateForSystem(c.system);
    // The pointer is dereferenced below, so a missing template ends the whole test, and the rows
    // after it aren't checked.
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->system, c.system);
    EXPECT_EQ(t->title, QString::fromUtf8(c.title));
    // split(' ') keeps empty parts, so two spaces in a row would give an empty key and a mismatch.
    // "name" is put in front because the rows leave it out.
    EXPECT_EQ(keysOf(*t), QStringList{"name"} + QString::fromLatin1(c.keys).split(' '));
    // Collected as a list instead of a flag, so a second ability score field in one template fails
    // too.
    QStringList abilityFields;
    for (const StatBlockField& f : t->fields) {
      EXPECT_FALSE(f.label.isEmpty()) << f.key.toStdString();
      if (f.type == Type::abilityScores) abilityFields << f.key;
      // Only the choice kinds carry options.
      const bool choice = f.type == Type::dropdown || f.type == Type::multiChip || f.type == Type::leveledMultiChip;
      // Holds in both directions: a dropdown without options fails, and so does a text or number
      // field that has some.
      EXPECT_EQ(choice, !f.options.isEmpty()) << f.key.toStdString();
    }
    EXPECT_EQ(abilityFields, c.abilityField ? QStringList{c.abilityField} : QStringList{});
  }
}

// Pins the first 13 fields in full. The qob fields after them are covered by key, label and
// options in the test above, but not by default value or hint.
TEST(StatBlockTemplatesTest, TheQuestsTemplateBeginsWithItsFixedFields) {
  // An empty {} means "no value" for the default and the hint, but an empty list for the options.
  // Labels are read as UTF-8.
  const auto f = [](const char* key, const char* label, Type type, std::optional<QString> def, bool required,
                    QStringList options, std::optional<QString> hint) {
    return StatBlockField{key, QString::fromUtf8(label), type, std::move(def), required, std::move(options),
                          std::move(hint)};
  };
  const std::vector<StatBlockField> expected = {
      f("name", "Name", Type::text, {}, true, {}, "Creature or NPC name"),
      f("size", "Size", Type::dropdown, "medium", true, {"tiny", "small", "medium", "large", "huge", "gargantuan"}, {}),
      f("tier", "Tier", Type::dropdown, "1", true, {"1", "2", "3", "4"},
        "1=Mundane, 2=Capable, 3=Formidable, 4=Legendary"),
      f("tags", "Tags", Type::text, {}, false, {}, "e.g. beast, undead, construct, magical"),
      f("role", "Role", Type::dropdown, "other", false,
        {"quest-giver", "antagonist", "ally", "shopkeeper", "mentor", "authority", "background", "other"}, {}),
      f("attributes", "Attributes", Type::abilityScores, {}, true, {}, "8 attributes, values 1-10"),
      f("hema_health", "Health Pool", Type::number, "6", true, {}, QString::fromUtf8("Segments (×10 = max HP)")),
      f("hema_energy", "Energy Pool", Type::number, "4", true, {}, "Segments"),
      f("hema_mind", "Mind Pool", Type::number, "4", true, {}, "Segments"),
      f("hema_aura", "Aura Pool", Type::number, "4", true, {}, "Segments"),
      f("speed_ground", "Ground Speed", Type::number, "6", true, {}, "Spaces"),
      f("speed_swim", "Swim Speed", Type::number, "0", false, {}, "Spaces (0 = none)"),
      f("speed_fly", "Fly Speed", Type::number, "0", false, {}, "Spaces (0 = none)"),
  };
  const auto& fields = templateForSystem(StatBlockSystem::qob)->fields;
  // Guards the indexing below. It is "at least" because the template goes on after speed_fly.
  ASSERT_GE(fields.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].key.toStdString());
    EXPECT_EQ(fields[i], expected[i]);  // key, label, type, options
    // Default, required flag and hint are compared separately, so a difference in one of them is
    // reported by itself.
    EXPECT_EQ(fields[i].defaultValue, expected[i].defaultValue);
    EXPECT_EQ(fields[i].required, expected[i].required);
    EXPECT_EQ(fields[i].hint, expected[i].hint);
  }
}

// A table entry wins over the split: "fortitude" gives "Fort", which no splitting could produce.
// Otherwise a space goes between a lower-case letter and a capital, so "ShipTonnageXL" becomes
// "Ship Tonnage XL" with its final capitals kept together. The first letter isn't raised ("ship
// Tonnage"), and neither an underscore nor a digit before a capital causes a split.
TEST(StatBlockTemplatesTest, FieldLabelsComeFromTheTableElseFromTheCaseSplit) {
  const std::pair<const char*, const char*> cases[] = {
      {"ac", "AC"},
      {"additionalTraits", "Traits"},
      {"abilities_special", "Special Abilities"},
      {"attacksPerRound", "Attacks/Round"},
      {"lairXp", "Lair XP"},
      {"fortitude", "Fort"},
      {"shipTonnage", "ship Tonnage"},
      {"ShipTonnageXL", "Ship Tonnage XL"},
      {"warp_core2Rating", "warp_core2Rating"},
      {"cargo", "cargo"},
      {"", ""},
  };
  for (const auto& [key, label] : cases) EXPECT_EQ(fieldLabel(QString::fromLatin1(key)), QString::fromLatin1(label)) << key;
}

}  // namespace
}  // namespace tellwick::quick_insert
