#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"

#include <QStringList>

#include <functional>
#include <initializer_list>

#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"

namespace tellwick::quick_insert {

QString systemDisplayName(const QString& system) {
  static const std::pair<const char*, const char*> names[] = {
      {"dnd5e", "Dungeons & Dragons 5e"},
      {"dnd2024", "Dungeons & Dragons 5.5e"},
      {"callOfCthulhu", "CoC 7e"},
      {"pathfinder2e", "PF2e"},
      {"worldOfDarknessV5", "V5"},
      {"worldOfDarknessV5Spc", "V5 SPC"},
      {"werewolfW5", "W5"},
      {"hunterH5", "H5"},
      {"qob", "QoB"},
      {"savageWorlds", "SWADE"},
      {"cypherSystem", "Cypher"},
      {"osr", "OSE"},
  };
  for (const auto& [stored, shown] : names) {
    if (system == QLatin1String(stored)) return QString::fromUtf8(shown);
  }
  return system;
}

QString StatBlockRow::plainText() const {
  switch (kind) {
    case Kind::divider:
      return QStringLiteral("—");
    case Kind::abilities: {
      QStringList items;
      for (const StatBlockAbilityItem& item : abilities) items << item.label + QLatin1Char(' ') + item.value;
      return items.join(QStringLiteral("  "));
    }
    case Kind::text:
      break;
  }
  QString text;
  for (const StatBlockRun& run : runs) text += run.text;
  return text;
}

namespace {

using Colour = StatBlockRun::Colour;

struct Pair {
  const char* label;
  const char* key;
};

// The rows of one body; the building blocks every layout is made of.
class BodyBuilder {
 public:
  explicit BodyBuilder(const StatBlockFieldList& fields) : fields_(fields) {}

  QString value(const char* key) const {
    const QLatin1String wanted(key);
    for (const auto& [k, v] : fields_) {
      if (k == wanted) return v;
    }
    return {};
  }
  // Blanks count as present; only a missing key or empty text is absent.
  bool present(const char* key) const { return !value(key).isEmpty(); }

  void boldLabel(const QString& label, const QString& value) {
    StatBlockRow row;
    row.runs = {{label + QLatin1Char(' '), 700}, {value}};
    row.spaceBelow = 2;
    rows_.push_back(std::move(row));
  }
  void addIfPresent(const char* label, const char* key) {
    if (present(key)) boldLabel(QString::fromUtf8(label), value(key));
  }
  // A row whose value is made of several keys; nothing when it is empty.
  void addJoined(const char* label, std::initializer_list<const char*> keys, const QString& separator) {
    const QString text = joinPresent(keys, separator);
    if (!text.isEmpty()) boldLabel(QString::fromUtf8(label), text);
  }
  void italicLine(const QString& text) {
    if (text.isEmpty()) return;
    StatBlockRow row;
    row.runs = {{text, 400, true, Colour::secondary}};
    row.spaceBelow = 4;
    rows_.push_back(std::move(row));
  }
  void sectionHeader(const QString& text) {
    StatBlockRow row;
    row.runs = {{text, 700, true}};
    row.spaceAbove = 4;
    row.spaceBelow = 2;
    rows_.push_back(std::move(row));
  }
  void addFreeText(const char* header, const char* key) {
    if (!present(key)) return;
    sectionHeader(QString::fromUtf8(header));
    for (const QString& line : value(key).split(QLatin1Char('\n'))) {
      if (line.trimmed().isEmpty()) continue;
      StatBlockRow row;
      row.runs = {{line}};
      row.spaceBelow = 2;
      rows_.push_back(std::move(row));
    }
  }
  void inlinePairs(const std::vector<std::pair<QString, QString>>& pairs, const QString& separator = defaultSeparator()) {
    StatBlockRow row;
    for (const auto& [label, value] : pairs) {
      if (value.isEmpty()) continue;
      if (!row.runs.empty()) row.runs.push_back({separator, 400, false, Colour::secondary});
      row.runs.push_back({label + QLatin1Char(' '), 700});
      row.runs.push_back({value});
    }
    if (row.runs.empty()) return;
    row.spaceBelow = 2;
    rows_.push_back(std::move(row));
  }
  void inlinePairs(std::initializer_list<Pair> pairs, const QString& separator = defaultSeparator()) {
    std::vector<std::pair<QString, QString>> texts;
    for (const Pair& p : pairs) texts.emplace_back(QString::fromUtf8(p.label), value(p.key));
    inlinePairs(texts, separator);
  }
  void abilityRow(const char* key) {
    if (!present(key)) return;
    StatBlockRow row;
    row.kind = StatBlockRow::Kind::abilities;
    for (auto& [label, score] : parseAbilityScores(value(key))) row.abilities.push_back({label, score});
    if (row.abilities.empty()) return;
    row.spaceAbove = 2;
    row.spaceBelow = 2;
    rows_.push_back(std::move(row));
  }
  // At most nine pairs, three to a row.
  void attributesBlock(const char* key) {
    if (!present(key)) return;
    sectionHeader(QStringLiteral("Attributes"));
    const auto pairs = parseAbilityScores(value(key));
    for (std::size_t start = 0; start < 9 && start < pairs.size(); start += 3) {
      const auto end = pairs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(start + 3, pairs.size()));
      inlinePairs(std::vector<std::pair<QString, QString>>(pairs.begin() + static_cast<std::ptrdiff_t>(start), end));
    }
  }
  void divider() {
    if (rows_.empty() || rows_.back().kind == StatBlockRow::Kind::divider) return;
    StatBlockRow row;
    row.kind = StatBlockRow::Kind::divider;
    rows_.push_back(std::move(row));
  }

