/*
 * Lays a stat block's fields out as display rows, in an order that depends on the game system. The
 * entry point at the end picks a layout by the system's stored name; the layout hands lists of
 * steps to one BodyBuilder, which looks up each key and appends rows in the order of the steps.
 * Absent values add no row, so a layout can name more keys than a block has. A system without a
 * layout gets a plain list of its fields. The builder's rows are moved out at the end, so
 * finishing comes once and last.
 */
#include "features/quick_insert/data/stat_blocks/stat_block_renderer.h"

#include <QStringList>

#include <functional>
#include <initializer_list>

#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"

namespace tellwick::quick_insert {

// The stored name must match exactly, case included; "osr" gives "OSE". A name that is not in the
// table is shown as it is stored.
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

// Text runs are joined with nothing between them, because a label run already ends in its own
// space: "Speed " and "30 ft." give "Speed 30 ft.". An ability row puts two spaces between items,
// as in "STR 10  DEX 14", and a divider becomes a single dash.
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

QString defaultSeparator() { return QStringLiteral(" · "); }

// Both members are bare pointers that own nothing, so the texts must outlive the walk; the layouts
// here pass string literals.
struct Pair {
  const char* label;
  const char* key;
};

// One step of a layout: a layout is the list of its steps, walked in order.
struct Step {
  enum class Kind { field, value, section, rule, scores, attributes, pairs, joined, line };

  // The kind decides which of the members below walk() reads; the rest keep their defaults.
  Kind kind;
  // For a section this is the header's text.
  const char* label = nullptr;
  const char* key = nullptr;
  // An initializer list only points at its elements, so a step with pairs or keys has to be used
  // up in the statement that makes it and must not be stored for later.
  std::initializer_list<Pair> pairs = {};
  std::initializer_list<const char*> keys = {};
  // A line's or a value's text, or the separator of pairs and joined keys.
  QString text = {};
};

// A bold label before the key's value, when it has one.
Step field(const char* label, const char* key) { return {Step::Kind::field, label, key}; }
// A bold label before a value made elsewhere, when it is not empty.
Step value(const char* label, const QString& text) { return {Step::Kind::value, label, nullptr, {}, {}, text}; }
// A header over the key's lines, when it has any.
Step section(const char* header, const char* key) { return {Step::Kind::section, header, key}; }
// A divider, which the builder drops where it would come first, follow another divider or end the
// body. Layouts can therefore put one between groups that may turn out empty.
Step rule() { return {Step::Kind::rule}; }
// One row of abilities, parsed from the key's text.
Step scores(const char* key) { return {Step::Kind::scores, nullptr, key}; }
// The same parsing as scores, but shown as text rows under an "Attributes" header.
Step attributes(const char* key) { return {Step::Kind::attributes, nullptr, key}; }
// The pairs (the list's backing array lives to the end of the walk's statement).
Step pairs(std::initializer_list<Pair> list, const QString& separator = defaultSeparator()) {
  return {Step::Kind::pairs, nullptr, nullptr, list, {}, separator};
}
// One bold label before the values of several keys; absent keys take their separator with them.
Step joined(const char* label, std::initializer_list<const char*> keys, const QString& separator) {
  return {Step::Kind::joined, label, nullptr, {}, keys, separator};
}
// An italic line in the secondary colour; empty text adds no row.
Step line(const QString& text) { return {Step::Kind::line, nullptr, nullptr, {}, {}, text}; }

// The rows of one body; the building blocks every layout is made of.
class BodyBuilder {
 public:
  explicit BodyBuilder(const StatBlockFieldList& fields) : fields_(fields) {}

  // Searches from the front, so the first of two equal keys wins. A missing key gives the same
  // empty string as an empty value, and callers need not tell them apart.
  QString value(const char* key) const {
    const QLatin1String wanted(key);
    for (const auto& [k, v] : fields_) {
      if (k == wanted) return v;
    }
    return {};
  }
  // Blanks count as present; only a missing key or empty text is absent.
  bool present(const char* key) const { return !value(key).isEmpty(); }

