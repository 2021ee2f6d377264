/*
 * Holds each system's notation as a set of switches over the system. Some tell the dialog which
 * answers to ask for, formatSkillCheck turns the answers into a bracketed callout, and
 * skillCheckPlaceholder gives the blank form with a caret offset. The switches have to agree: a
 * system that asks for a number should be one whose callout uses it. A new system needs a case in
 * each.
 */
#include "features/quick_insert/data/skill_check_text.h"

namespace tellwick::quick_insert {

namespace {

using S = StatBlockSystem;

const QString kDash = QStringLiteral(" \u2014 ");

// The same four systems are listed again in the switches below, so a change to the family has to
// be made in each place.
bool isWorldOfDarkness(S system) {
  return system == S::worldOfDarknessV5 || system == S::worldOfDarknessV5Spc || system == S::werewolfW5 ||
         system == S::hunterH5;
}

// Only an empty text gets the blank; formatSkillCheck trims number and skill first, so spaces
// alone count as empty.
QString orBlank(const QString& text, const char* blank) { return text.isEmpty() ? QString::fromLatin1(blank) : text; }

}  // namespace

std::optional<QString> skillCheckNumberLabel(StatBlockSystem system) {
  switch (system) {
    case S::qob:
      return QStringLiteral("RS");
    // Their callouts are made without the number, so it is not asked for.
    case S::callOfCthulhu:
    case S::osr:
      return std::nullopt;
    case S::dnd5e:
    case S::dnd2024:
    case S::pathfinder2e:
      return QStringLiteral("DC");
    case S::savageWorlds:
      return QStringLiteral("Modifier");
    case S::cypherSystem:
    case S::hunterH5:
    case S::worldOfDarknessV5:
    case S::worldOfDarknessV5Spc:
    case S::werewolfW5:
      return QStringLiteral("Difficulty");
  }
  return std::nullopt;
}

bool skillCheckHasAttribute(StatBlockSystem system) { return isWorldOfDarkness(system); }

bool skillCheckHasDifficulty(StatBlockSystem system) { return system == S::callOfCthulhu; }

QString skillCheckSkillLabel(StatBlockSystem system) {
  // worldOfDarknessV5Spc gets the longer label, although both share one notation.
  return system == S::worldOfDarknessV5 ? QStringLiteral("Skill") : QStringLiteral("Skill / Ability");
}

const QStringList& skillCheckAttributes() {
  static const QStringList attributes = {"Strength",     "Dexterity", "Stamina",      "Charisma", "Manipulation",
                                         "Composure",    "Intelligence", "Wits",      "Resolve"};
  return attributes;
}

std::optional<QString> formatSkillCheck(StatBlockSystem system, const SkillCheckInput& input) {
  // The number stays text and is never parsed, so an entry such as "15+" is written as typed.
  const QString n = input.number.trimmed();
  const QString s = input.skill.trimmed();
  switch (system) {
    case S::qob:
    case S::dnd5e:
    case S::dnd2024:
    case S::pathfinder2e: {
      // One answer is enough and the other is left blank: 15 alone gives "[DC 15 ____]", Stealth
      // alone "[DC __ Stealth]".
      if (n.isEmpty() && s.isEmpty()) return std::nullopt;
      const QString prefix = system == S::qob ? QStringLiteral("[RS ") : QStringLiteral("[DC ");
      return prefix + orBlank(n, "__") + QLatin1Char(' ') + orBlank(s, "____") + QLatin1Char(']');
    }
    case S::callOfCthulhu:
      // The difficulty has a default, so only the skill shows that anything was entered: "Library
      // Use" gives "[Library Use — Regular]".
      if (s.isEmpty()) return std::nullopt;
      return QLatin1Char('[') + s + kDash + input.difficulty + QLatin1Char(']');
    case S::cypherSystem:
      // The number is written twice, 4 giving "[Difficulty 4 (level 4)]"; a skill without a number
      // makes no callout.
      if (n.isEmpty()) return std::nullopt;
      return QStringLiteral("[Difficulty ") + n + QStringLiteral(" (level ") + n + QStringLiteral(")]");
    case S::osr:
      if (s.isEmpty()) return std::nullopt;
      return QLatin1Char('[') + s + QStringLiteral(" check]");
    case S::savageWorlds:
      if (s.isEmpty()) return std::nullopt;
      // The modifier is optional: Notice alone gives "[Notice]", and with -2 it gives "[Notice —
      // -2]".
      return n.isEmpty() ? QLatin1Char('[') + s + QLatin1Char(']') : QLatin1Char('[') + s + kDash + n + QLatin1Char(']');
    case S::hunterH5:
    case S::worldOfDarknessV5:
    case S::worldOfDarknessV5Spc:
    case S::werewolfW5:
      // The attribute counts as given when the optional holds a value, even an empty one. With 3,
      // Wits and Awareness the result is "[Difficulty 3 — Wits + Awareness]".
      if (n.isEmpty() && s.isEmpty() && !input.attribute) return std::nullopt;
      return QStringLiteral("[Difficulty ") + orBlank(n, "__") + kDash + input.attribute.value_or(QStringLiteral("____")) +
             QStringLiteral(" + ") + orBlank(s, "____") + QLatin1Char(']');
  }
  return std::nullopt;
}

SkillCheckPlaceholder skillCheckPlaceholder(StatBlockSystem system) {
  switch (system) {
    case S::qob:
      // The caret counts characters from the start of the text: "[RS " is four long, so 4 is just
      // before the first blank.
      return {QStringLiteral("[RS __ ____]"), 4};
    case S::callOfCthulhu:
      // Offset 1 is right after the bracket, where the skill goes.
      return {QStringLiteral("[\u2014 Roll \u2014 Regular/Hard/Extreme]"), 1};
    case S::cypherSystem:
      return {QStringLiteral("[Difficulty __ (level __)]"), 13};
    case S::dnd5e:
    case S::dnd2024:
    case S::pathfinder2e:
      return {QStringLiteral("[DC __ ____]"), 4};
    case S::osr:
      return {QStringLiteral("[____ check]"), 1};
    case S::savageWorlds:
      return {QStringLiteral("[____ \u2014 __]"), 1};
    case S::hunterH5:
    case S::worldOfDarknessV5:
    case S::worldOfDarknessV5Spc:
    case S::werewolfW5:
      return {QStringLiteral("[Difficulty __ \u2014 ____ + ____]"), 13};
  }
  return {};
}

}  // namespace tellwick::quick_insert