  QString joinPresent(std::initializer_list<const char*> keys, const QString& separator) const {
    QStringList parts;
    for (const char* key : keys) {
      if (present(key)) parts << value(key);
    }
    return parts.join(separator);
  }

  std::vector<StatBlockRow> finish() {
    while (!rows_.empty() && rows_.back().kind == StatBlockRow::Kind::divider) rows_.pop_back();
    return std::move(rows_);
  }

 private:
  static QString defaultSeparator() { return QStringLiteral(" · "); }

  const StatBlockFieldList& fields_;
  std::vector<StatBlockRow> rows_;
};

QString joinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& part : parts) {
    if (!part.isEmpty()) kept << part;
  }
  return kept.join(separator);
}

QString dndSummary(const BodyBuilder& b) {
  const QString subtype = b.present("subtype") ? QLatin1Char('(') + b.value("subtype") + QLatin1Char(')') : QString();
  const QString kind = joinNonEmpty({b.value("size"), b.value("creatureType"), subtype}, QStringLiteral(" "));
  return joinNonEmpty({kind, b.value("alignment")}, QStringLiteral(", "));
}

void genericLayout(const StatBlockFieldList& fields, BodyBuilder& b) {
  for (const auto& [key, value] : fields) {
    if (key == QLatin1String("name") || key == QLatin1String("_system") || value.isEmpty()) continue;
    b.boldLabel(fieldLabel(key) + QLatin1Char(':'), value);
  }
}

void qobLayout(BodyBuilder& b) {
  QString size = b.value("size");
  if (!size.isEmpty()) size[0] = size[0].toUpper();
  b.italicLine(joinNonEmpty({size, b.present("tier") ? QStringLiteral("Tier ") + b.value("tier") : QString(),
                             b.value("tags"), b.value("role")},
                            QStringLiteral(" | ")));
  b.divider();
  b.abilityRow("attributes");
  b.divider();
  b.inlinePairs({{"Health", "hema_health"}, {"Energy", "hema_energy"}, {"Mind", "hema_mind"}, {"Aura", "hema_aura"}},
                QStringLiteral(" | "));
  QStringList speeds;
  for (const Pair& p : {Pair{"Ground", "speed_ground"}, Pair{"Swim", "speed_swim"}, Pair{"Fly", "speed_fly"},
                        Pair{"Climb", "speed_climb"}}) {
    // Exactly "0" means the creature lacks that movement.
    if (b.present(p.key) && b.value(p.key) != QLatin1String("0")) {
      speeds << QString::fromUtf8(p.label) + QLatin1Char(' ') + b.value(p.key);
    }
  }
  if (!speeds.isEmpty()) b.boldLabel(QStringLiteral("Speed"), speeds.join(QStringLiteral(", ")));
  b.divider();
  b.addIfPresent("Resistances", "resistances");
  b.addIfPresent("Vulnerabilities", "vulnerabilities");
  b.addIfPresent("Condition Immunities", "condition_immunities");
  b.divider();
  b.addIfPresent("Damage Types", "damage_types");
  b.addIfPresent("Notable Abilities", "notable_abilities");
  b.addFreeText("Equipment", "equipment_hints");
  b.addIfPresent("Key Skills", "skill_hints");
  b.addFreeText("Lore", "lore");
}