  // Adds the row without a check, so callers must test for an empty value first. The space after
  // the label is part of the bold run.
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
    // The test is on the joined text, so the label goes away only when none of the keys has a
    // value.
    const QString text = joinPresent(keys, separator);
    if (!text.isEmpty()) boldLabel(QString::fromUtf8(label), text);
  }
  void italicLine(const QString& text) {
    // Layouts pass summaries joined from optional parts, which are empty when all the parts are.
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
  // Each non-blank line of the value becomes a row of its own under the header: "Bite\n\nClaw"
  // gives the header and two rows.
  void addFreeText(const char* header, const char* key) {
    if (!present(key)) return;
    sectionHeader(QString::fromUtf8(header));
    for (const QString& line : value(key).split(QLatin1Char('\n'))) {
      // Trimming serves the test only; the row keeps the line with its leading spaces.
      if (line.trimmed().isEmpty()) continue;
      StatBlockRow row;
      row.runs = {{line}};
      row.spaceBelow = 2;
      rows_.push_back(std::move(row));
    }
  }
  // Puts all the pairs in one row and skips those with an empty value: HP 12, an empty MP and Luck
  // 50 give "HP 12 · Luck 50".
  void inlinePairs(const std::vector<std::pair<QString, QString>>& pairs, const QString& separator = defaultSeparator()) {
    StatBlockRow row;
    for (const auto& [label, value] : pairs) {
      if (value.isEmpty()) continue;
      // Looking at the runs already added, not at the pair's position, keeps a separator from
      // leading the row when the first pairs are skipped.
      if (!row.runs.empty()) row.runs.push_back({separator, 400, false, Colour::secondary});
      row.runs.push_back({label + QLatin1Char(' '), 700});
      row.runs.push_back({value});
    }
    // With every value empty there is nothing to show, and an empty row would take up space and
    // keep a divider alive.
    if (row.runs.empty()) return;
    row.spaceBelow = 2;
    rows_.push_back(std::move(row));
  }
  // Looks the keys up and leaves the skipping to the overload above: a missing key arrives there
  // as an empty value.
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
    // The value can be present and still yield no scores; such a row is dropped, so it cannot
    // stand between two dividers.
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
    // With seven pairs, start takes 0, 3 and 6, giving rows of three, three and one. The min keeps
    // the last row's end inside the vector, and pairs from the tenth on are not shown.
    for (std::size_t start = 0; start < 9 && start < pairs.size(); start += 3) {
      const auto end = pairs.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(start + 3, pairs.size()));
      inlinePairs(std::vector<std::pair<QString, QString>>(pairs.begin() + static_cast<std::ptrdiff_t>(start), end));
    }
  }
  // Checking the last row is enough to keep dividers from leading the body or standing in pairs,
  // whichever steps in between added nothing.
  void divider() {
    if (rows_.empty() || rows_.back().kind == StatBlockRow::Kind::divider) return;
    StatBlockRow row;
    row.kind = StatBlockRow::Kind::divider;
    rows_.push_back(std::move(row));
  }

  // Appends to the rows already there, so a layout may call it several times and add single rows
  // between the calls. The texts inside the steps are worked out before the first step runs.
  void walk(std::initializer_list<Step> steps) {
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Kind::field:
          addIfPresent(step.label, step.key);
          break;
        case Step::Kind::value:
          if (!step.text.isEmpty()) boldLabel(QString::fromUtf8(step.label), step.text);
          break;
        case Step::Kind::section:
          addFreeText(step.label, step.key);
          break;
        case Step::Kind::rule:
          divider();
          break;
        case Step::Kind::scores:
          abilityRow(step.key);
          break;
        case Step::Kind::attributes:
          attributesBlock(step.key);
          break;
        case Step::Kind::pairs:
          inlinePairs(step.pairs, step.text);
          break;
        case Step::Kind::joined:
          addJoined(step.label, step.keys, step.text);
          break;
        case Step::Kind::line:
          italicLine(step.text);
          break;
      }
    }
  }

  // Separators stand only between values that are present: "senses" without "sensesDetail" gives
  // the senses alone, with no trailing comma.
  QString joinPresent(std::initializer_list<const char*> keys, const QString& separator) const {
    QStringList parts;
    for (const char* key : keys) {
      if (present(key)) parts << value(key);
    }
    return parts.join(separator);
  }

  // A closing rule whose later steps added nothing leaves a divider at the end, which is removed
  // here. The rows are then moved out, so the builder must not be used afterwards.
  std::vector<StatBlockRow> finish() {
    while (!rows_.empty() && rows_.back().kind == StatBlockRow::Kind::divider) rows_.pop_back();
    // A member is not moved from implicitly on return; without the move the whole list would be
    // copied.
    return std::move(rows_);
  }

 private:
  // Held by reference, so the fields must outlive the builder.
  const StatBlockFieldList& fields_;
  // In display order; the divider rules depend on the last element being the row just above.
  std::vector<StatBlockRow> rows_;
};

