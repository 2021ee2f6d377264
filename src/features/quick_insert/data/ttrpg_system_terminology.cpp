/*
 * Gives each game system its own words for the game master, notes, checks and encounters, plus the
 * skills it suggests for a check. A system picks a row of kTerms by its enumeration value, and the
 * small functions read that row or build longer texts from it, so note texts follow the title and
 * the heading follows the encounter label. The two resolve functions sit on top and swap an item's
 * texts for the system's when its id is one of three.
 */
#include "features/quick_insert/data/ttrpg_system_terminology.h"

namespace tellwick::quick_insert {

namespace {

// Plain character pointers let the whole table be a compile-time constant; the functions below
// make a new QString on each call. They read the text as Latin-1, so a letter outside that set
// can't be stored here.
struct Terms {
  const char* gmTitle;
  const char* skillCheckLabel;
  const char* skillCheckDescription;
  const char* encounterLabel;
  const char* encounterDescription;
};

// In the enumeration's order.
constexpr Terms kTerms[] = {
    {"Guide", "Skill Roll", "Skill roll callout", "Action Sequence", "Action sequence header"},
    {"Keeper", "Skill Roll", "Skill roll callout", "Encounter", "Combat encounter header"},
    {"GM", "Task", "Task difficulty callout", "Encounter", "Combat encounter header"},
    {"DM", "Skill Check", "Skill check callout", "Encounter", "Combat encounter header"},
    {"DM", "Skill Check", "Skill check callout", "Encounter", "Combat encounter header"},
    {"Storyteller", "Test", "Dice pool test callout", "Scene", "Scene header"},
    {"Referee", "Ability Check", "Ability check callout", "Encounter", "Combat encounter header"},
    {"GM", "Skill Check", "Skill check callout", "Encounter", "Combat encounter header"},
    {"GM", "Trait Roll", "Trait roll callout", "Encounter", "Combat encounter header"},
    {"Storyteller", "Test", "Dice pool test callout", "Scene", "Scene header"},
    {"Storyteller", "Test", "Dice pool test callout", "Scene", "Scene header"},
    {"Storyteller", "Test", "Dice pool test callout", "Scene", "Scene header"},
};
// Catches a missing or extra row when the system list changes. It compares lengths only, so two
// rows in the wrong order still compile and give a system another's words.
static_assert(std::size(kTerms) == kStatBlockSystems.size());

// The index isn't range-checked, so the value has to be a declared enumerator: osr is 6 and reads
// the seventh row, "Referee".
const Terms& terms(StatBlockSystem system) { return kTerms[static_cast<std::size_t>(system)]; }

// Used by both the heading and the selection range, so a changed placeholder keeps the two in
// step.
const QString kDifficulty = QStringLiteral("[Difficulty]");

}  // namespace

QString gmTitle(StatBlockSystem system) { return QString::fromLatin1(terms(system).gmTitle); }
QString dmNoteLabel(StatBlockSystem system) { return gmTitle(system) + QStringLiteral(" Note"); }
QString dmNoteDescription(StatBlockSystem system) { return QStringLiteral("Designer note for the ") + gmTitle(system); }
QString gmNotePrefix(StatBlockSystem system) { return gmTitle(system) + QStringLiteral(" Note: "); }
QString skillCheckLabel(StatBlockSystem system) { return QString::fromLatin1(terms(system).skillCheckLabel); }
QString skillCheckDescription(StatBlockSystem system) {
  return QString::fromLatin1(terms(system).skillCheckDescription);
}
QString encounterLabel(StatBlockSystem system) { return QString::fromLatin1(terms(system).encounterLabel); }
QString encounterDescription(StatBlockSystem system) {
  return QString::fromLatin1(terms(system).encounterDescription);
}
QString encounterHeading(StatBlockSystem system) { return encounterLabel(system) + QStringLiteral(": ") + kDifficulty; }

std::pair<int, int> encounterSelectionRange(StatBlockSystem system) {
  // The 2 is the length of the ": " that encounterHeading puts after the label, so the two must
  // change together. "Scene" has 5 letters and "[Difficulty]" is 12 long, so its range is 7 to 19;
  // "Action Sequence" has 15 and gives 17 to 29.
  const int start = static_cast<int>(encounterLabel(system).size()) + 2;
  return {start, start + static_cast<int>(kDifficulty.size())};
}

// The lists are built together on the first call, whatever the system, and live until the program
// ends, so the returned reference stays valid.
const QStringList& skillCheckOptions(StatBlockSystem system) {
  // The eighteen skills come first, then the six abilities for a plain ability check.
  static const QStringList dnd = {
      "Acrobatics", "Animal Handling", "Arcana",  "Athletics",  "Deception",       "History",
      "Insight",    "Intimidation",    "Investigation", "Medicine", "Nature",      "Perception",
      "Performance", "Persuasion",     "Religion", "Sleight of Hand", "Stealth",   "Survival",
      "Strength",   "Dexterity",       "Constitution", "Intelligence", "Wisdom",   "Charisma"};
  // Perception stands last, outside the alphabetical order of the others.
  static const QStringList pathfinder = {"Acrobatics", "Arcana",   "Athletics",   "Crafting",  "Deception", "Diplomacy",
                                         "Intimidation", "Lore",   "Medicine",    "Nature",    "Occultism", "Performance",
                                         "Religion",   "Society",  "Stealth",     "Survival",  "Thievery",  "Perception"};
  static const QStringList cthulhu = {
      "Accounting",        "Animal Handling",   "Anthropology",     "Appraise",
      "Archaeology",       "Art and Craft",     "Charm",            "Climb",
      "Computer Use",      "Credit Rating",     "Cthulhu Mythos",   "Demolitions",
      "Disguise",          "Diving",            "Dodge",            "Drive Auto",
      "Electrical Repair", "Fast Talk",         "Fighting (Brawl)", "Fighting (Sword)",
      "Firearms (Handgun)", "Firearms (Rifle/Shotgun)", "First Aid", "History",
      "Hypnosis",          "Intimidate",        "Jump",             "Language (Other)",
      "Law",               "Library Use",       "Listen",           "Locksmith",
      "Mechanical Repair", "Medicine",          "Natural World",    "Navigate",
      "Occult",            "Operate Heavy Machinery", "Persuade",   "Pilot",
      "Psychoanalysis",    "Psychology",        "Read Lips",        "Ride",
      "Science",           "Sleight of Hand",   "Spot Hidden",      "Stealth",
      "Survival",          "Swim",              "Throw",            "Track"};
  // Nine physical, nine social and nine mental skills in that order, alphabetical within each
  // group; four systems share the list.
  static const QStringList darkness = {
      "Athletics",  "Brawl",      "Craft",       "Drive",      "Firearms",   "Larceny",   "Melee",
      "Stealth",    "Survival",   "Animal Ken",  "Etiquette",  "Insight",    "Intimidation", "Leadership",
      "Performance", "Persuasion", "Streetwise", "Subterfuge", "Academics",  "Awareness", "Finance",
      "Investigation", "Medicine", "Occult",     "Politics",   "Science",    "Technology"};
  static const QStringList qob = {"ACADEMICS", "ACROBATICS",    "ART",          "ATHLETICS",         "CLOSE COMBAT",
                                  "CONVINCE",  "FINE MOTOR",    "LANGUAGE",     "MAKE",              "MEDICAL",
                                  "OPERATE TRANSPORT", "PSYCHE", "RANGED COMBAT", "SENSE",           "SOCIAL",
                                  "STEALTH",   "SURVIVAL",      "TECH"};
  static const QStringList savage = {
      "Athletics", "Battle",   "Boating",    "Common Knowledge", "Driving",  "Electronics", "Faith",
      "Fighting",  "Focus",    "Gambling",   "Hacking",          "Healing",  "Intimidation", "Language",
      "Notice",    "Occult",   "Performance", "Persuasion",      "Piloting", "Psionics",    "Repair",
      "Research",  "Riding",   "Science",    "Shooting",         "Spellcasting", "Stealth", "Survival",
      "Taunt",     "Thievery", "Weird Science"};
  static const QStringList osr = {"Strength", "Intelligence", "Wisdom", "Dexterity", "Constitution", "Charisma"};
  static const QStringList none;
  // There is no default case, so a compiler that checks switches over enumerations can point out a
  // system added without a list.
  switch (system) {
    case StatBlockSystem::dnd5e:
    case StatBlockSystem::dnd2024:
      return dnd;
    case StatBlockSystem::pathfinder2e:
      return pathfinder;
    case StatBlockSystem::callOfCthulhu:
      return cthulhu;
    case StatBlockSystem::worldOfDarknessV5:
    case StatBlockSystem::worldOfDarknessV5Spc:
    case StatBlockSystem::werewolfW5:
    case StatBlockSystem::hunterH5:
      return darkness;
    case StatBlockSystem::qob:
      return qob;
    case StatBlockSystem::savageWorlds:
      return savage;
    case StatBlockSystem::osr:
      return osr;
    // Callers must cope with an empty list: this system suggests nothing.
    case StatBlockSystem::cypherSystem:
      return none;
  }
  return none;
}

// The ids are matched exactly and must be the same as in resolveItemDescription, or an item would
// show the system's label beside its own general description. "dm_note" with osr gives "Referee
// Note".
QString resolveItemLabel(const QString& itemId, const QString& label, std::optional<StatBlockSystem> system) {
  if (!system) return label;
  if (itemId == QLatin1String("skill_check")) return skillCheckLabel(*system);
  if (itemId == QLatin1String("dm_note")) return dmNoteLabel(*system);
  if (itemId == QLatin1String("encounter")) return encounterLabel(*system);
  return label;
}

// Takes the same steps as resolveItemLabel: "encounter" with hunterH5 becomes "Scene header".
QString resolveItemDescription(const QString& itemId, const QString& description,
                               std::optional<StatBlockSystem> system) {
  if (!system) return description;
  if (itemId == QLatin1String("skill_check")) return skillCheckDescription(*system);
  if (itemId == QLatin1String("dm_note")) return dmNoteDescription(*system);
  if (itemId == QLatin1String("encounter")) return encounterDescription(*system);
  return description;
}

}  // namespace tellwick::quick_insert
