/*
 * Turns one tabletop block into DOCX paragraph records, mainly from the block's metadata.
 * ttrpgBlockToDocxParagraphs picks a builder by block type; apart from the entry card's, the
 * builders read the block through a TtrpgFields view, as text or as lists. Small helpers then add
 * a heading or bold lead and the filled fields, and drop empty ones. The block's own text can
 * stand in for a missing name or body, so it is often compared with the name before it is written.
 * Nothing is kept between calls.
 */
#include "features/export/domain/usecases/export_docx_ttrpg.h"

#include "features/export/domain/usecases/export_style_utils.h"
#include "features/export/domain/usecases/pdf/ttrpg_card_data.h"
#include "platform/json/json.h"

namespace tellwick::exporting::docx {

namespace {

using T = ExportBlockType;
using Paragraphs = std::vector<DocxParagraph>;

// Reads the metadata in place: the member is a reference, so the block has to outlive this view.
struct TtrpgFields {
  const ExportBlock& block;

  // None covers three cases alike: metadata that is not an object, an absent key, and an entry for
  // which metadataValueText gives no text.
  std::optional<QString> value(const char* key) const {
    if (!block.metadata.is_object()) return std::nullopt;
    const auto it = block.metadata.find(key);
    if (it == block.metadata.end()) return std::nullopt;
    return metadataValueText(*it);
  }
  // The fallback replaces only a missing value. One that comes back as empty text stays empty, so
  // builders that also want a substitute for empty text test isEmpty themselves.
  QString get(const char* key, const QString& fallback = {}) const { return value(key).value_or(fallback); }
  // The first key wins as soon as it has a value, even an empty one; the second is read only when
  // the first has none.
  QString either(const char* key, const char* other) const {
    if (auto v = value(key)) return *v;
    return get(other);
  }
  // Without an entry under the key, the block's text becomes the name. ttrpgFallback relies on
  // this when it compares the two.
  QString name(const char* key = "name") const { return get(key, block.text); }
  // The entry as a list: a list, or a text (its text form) holding the JSON of one.
  std::optional<Json> list(const char* key, bool absentIsEmptyText) const {
    if (!block.metadata.is_object()) return std::nullopt;
    const auto it = block.metadata.find(key);
    if (it == block.metadata.end() || it->is_null()) {
      if (!absentIsEmptyText) return std::nullopt;
      return Json::array();
    }
    if (it->is_array()) return *it;
    const QString text = metadataValueText(*it).value_or(QString());
    // The text must parse as a JSON array: ["Wolf", "Bear"] gives two entries, while plain Wolf,
    // Bear does not parse and gives none.
    auto parsed = parseJson(text.toStdString());
    if (!parsed.ok() || !parsed.value().is_array()) return std::nullopt;
    return std::move(parsed).value();
  }
};

DocxRun ttrpgRun(const QString& text, bool bold = false, bool italic = false) {
  DocxRun run;
  run.text = text;
  run.bold = bold;
  run.italic = italic;
  return run;
}

DocxParagraph ttrpgHeading(const QString& text) {
  DocxParagraph p;
  p.style = DocxStyle::heading3;
  p.text = text;
  return p;
}

DocxParagraph ttrpgStyled(const QString& text, bool bold, bool italic) {
  DocxParagraph p;
  p.text = text;
  p.runs = std::vector<DocxRun>{ttrpgRun(text, bold, italic)};
  return p;
}

DocxParagraph ttrpgPlain(const QString& text) { return ttrpgStyled(text, false, false); }
DocxParagraph ttrpgItalic(const QString& text) { return ttrpgStyled(text, false, true); }
DocxParagraph ttrpgBold(const QString& text) { return ttrpgStyled(text, true, false); }

// The colon and space belong to the bold run: HP and 22 give the text "HP: 22" with "HP: " bold
// and "22" plain. An empty value is not tested here, so callers check it first or go through
// ttrpgLabelled.
DocxParagraph ttrpgLabelledParagraph(const QString& label, const QString& value) {
  DocxParagraph p;
  p.text = label + QStringLiteral(": ") + value;
  p.runs = std::vector<DocxRun>{ttrpgRun(label + QStringLiteral(": "), true), ttrpgRun(value)};
  return p;
}

// Builders pass whatever the metadata gave; an empty value leaves no bare label behind.
void ttrpgLabelled(Paragraphs& out, const QString& label, const QString& value) {
  if (!value.isEmpty()) out.push_back(ttrpgLabelledParagraph(label, value));
}

void ttrpgPlainIfFilled(Paragraphs& out, const QString& text) {
  if (!text.isEmpty()) out.push_back(ttrpgPlain(text));
}

// Empty parts are removed before joining, so no stray separator or empty brackets appear. "Iron
// Ring" with "rare" and "" gives "Iron Ring (rare)"; with both parts empty it stays "Iron Ring".
QString ttrpgTitled(const QString& name, const QStringList& parts, const QString& separator) {
  QStringList kept;
  for (const QString& part : parts) {
    if (!part.isEmpty()) kept << part;
  }
  const QString subtitle = kept.join(separator);
  return subtitle.isEmpty() ? name : name + QStringLiteral(" (") + subtitle + ')';
}

// An empty value stays empty instead of becoming a bare prefix, so ttrpgTitled can drop it: an
// encounter without a tier shows no lone "Tier".
QString ttrpgPrefixed(const QString& prefix, const QString& value) {
  return value.isEmpty() ? QString() : prefix + value;
}

// The block text, when filled and not the name.
void ttrpgFallback(Paragraphs& out, const ExportBlock& block, const QString& name, bool when = true) {
  // When the name came from the block text the two are equal, and writing the text would repeat
  // the heading. Builders pass a false condition to hold it back once a description is written.
  if (when && !block.text.isEmpty() && block.text != name) out.push_back(ttrpgPlain(block.text));
}

ElementFormatRule ttrpgReadAloudRule(double spacing) {
  ElementFormatRule rule;
  rule.leftMargin = 0.5;
  rule.rightMargin = 0.5;
  rule.italic = true;
  rule.spaceBefore = spacing;
  rule.spaceAfter = spacing;
  return rule;
}

// Italics are set on the run and again in the rule, which also brings the side margins and the
// same spacing above and below.
DocxParagraph ttrpgReadAloud(const QString& text, double spacing) {
  DocxParagraph p = ttrpgItalic(text);
  p.rule = ttrpgReadAloudRule(spacing);
  return p;
}

// Takes the metadata entries as they come, in the order the object yields them, so a new field
// needs no change here. Entries without text leave no line.
Paragraphs ttrpgStatBlock(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(name)};
  if (f.block.metadata.is_object()) {
    for (const auto& [key, value] : f.block.metadata.items()) {
      if (key == "name" || key == "_system") continue;
      ttrpgLabelled(out, statBlockFieldLabel(QString::fromStdString(key)), metadataValueText(value).value_or(QString()));
    }
  }
  ttrpgFallback(out, f.block, name);
  return out;
}

Paragraphs ttrpgRandomTable(const TtrpgFields& f) {
  const QString title = f.name("title");
  Paragraphs out{ttrpgHeading(title + QStringLiteral(" (") + f.get("dieType", QStringLiteral("d6")) + ')')};
  const std::optional<Json> rows = f.list("rows", true);
  int n = 0;
  if (rows) {
    for (const Json& row : *rows) {
      // A row's number is its place in the list, from 1. A row without text still gets its
      // paragraph, so the numbers after it do not shift.
      const QString number = QString::number(++n) + QStringLiteral(". ");
      const QString text = metadataValueText(row).value_or(QString());
      DocxParagraph p;
      p.text = number + text;
      p.runs = std::vector<DocxRun>{ttrpgRun(number, true), ttrpgRun(text)};
      out.push_back(std::move(p));
    }
  }
  // The count is zero both for an empty list and for an entry that could not be read as one.
  if (n == 0) ttrpgFallback(out, f.block, title);
  return out;
}

Paragraphs ttrpgRoomEntry(const TtrpgFields& f) {
  Paragraphs out{ttrpgHeading(f.name("roomName"))};
  const QString readAloud = f.get("readAloud");
  if (!readAloud.isEmpty()) out.push_back(ttrpgReadAloud(readAloud, 0));
  ttrpgPlainIfFilled(out, f.get("description"));
  ttrpgLabelled(out, QStringLiteral("Monsters"), f.get("monsters"));
  ttrpgLabelled(out, QStringLiteral("Treasure"), f.get("treasure"));
  return out;
}

// Joins skill and DC as far as they are filled: Perception and 15 give "Skill Check: Perception DC
// 15", 15 alone gives "Skill Check: DC 15", and with neither the bold words stand alone.
Paragraphs ttrpgSkillCheck(const TtrpgFields& f) {
  const QString skill = f.get("skill");
  const QString dc = f.get("dc");
  QString check;
  if (!skill.isEmpty() && !dc.isEmpty()) {
    check = skill + QStringLiteral(" DC ") + dc;
  } else if (!skill.isEmpty()) {
    check = skill;
  } else if (!dc.isEmpty()) {
    check = QStringLiteral("DC ") + dc;
  }
  Paragraphs out;
  if (!check.isEmpty()) {
    out.push_back(ttrpgLabelledParagraph(QStringLiteral("Skill Check"), check));
  } else {
    out.push_back(ttrpgBold(QStringLiteral("Skill Check")));
  }
  const QString description = f.get("description");
  ttrpgPlainIfFilled(out, description.isEmpty() ? f.block.text : description);
  return out;
}

// The title is a fixed word with its details, such as "Encounter (hard, Tier 2)". The block text
// is never the heading here, so it needs no comparison with a name below.
Paragraphs ttrpgEncounter(const TtrpgFields& f) {
  Paragraphs out{ttrpgHeading(ttrpgTitled(QStringLiteral("Encounter"),
                                          {f.get("difficulty"), ttrpgPrefixed(QStringLiteral("Tier "), f.get("tier"))},
                                          QStringLiteral(", ")))};
  const QString description = f.get("description");
  const QString creatures = f.get("creatures");
  const QString terrain = f.get("terrain");
  ttrpgPlainIfFilled(out, description);
  ttrpgLabelled(out, QStringLiteral("Creatures"), creatures);
  ttrpgLabelled(out, QStringLiteral("Terrain"), terrain);
  if (description.isEmpty() && creatures.isEmpty() && terrain.isEmpty()) ttrpgPlainIfFilled(out, f.block.text);
  return out;
}

// The block text follows whenever it differs from the name, with or without a description.
Paragraphs ttrpgItem(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(ttrpgTitled(name, {f.get("rarity"), f.either("item_type", "type")}, QStringLiteral(" ")))};
  ttrpgPlainIfFilled(out, f.get("description"));
  const QString flavor = f.get("flavor_text");
  if (!flavor.isEmpty()) out.push_back(ttrpgItalic(flavor));
  ttrpgFallback(out, f.block, name);
  return out;
}