// The counterpart of joinPresent for texts that are already made up, such as a value in brackets
// or with a prefix.
QString joinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& part : parts) {
    if (!part.isEmpty()) kept << part;
  }
  return kept.join(separator);
}

// Joins in two stages, since the parts of the kind are parted by spaces and the alignment by a
// comma: "Medium", "humanoid", "elf" and "neutral" give "Medium humanoid (elf), neutral". With the
// alignment alone there is no leading comma.
QString dndSummary(const BodyBuilder& b) {
  const QString subtype = b.present("subtype") ? QLatin1Char('(') + b.value("subtype") + QLatin1Char(')') : QString();
  const QString kind = joinNonEmpty({b.value("size"), b.value("creatureType"), subtype}, QStringLiteral(" "));
  return joinNonEmpty({kind, b.value("alignment")}, QStringLiteral(", "));
}

// Follows the order of the fields themselves and leaves out the name, the system marker and empty
// values. It reads the list directly, not by key, so a repeated key gets a row for each entry.
void genericLayout(const StatBlockFieldList& fields, BodyBuilder& b) {
  for (const auto& [key, value] : fields) {
    if (key == QLatin1String("name") || key == QLatin1String("_system") || value.isEmpty()) continue;
    b.boldLabel(fieldLabel(key) + QLatin1Char(':'), value);
  }
}

QString bar() { return QStringLiteral(" | "); }

void qobLayout(BodyBuilder& b) {
  QString size = b.value("size");
  // Only the first letter is raised, so "large" becomes "Large". The check comes first because an
  // empty string has no character to index.
  if (!size.isEmpty()) size[0] = size[0].toUpper();
  QStringList speeds;
  for (const Pair& p : {Pair{"Ground", "speed_ground"}, Pair{"Swim", "speed_swim"}, Pair{"Fly", "speed_fly"},
                        Pair{"Climb", "speed_climb"}}) {
    // Exactly "0" means the creature lacks that movement.
    if (b.present(p.key) && b.value(p.key) != QLatin1String("0")) {
      // The comparison is with the whole text, so "0" is left out while "0 ft" would still be
      // listed. Ground "30" and swim "0" leave just "Ground 30".
      speeds << QString::fromUtf8(p.label) + QLatin1Char(' ') + b.value(p.key);
    }
  }
  const QString tier = b.present("tier") ? QStringLiteral("Tier ") + b.value("tier") : QString();
  // The heading skips its absent parts: size "large" and tier "2" alone give "Large | Tier 2". The
  // speeds go in as a ready value because they are built from four keys, and an empty list drops
  // the "Speed" label too.
  b.walk({line(joinNonEmpty({size, tier, b.value("tags"), b.value("role")}, bar())), rule(), scores("attributes"),
          rule(),
          pairs({{"Health", "hema_health"}, {"Energy", "hema_energy"}, {"Mind", "hema_mind"}, {"Aura", "hema_aura"}},
                bar()),
          value("Speed", speeds.join(QStringLiteral(", "))), rule(), field("Resistances", "resistances"),
          field("Vulnerabilities", "vulnerabilities"), field("Condition Immunities", "condition_immunities"), rule(),
          field("Damage Types", "damage_types"), field("Notable Abilities", "notable_abilities"),
          section("Equipment", "equipment_hints"), field("Key Skills", "skill_hints"), section("Lore", "lore")});
}

