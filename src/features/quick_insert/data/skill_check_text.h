#pragma once

// The skill-check callout in each game system's notation: what the dialog
// asks for, the text it makes of the answers, and the placeholder written
// when it makes none.

#include <QString>
#include <QStringList>

#include <optional>

#include "features/quick_insert/domain/entities/stat_block_template.h"

namespace tellwick::quick_insert {

struct SkillCheckInput {
  QString number;
  std::optional<QString> attribute;
  QString skill;
  QString difficulty = QStringLiteral("Regular");
};

// "DC", "RS", "Difficulty", "Modifier"; none for the systems without a number.
std::optional<QString> skillCheckNumberLabel(StatBlockSystem system);
// The World of Darkness family asks for an attribute.
bool skillCheckHasAttribute(StatBlockSystem system);
// Call of Cthulhu alone asks for Regular, Hard or Extreme.
bool skillCheckHasDifficulty(StatBlockSystem system);
// "Skill" for Vampire V5, "Skill / Ability" elsewhere.
QString skillCheckSkillLabel(StatBlockSystem system);
// "Strength" .. "Resolve", in the sheet's order.
const QStringList& skillCheckAttributes();

// The callout ("[DC 15 Perception]"); none when nothing the system needs was given.
std::optional<QString> formatSkillCheck(StatBlockSystem system, const SkillCheckInput& input);

struct SkillCheckPlaceholder {
  QString text;
  int caret = 0;
};
// "[DC __ ____]" with the caret at 4, and so on.
SkillCheckPlaceholder skillCheckPlaceholder(StatBlockSystem system);

}  // namespace tellwick::quick_insert