Paragraphs ttrpgAbility(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(name)};
  ttrpgLabelled(out, QStringLiteral("Usage"), f.either("usage_type", "type"));
  ttrpgLabelled(out, QStringLiteral("Speed"), f.either("speed_type", "speed"));
  const QString effect = f.get("effect");
  if (!effect.isEmpty()) {
    out.push_back(ttrpgPlain(effect));
  } else {
    ttrpgFallback(out, f.block, name);
  }
  return out;
}

Paragraphs ttrpgQuest(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(name)};
  ttrpgLabelled(out, QStringLiteral("Type"), f.either("quest_type", "type"));
  const QString description = f.get("description");
  ttrpgPlainIfFilled(out, description);
  if (const auto tasks = f.list("tasks", false)) {
    int n = 0;
    for (const Json& task : *tasks) {
      // A task is an object with a description or a bare value: {"description": "Find the key"} as
      // the first entry gives "1. Find the key". The number advances even when a task has no text.
      const bool described = task.is_object() && task.contains("description");
      const QString text = metadataValueText(described ? task["description"] : task).value_or(QString());
      out.push_back(ttrpgPlain(QString::number(++n) + QStringLiteral(". ") + text));
    }
  }
  ttrpgFallback(out, f.block, name, description.isEmpty());
  return out;
}