// The two editions' shared runs: their headline rows, the abilities between
// dividers, then the saves and skills; and the action sections.
void dndOpening(BodyBuilder& b, const char* acLabel, const char* hpLabel, bool initiative) {
  b.italicLine(dndSummary(b));
  b.divider();
  b.addIfPresent(acLabel, "ac");
  b.addIfPresent(hpLabel, "hp");
  b.addIfPresent("Speed", "speed");
  if (initiative) b.addIfPresent("Initiative", "initiative");
  b.divider();
  b.abilityRow("abilities");
  b.divider();
  b.addIfPresent("Saving Throws", "savingThrows");
  b.addIfPresent("Skills", "skills");
}

void dndActions(BodyBuilder& b) {
  b.divider();
  b.addFreeText("Traits", "traits");
  b.addFreeText("Actions", "actions");
  b.addFreeText("Bonus Actions", "bonusActions");
  b.addFreeText("Reactions", "reactions");
  b.addFreeText("Legendary Actions", "legendaryActions");
}

// After the skills: the edition's defences, then the senses, languages and challenge.
void dndDefencesAndChallenge(BodyBuilder& b, std::initializer_list<Pair> defences, const char* crLabel) {
  for (const Pair& p : defences) b.addIfPresent(p.label, p.key);
  b.addJoined("Senses", {"senses", "sensesDetail"}, QStringLiteral(", "));
  b.addIfPresent("Languages", "languages");
  b.addIfPresent(crLabel, "cr");
}

void dnd5eLayout(BodyBuilder& b) {
  dndOpening(b, "Armor Class", "Hit Points", false);
  dndDefencesAndChallenge(b,
                          {{"Damage Vulnerabilities", "damageVulnerabilities"},
                           {"Damage Resistances", "damageResistances"},
                           {"Damage Immunities", "damageImmunities"},
                           {"Condition Immunities", "conditionImmunities"}},
                          "Challenge");
  dndActions(b);
  b.addFreeText("Mythic Actions", "mythicActions");
}

void dnd2024Layout(BodyBuilder& b) {
  dndOpening(b, "AC", "HP", true);
  dndDefencesAndChallenge(
      b, {{"Immunities", "immunities"}, {"Resistances", "resistances"}, {"Vulnerabilities", "vulnerabilities"}}, "CR");
  b.addIfPresent("Gear", "gear");
  b.addIfPresent("Habitat", "habitat");
  dndActions(b);
  b.addIfPresent("Lair XP", "lairXp");
}

void cthulhuLayout(BodyBuilder& b) {
  b.italicLine(b.value("occupation"));
  b.divider();
  b.abilityRow("characteristics");
  b.inlinePairs({{"HP", "hp"}, {"MP", "mp"}, {"SAN", "san"}, {"Luck", "luck"}});
  b.inlinePairs({{"DB", "damageBonus"}, {"Build", "build"}, {"Move", "moveRate"}, {"Dodge", "dodge"}});
  b.addIfPresent("Attacks/Round", "attacksPerRound");
  b.addIfPresent("Armor", "armor");
  b.divider();
  b.addIfPresent("Skills", "skills");
  b.addFreeText("Attacks", "attacks");
  b.addIfPresent("Sanity Loss", "sanityLoss");
  b.addFreeText("Spells", "spells");
  b.addFreeText("Special", "special");
  b.addFreeText("Notes", "notes");
}

