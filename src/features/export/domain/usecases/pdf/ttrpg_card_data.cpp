/*
 * Turns the loosely typed JSON metadata of a tabletop block into plain card contents: title,
 * subtitle, accent, label and value rows, description, numbered list and footer. ttrpgCardData
 * picks a builder by block type, and the builders read values through a few shared lookups that
 * treat a null like a missing key. Values that hold lists or objects may be stored as JSON or as
 * text containing JSON, and ttrpgDecoded accepts both. Input that does not decode leaves out the
 * part it would have filled and raises no error. The functions keep no state between calls apart
 * from constant lookup tables.
 */
#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"

#include <algorithm>

#include "features/export/domain/usecases/export_style_utils.h"
#include "platform/json/json.h"

namespace tellwick::export_pdf {

using exporting::ExportBlock;
using exporting::ExportBlockType;

namespace {

// Texts come back without JSON quotes; numbers, lists and objects come back as their JSON text, so
// 16 gives "16" and [1,2] gives "[1,2]".
QString ttrpgFromJson(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return QString::fromStdString(v.dump());
}

// The pointer leads into the caller's metadata and holds only while that stays alive and
// unchanged. Null is folded into "missing" here, so that the lookups built on this need no test of
// their own.
const Json* ttrpgFind(const Json& metadata, const char* key) {
  if (!metadata.is_object()) return nullptr;
  auto it = metadata.find(key);
  if (it == metadata.end() || it->is_null()) return nullptr;
  return &*it;
}

// The fallback covers a missing or null value only. Empty text counts as an answer, so callers
// that want a default for it too must test the result themselves.
QString ttrpgOr(const Json& m, const char* key, const QString& fallback = {}) {
  return ttrpgMetadataText(m, key).value_or(fallback);
}

// Present and not the empty text.
std::optional<QString> ttrpgNonEmpty(const Json& m, const char* key) {
  auto v = ttrpgMetadataText(m, key);
  if (v && v->isEmpty()) return std::nullopt;
  return v;
}

// A value given as JSON text or as the JSON value itself; none when the
// text does not decode.
std::optional<Json> ttrpgDecoded(const Json& m, const char* key, const char* fallback = nullptr) {
  // The fallback is used only when the key is missing, not when its text fails to decode. Its
  // parse result is returned untested, so it must be valid JSON.
  const Json* v = ttrpgFind(m, key);
  if (!v) {
    if (!fallback) return std::nullopt;
    Json parsed = Json::parse(fallback, nullptr, false);
    return parsed;
  }
  if (!v->is_string()) return *v;
  // With exceptions turned off, bad text gives a discarded value instead of a throw. Empty text is
  // not valid JSON and so ends up as none as well.
  Json parsed = Json::parse(v->get<std::string>(), nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

// Expects an object, which its callers check first. Missing and null entries both give empty text.
QString ttrpgEntry(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return ttrpgFromJson(*it);
}

QString ttrpgJoinNonEmpty(const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& p : parts) {
    if (!p.isEmpty()) kept << p;
  }
  return kept.join(separator);
}

std::optional<QString> ttrpgOptional(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

// Accepts whole numbers only: " 3 " gives 3, while "2.5" or "three" gives the fallback.
int ttrpgWholeNumber(const QString& text, int fallback) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

QString ttrpgDefaultTitle(const ExportBlock& block) {
  return ttrpgMetadataText(block.metadata, "name").value_or(block.text);
}

// Adds the row even when the stored text is empty; ttrpgAddWhenNotEmpty is the one that drops it.
void ttrpgAddWhenPresent(TtrpgCardData& card, const Json& m, const char* label, const char* key,
                         bool capitalized = false) {
  if (auto v = ttrpgMetadataText(m, key)) card.fields.emplace_back(label, capitalized ? capitalize(*v) : *v);
}

void ttrpgAddWhenNotEmpty(TtrpgCardData& card, const Json& m, const char* label, const char* key,
                          bool capitalized = false) {
  if (auto v = ttrpgNonEmpty(m, key)) card.fields.emplace_back(label, capitalized ? capitalize(*v) : *v);
}

// A list given as a list or as JSON text of one; entries that are texts are
// lines, objects give `line`; none when it does not decode to a list.
template <class F>
std::optional<QStringList> ttrpgLines(const Json& m, const char* key, F line, const char* fallback = nullptr) {
  auto list = ttrpgDecoded(m, key, fallback);
  if (!list || !list->is_array()) return std::nullopt;
  QStringList lines;
  // The callback is called for objects only, so it may look up keys without testing the entry's
  // kind.
  for (const Json& entry : *list) lines << (entry.is_object() ? line(entry) : ttrpgFromJson(entry));
  return lines;
}

// Folds "no list" and "empty list" into one result, so that a heading never stands without lines
// under it.
std::optional<TtrpgListSection> ttrpgSection(const QString& heading, std::optional<QStringList> lines) {
  if (!lines || lines->isEmpty()) return std::nullopt;
  return TtrpgListSection{heading, *lines};
}

// An id that is not in the table is shown as it is stored.
QString ttrpgSystemLabel(const QString& id) {
  static const std::vector<std::pair<QString, QString>> labels = {
      {"dnd5e", "D&D 5e"},
      {"dnd2024", "D&D 5.5e"},
      {"pathfinder2e", "Pathfinder 2e"},
      {"callOfCthulhu", "Call of Cthulhu"},
      {"worldOfDarknessV5", "World of Darkness V5"},
      {"qob", "QoB"},
  };
  for (const auto& [key, label] : labels) {
    if (key == id) return label;
  }
  return id;
}

// Ability scores come first in their fixed order, and whatever else the metadata holds follows in
// the order the JSON gives it. A new key therefore appears on the card without a change here.
TtrpgCardData ttrpgStatBlock(const ExportBlock& block) {
  const Json& m = block.metadata;
  // Cards are filled by position in this and the other builders: title, subtitle, accent, fields,
  // description, list, footer. Description and footer can both hold text, so swapping them would
  // still compile.
  TtrpgCardData card{ttrpgDefaultTitle(block), ttrpgNonEmpty(m, "_system"), 0xFFC62828u, {}, {}, {}, {}};
  if (card.subtitle) card.subtitle = ttrpgSystemLabel(*card.subtitle);
  static const char* const abilities[] = {"STR", "DEX", "CON", "INT", "WIS", "CHA"};
  for (const char* key : abilities) ttrpgAddWhenNotEmpty(card, m, key, key);
  // The loop reads key(), which works only on the iterators of an object.
  if (m.is_object()) {
    for (auto it = m.begin(); it != m.end(); ++it) {
      const std::string& key = it.key();
      // These two already stand in the header as title and subtitle.
      if (key == "name" || key == "_system" || it->is_null()) continue;
      // Skips the scores added above, which would otherwise be listed twice.
      if (std::find(std::begin(abilities), std::end(abilities), key) != std::end(abilities)) continue;
      const QString value = ttrpgFromJson(*it);
      if (value.isEmpty()) continue;
      card.fields.emplace_back(exporting::statBlockFieldLabel(QString::fromStdString(key)), value);
    }
  }
  return card;
}

TtrpgCardData ttrpgRandomTable(const ExportBlock& block) {
  const Json& m = block.metadata;
  QString title = ttrpgOr(m, "title", block.text);
  // ttrpgOr lets an empty title through, and the block's text may be empty as well, so the default
  // is applied here for both cases.
  if (title.isEmpty()) title = QStringLiteral("Random Table");
  TtrpgCardData card{title, ttrpgOr(m, "dieType", QStringLiteral("d6")), 0xFF424242u, {}, {}, {}, {}};
  // A row kept as its roll and result reads "1: A pearl", not as JSON.
  const auto row = [](const Json& e) {
    const QString roll = ttrpgEntry(e, "roll");
    const QString result = ttrpgEntry(e, "result");
    // Only an object without a result key is shown as JSON. One whose result is present but empty
    // still reads as a row, giving "4: " for roll 4.
    if (result.isEmpty() && !e.contains("result")) return ttrpgFromJson(e);
    return roll.isEmpty() ? result : roll + QStringLiteral(": ") + result;
  };
  card.listSection = ttrpgSection(QStringLiteral("Results"), ttrpgLines(m, "rows", row, "[]"));
  return card;
}

TtrpgCardData ttrpgRoomEntry(const ExportBlock& block) {
  const Json& m = block.metadata;
  TtrpgCardData card{ttrpgOr(m, "roomName", block.text), {}, 0xFF455A64u, {}, {}, {}, {}};
  ttrpgAddWhenNotEmpty(card, m, "Monsters", "monsters");
  ttrpgAddWhenNotEmpty(card, m, "Treasure", "treasure");
  // Read-aloud text and description are joined here; the PDF card splits them again to put the
  // first in a box.
  card.description = roomEntryBody(m);
  return card;
}

TtrpgCardData ttrpgDmNote(const ExportBlock& block) {
  // The body is the block's own text, not a metadata value.
  return {ttrpgOr(block.metadata, "gmTitle", QStringLiteral("GM Note")), {}, 0xFFFFA000u, {},
          block.text, {}, {}};
}

TtrpgCardData ttrpgItem(const ExportBlock& block) {
  const Json& m = block.metadata;
  const QString rarity = ttrpgOr(m, "rarity");
  const QString type = ttrpgOr(m, "item_type");
  // Trimming removes the space left over when one half is missing: "rare" and "weapon" give "Rare
  // Weapon", "weapon" alone gives "Weapon", and neither gives an empty subtitle.
  TtrpgCardData card{ttrpgDefaultTitle(block), (capitalize(rarity) + QLatin1Char(' ') + capitalize(type)).trimmed(),
                     itemRarityColor(rarity), {}, ttrpgMetadataText(m, "description"), {},
                     ttrpgMetadataText(m, "flavor_text")};
  ttrpgAddWhenPresent(card, m, "Type", "item_type", true);
  ttrpgAddWhenPresent(card, m, "Rarity", "rarity", true);
  ttrpgAddWhenPresent(card, m, "Value", "value");
  ttrpgAddWhenPresent(card, m, "Weight", "weight");
  return card;
}

TtrpgCardData ttrpgAbility(const ExportBlock& block) {
  const Json& m = block.metadata;
  TtrpgCardData card{ttrpgDefaultTitle(block),
                     ttrpgJoinNonEmpty({ttrpgOr(m, "usage_type"), ttrpgOr(m, "speed_type")}, QStringLiteral(", ")),
                     0xFF7B1FA2u, {}, {}, abilityLevelProgression(m), abilityRequirementsSummary(m)};
  ttrpgAddWhenPresent(card, m, "Usage", "usage_type");
  ttrpgAddWhenPresent(card, m, "Speed", "speed_type");
  ttrpgAddWhenPresent(card, m, "Targets", "target_types");
  ttrpgAddWhenPresent(card, m, "Charges", "charges");
  // The effect may hold placeholders such as {damage}, which are filled with the values of level
  // 1; the list section shows how they change at higher levels.
  if (auto effect = ttrpgMetadataText(m, "effect")) card.description = resolveAbilityTemplateVars(*effect, m);
  return card;
}

TtrpgCardData ttrpgQuest(const ExportBlock& block) {
  const Json& m = block.metadata;
  // Kept optional so that a missing type can read "Quest" in the subtitle while the colour lookup
  // gets empty text and returns its default.
  const auto type = ttrpgMetadataText(m, "quest_type");
  TtrpgCardData card{ttrpgDefaultTitle(block), type ? capitalize(*type) : QStringLiteral("Quest"),
                     questTypeColor(type.value_or(QString())), {}, ttrpgMetadataText(m, "description"),
                     questTasks(m), questRewardsSummary(m)};
  ttrpgAddWhenPresent(card, m, "Type", "quest_type", true);
  if (auto source = ttrpgMetadataText(m, "source_npc")) card.fields.emplace_back("Source", humanizeEntitySlug(*source));
  return card;
}

TtrpgCardData ttrpgRecipe(const ExportBlock& block) {
  const Json& m = block.metadata;
  const auto difficulty = ttrpgNonEmpty(m, "difficulty");
  TtrpgCardData card{ttrpgDefaultTitle(block),
                     difficulty ? QStringLiteral("Difficulty: ") + *difficulty : QStringLiteral("Recipe"),
                     0xFF5D4037u, {}, ttrpgMetadataText(m, "description"), recipeIngredients(m), {}};
  ttrpgAddWhenNotEmpty(card, m, "Category", "category");
  ttrpgAddWhenNotEmpty(card, m, "Time", "crafting_time");
  // The test looks at the stored value, but the row shows the summary made from it, as the raw
  // value is an object or its JSON text.
  if (ttrpgNonEmpty(m, "skill_requirement")) card.fields.emplace_back("Skill", recipeSkillSummary(m));
  // This row is added in every case. Quantity 3 of "Healing Potion" gives "3x Healing Potion", and
  // a missing quantity counts as 1.
  card.fields.emplace_back("Output", ttrpgOr(m, "output_quantity", QStringLiteral("1")) + QStringLiteral("x ") +
                                         ttrpgOr(m, "output_item"));
  return card;
}

TtrpgCardData ttrpgAffiliation(const ExportBlock& block) {
  const Json& m = block.metadata;
  // Parsed to a number because its sign decides both the accent and the text of the row. A value
  // that is not a whole number counts as 0.
  const int change = ttrpgWholeNumber(ttrpgOr(m, "change", QStringLiteral("0")), 0);
  TtrpgCardData card{ttrpgOr(m, "affiliation_name", block.text),
                     ttrpgOr(m, "affiliation_type", QStringLiteral("Affiliation")),
                     change < 0 ? 0xFFD32F2Fu : 0xFF388E3Cu, {},
                     ttrpgMetadataText(m, "reason"), {}, {}};
  card.fields.emplace_back("Type", ttrpgOr(m, "affiliation_type"));
  // A negative number brings its own sign and zero takes none, so 5, 0 and -3 read "+5", "0" and
  // "-3".
  card.fields.emplace_back("Change", (change >= 1 ? QStringLiteral("+") : QString()) + QString::number(change));
  return card;
}

TtrpgCardData ttrpgSpell(const ExportBlock& block) {
  const Json& m = block.metadata;
  // Empty parts are dropped before joining, so a spell with only a level or only a category has no
  // stray space in its subtitle.
  TtrpgCardData card{ttrpgDefaultTitle(block),
                     ttrpgJoinNonEmpty({ttrpgOr(m, "spell_level"), ttrpgOr(m, "category")}, QStringLiteral(" ")),
                     0xFF303F9Fu, {}, ttrpgMetadataText(m, "description"), {},
                     ttrpgMetadataText(m, "scaling")};
  static const std::pair<const char*, const char*> fields[] = {
      {"Level", "spell_level"}, {"Category", "category"}, {"Casting", "casting_info"}, {"Components", "components"},
      {"Range", "range"},       {"Area", "area"},         {"Duration", "duration"},    {"Defense", "defense"}};
  for (const auto& [label, key] : fields) ttrpgAddWhenNotEmpty(card, m, label, key);
  return card;
}

TtrpgCardData ttrpgHazard(const ExportBlock& block) {
  const Json& m = block.metadata;
  const QString level = ttrpgOr(m, "hazard_level");
  const auto counter = ttrpgNonEmpty(m, "countermeasures");
  // Type "trap" with level 4 gives "Trap Level 4". The word "Level" is added only when there is a
  // level, so it never stands alone.
  TtrpgCardData card{ttrpgDefaultTitle(block),
                     ttrpgJoinNonEmpty({capitalize(ttrpgOr(m, "hazard_type")),
                                        level.isEmpty() ? QString() : QStringLiteral("Level ") + level},
                                       QStringLiteral(" ")),
                     0xFFE64A19u, {}, hazardBodyText(m), {},
                     counter ? std::optional<QString>(QStringLiteral("Countermeasures: ") + *counter) : std::nullopt};
  // Kept apart from the table below because only this value is capitalized.
  ttrpgAddWhenNotEmpty(card, m, "Type", "hazard_type", true);
  static const std::pair<const char*, const char*> fields[] = {
      {"Level", "hazard_level"}, {"Detection", "detection"}, {"AC", "ac"}, {"HP", "hp"}, {"Saves", "saves"}};
  for (const auto& [label, key] : fields) ttrpgAddWhenNotEmpty(card, m, label, key);
  return card;
}

TtrpgCardData ttrpgFeat(const ExportBlock& block) {
  const Json& m = block.metadata;
  const QString level = ttrpgOr(m, "feat_level");
  // Level 4 with traits "Fighter" gives "Level 4 - Fighter"; with one of them missing the dash
  // goes too.
  TtrpgCardData card{ttrpgDefaultTitle(block),
                     ttrpgJoinNonEmpty({level.isEmpty() ? QString() : QStringLiteral("Level ") + level,
                                        ttrpgOr(m, "traits")},
                                       QStringLiteral(" - ")),
                     0xFF388E3Cu, {}, ttrpgMetadataText(m, "description"), {},
                     ttrpgMetadataText(m, "special")};
  static const std::pair<const char*, const char*> fields[] = {
      {"Level", "feat_level"},   {"Traits", "traits"},          {"Action", "action_cost"},
      {"Prerequisites", "prerequisites"}, {"Trigger", "trigger"}, {"Requirements", "requirements"},
      {"Frequency", "frequency"}};
  for (const auto& [label, key] : fields) ttrpgAddWhenNotEmpty(card, m, label, key);
  return card;
}

}  // namespace

// None means missing or null, while stored empty text comes back as empty text. Callers rely on
// that difference to choose between a default and a blank.
std::optional<QString> ttrpgMetadataText(const Json& metadata, const char* key) {
  const Json* v = ttrpgFind(metadata, key);
  if (!v) return std::nullopt;
  return ttrpgFromJson(*v);
}

// Difficulty and tier share one pair of brackets here: "Ambush" with "Hard" and "2" becomes
// "Ambush (Hard, Tier 2)". The PDF's encounter box builds its own title, so a change to the
// wording must be made in both.
TtrpgEncounterText ttrpgEncounterText(const ExportBlock& block) {
  const auto text = [&block](const char* key) { return ttrpgMetadataText(block.metadata, key).value_or(QString()); };
  QStringList subtitle;
  if (const QString difficulty = text("difficulty"); !difficulty.isEmpty()) subtitle << difficulty;
  if (const QString tier = text("tier"); !tier.isEmpty()) subtitle << QStringLiteral("Tier ") + tier;
  TtrpgEncounterText out;
  out.title = block.text.isEmpty() ? QStringLiteral("Encounter") : block.text;
  if (!subtitle.isEmpty()) out.title += QStringLiteral(" (") + subtitle.join(QStringLiteral(", ")) + u')';
  out.description = text("description");
  for (const auto& [label, key] : {std::pair{"Creatures", "creatures"}, std::pair{"Terrain", "terrain"}}) {
    if (const QString value = text(key); !value.isEmpty()) out.rows.emplace_back(QString::fromLatin1(label), value);
  }
  return out;
}

// An encounter, a shop or a handout entry: its kind under its name, its
// rows as they are stored, its description.
TtrpgCardData ttrpgEntryCard(const ExportBlock& block) {
  const Json& m = block.metadata;
  const QString type = ttrpgOr(m, "entityType");
  const std::uint32_t accent = type == u"encounter" ? 0xFFD32F2Fu : type == u"shop" ? 0xFF6D4C41u : 0xFF546E7Au;
  const QString kind = ttrpgOr(m, "kind");
  TtrpgCardData card{block.text, kind.isEmpty() ? std::nullopt : std::optional<QString>(kind), accent, {},
                     ttrpgNonEmpty(m, "description"), {}, {}};
  const auto rows = m.find("rows");
  if (rows != m.end() && rows->is_array()) {
    for (const Json& row : *rows) {
      // A row must be an object with both a label and a value; others are passed over without
      // stopping the rest.
      if (!row.is_object()) continue;
      const QString label = ttrpgOr(row, "label");
      const QString value = ttrpgOr(row, "value");
      if (!label.isEmpty() && !value.isEmpty()) card.fields.emplace_back(label, value);
    }
  }
  return card;
}

// None tells the caller that the type has no card. That includes the boxes drawn on their own,
// such as encounters and read-aloud text, so a new card type needs a case here.
std::optional<TtrpgCardData> ttrpgCardData(const ExportBlock& block) {
  switch (block.type) {
    case ExportBlockType::entryCard: return ttrpgEntryCard(block);
    case ExportBlockType::statBlock: return ttrpgStatBlock(block);
    case ExportBlockType::randomTable: return ttrpgRandomTable(block);
    case ExportBlockType::roomEntry: return ttrpgRoomEntry(block);
    case ExportBlockType::dmNote: return ttrpgDmNote(block);
    case ExportBlockType::itemBlock: return ttrpgItem(block);
    case ExportBlockType::abilityBlock: return ttrpgAbility(block);
    case ExportBlockType::questBlock: return ttrpgQuest(block);
    case ExportBlockType::recipeBlock: return ttrpgRecipe(block);
    case ExportBlockType::affiliationBlock: return ttrpgAffiliation(block);
    case ExportBlockType::spellBlock: return ttrpgSpell(block);
    case ExportBlockType::hazardBlock: return ttrpgHazard(block);
    case ExportBlockType::featBlock: return ttrpgFeat(block);
    default: return std::nullopt;
  }
}

// With level_values {"1": {"damage": 10}}, "Deals {Damage} fire" becomes "Deals 10 fire", as case
// is ignored. Placeholders without a value stay as written, and the text comes back unchanged when
// there is no usable object for level 1.
QString resolveAbilityTemplateVars(const QString& text, const Json& metadata) {
  if (!ttrpgNonEmpty(metadata, "level_values")) return text;
  auto values = ttrpgDecoded(metadata, "level_values");
  if (!values || !values->is_object()) return text;
  auto first = values->find("1");
  if (first == values->end() || !first->is_object()) return text;
  QString out = text;
  for (auto it = first->begin(); it != first->end(); ++it) {
    // Each key is replaced in the result of the one before, so a value that itself contains a
    // placeholder can be filled in by a later key.
    out.replace(QLatin1Char('{') + QString::fromStdString(it.key()) + QLatin1Char('}'), ttrpgFromJson(*it),
                Qt::CaseInsensitive);
  }
  return out;
}

// Lists levels 1 up to the stored count. With levels 3 and values for "1" and "3" only, the lines
// are "Level 1: damage=10" and "Level 3: damage=20"; values above the count are not shown. An
// ability with a single level gets no section.
std::optional<TtrpgListSection> abilityLevelProgression(const Json& metadata) {
  const int count = ttrpgWholeNumber(ttrpgOr(metadata, "levels", QStringLiteral("1")), 1);
  if (count <= 1 || !ttrpgNonEmpty(metadata, "level_values")) return std::nullopt;
  auto values = ttrpgDecoded(metadata, "level_values");
  if (!values || !values->is_object()) return std::nullopt;
  QStringList lines;
  for (int level = 1; level <= count; ++level) {
    // Levels are object keys and so are texts: level 2 is found under "2".
    auto it = values->find(std::to_string(level));
    if (it == values->end() || !it->is_object()) continue;
    QStringList entries;
    for (auto e = it->begin(); e != it->end(); ++e) {
      entries << QString::fromStdString(e.key()) + QLatin1Char('=') + ttrpgFromJson(*e);
    }
    lines << QStringLiteral("Level %1: ").arg(level) + entries.join(QStringLiteral(", "));
  }
  return ttrpgSection(QStringLiteral("Level Progression"), lines);
}

// Skill "Alchemy" at 3 and prerequisite "Fireball" at 2 give "Alchemy 3 | Requires: Fireball Lv2".
// Both readers append to the same list, so skills come first.
std::optional<QString> abilityRequirementsSummary(const Json& metadata) {
  QStringList lines;
  // A list that does not decode ends the summary there.
  auto read = [&](const char* key, auto line) {
    // A missing list is no failure: true lets the second list still be read.
    if (!ttrpgNonEmpty(metadata, key)) return true;
    auto list = ttrpgDecoded(metadata, key);
    if (!list || !list->is_array()) return false;
    for (const Json& entry : *list) {
      // Lines added before the bad entry remain in the summary.
      if (!entry.is_object()) return false;
      lines << line(entry);
    }
    return true;
  };
  if (read("skill_requirements", [](const Json& e) {
        return ttrpgEntry(e, "skill_name") + QLatin1Char(' ') + ttrpgEntry(e, "min_value");
      })) {
    read("ability_prerequisites", [](const Json& e) {
      return QStringLiteral("Requires: ") + ttrpgEntry(e, "ability_name") + QStringLiteral(" Lv") +
             ttrpgEntry(e, "min_level");
    });
  }
  return ttrpgOptional(lines.join(QStringLiteral(" | ")));
}

std::optional<TtrpgListSection> questTasks(const Json& metadata) {
  if (!ttrpgNonEmpty(metadata, "tasks")) return std::nullopt;
  // A task may be plain text or an object, of which only the description is shown.
  return ttrpgSection(QStringLiteral("Tasks"),
                      ttrpgLines(metadata, "tasks", [](const Json& e) { return ttrpgEntry(e, "description"); }));
}

std::optional<QString> questRewardsSummary(const Json& metadata) {
  QStringList parts;
  auto add = [&](const char* key, const char* unit) {
    auto v = ttrpgNonEmpty(metadata, key);
    // The comparison is on text, so a stored number 0 and a stored "0" are both left out. 2 and 50
    // give "Rewards: 2 UP, 50 currency".
    if (v && *v != QLatin1String("0")) parts << *v + QLatin1String(unit);
  };
  add("rewards_upgrade_points", " UP");
  add("rewards_currency", " currency");
  if (parts.isEmpty()) return std::nullopt;
  return QStringLiteral("Rewards: ") + parts.join(QStringLiteral(", "));
}

std::optional<TtrpgListSection> recipeIngredients(const Json& metadata) {
  if (!ttrpgNonEmpty(metadata, "ingredients")) return std::nullopt;
  return ttrpgSection(QStringLiteral("Ingredients"), ttrpgLines(metadata, "ingredients", [](const Json& e) {
                        auto q = e.find("quantity");
                        const QString quantity = q == e.end() || q->is_null() ? QStringLiteral("1") : ttrpgFromJson(*q);
                        auto consumed = e.find("is_consumed");
                        // Only an explicit false marks a tool. A missing flag, or one that is not
                        // a boolean, counts as consumed.
                        const bool tool = consumed != e.end() && consumed->is_boolean() && !consumed->get<bool>();
                        // The multiplication sign lies within Latin-1, so the PDF text filter
                        // keeps it even with the basic fonts. A hammer that is not used up reads
                        // "1× Hammer (tool)".
                        return quantity + QStringLiteral("\u00D7 ") + ttrpgEntry(e, "item_name") +
                               (tool ? QStringLiteral(" (tool)") : QString());
                      }));
}

QString recipeSkillSummary(const Json& metadata) {
  if (!ttrpgNonEmpty(metadata, "skill_requirement")) return {};
  auto skill = ttrpgDecoded(metadata, "skill_requirement");
  if (!skill || !skill->is_object()) return {};
  // Trimming lets a skill without a minimum read "Smithing" with no space after it.
  return (ttrpgEntry(*skill, "skill_name") + QLatin1Char(' ') + ttrpgEntry(*skill, "min_value")).trimmed();
}

// The blank line between the two texts appears only when both are there; none comes back when both
// are empty.
std::optional<QString> roomEntryBody(const Json& metadata) {
  return ttrpgOptional(ttrpgJoinNonEmpty({ttrpgOr(metadata, "readAloud"), ttrpgOr(metadata, "description")},
                                         QStringLiteral("\n\n")));
}

std::optional<QString> hazardBodyText(const Json& metadata) {
  // Returns empty text for an empty value, so that the join drops the paragraph and no label is
  // left without its text.
  auto prefixed = [&](const char* prefix, const char* key) {
    const QString v = ttrpgOr(metadata, key);
    return v.isEmpty() ? QString() : QLatin1String(prefix) + v;
  };
  return ttrpgOptional(ttrpgJoinNonEmpty({ttrpgOr(metadata, "description"), prefixed("Trigger: ", "trigger"),
                                          prefixed("Effect: ", "effect"), prefixed("Routine: ", "routine")},
                                         QStringLiteral("\n\n")));
}

// Takes off one known prefix and turns the rest into words: "npc_old_tom" becomes "Old Tom", and
// "old_tom" gives the same.
QString humanizeEntitySlug(const QString& id) {
  static const char* const prefixes[] = {"npc_", "loc_", "org_", "item_", "quest_", "faction_"};
  QString rest = id;
  for (const char* prefix : prefixes) {
    if (id.startsWith(QLatin1String(prefix))) {
      rest = id.mid(qsizetype(qstrlen(prefix)));
      break;
    }
  }
  // An id that is nothing but a prefix, such as "npc_", is returned whole so that the name is not
  // blank.
  if (rest.isEmpty()) return id;
  QStringList parts = rest.split(QLatin1Char('_'));
  for (QString& p : parts) p = capitalize(p);
  return parts.join(QLatin1Char(' '));
}

// Changes the first character only and leaves the rest as stored: "very rare" becomes "Very rare".
QString capitalize(const QString& text) {
  if (text.isEmpty()) return text;
  return text.left(1).toUpper() + text.mid(1);
}

// Matches without regard to case and returns ARGB, the form in which the card stores its accent.
// An unknown or empty rarity gets the dark grey at the end.
std::uint32_t itemRarityColor(const QString& rarity) {
  static const std::vector<std::pair<QString, std::uint32_t>> colors = {
      {"mundane", 0x757575}, {"common", 0x37474F}, {"uncommon", 0x388E3C}, {"unusual", 0x1976D2},
      {"rare", 0x7B1FA2},    {"epic", 0xF57C00},   {"legendary", 0xFFA000}, {"mythic", 0xD32F2F}};
  const QString key = rarity.toLower();
  for (const auto& [name, rgb] : colors) {
    // The table holds RGB only; the top byte makes the colour opaque, so 0x388E3C becomes
    // 0xFF388E3C.
    if (name == key) return 0xFF000000u | rgb;
  }
  return 0xFF424242u;
}

// Works like itemRarityColor with a default grey of its own, which a quest without a type also
// gets, since its caller then passes empty text.
std::uint32_t questTypeColor(const QString& questType) {
  static const std::vector<std::pair<QString, std::uint32_t>> colors = {
      {"main", 0xFFA000}, {"side", 0x546E7A}, {"faction", 0x1976D2}, {"personal", 0x388E3C}};
  const QString key = questType.toLower();
  for (const auto& [name, rgb] : colors) {
    if (name == key) return 0xFF000000u | rgb;
  }
  return 0xFF616161u;
}

}  // namespace tellwick::export_pdf