Paragraphs ttrpgRecipe(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(name)};
  ttrpgLabelled(out, QStringLiteral("Difficulty"), f.get("difficulty"));
  const QString description = f.get("description");
  ttrpgPlainIfFilled(out, description);
  // The label is written only with something to list under it, so an empty list leaves no lone
  // "Ingredients:".
  if (const auto ingredients = f.list("ingredients", false); ingredients && !ingredients->empty()) {
    out.push_back(ttrpgBold(QStringLiteral("Ingredients:")));
    for (const Json& ingredient : *ingredients) {
      QString text;
      if (ingredient.is_object()) {
        // Quantity 2 and item_name Salt give "2x Salt"; a missing quantity counts as 1. Without a
        // usable item_name the object's JSON stands in, so the entry stays visible.
        const auto quantity = ingredient.contains("quantity") ? metadataValueText(ingredient["quantity"]) : std::nullopt;
        const auto item = ingredient.contains("item_name") ? metadataValueText(ingredient["item_name"]) : std::nullopt;
        text = quantity.value_or(QStringLiteral("1")) + QStringLiteral("x ") +
               item.value_or(QString::fromStdString(ingredient.dump()));
      } else {
        text = metadataValueText(ingredient).value_or(QString());
      }
      out.push_back(ttrpgPlain(QStringLiteral("  - ") + text));
    }
  }
  const QString output = f.get("output_item");
  const QString quantity = f.get("output_quantity");
  // A quantity without an output item is dropped. Quantity 3 and item Potion give "Output: 3x
  // Potion".
  if (!output.isEmpty()) {
    ttrpgLabelled(out, QStringLiteral("Output"), quantity.isEmpty() ? output : quantity + QStringLiteral("x ") + output);
  }
  ttrpgFallback(out, f.block, name, description.isEmpty());
  return out;
}