void pathfinderLayout(BodyBuilder& b) {
  const QString rarity = b.value("rarity");
  const QString rarityText =
      !rarity.isEmpty() && rarity != QLatin1String("Common") ? QLatin1Char('[') + rarity + QLatin1Char(']') : QString();
  const QString traits = joinNonEmpty({rarityText, b.value("creatureType"), b.value("additionalTraits")}, QStringLiteral(" "));
  const QString level = b.present("level") ? QStringLiteral("Creature ") + b.value("level") : QString();
  b.italicLine(joinNonEmpty({traits, level}, QStringLiteral(" — ")));
  b.addIfPresent("Size", "size");
  b.divider();
  b.addJoined("Perception", {"perception", "specialSenses"}, QStringLiteral("; "));
  b.addIfPresent("Languages", "languages");
  b.addIfPresent("Skills", "skills");
  b.abilityRow("abilities");
  b.addIfPresent("Items", "items");
  b.divider();
  b.addIfPresent("AC", "ac");
  b.inlinePairs({{"Fort", "fortitude"}, {"Ref", "reflex"}, {"Will", "will"}}, QStringLiteral(", "));
  b.addIfPresent("HP", "hp");
  b.addIfPresent("Immunities", "immunities");
  b.addIfPresent("Weaknesses", "weaknesses");
  b.addIfPresent("Resistances", "resistances");
  b.divider();
  b.addIfPresent("Speed", "speed");
  b.addFreeText("Strikes", "strikes");
  b.addFreeText("Spells", "spells");
  b.addFreeText("Special Abilities", "abilities_special");
  b.addFreeText("Notes", "notes");
}

void vampireLayout(BodyBuilder& b) {
  const QString faction = b.present("faction") ? QLatin1Char('(') + b.value("faction") + QLatin1Char(')') : QString();
  b.italicLine(joinNonEmpty({b.value("concept"), b.value("clan"), faction}, QStringLiteral(" — ")));
  b.inlinePairs({{"Generation", "generation"}, {"Blood Potency", "bloodPotency"}, {"Predator", "predatorType"}},
                QStringLiteral(" | "));
  b.divider();
  b.attributesBlock("attributes");
  b.divider();
  b.addIfPresent("Physical Skills", "physicalSkills");
  b.addIfPresent("Social Skills", "socialSkills");
  b.addIfPresent("Mental Skills", "mentalSkills");
  b.divider();
  b.addFreeText("Disciplines", "disciplines");
  b.inlinePairs({{"Health", "health"}, {"Willpower", "willpower"}, {"Humanity", "humanity"}, {"Hunger", "hunger"}},
                QStringLiteral(" | "));
  b.addFreeText("Advantages", "advantages");
  b.addFreeText("Flaws", "flaws");
  b.addFreeText("Weapons", "weapons");
  b.addFreeText("Notes", "notes");
}

void vampireSpcLayout(BodyBuilder& b) {
  b.italicLine(b.value("concept"));
  b.divider();
  b.inlinePairs({{"Physical", "physicalPool"}, {"Social", "socialPool"}, {"Mental", "mentalPool"}}, QStringLiteral(" | "));
  b.addFreeText("Exceptional Pools", "exceptionalPools");
  b.divider();
  b.inlinePairs({{"Health", "health"}, {"Willpower", "willpower"}, {"BP", "bloodPotency"}, {"Hunger", "hunger"}},
                QStringLiteral(" | "));
  b.addFreeText("Disciplines", "disciplines");
  b.addFreeText("Notable Merits/Flaws", "notableMerits");
  b.addFreeText("Notes", "notes");
}

void skillRows(BodyBuilder& b) {
  b.addIfPresent("Physical Skills", "physicalSkills");
  b.addIfPresent("Social Skills", "socialSkills");
  b.addIfPresent("Mental Skills", "mentalSkills");
}

void werewolfLayout(BodyBuilder& b) {
  b.italicLine(b.joinPresent({"tribe", "auspice"}, QStringLiteral(" — ")));
  b.divider();
  b.attributesBlock("attributes");
  b.divider();
  skillRows(b);
  b.divider();
  b.inlinePairs({{"Rage", "rage"}, {"Health", "health"}, {"Willpower", "willpower"}}, QStringLiteral(" | "));
  b.addFreeText("Renown", "renown");
  b.addFreeText("Gifts", "gifts");
  b.addFreeText("Rites", "rites");
  b.addFreeText("Forms", "forms");
  b.addFreeText("Notes", "notes");
}