// The two editions' shared runs: their headline rows, the abilities between
// dividers, then the saves and skills; and the action sections.
void dndOpening(BodyBuilder& b, const char* acLabel, const char* hpLabel, bool initiative) {
  // The labels come from the caller because the editions word them differently, while the keys
  // "ac" and "hp" are shared.
  b.walk({line(dndSummary(b)), rule(), field(acLabel, "ac"), field(hpLabel, "hp"), field("Speed", "speed")});
  // Initiative belongs between the speed and the divider, which is why the steps are split into
  // two walks around it.
  if (initiative) b.addIfPresent("Initiative", "initiative");
  b.walk({rule(), scores("abilities"), rule(), field("Saving Throws", "savingThrows"), field("Skills", "skills")});
}

// The leading rule parts the sections from whatever came before; when no row follows it, finish()
// takes it away.
void dndActions(BodyBuilder& b) {
  b.walk({rule(), section("Traits", "traits"), section("Actions", "actions"), section("Bonus Actions", "bonusActions"),
          section("Reactions", "reactions"), section("Legendary Actions", "legendaryActions")});
}

// After the skills: the edition's defences, then the senses, languages and challenge.
void dndDefencesAndChallenge(BodyBuilder& b, std::initializer_list<Pair> defences, const char* crLabel) {
  // The number of defences differs between editions, and walk() takes a list written out in place,
  // so these rows are added one by one before it.
  for (const Pair& p : defences) b.addIfPresent(p.label, p.key);
  b.walk({joined("Senses", {"senses", "sensesDetail"}, QStringLiteral(", ")), field("Languages", "languages"),
          field(crLabel, "cr")});
}

// Damage types and conditions have separate fields here. The mythic actions come after the shared
// sections, since the other edition's layout does not show them.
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

// Differs from the layout above in its short labels, the initiative row and one field for all
// immunities. Gear and habitat must be added before dndActions(), whose rule would otherwise put
// them below the divider.
void dnd2024Layout(BodyBuilder& b) {
  dndOpening(b, "AC", "HP", true);
  dndDefencesAndChallenge(
      b, {{"Immunities", "immunities"}, {"Resistances", "resistances"}, {"Vulnerabilities", "vulnerabilities"}}, "CR");
  b.addIfPresent("Gear", "gear");
  b.addIfPresent("Habitat", "habitat");
  dndActions(b);
  b.addIfPresent("Lair XP", "lairXp");
}

// The eight short values are split over two pair steps, so they form two rows and either can
// vanish without the other.
void cthulhuLayout(BodyBuilder& b) {
  b.walk({line(b.value("occupation")), rule(), scores("characteristics"),
          pairs({{"HP", "hp"}, {"MP", "mp"}, {"SAN", "san"}, {"Luck", "luck"}}),
          pairs({{"DB", "damageBonus"}, {"Build", "build"}, {"Move", "moveRate"}, {"Dodge", "dodge"}}),
          field("Attacks/Round", "attacksPerRound"), field("Armor", "armor"), rule(), field("Skills", "skills"),
          section("Attacks", "attacks"), field("Sanity Loss", "sanityLoss"), section("Spells", "spells"),
          section("Special", "special"), section("Notes", "notes")});
}