// The name is tried in three steps: affiliation_name, name, then the block text. The either helper
// would end in empty text with both keys missing and never reach the last step.
Paragraphs ttrpgAffiliation(const TtrpgFields& f) {
  QString name = f.block.text;
  if (auto v = f.value("affiliation_name")) {
    name = *v;
  } else if (auto n = f.value("name")) {
    name = *n;
  }
  Paragraphs out{
      ttrpgHeading(ttrpgTitled(name, {f.either("affiliation_type", "type"), f.get("change")}, QStringLiteral(", ")))};
  const QString reason = f.get("reason");
  if (!reason.isEmpty()) {
    out.push_back(ttrpgPlain(reason));
  } else {
    ttrpgFallback(out, f.block, name);
  }
  return out;
}

// The spoken line is the block text itself, led by the speaker in bold; without text the speaker
// stands alone and gets no colon.
Paragraphs ttrpgNpcDialogue(const TtrpgFields& f) {
  const QString speaker = f.get("npcName", QStringLiteral("NPC"));
  if (f.block.text.isEmpty()) return {ttrpgBold(speaker)};
  return {ttrpgLabelledParagraph(speaker, f.block.text)};
}

Paragraphs ttrpgSpell(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(ttrpgTitled(name, {f.get("spell_level"), f.get("category")}, QStringLiteral(" ")))};
  const std::pair<const char*, const char*> fields[] = {{"Casting", "casting_info"}, {"Components", "components"},
                                                        {"Range", "range"},          {"Area", "area"},
                                                        {"Duration", "duration"},    {"Defense", "defense"}};
  // The table above fixes both the labels and the order of the lines.
  for (const auto& [label, key] : fields) ttrpgLabelled(out, QLatin1String(label), f.get(key));
  const QString description = f.get("description");
  ttrpgPlainIfFilled(out, description);
  const QString scaling = f.get("scaling");
  if (!scaling.isEmpty()) out.push_back(ttrpgItalic(scaling));
  ttrpgFallback(out, f.block, name, description.isEmpty());
  return out;
}