void hunterLayout(BodyBuilder& b) {
  b.italicLine(joinNonEmpty({b.value("creed"), b.present("drive") ? QStringLiteral("Drive: ") + b.value("drive") : QString()},
                            QStringLiteral(" — ")));
  b.divider();
  b.attributesBlock("attributes");
  b.divider();
  skillRows(b);
  b.divider();
  b.inlinePairs({{"Health", "health"}, {"Willpower", "willpower"}, {"Desperation", "desperation"}}, QStringLiteral(" | "));
  b.addFreeText("Edges", "edges");
  b.addFreeText("Perks", "perks");
  b.addFreeText("Touchstones", "touchstones");
  b.addFreeText("Notes", "notes");
}

void savageWorldsLayout(BodyBuilder& b) {
  if (b.present("wildCard")) {
    b.italicLine(b.value("wildCard") == QLatin1String("Yes") ? QStringLiteral("Wild Card") : QStringLiteral("Extra"));
  }
  b.divider();
  b.inlinePairs({{"Agi", "agility"}, {"Sma", "smarts"}, {"Spi", "spirit"}, {"Str", "strength"}, {"Vig", "vigor"}});
  b.divider();
  b.addIfPresent("Skills", "skills");
  b.divider();
  b.inlinePairs({{"Pace", "pace"}, {"Parry", "parry"}, {"Toughness", "toughness"}}, QStringLiteral(" | "));
  b.divider();
  b.addFreeText("Edges", "edges");
  b.addFreeText("Hindrances", "hindrances");
  b.addFreeText("Gear", "gear");
  b.addFreeText("Special Abilities", "specialAbilities");
  b.addFreeText("Powers", "powers");
}

void cypherLayout(BodyBuilder& b) {
  b.italicLine(joinNonEmpty({b.present("level") ? QStringLiteral("Level ") + b.value("level") : QString(),
                             b.present("targetNumber") ? QStringLiteral("(target ") + b.value("targetNumber") +
                                                             QLatin1Char(')')
                                                       : QString()},
                            QStringLiteral(" ")));
  b.divider();
  b.inlinePairs({{"Health", "health"}, {"Damage", "damageInflicted"}, {"Armor", "armor"}, {"Movement", "movement"}},
                QStringLiteral(" | "));
  b.divider();
  b.addFreeText("Modifications", "modifications");
  b.addFreeText("Combat", "combat");
  b.addFreeText("Interaction", "interaction");
  b.addFreeText("Use", "use");
  b.addFreeText("Loot", "loot");
  b.addFreeText("GM Intrusion", "gmIntrusion");
}

void osrLayout(BodyBuilder& b) {
  b.italicLine(b.value("alignment"));
  b.divider();
  b.addIfPresent("AC", "ac");
  b.addIfPresent("HD", "hd");
  b.addIfPresent("HP", "hp");
  b.addIfPresent("Attacks", "attacks");
  b.addIfPresent("THAC0", "thaco");
  b.addIfPresent("Movement", "movement");
  b.divider();
  b.inlinePairs({{"Morale", "morale"}, {"Save", "saveAs"}}, QStringLiteral(" | "));
  b.addIfPresent("XP", "xp");
  b.addIfPresent("No. Appearing", "numberAppearing");
  b.addIfPresent("Treasure Type", "treasureType");
  b.divider();
  b.addFreeText("Special Abilities", "specialAbilities");
}

}  // namespace

std::vector<StatBlockRow> buildStatBlockBody(const StatBlockFieldList& fields, const QString& system) {
  static const std::pair<const char*, void (*)(BodyBuilder&)> layouts[] = {
      {"qob", qobLayout},
      {"dnd5e", dnd5eLayout},
      {"dnd2024", dnd2024Layout},
      {"callOfCthulhu", cthulhuLayout},
      {"pathfinder2e", pathfinderLayout},
      {"worldOfDarknessV5", vampireLayout},
      {"worldOfDarknessV5Spc", vampireSpcLayout},
      {"werewolfW5", werewolfLayout},
      {"hunterH5", hunterLayout},
      {"savageWorlds", savageWorldsLayout},
      {"cypherSystem", cypherLayout},
      {"osr", osrLayout},
  };
  BodyBuilder builder(fields);
  for (const auto& [name, layout] : layouts) {
    if (system == QLatin1String(name)) {
      layout(builder);
      return builder.finish();
    }
  }
  genericLayout(fields, builder);
  return builder.finish();
}

}  // namespace tellwick::quick_insert