void pathfinderLayout(BodyBuilder& b) {
  const QString rarity = b.value("rarity");
  // Only the exact text "Common" is hidden; "Rare" is shown as "[Rare]".
  const QString rarityText =
      !rarity.isEmpty() && rarity != QLatin1String("Common") ? QLatin1Char('[') + rarity + QLatin1Char(']') : QString();
  const QString traits =
      joinNonEmpty({rarityText, b.value("creatureType"), b.value("additionalTraits")}, QStringLiteral(" "));
  const QString level = b.present("level") ? QStringLiteral("Creature ") + b.value("level") : QString();
  // The traits are joined by spaces and the level follows after a dash: "[Rare] dragon — Creature
  // 5". With no traits the line is just "Creature 5".
  b.walk({line(joinNonEmpty({traits, level}, QStringLiteral(" — "))), field("Size", "size"), rule(),
          joined("Perception", {"perception", "specialSenses"}, QStringLiteral("; ")), field("Languages", "languages"),
          field("Skills", "skills"), scores("abilities"), field("Items", "items"), rule(), field("AC", "ac"),
          pairs({{"Fort", "fortitude"}, {"Ref", "reflex"}, {"Will", "will"}}, QStringLiteral(", ")), field("HP", "hp"),
          field("Immunities", "immunities"), field("Weaknesses", "weaknesses"), field("Resistances", "resistances"),
          rule(), field("Speed", "speed"), section("Strikes", "strikes"), section("Spells", "spells"),
          section("Special Abilities", "abilities_special"), section("Notes", "notes")});
}

// The night-world games' middle: the attribute pairs, then the three kinds of
// skills, between dividers.
void attributesAndSkills(BodyBuilder& b) {
  // When the attributes are missing, the first two rules meet and the builder keeps one. The
  // closing rule parts the skills from the rows the caller adds next.
  b.walk({rule(), attributes("attributes"), rule(), field("Physical Skills", "physicalSkills"),
          field("Social Skills", "socialSkills"), field("Mental Skills", "mentalSkills"), rule()});
}

// The faction is bracketed before joining, so an absent one leaves no empty brackets: "Artist —
// Ventrue — (Camarilla)" becomes "Artist — Ventrue".
void vampireLayout(BodyBuilder& b) {
  const QString faction = b.present("faction") ? QLatin1Char('(') + b.value("faction") + QLatin1Char(')') : QString();
  b.walk(
      {line(joinNonEmpty({b.value("concept"), b.value("clan"), faction}, QStringLiteral(" — "))),
       pairs({{"Generation", "generation"}, {"Blood Potency", "bloodPotency"}, {"Predator", "predatorType"}}, bar())});
  attributesAndSkills(b);
  b.walk(
      {section("Disciplines", "disciplines"),
       pairs({{"Health", "health"}, {"Willpower", "willpower"}, {"Humanity", "humanity"}, {"Hunger", "hunger"}}, bar()),
       section("Advantages", "advantages"), section("Flaws", "flaws"), section("Weapons", "weapons"),
       section("Notes", "notes")});
}

// Shows three pools in place of separate attributes and skills, so it does not use
// attributesAndSkills(). "Exceptional Pools" sits before the second rule to stay with the pools it
// adds to.
void vampireSpcLayout(BodyBuilder& b) {
  b.walk(
      {line(b.value("concept")), rule(),
       pairs({{"Physical", "physicalPool"}, {"Social", "socialPool"}, {"Mental", "mentalPool"}}, bar()),
       section("Exceptional Pools", "exceptionalPools"), rule(),
       pairs({{"Health", "health"}, {"Willpower", "willpower"}, {"BP", "bloodPotency"}, {"Hunger", "hunger"}}, bar()),
       section("Disciplines", "disciplines"), section("Notable Merits/Flaws", "notableMerits"),
       section("Notes", "notes")});
}

void werewolfLayout(BodyBuilder& b) {
  // Both parts are shown as stored, so the keys can be joined directly; the line has to be added
  // before the shared middle to stand above it.
  b.italicLine(b.joinPresent({"tribe", "auspice"}, QStringLiteral(" — ")));
  attributesAndSkills(b);
  b.walk({pairs({{"Rage", "rage"}, {"Health", "health"}, {"Willpower", "willpower"}}, bar()),
          section("Renown", "renown"), section("Gifts", "gifts"), section("Rites", "rites"), section("Forms", "forms"),
          section("Notes", "notes")});
}