// The type and the prefixed level share the brackets: trap and 3 on a hazard named Pit give "Pit
// (trap Level 3)".
Paragraphs ttrpgHazard(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(ttrpgTitled(
      name, {f.get("hazard_type"), ttrpgPrefixed(QStringLiteral("Level "), f.get("hazard_level"))}, QStringLiteral(" ")))};
  const QString description = f.get("description");
  ttrpgPlainIfFilled(out, description);
  const std::pair<const char*, const char*> fields[] = {
      {"Detection", "detection"}, {"Trigger", "trigger"}, {"Effect", "effect"}, {"Countermeasures", "countermeasures"},
      {"Routine", "routine"},     {"AC", "ac"},           {"HP", "hp"},         {"Saves", "saves"}};
  for (const auto& [label, key] : fields) ttrpgLabelled(out, QLatin1String(label), f.get(key));
  ttrpgFallback(out, f.block, name, description.isEmpty());
  return out;
}

Paragraphs ttrpgFeat(const TtrpgFields& f) {
  const QString name = f.name();
  Paragraphs out{ttrpgHeading(ttrpgTitled(
      name, {ttrpgPrefixed(QStringLiteral("Level "), f.get("feat_level")), f.get("traits")}, QStringLiteral(" - ")))};
  const std::pair<const char*, const char*> fields[] = {{"Action", "action_cost"},
                                                        {"Prerequisites", "prerequisites"},
                                                        {"Trigger", "trigger"},
                                                        {"Requirements", "requirements"},
                                                        {"Frequency", "frequency"}};
  for (const auto& [label, key] : fields) ttrpgLabelled(out, QLatin1String(label), f.get(key));
  const QString description = f.get("description");
  ttrpgPlainIfFilled(out, description);
  // Kept out of the table above because it has to come after the description.
  ttrpgLabelled(out, QStringLiteral("Special"), f.get("special"));
  ttrpgFallback(out, f.block, name, description.isEmpty());
  return out;
}

// A compendium entry's own card: its name, its kind, each row labelled, its description.
Paragraphs ttrpgEntryCard(const ExportBlock& block) {
  const std::optional<export_pdf::TtrpgCardData> card = export_pdf::ttrpgCardData(block);
  if (!card) return {};
  Paragraphs out{ttrpgHeading(card->title)};
  if (card->subtitle) out.push_back(ttrpgItalic(*card->subtitle));
  for (const auto& [label, value] : card->fields) ttrpgLabelled(out, label, value);
  ttrpgPlainIfFilled(out, card->description.value_or(QString()));
  return out;
}

}  // namespace

// The block type alone decides the builder, so a new tabletop type needs a case here or it is
// reported as not being one.
std::optional<std::vector<DocxParagraph>> ttrpgBlockToDocxParagraphs(const ExportBlock& block) {
  const TtrpgFields f{block};
  switch (block.type) {
    // The box has no heading and gets spacing 6, where read-aloud text within a room entry gets 0.
    case T::readAloudBox: return Paragraphs{ttrpgReadAloud(block.text, 6)};
    case T::statBlock: return ttrpgStatBlock(f);
    case T::randomTable: return ttrpgRandomTable(f);
    case T::roomEntry: return ttrpgRoomEntry(f);
    case T::dmNote: {
      Paragraphs out{ttrpgHeading(f.get("gmTitle", QStringLiteral("GM Note")))};
      ttrpgPlainIfFilled(out, block.text);
      return out;
    }
    case T::skillCheck: return ttrpgSkillCheck(f);
    case T::encounterBlock: return ttrpgEncounter(f);
    case T::itemBlock: return ttrpgItem(f);
    case T::abilityBlock: return ttrpgAbility(f);
    case T::questBlock: return ttrpgQuest(f);
    case T::recipeBlock: return ttrpgRecipe(f);
    case T::affiliationBlock: return ttrpgAffiliation(f);
    case T::npcDialogue: return ttrpgNpcDialogue(f);
    case T::spellBlock: return ttrpgSpell(f);
    case T::hazardBlock: return ttrpgHazard(f);
    case T::featBlock: return ttrpgFeat(f);
    case T::entryCard: return ttrpgEntryCard(block);
    default: return std::nullopt;
  }
}

}  // namespace tellwick::exporting::docx
