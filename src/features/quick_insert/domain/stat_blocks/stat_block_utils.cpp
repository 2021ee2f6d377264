/*
 * Holds the built-in stat-block templates, the labels of their data keys and the helpers for
 * ability scores. Each template is written as a list of short Def rows, which makeTemplate turns
 * into full fields, asking fieldLabel for a label where the row gives none. The label table and
 * the finished templates are each built once, on first use, and never change afterwards, so
 * callers may hold references and pointers to templates. The ability helpers stand apart: one
 * splits a stored score text into pairs, the other lists a system's labels.
 */
#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"

#include <QHash>
#include <QRegularExpression>

#include <initializer_list>

namespace tellwick::quick_insert {

namespace {

using Type = StatBlockFieldType;

// The labels of the data keys. The first group is fixed; the rest name the
// keys of the built-in templates that the first group leaves out.
const QHash<QString, QString>& labelTable() {
  // The table is filled by a lambda run on the first call; later calls return the same object.
  // fieldLabel depends on that, since it compares iterators obtained from two calls.
  static const QHash<QString, QString> table = [] {
    const std::initializer_list<std::pair<const char*, const char*>> pairs = {
        {"sizeTypeAlignment", "Size/Type/Alignment"},
        {"size", "Size"},
        {"creatureType", "Type"},
        {"subtype", "Subtype"},
        {"alignment", "Alignment"},
        {"ac", "AC"},
        {"hp", "HP"},
        {"speed", "Speed"},
        {"abilities", "Abilities"},
        {"savingThrows", "Saving Throws"},
        {"skills", "Skills"},
        {"damageVulnerabilities", "Damage Vulnerabilities"},
        {"damageResistances", "Damage Resistances"},
        {"damageImmunities", "Damage Immunities"},
        {"conditionImmunities", "Condition Immunities"},
        {"immunities", "Immunities"},
        {"resistances", "Resistances"},
        {"vulnerabilities", "Vulnerabilities"},
        {"senses", "Senses"},
        {"sensesDetail", "Senses Detail"},
        {"languages", "Languages"},
        {"cr", "CR"},
        {"traits", "Traits"},
        {"actions", "Actions"},
        {"bonusActions", "Bonus Actions"},
        {"reactions", "Reactions"},
        {"legendaryActions", "Legendary Actions"},
        {"mythicActions", "Mythic Actions"},
        {"initiative", "Initiative"},
        {"gear", "Gear"},
        {"habitat", "Habitat"},
        {"lairXp", "Lair XP"},
        {"characteristics", "Characteristics"},
        {"mp", "MP"},
        {"san", "SAN"},
        {"luck", "Luck"},
        {"damageBonus", "Damage Bonus"},
        {"build", "Build"},
        {"moveRate", "Move Rate"},
        {"dodge", "Dodge"},
        {"attacksPerRound", "Attacks/Round"},
        {"armor", "Armor"},
        {"attacks", "Attacks"},
        {"sanityLoss", "Sanity Loss"},
        {"spells", "Spells"},
        {"special", "Special"},
        {"occupation", "Occupation"},
        {"level", "Level"},
        {"rarity", "Rarity"},
        {"additionalTraits", "Traits"},
        {"perception", "Perception"},
        {"specialSenses", "Senses"},
        {"items", "Items"},
        {"fortitude", "Fort"},
        {"reflex", "Ref"},
        {"will", "Will"},
        {"weaknesses", "Weaknesses"},
        {"strikes", "Strikes"},
        {"abilities_special", "Special Abilities"},
        {"concept", "Concept"},
        {"clan", "Clan"},
        {"generation", "Generation"},
        {"bloodPotency", "Blood Potency"},
        {"predatorType", "Predator Type"},
        {"faction", "Faction"},
        {"attributes", "Attributes"},
        {"physicalSkills", "Physical Skills"},
        {"socialSkills", "Social Skills"},
        {"mentalSkills", "Mental Skills"},
        {"disciplines", "Disciplines"},
        {"health", "Health"},
        {"willpower", "Willpower"},
        {"humanity", "Humanity"},
        {"hunger", "Hunger"},
        {"advantages", "Advantages"},
        {"flaws", "Flaws"},
        {"weapons", "Weapons"},
        {"physicalPool", "Physical Pool"},
        {"socialPool", "Social Pool"},
        // The built-in templates' other keys.
        {"name", "Name"},
        {"tier", "Tier"},
        {"tags", "Tags"},
        {"role", "Role"},
        {"hema_health", "Health Pool"},
        {"hema_energy", "Energy Pool"},
        {"hema_mind", "Mind Pool"},
        {"hema_aura", "Aura Pool"},
        {"speed_ground", "Ground Speed"},
        {"speed_swim", "Swim Speed"},
        {"speed_fly", "Fly Speed"},
        {"speed_climb", "Climb Speed"},
        {"condition_immunities", "Condition Immunities"},
        {"damage_types", "Damage Types"},
        {"notable_abilities", "Notable Abilities"},
        {"equipment_hints", "Equipment"},
        {"skill_hints", "Skills"},
        {"lore", "Lore"},
        {"notes", "Notes"},
        {"targetNumber", "Target Number"},
        {"damageInflicted", "Damage Inflicted"},
        {"movement", "Movement"},
        {"modifications", "Modifications"},
        {"combat", "Combat"},
        {"interaction", "Interaction"},
        {"use", "Use"},
        {"loot", "Loot"},
        {"gmIntrusion", "GM Intrusion"},
        {"creed", "Creed"},
        {"drive", "Drive"},
        {"desperation", "Desperation"},
        {"edges", "Edges"},
        {"perks", "Perks"},
        {"touchstones", "Touchstones"},
        {"hd", "HD"},
        {"thaco", "THAC0"},
        {"morale", "Morale"},
        {"saveAs", "Save As"},
        {"xp", "XP"},
        {"numberAppearing", "No. Appearing"},
        {"treasureType", "Treasure Type"},
        {"specialAbilities", "Special Abilities"},
        {"wildCard", "Wild Card"},
        {"agility", "Agility"},
        {"smarts", "Smarts"},
        {"spirit", "Spirit"},
        {"strength", "Strength"},
        {"vigor", "Vigor"},
        {"pace", "Pace"},
        {"parry", "Parry"},
        {"toughness", "Toughness"},
        {"hindrances", "Hindrances"},
        {"powers", "Powers"},
        {"mentalPool", "Mental Pool"},
        {"exceptionalPools", "Exceptional Pools"},
        {"notableMerits", "Notable Merits"},
        {"tribe", "Tribe"},
        {"auspice", "Auspice"},
        {"rage", "Rage"},
        {"renown", "Renown"},
        {"gifts", "Gifts"},
        {"rites", "Rites"},
        {"forms", "Forms"},
    };
    QHash<QString, QString> out;
    // Keys are read as Latin-1 and labels as UTF-8, so a label may hold any character. insert
    // replaces an existing entry: a key listed twice would keep the later label.
    for (const auto& [key, label] : pairs) out.insert(QString::fromLatin1(key), QString::fromUtf8(label));
    return out;
  }();
  return table;
}

// One field; the label is the key's own unless given.
struct Def {
  // The templates fill these members by position, so reordering them or adding one in the middle
  // changes what every row means. To reach a late member a row has to fill the earlier ones, which
  // is why some rows carry nullptr or {} in between.
  const char* key;
  // This default and the next let a row with nothing but a key, such as {"occupation"}, stand for
  // an optional text field.
  Type type = Type::text;
  bool required = false;
  // A null pointer means no default at all; an empty literal would instead store an empty text as
  // the default.
  const char* defaultValue = nullptr;
  QStringList options{};
  const char* hint = nullptr;
  // Takes the place of the key's label in this one template. "ac" is "AC" in the label table, yet
  // the D&D rows call it "Armor Class", so a template field's label can differ from what
  // fieldLabel returns for its key.
  const char* label = nullptr;
};

// Copies the rows one by one in the given order, which becomes the order of the dialog and of the
// stored entries. Neither repeated keys nor a default missing from the options are checked for, so
// the rows have to get both right.
StatBlockTemplate makeTemplate(StatBlockSystem system, const char* title, const std::vector<Def>& defs) {
  StatBlockTemplate t;
  t.system = system;
  t.title = QString::fromUtf8(title);
  for (const Def& d : defs) {
    StatBlockField f;
    f.key = QString::fromLatin1(d.key);
    // Only a null label falls back to the key's own. For {"moveRate"} the table gives "Move Rate";
    // a key it lacks would be split at its capitals.
    f.label = d.label ? QString::fromUtf8(d.label) : fieldLabel(f.key);
    f.type = d.type;
    f.required = d.required;
    if (d.defaultValue) f.defaultValue = QString::fromUtf8(d.defaultValue);
    f.options = d.options;
    if (d.hint) f.hint = QString::fromUtf8(d.hint);
    // The field is moved because it is rebuilt from scratch on the next turn of the loop.
    t.fields.push_back(std::move(f));
  }
  return t;
}

// The row that opens all twelve templates, so each block has a required name under the same key.
// It returns a fresh Def that goes straight into a template's list.
Def name(const char* hint = "Creature or NPC name") { return {"name", Type::text, true, nullptr, {}, hint}; }

// Only the shared D&D rows use this list. The Quests of Brightmoor sizes are in lower case and the
// Pathfinder ones are written out in their template, so an edit here reaches neither. The default
// "Medium" has to stay spelt as it is here to remain one of the choices.
const QStringList kSizes{"Tiny", "Small", "Medium", "Large", "Huge", "Gargantuan"};
const QStringList kDndTypes{"Aberration", "Beast",     "Celestial", "Construct", "Dragon",    "Elemental", "Fey",
                            "Fiend",      "Giant",     "Humanoid",  "Monstrosity", "Ooze",    "Plant",     "Undead"};
// Offered for resistances, vulnerabilities and damage types alike. Chosen options are stored
// joined by ", ", so an option must not contain that separator itself, or the stored text could no
// longer be split back into the same choices.
const QStringList kQobDamage{"physical", "fire", "cold", "lightning", "poison", "psychic", "radiant", "necrotic"};
const QStringList kQobConditions{"poisoned",  "stunned",   "frightened", "charmed",
                                 "paralyzed", "blinded",   "deafened",   "restrained"};

// Adds the templates in the order of the enumeration, one per system. Lookup goes by the system
// and not by position, so moving a block changes only the order in which the list is shown; a
// second template for the same system would never be found by templateForSystem.
std::vector<StatBlockTemplate> buildTemplates() {
  std::vector<StatBlockTemplate> out;
  // This system's newer keys use underscores ("hema_health", "speed_ground"), and their labels
  // come from the table, since fieldLabel doesn't split at underscores. The health pool counts
  // segments: by the hint, the default of 6 stands for 60 maximum HP. The dropdown defaults
  // "medium", "1" and "other" each match an option letter for letter.
  out.push_back(makeTemplate(
      StatBlockSystem::qob, "Quests of Brightmoor Stat Block",
      {name(),
       {"size", Type::dropdown, true, "medium", {"tiny", "small", "medium", "large", "huge", "gargantuan"}},
       {"tier", Type::dropdown, true, "1", {"1", "2", "3", "4"}, "1=Mundane, 2=Capable, 3=Formidable, 4=Legendary"},
       {"tags", Type::text, false, nullptr, {}, "e.g. beast, undead, construct, magical"},
       {"role",
        Type::dropdown,
        false,
        "other",
        {"quest-giver", "antagonist", "ally", "shopkeeper", "mentor", "authority", "background", "other"}},
       {"attributes", Type::abilityScores, true, nullptr, {}, "8 attributes, values 1-10"},
       {"hema_health", Type::number, true, "6", {}, "Segments (×10 = max HP)"},
       {"hema_energy", Type::number, true, "4", {}, "Segments"},
       {"hema_mind", Type::number, true, "4", {}, "Segments"},
       {"hema_aura", Type::number, true, "4", {}, "Segments"},
       {"speed_ground", Type::number, true, "6", {}, "Spaces"},
       {"speed_swim", Type::number, false, "0", {}, "Spaces (0 = none)"},
       {"speed_fly", Type::number, false, "0", {}, "Spaces (0 = none)"},
       {"speed_climb", Type::number, false, "0", {}, "Spaces (0 = none)"},
       {"resistances", Type::multiChip, false, nullptr, kQobDamage},
       {"vulnerabilities", Type::multiChip, false, nullptr, kQobDamage},
       {"condition_immunities", Type::multiChip, false, nullptr, kQobConditions},
       {"damage_types", Type::multiChip, false, nullptr, kQobDamage, "The damage its attacks deal"},
       {"notable_abilities", Type::longText, false, nullptr, {}, "One ability per line"},
       {"equipment_hints", Type::multiline, false, nullptr, {}, "What it carries"},
       {"skill_hints",
        Type::leveledMultiChip,
        false,
        nullptr,
        {"athletics", "stealth", "perception", "arcana", "persuasion", "survival", "crafting", "lore"}},
       {"lore", Type::longText, false, nullptr, {}, "What the players can learn about it"}}));
  // Some values that look like numbers are text because they hold more than one figure. Dodge is
  // one: "30% (15/6)" gives the full chance, then half of 30 and a fifth of 30. Sanity loss
  // likewise keeps two results in one text.
  out.push_back(makeTemplate(StatBlockSystem::callOfCthulhu, "Call of Cthulhu 7e Stat Block",
                             {name(),
                              {"occupation"},
                              {"characteristics", Type::abilityScores, true},
                              {"hp", Type::number, true},
                              {"mp", Type::number},
                              {"san", Type::number},
                              {"luck", Type::number},
                              {"damageBonus", Type::text, false, "0"},
                              {"build", Type::text, false, "0"},
                              {"moveRate", Type::number, false, "8"},
                              {"dodge", Type::text, false, nullptr, {}, "e.g. 30% (15/6)"},
                              {"attacksPerRound", Type::number, false, "1"},
                              {"armor"},
                              {"skills", Type::skillList, false, nullptr, {}, "e.g. Spot Hidden 60%, Stealth 40%"},
                              {"attacks", Type::multiline},
                              {"sanityLoss", Type::text, false, nullptr, {}, "e.g. 1/1D6"},
                              {"spells", Type::multiline},
                              {"special", Type::multiline},
                              {"notes", Type::longText}}));
  // The target number is a field of its own, and the template carries the rule only as a hint:
  // level 4 would make it 12. In the last row nullptr fills the hint's place so that the text
  // after it lands in the label.
  out.push_back(makeTemplate(StatBlockSystem::cypherSystem, "Cypher System Stat Block",
                             {name(),
                              {"level", Type::number, true},
                              {"targetNumber", Type::number, false, nullptr, {}, "Level × 3"},
                              {"health", Type::number, true},
                              {"damageInflicted", Type::text, true},
                              {"armor", Type::number, false, "0"},
                              {"movement", Type::dropdown, false, "Short", {"Immediate", "Short", "Long", "Very long"}},
                              {"modifications", Type::multiline},
                              {"combat", Type::longText},
                              {"interaction", Type::multiline},
                              {"use", Type::multiline},
                              {"loot", Type::multiline},
                              {"gmIntrusion", Type::multiline, false, nullptr, {}, nullptr, "GM Intrusion"}}));
  // The two editions share their opening fields.
  const std::vector<Def> dndHead = {name(),
                                    {"size", Type::dropdown, true, "Medium", kSizes},
                                    {"creatureType", Type::dropdown, true, "Humanoid", kDndTypes},
                                    {"subtype"},
                                    {"alignment", Type::text, false, "unaligned"},
                                    {"ac", Type::text, true, nullptr, {}, "e.g. 15 (natural armor)", "Armor Class"},
                                    {"hp", Type::text, true, nullptr, {}, "e.g. 45 (6d10 + 12)", "Hit Points"},
                                    {"speed", Type::text, true, "30 ft."}};
  // Builds a D&D template from the shared opening rows followed by the edition's own. It captures
  // dndHead by reference, which is fine because it is called only inside this function.
  const auto dnd = [&](StatBlockSystem system, const char* title, std::initializer_list<Def> rest) {
    // A copy, so the second edition starts again from the eight shared rows and not from a list
    // that already ends in the first edition's.
    std::vector<Def> defs = dndHead;
    defs.insert(defs.end(), rest.begin(), rest.end());
    return makeTemplate(system, title, defs);
  };
  // These two rows are the same in both editions but can't move into dndHead: they follow the
  // abilities, and the 5.5e template puts initiative between the shared rows and the abilities.
  const Def saves{"savingThrows", Type::text, false, nullptr, {}, "e.g. Dex +5, Wis +3"};
  const Def skills{"skills", Type::skillList, false, nullptr, {}, "e.g. Perception +5, Stealth +6"};
  // Together with the shared rows this makes 25 fields. The defences use the keys
  // "damageResistances", "damageImmunities" and so on, while the 5.5e template uses "resistances"
  // and "immunities", so a value stored for one edition isn't found under the other's key.
  out.push_back(dnd(StatBlockSystem::dnd5e, "Dungeons & Dragons 5e Stat Block",
                    {{"abilities", Type::abilityScores, true},
                     saves,
                     skills,
                     {"damageVulnerabilities"},
                     {"damageResistances"},
                     {"damageImmunities"},
                     {"conditionImmunities"},
                     {"senses", Type::text, false, "passive Perception 10"},
                     {"sensesDetail", Type::multiline},
                     {"languages", Type::text, false, "—"},
                     {"cr", Type::text, true, "1", {}, nullptr, "Challenge Rating"},
                     {"traits", Type::longText},
                     {"actions", Type::longText, true},
                     {"bonusActions", Type::longText},
                     {"reactions", Type::longText},
                     {"legendaryActions", Type::longText},
                     {"mythicActions", Type::longText}}));
  // Immunities to damage and to conditions share one field here, where the 5e template has two.
  // The challenge rating is text, as it may carry its experience and bonus as in "1 (XP 200; PB
  // +2)".
  out.push_back(dnd(StatBlockSystem::dnd2024, "Dungeons & Dragons 5.5e Stat Block",
                    {{"initiative", Type::text, false, nullptr, {}, "e.g. +2 (12)"},
                     {"abilities", Type::abilityScores, true},
                     saves,
                     skills,
                     {"immunities"},
                     {"resistances"},
                     {"vulnerabilities"},
                     {"senses", Type::text, false, "Passive Perception 10"},
                     {"sensesDetail", Type::multiline},
                     {"languages", Type::text, false, "None"},
                     {"cr", Type::text, true, "1", {}, "e.g. 1 (XP 200; PB +2)", "Challenge Rating"},
                     {"gear"},
                     {"habitat"},
                     {"traits", Type::longText},
                     {"actions", Type::longText, true},
                     {"bonusActions", Type::longText},
                     {"reactions", Type::longText},
                     {"legendaryActions", Type::longText},
                     {"lairXp", Type::text, false, nullptr, {}, "XP in its lair"}}));
  // The skills are split over three keys, one each for physical, social and mental, as in the V5
  // and W5 templates. The creed has no default, so it can stay unset.
  out.push_back(makeTemplate(StatBlockSystem::hunterH5, "Hunter: The Reckoning H5 NPC",
                             {name(),
                              {"creed", Type::dropdown, false, nullptr,
                               {"Entrepreneurial", "Faithful", "Inquisitive", "Martial", "Underground"}},
                              {"drive"},
                              {"attributes", Type::abilityScores, true},
                              {"physicalSkills", Type::skillList},
                              {"socialSkills", Type::skillList},
                              {"mentalSkills", Type::skillList},
                              {"health", Type::number, true},
                              {"willpower", Type::number, true},
                              {"desperation", Type::number, false, "0"},
                              {"edges", Type::multiline},
                              {"perks", Type::multiline},
                              {"touchstones", Type::multiline},
                              {"notes", Type::longText}}));
  // Armour class and THAC0 are text because each can hold two notations side by side. In both
  // hints the bracketed figure is 19 less the first: 19 - 7 = 12 for "7 [12]" and 19 - 19 = 0 for
  // "19 [0]". "Armour Class" and "Number Appearing" are set here because the table's labels for
  // those keys are "AC" and "No. Appearing".
  out.push_back(makeTemplate(
      StatBlockSystem::osr, "Old School Essentials Stat Block",
      {name(),
       {"alignment", Type::dropdown, false, "Neutral", {"Lawful", "Neutral", "Chaotic"}},
       {"ac", Type::text, true, nullptr, {}, "e.g. 7 [12]", "Armour Class"},
       {"hd", Type::text, true, nullptr, {}, "e.g. 2+1", "Hit Dice"},
       {"hp", Type::number, false, nullptr, {}, nullptr, "Hit Points"},
       {"attacks", Type::text, true, nullptr, {}, "e.g. 1 × bite (1d6)"},
       {"thaco", Type::text, false, nullptr, {}, "e.g. 19 [0]"},
       {"movement", Type::text, false, "120' (40')"},
       {"morale", Type::number, false, "7"},
       {"saveAs", Type::text, false, nullptr, {}, "e.g. F1"},
       {"xp", Type::number},
       {"numberAppearing", Type::text, false, nullptr, {}, "e.g. 1d6 (2d6)", "Number Appearing"},
       {"treasureType"},
       {"specialAbilities", Type::longText}}));
  // "abilities" holds the six modifiers, so the creature's special abilities need the separate key
  // "abilities_special". The saves are given full labels because the table shortens them to "Fort"
  // and "Ref". Armor class is a plain number here, while the D&D templates take text such as "15
  // (natural armor)" under the same key.
  out.push_back(makeTemplate(
      StatBlockSystem::pathfinder2e, "Pathfinder 2e Creature",
      {name(),
       {"rarity", Type::dropdown, false, "Common", {"Common", "Uncommon", "Rare", "Unique"}},
       {"creatureType", Type::text, true, nullptr, {}, "e.g. Humanoid"},
       {"additionalTraits", Type::text, false, nullptr, {}, "e.g. Elf, Human"},
       {"level", Type::number, true, "1"},
       {"size", Type::dropdown, true, "Medium", {"Tiny", "Small", "Medium", "Large", "Huge", "Gargantuan"}},
       {"perception", Type::text, true, nullptr, {}, "e.g. +7"},
       {"specialSenses", Type::text, false, nullptr, {}, "e.g. darkvision", "Special Senses"},
       {"languages"},
       {"skills", Type::skillList},
       {"abilities", Type::abilityScores, true, nullptr, {}, "Modifiers"},
       {"items"},
       {"ac", Type::number, true, nullptr, {}, nullptr, "Armor Class"},
       {"fortitude", Type::text, true, nullptr, {}, "e.g. +8", "Fortitude"},
       {"reflex", Type::text, true, nullptr, {}, "e.g. +6", "Reflex"},
       {"will", Type::text, true, nullptr, {}, "e.g. +4"},
       {"hp", Type::number, true, nullptr, {}, nullptr, "Hit Points"},
       {"immunities"},
       {"weaknesses"},
       {"resistances"},
       {"speed", Type::text, true, "25 feet"},
       {"strikes", Type::longText, true},
       {"spells", Type::longText},
       {"abilities_special", Type::longText},
       {"notes", Type::longText}}));
  // Shared by the five attribute dropdowns below, whose default "d6" must remain one of these
  // entries.
  const QStringList dice{"d4", "d6", "d8", "d10", "d12"};
  // The attributes are five dropdowns of dice and not one abilityScores field, which fits
  // abilityLabels returning nothing for this system. Toughness is text so that it can hold a
  // second figure in brackets, as in "7 (2)".
  out.push_back(makeTemplate(StatBlockSystem::savageWorlds, "Savage Worlds Stat Block",
                             {name(),
                              {"wildCard", Type::dropdown, false, "No", {"Yes", "No"}},
                              {"agility", Type::dropdown, true, "d6", dice},
                              {"smarts", Type::dropdown, true, "d6", dice},
                              {"spirit", Type::dropdown, true, "d6", dice},
                              {"strength", Type::dropdown, true, "d6", dice},
                              {"vigor", Type::dropdown, true, "d6", dice},
                              {"skills", Type::skillList, false, nullptr, {}, "e.g. Fighting d8, Notice d6"},
                              {"pace", Type::number, false, "6"},
                              {"parry", Type::number, false, "2"},
                              {"toughness", Type::text, false, "5", {}, "e.g. 7 (2)"},
                              {"edges", Type::multiline},
                              {"hindrances", Type::multiline},
                              {"gear", Type::multiline},
                              {"specialAbilities", Type::longText},
                              {"powers", Type::multiline}}));
  // Disciplines are stored as "option:level" entries joined by ", ", for example "Auspex:2,
  // Potence:1", so an option containing a colon or that separator would make the stored text
  // ambiguous. Clan and faction have no default and may stay unset.
  out.push_back(makeTemplate(StatBlockSystem::worldOfDarknessV5, "Vampire: The Masquerade V5 NPC",
                             {name(),
                              {"concept"},
                              {"clan", Type::dropdown, false, nullptr,
                               {"Banu Haqim", "Brujah", "Gangrel", "Hecata", "Lasombra", "Malkavian", "Ministry",
                                "Nosferatu", "Ravnos", "Salubri", "Toreador", "Tremere", "Tzimisce", "Ventrue",
                                "Caitiff", "Thin-Blood"}},
                              {"faction", Type::dropdown, false, nullptr,
                               {"Camarilla", "Anarch", "Sabbat", "Independent", "Autarkis"}},
                              {"generation", Type::number},
                              {"bloodPotency", Type::number, false, "1"},
                              {"predatorType"},
                              {"attributes", Type::abilityScores, true},
                              {"physicalSkills", Type::skillList},
                              {"socialSkills", Type::skillList},
                              {"mentalSkills", Type::skillList},
                              {"disciplines", Type::leveledMultiChip, false, nullptr,
                               {"Animalism", "Auspex", "Blood Sorcery", "Celerity", "Dominate", "Fortitude",
                                "Obfuscate", "Oblivion", "Potence", "Presence", "Protean"}},
                              {"health", Type::number, true},
                              {"willpower", Type::number, true},
                              {"humanity", Type::number, false, "7"},
                              {"hunger", Type::number, false, "1"},
                              {"advantages", Type::multiline},
                              {"flaws", Type::multiline},
                              {"weapons", Type::multiline},
                              {"notes", Type::longText}}));
  // Three pool numbers stand in for the attributes and skill lists of the full V5 template.
  // "disciplines" is free multiline text here but "option:level" entries there, so code that reads
  // the key has to know the system before it takes the value apart.
  out.push_back(makeTemplate(StatBlockSystem::worldOfDarknessV5Spc, "VtM V5 Simplified NPC (SPC)",
                             {name(),
                              {"concept"},
                              {"physicalPool", Type::number, true},
                              {"socialPool", Type::number, true},
                              {"mentalPool", Type::number, true},
                              {"exceptionalPools", Type::skillList, false, nullptr, {}, "e.g. Intimidation 6"},
                              {"health", Type::number, true},
                              {"willpower", Type::number, true},
                              {"bloodPotency", Type::number},
                              {"hunger", Type::number},
                              {"disciplines", Type::multiline},
                              {"notableMerits", Type::multiline},
                              {"notes", Type::longText}}));
  // Renown keeps its three ratings in one text, as in "Glory 2, Honor 1, Wisdom 1", so it isn't a
  // number field like rage.
  out.push_back(makeTemplate(StatBlockSystem::werewolfW5, "Werewolf: The Apocalypse W5 NPC",
                             {name(),
                              {"tribe", Type::dropdown, false, nullptr,
                               {"Black Furies", "Bone Gnawers", "Children of Gaia", "Galestalkers", "Ghost Council",
                                "Glass Walkers", "Hart Wardens", "Red Talons", "Shadow Lords", "Silent Striders",
                                "Silver Fangs"}},
                              {"auspice", Type::dropdown, false, nullptr,
                               {"Ragabash", "Theurge", "Philodox", "Galliard", "Ahroun"}},
                              {"attributes", Type::abilityScores, true},
                              {"physicalSkills", Type::skillList},
                              {"socialSkills", Type::skillList},
                              {"mentalSkills", Type::skillList},
                              {"rage", Type::number, false, "1"},
                              {"health", Type::number, true},
                              {"willpower", Type::number, true},
                              {"renown", Type::text, false, nullptr, {}, "e.g. Glory 2, Honor 1, Wisdom 1"},
                              {"gifts", Type::multiline},
                              {"rites", Type::multiline},
                              {"forms", Type::multiline},
                              {"notes", Type::longText}}));
  return out;
}

}  // namespace

// Built on the first call and kept for the rest of the run. The size, type and damage lists are
// constants set up at program start, so the first call must not come from another file's static
// initialiser, which could run before them.
const std::vector<StatBlockTemplate>& statBlockTemplates() {
  static const std::vector<StatBlockTemplate> templates = buildTemplates();
  return templates;
}

// Scans the shared list and returns a pointer into it. The caller doesn't own the template and may
// keep the pointer, as the list never changes after it is built.
const StatBlockTemplate* templateForSystem(StatBlockSystem system) {
  for (const StatBlockTemplate& t : statBlockTemplates()) {
    if (t.system == system) return &t;
  }
  return nullptr;
}

QString fieldLabel(const QString& key) {
  // The lookup is exact and case-sensitive: "hp" is found, "HP" is not and comes back unchanged
  // from the replacement below, as it has no lower-case letter before a capital.
  const auto found = labelTable().constFind(key);
  if (found != labelTable().constEnd()) return *found;
  // The two groups capture the letters on either side of the gap so that the replacement can put
  // both back. "burrowSpeedMax" becomes "burrow Speed Max"; "speed_burrow" has no such pair and
  // stays as it is. The first letter isn't capitalised.
  static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
  // replace changes the string in place, so it works on a copy and the caller's key is left alone.
  QString label = key;
  return label.replace(camel, QStringLiteral("\\1 \\2"));
}

// Splits a stored score text into label and value in the order written. "STR 14 (+2), DEX 12"
// gives ("STR", "14 (+2)") and ("DEX", "12"). Labels aren't checked against abilityLabels and a
// repeated one is kept twice; an empty text gives no pairs.
std::vector<std::pair<QString, QString>> parseAbilityScores(const QString& value) {
  std::vector<std::pair<QString, QString>> pairs;
  // The separator is a comma and a blank together. Without the blank, "STR 5,CON 3" stays one
  // piece and becomes the label "STR" with the value "5,CON 3".
  for (const QString& piece : value.split(QStringLiteral(", "))) {
    // Skipping empty parts means that extra blanks before, between or after the words don't
    // produce an empty label.
    QStringList parts = piece.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A piece needs a label and at least one word of value, so a lone "STR" is dropped without
    // affecting its neighbours.
    if (parts.size() < 2) continue;
    const QString label = parts.takeFirst();
    // takeFirst has removed the label, so the words left are the value; joining them with single
    // blanks evens out runs of blanks.
    pairs.emplace_back(label, parts.join(QLatin1Char(' ')));
  }
  return pairs;
}

QStringList abilityLabels(StatBlockSystem system) {
  // The cases are positions in StatBlockSystem, counted from 0, so inserting or moving an
  // enumerator shifts every label list after it with no compile error. Check these numbers
  // whenever the enumeration changes.
  switch (static_cast<int>(system)) {
    case 0:
      return {"STR", "CON", "FIN", "AGI", "INT", "WIS", "RES", "NEX"};
    case 1:
      return {"STR", "CON", "SIZ", "DEX", "APP", "INT", "POW", "EDU"};
    // dnd5e, dnd2024 and pathfinder2e share the six classic abilities.
    case 3:
    case 4:
    case 7:
      return {"STR", "DEX", "CON", "INT", "WIS", "CHA"};
    // hunterH5 and the three values from worldOfDarknessV5 to werewolfW5 share nine attributes:
    // three physical, three social, three mental.
    case 5:
    case 9:
    case 10:
    case 11:
      return {"STR", "DEX", "STA", "CHA", "MAN", "COM", "INT", "WIT", "RES"};
    // Takes in cypherSystem (2), osr (6) and savageWorlds (8), none of whose templates has an
    // abilityScores field. A system added at the end of the enumeration would also land here until
    // it gets a case.
    default:
      return {};
  }
}

}  // namespace tellwick::quick_insert