void hunterLayout(BodyBuilder& b) {
  // The prefix is added only to a present value, otherwise the heading would end in a bare "Drive:
  // ".
  const QString drive = b.present("drive") ? QStringLiteral("Drive: ") + b.value("drive") : QString();
  b.italicLine(joinNonEmpty({b.value("creed"), drive}, QStringLiteral(" — ")));
  attributesAndSkills(b);
  b.walk({pairs({{"Health", "health"}, {"Willpower", "willpower"}, {"Desperation", "desperation"}}, bar()),
          section("Edges", "edges"), section("Perks", "perks"), section("Touchstones", "touchstones"),
          section("Notes", "notes")});
}

void savageWorldsLayout(BodyBuilder& b) {
  QString card;
  // There are three outcomes: an absent field gives no heading, exactly "Yes" gives "Wild Card",
  // and any other text, "No" as well as "yes", gives "Extra".
  if (b.present("wildCard")) {
    card = b.value("wildCard") == QLatin1String("Yes") ? QStringLiteral("Wild Card") : QStringLiteral("Extra");
  }
  b.walk({line(card), rule(),
          pairs({{"Agi", "agility"}, {"Sma", "smarts"}, {"Spi", "spirit"}, {"Str", "strength"}, {"Vig", "vigor"}}),
          rule(), field("Skills", "skills"), rule(),
          pairs({{"Pace", "pace"}, {"Parry", "parry"}, {"Toughness", "toughness"}}, bar()), rule(),
          section("Edges", "edges"), section("Hindrances", "hindrances"), section("Gear", "gear"),
          section("Special Abilities", "specialAbilities"), section("Powers", "powers")});
}

void cypherLayout(BodyBuilder& b) {
  const QString level = b.present("level") ? QStringLiteral("Level ") + b.value("level") : QString();
  // The target is read from its own field and not worked out from the level, so either can appear
  // alone: level 4 and target 12 give "Level 4 (target 12)".
  const QString target =
      b.present("targetNumber") ? QStringLiteral("(target ") + b.value("targetNumber") + QLatin1Char(')') : QString();
  b.walk({line(joinNonEmpty({level, target}, QStringLiteral(" "))), rule(),
          pairs({{"Health", "health"}, {"Damage", "damageInflicted"}, {"Armor", "armor"}, {"Movement", "movement"}},
                bar()),
          rule(), section("Modifications", "modifications"), section("Combat", "combat"),
          section("Interaction", "interaction"), section("Use", "use"), section("Loot", "loot"),
          section("GM Intrusion", "gmIntrusion")});
}

// The alignment is the whole heading. Without it the first rule has nothing to follow, and the
// body opens with the armour class row.
void osrLayout(BodyBuilder& b) {
  b.walk({line(b.value("alignment")), rule(), field("AC", "ac"), field("HD", "hd"), field("HP", "hp"),
          field("Attacks", "attacks"), field("THAC0", "thaco"), field("Movement", "movement"), rule(),
          pairs({{"Morale", "morale"}, {"Save", "saveAs"}}, bar()), field("XP", "xp"),
          field("No. Appearing", "numberAppearing"), field("Treasure Type", "treasureType"), rule(),
          section("Special Abilities", "specialAbilities")});
}

}  // namespace

// Matches the system exactly, case included, and falls back to the generic list, so a block of an
// unknown system still shows its fields.
std::vector<StatBlockRow> buildStatBlockBody(const StatBlockFieldList& fields, const QString& system) {
  // These are the same stored names that systemDisplayName() knows. A system added to one table
  // only would lack either its layout or its display name.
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
  // One builder serves whichever layout is chosen; it refers to the caller's fields, which stay
  // alive for the whole call.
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
