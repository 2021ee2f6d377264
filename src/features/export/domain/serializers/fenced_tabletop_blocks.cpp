// Fenced tabletop divs from imported Markdown ("::: {.stat-block name=…}")
// become the same blocks, with the same metadata keys, as the editor's own
// tabletop nodes, so every writer renders both alike.

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <utility>

#include "features/export/domain/serializers/serializer_text.h"
#include "features/projects/domain/services/stored_document_content.h"
#include "platform/json/json.h"
#include "platform/text/ecma_text.h"

namespace tellwick::exporting::serializer {

namespace {

using projects::StoredNodeFields;

// One div's attributes and content, with the reads every kind uses.
struct FencedDiv {
  // Both are references, so a FencedDiv must not outlive the node it was made from.
  // convertFencedDiv uses it only during its own call.
  const StoredNodeFields& node;
  const Json& attributes;
  QString inner;

  std::optional<QString> attr(const char* key) const {
    return node.textIn(attributes, key, QStringLiteral("attributes.%1").arg(QLatin1String(key)));
  }
  // The fallback stands in only when attr finds nothing, not when it finds an empty text.
  QString attrOr(const char* key, const char* fallback = "") const {
    return attr(key).value_or(QString::fromUtf8(fallback));
  }
  QString body() const { return jsTrim(inner); }
  // Trims first and replaces the entity markers afterwards.
  QString strippedBody() const { return stripEntityRefs(body()); }
  // Trimmed, without empty lines.
  QStringList lines() const {
    QStringList out;
    for (const QString& line : body().split('\n')) {
      const QString trimmed = jsTrim(line);
      if (!trimmed.isEmpty()) out.append(trimmed);
    }
    return out;
  }
};

// Replaces a value already stored under the key, so with repeated calls the last one wins.
void fencedSet(Json& metadata, const char* key, const QString& value) { metadata[key] = value.toStdString(); }

// Leaves the key out when there is no value, but stores a value that is present and empty.
// fencedSetNonEmpty leaves out both.
void fencedSetPresent(Json& metadata, const char* key, const std::optional<QString>& value) {
  if (value) fencedSet(metadata, key, *value);
}

// No lines means no key, so "nothing written" and "written but empty" do not both appear in the
// metadata.
void fencedSetJoined(Json& metadata, const char* key, const QStringList& lines) {
  if (!lines.isEmpty()) fencedSet(metadata, key, lines.join('\n'));
}

void fencedSetNonEmpty(Json& metadata, const char* key, const QString& value) {
  if (!value.isEmpty()) fencedSet(metadata, key, value);
}

// The rest of a line after its leading bold label, trimmed; none when the
// line does not start with it.
std::optional<QString> fencedAfterLabel(const QString& line, const char* label) {
  const QLatin1String l(label);
  if (!line.startsWith(l)) return std::nullopt;
  return jsTrim(line.mid(l.size()));
}

// Cells of a pipe-table line: split at every bar, trimmed, empty cells dropped.
QStringList fencedCells(const QString& line) {
  // The bars at both ends of a line give empty pieces, which are dropped: "| STR | 14 |" splits
  // into four pieces and leaves "STR" and "14".
  QStringList cells;
  for (const QString& cell : line.split('|')) {
    const QString trimmed = jsTrim(cell);
    if (!trimmed.isEmpty()) cells.append(trimmed);
  }
  return cells;
}

bool fencedIsSeparatorRow(const QStringList& cells) {
  // Matches a whole cell of dashes with an optional colon at either end, such as "---" or ":--:".
  static const QRegularExpression dashes(QStringLiteral("\\A:?-+:?\\z"));
  // A line of bars alone has no cells. Without this test the loop would find nothing to object to
  // and take it for a separator, which removes the row above.
  if (cells.isEmpty()) return false;
  for (const QString& cell : cells) {
    if (!dashes.match(cell).hasMatch()) return false;
  }
  return true;
}

// The rows of the pipe table in the text with at least two cells, leaving out
// a header row and the separator row right below it.
std::vector<QStringList> fencedTableRows(const QString& text) {
  // Each row returned has at least two cells, and the callers rely on that when they read row[1]
  // without a check.
  std::vector<QStringList> rows;
  bool previousWasRow = false;  // the line right above was a table line
  bool previousKept = false;    // and it gave the last row of `rows`
  for (const QString& raw : text.split('\n')) {
    const QString line = jsTrim(raw);
    if (!line.startsWith('|')) {
      // Any other line, an empty one included, ends the table. A separator at the top of the next
      // table then cannot remove the last row of this one.
      previousWasRow = previousKept = false;
      continue;
    }
    const QStringList cells = fencedCells(line);
    if (fencedIsSeparatorRow(cells)) {
      // The line above was a header and is taken back. For "| d6 | Result |", "|---|---|" and "| 1
      // | Rats |" the first is added, the second removes it, and only "1", "Rats" remains. If the
      // line above had fewer than two cells it was never added, so nothing may be removed.
      if (previousWasRow && previousKept) rows.pop_back();
      previousWasRow = true;
      // A second separator right below this one then removes nothing.
      previousKept = false;
      continue;
    }
    previousWasRow = true;
    previousKept = cells.size() >= 2;
    if (previousKept) rows.push_back(cells);
  }
  return rows;
}

// Reads the table as one key and value per row, with the first cell as the metadata key. A key
// that occurs twice keeps its last value.
ExportBlock fencedStatBlock(const FencedDiv& div) {
  Json metadata = Json::object();
  QString tableName;
  bool hasNameRow = false;
  for (const QStringList& row : fencedTableRows(div.inner)) {
    const QString value = stripEntityRefs(row[1]);
    // The temporary string lives until the end of the full statement, so the pointer from c_str()
    // stays valid during the call.
    fencedSet(metadata, row[0].toStdString().c_str(), value);
    if (row[0] == QLatin1String("name")) {
      tableName = value;
      hasNameRow = true;
    }
  }
  const auto nameAttr = div.attr("name");
  // The div's name attribute wins over a "name" row in the table. With neither, the name is empty.
  const QString name = stripEntityRefs(nameAttr ? *nameAttr : (hasNameRow ? tableName : QString()));
  // Written after the table rows so that the chosen name replaces the one a row may have stored.
  fencedSet(metadata, "name", name);
  fencedSet(metadata, "_system", div.attrOr("system"));
  return ExportBlock(ExportBlockType::statBlock, name, std::move(metadata));
}

ExportBlock fencedItem(const FencedDiv& div) {
  QStringList description;
  std::optional<QString> flavor;
  for (const QString& line : div.lines()) {
    // A line between asterisks is the flavor text: "*Cold to the touch*" gives "Cold to the
    // touch". The length test keeps a line of one or two asterisks out, which would have nothing
    // between them. If several lines qualify, the last one is kept.
    if (line.size() >= 3 && line.startsWith('*') && line.endsWith('*')) {
      flavor = stripEntityRefs(line.mid(1, line.size() - 2));
    } else {
      description.append(stripEntityRefs(line));
    }
  }
  Json metadata = Json::object();
  fencedSet(metadata, "name", div.attrOr("name"));
  fencedSet(metadata, "rarity", div.attrOr("rarity"));
  fencedSet(metadata, "item_type", div.attrOr("type"));
  fencedSetJoined(metadata, "description", description);
  fencedSetPresent(metadata, "flavor_text", flavor);
  return ExportBlock(ExportBlockType::itemBlock, div.attrOr("name"), std::move(metadata));
}

ExportBlock fencedAbility(const FencedDiv& div) {
  Json metadata = Json::object();
  fencedSet(metadata, "name", div.attrOr("name"));
  fencedSet(metadata, "usage_type", div.attrOr("usage"));
  fencedSet(metadata, "speed_type", div.attrOr("speed"));
  // The whole body is the effect, with its line breaks; an empty body leaves the key out.
  fencedSetNonEmpty(metadata, "effect", div.strippedBody());
  return ExportBlock(ExportBlockType::abilityBlock, div.attrOr("name"), std::move(metadata));
}

// ECMAScript "^\d+\.\s+(.+)$" on one trimmed line.
const QRegularExpression& fencedTaskLine() {
  // The white space class is put in by arg, and the excluded characters are the line ends that an
  // ECMAScript dot does not match. "1. Find the key" captures "Find the key".
  static const QRegularExpression pattern(
      QStringLiteral("\\A[0-9]+\\.[%1]+([^\\n\\r\\x{2028}\\x{2029}]+)\\z").arg(jsWhiteSpaceClass()));
  return pattern;
}

// Numbered lines become tasks and the others the description, wherever they stand, so text between
// two tasks joins the text before them.
ExportBlock fencedQuest(const FencedDiv& div) {
  QStringList description;
  Json tasks = Json::array();
  for (const QString& line : div.lines()) {
    const QRegularExpressionMatch m = fencedTaskLine().match(line);
    if (m.hasMatch()) {
      tasks.push_back(Json{{"description", stripEntityRefs(jsTrim(m.captured(1))).toStdString()}});
    } else {
      description.append(stripEntityRefs(line));
    }
  }
  Json metadata = Json::object();
  fencedSet(metadata, "name", div.attrOr("name"));
  fencedSet(metadata, "quest_type", div.attrOr("type"));
  fencedSetJoined(metadata, "description", description);
  // Stored as JSON text, for one task [{"description":"Find the key"}]. With no tasks the key is
  // left out.
  if (!tasks.empty()) metadata["tasks"] = dumpJson(tasks);
  return ExportBlock(ExportBlockType::questBlock, div.attrOr("name"), std::move(metadata));
}

// ECMAScript "\*\*Output:\*\*\s*(\d+)x\s+(.+)" and
// "^-\s*(\d+)x\s+(.+?)(\s+\(tool\))?$".
const QRegularExpression& fencedOutputLine() {
  // arg fills both places of %1 in one call. "**Output:** 2x Healing Potion" captures "2" and
  // "Healing Potion".
  static const QRegularExpression pattern(
      QStringLiteral("\\*\\*Output:\\*\\*[%1]*([0-9]+)x[%1]+([^\\n\\r\\x{2028}\\x{2029}]+)").arg(jsWhiteSpaceClass()));
  return pattern;
}

const QRegularExpression& fencedIngredientLine() {
  // The item name is matched lazily so that a closing "(tool)" falls into the third group; a
  // greedy match would take it into the name. "- 1x Hammer (tool)" captures "1", "Hammer" and the
  // tool mark.
  static const QRegularExpression pattern(
      QStringLiteral("\\A-[%1]*([0-9]+)x[%1]+([^\\n\\r\\x{2028}\\x{2029}]+?)([%1]+\\(tool\\))?\\z")
          .arg(jsWhiteSpaceClass()));
  return pattern;
}

// Works line by line with one piece of state: once the ingredients heading is seen, lines that
// begin with "- " are tried as ingredients until the end of the div. Before the heading such lines
// are description.
ExportBlock fencedRecipe(const FencedDiv& div) {
  QStringList description;
  Json ingredients = Json::array();
  std::optional<QString> outputItem, outputQuantity;
  bool inIngredients = false;
  for (const QString& line : div.lines()) {
    if (line == QLatin1String("**Ingredients:**")) {
      inIngredients = true;
      continue;
    }
    if (line.startsWith(QLatin1String("**Output:**"))) {
      const QRegularExpressionMatch m = fencedOutputLine().match(line);
      if (m.hasMatch()) {
        // Item and quantity are set together or not at all. Both are kept as text, while an
        // ingredient's quantity is a number.
        outputQuantity = m.captured(1);
        outputItem = stripEntityRefs(jsTrim(m.captured(2)));
      }
      continue;
    }
    if (inIngredients && line.startsWith(QLatin1String("- "))) {
      const QRegularExpressionMatch m = fencedIngredientLine().match(line);
      if (m.hasMatch()) {
        Json ingredient = Json::object();
        ingredient["quantity"] = m.captured(1).toLongLong();
        ingredient["item_name"] = stripEntityRefs(jsTrim(m.captured(2))).toStdString();
        // Ingredients are used up unless they are marked as a tool, so the flag is the reverse of
        // the third group having matched.
        ingredient["is_consumed"] = !m.hasCaptured(3);
        ingredients.push_back(std::move(ingredient));
        continue;
      }
    }
    // Text that is not an ingredient is kept as description, in either section.
    description.append(stripEntityRefs(line));
  }
  Json metadata = Json::object();
  fencedSet(metadata, "name", div.attrOr("name"));
  fencedSet(metadata, "difficulty", div.attrOr("difficulty"));
  fencedSetJoined(metadata, "description", description);
  if (!ingredients.empty()) metadata["ingredients"] = dumpJson(ingredients);
  fencedSetPresent(metadata, "output_item", outputItem);
  fencedSetPresent(metadata, "output_quantity", outputQuantity);
  return ExportBlock(ExportBlockType::recipeBlock, div.attrOr("name"), std::move(metadata));
}

ExportBlock fencedAffiliation(const FencedDiv& div) {
  Json metadata = Json::object();
  fencedSet(metadata, "affiliation_name", div.attrOr("name"));
  fencedSet(metadata, "affiliation_type", div.attrOr("type"));
  // With no attribute the change is the text "0".
  fencedSet(metadata, "change", div.attrOr("change", "0"));
  fencedSetNonEmpty(metadata, "reason", div.strippedBody());
  return ExportBlock(ExportBlockType::affiliationBlock, div.attrOr("name"), std::move(metadata));
}

// Sorts the lines by how they begin. Quoted and unlabelled lines collect in lists, while monsters
// and treasure hold one line each, the last one with that label.
ExportBlock fencedRoomEntry(const FencedDiv& div) {
  QStringList readAloud, description;
  QString monsters, treasure;
  for (const QString& line : div.lines()) {
    if (line.startsWith(QLatin1String("> "))) {
      // Drops the two characters of the "> " quote mark.
      readAloud.append(line.mid(2));
    } else if (auto rest = fencedAfterLabel(line, "**Monsters:**")) {
      monsters = *rest;
    } else if (auto rest2 = fencedAfterLabel(line, "**Treasure:**")) {
      treasure = *rest2;
    } else {
      description.append(line);
    }
  }
  Json metadata = Json::object();
  fencedSet(metadata, "roomName", div.attrOr("name"));
  // The lines are joined before the markers are replaced, and a part that ends up empty gets no
  // key.
  fencedSetNonEmpty(metadata, "readAloud", stripEntityRefs(readAloud.join('\n')));
  fencedSetNonEmpty(metadata, "description", stripEntityRefs(description.join('\n')));
  fencedSetNonEmpty(metadata, "monsters", stripEntityRefs(monsters));
  fencedSetNonEmpty(metadata, "treasure", stripEntityRefs(treasure));
  return ExportBlock(ExportBlockType::roomEntry, div.attrOr("name"), std::move(metadata));
}

ExportBlock fencedNpcDialogue(const FencedDiv& div) {
  Json metadata = Json::object();
  // The speaker attribute becomes npcName, with the same "NPC" default as an npc_dialogue node.
  fencedSet(metadata, "npcName", div.attrOr("speaker", "NPC"));
  return ExportBlock(ExportBlockType::npcDialogue, div.strippedBody(), std::move(metadata));
}

ExportBlock fencedDmNote(const FencedDiv& div) {
  Json metadata = Json::object();
  // The default title is the one a dm_note node gets, so untitled notes look alike from both
  // sources.
  fencedSet(metadata, "gmTitle", div.attrOr("title", "GM Note"));
  return ExportBlock(ExportBlockType::dmNote, div.strippedBody(), std::move(metadata));
}

ExportBlock fencedRandomTable(const FencedDiv& div) {
  Json rows = Json::array();
  // Keeps only the second cell, in table order: the row "| 1 | Rats |" adds "Rats". The first
  // cell, usually the die result, is not stored.
  for (const QStringList& row : fencedTableRows(div.inner)) rows.push_back(stripEntityRefs(row[1]).toStdString());
  Json metadata = Json::object();
  fencedSet(metadata, "title", div.attrOr("title"));
  fencedSet(metadata, "dieType", div.attrOr("die", "d6"));
  metadata["rows"] = dumpJson(rows);
  return ExportBlock(ExportBlockType::randomTable, div.attrOr("title"), std::move(metadata));
}

// Uses the same creatures, terrain and description keys as serializerEncounterBlock, but looks for
// the labels between asterisks. A repeated label replaces the earlier value.
ExportBlock fencedEncounter(const FencedDiv& div) {
  QStringList description;
  QString creatures, terrain;
  for (const QString& line : div.lines()) {
    if (auto rest = fencedAfterLabel(line, "**Creatures:**")) {
      creatures = stripEntityRefs(*rest);
    } else if (auto rest2 = fencedAfterLabel(line, "**Terrain:**")) {
      terrain = stripEntityRefs(*rest2);
    } else {
      description.append(stripEntityRefs(line));
    }
  }
  Json metadata = Json::object();
  fencedSetPresent(metadata, "difficulty", div.attr("difficulty"));
  fencedSetPresent(metadata, "tier", div.attr("tier"));
  fencedSetNonEmpty(metadata, "creatures", creatures);
  fencedSetNonEmpty(metadata, "terrain", terrain);
  fencedSetJoined(metadata, "description", description);
  // The name becomes the block's text and is not repeated in the metadata.
  return ExportBlock(ExportBlockType::encounterBlock, stripEntityRefs(div.attrOr("name")), std::move(metadata));
}

ExportBlock fencedReadAloud(const FencedDiv& div) {
  // The attributes are passed on whole and under their own names, not picked one by one as the
  // other kinds do.
  return ExportBlock(ExportBlockType::readAloudBox, div.strippedBody(), div.attributes);
}

ExportBlock fencedSkillCheck(const FencedDiv& div) {
  const QString text = div.strippedBody();
  Json metadata = Json::object();
  fencedSetPresent(metadata, "skill", div.attr("skill"));
  fencedSetPresent(metadata, "dc", div.attr("dc"));
  // An attribute, even an empty one, wins as the description. Without it the body is used, unless
  // that is empty. The block's text is the body in both cases.
  if (auto description = div.attr("description")) {
    fencedSet(metadata, "description", stripEntityRefs(*description));
  } else {
    fencedSetNonEmpty(metadata, "description", text);
  }
  return ExportBlock(ExportBlockType::skillCheck, text, std::move(metadata));
}

// A bold label and the white space after it: ECMAScript "\*\*[^*]+\*\*\s*".
const QRegularExpression& fencedLeadingLabel() {
  // Takes the label together with the space after it, so "**Scaling:** +1d6" leaves "+1d6".
  static const QRegularExpression pattern(QStringLiteral("\\*\\*[^*]+\\*\\*[%1]*").arg(jsWhiteSpaceClass()));
  return pattern;
}

// `section` points at the list that receives unlabelled lines. It starts at the description and
// moves to scaling at the first scaling label, and no label moves it back.
ExportBlock fencedSpell(const FencedDiv& div) {
  QStringList description, scaling;
  QStringList* section = &description;
  for (const QString& line : div.lines()) {
    if (line.startsWith(QLatin1String("**Scaling:**")) || line.startsWith(QLatin1String("**At Higher Levels:**")) ||
        line.startsWith(QLatin1String("**Heightened:**"))) {
      QString rest = line;
      const QRegularExpressionMatch m = fencedLeadingLabel().match(rest);
      if (m.hasMatch()) rest.remove(m.capturedStart(), m.capturedLength());
      rest = jsTrim(rest);
      // A label alone on its line adds no entry but still opens the section for the lines below
      // it.
      if (!rest.isEmpty()) scaling.append(stripEntityRefs(rest));
      section = &scaling;
      continue;
    }
    section->append(stripEntityRefs(line));
  }
  Json metadata = Json::object();
  fencedSet(metadata, "name", div.attrOr("name"));
  fencedSetPresent(metadata, "spell_level", div.attr("level"));
  fencedSetPresent(metadata, "category", div.attr("category"));
  fencedSetPresent(metadata, "casting_info", div.attr("casting"));
  // These attributes keep their names as metadata keys, while the three above are renamed.
  for (const char* key : {"range", "area", "components", "duration", "defense"}) {
    fencedSetPresent(metadata, key, div.attr(key));
  }
  fencedSetJoined(metadata, "description", description);
  fencedSetJoined(metadata, "scaling", scaling);
  return ExportBlock(ExportBlockType::spellBlock, div.attrOr("name"), std::move(metadata));
}

// Trigger, effect and countermeasures can run over several lines, and `section` points at the one
// open now. "**Trigger:** A step on the plate" followed by an unlabelled line puts both lines into
// the trigger.
ExportBlock fencedHazard(const FencedDiv& div) {
  QStringList description, trigger, effect, countermeasures;
  QStringList* section = &description;
  QString detection;
  const std::pair<const char*, QStringList*> sections[] = {
      {"**Trigger:**", &trigger}, {"**Effect:**", &effect}, {"**Countermeasures:**", &countermeasures}};
  for (const QString& line : div.lines()) {
    if (auto rest = fencedAfterLabel(line, "**Detection:**")) {
      detection = stripEntityRefs(*rest);
      // Detection is a single line and does not open a section, so the lines after it still go to
      // the section that was open before.
      continue;
    }
    bool labelled = false;
    for (const auto& [label, list] : sections) {
      if (auto rest = fencedAfterLabel(line, label)) {
        // Text on the label's own line is the first entry of its section. A label that comes again
        // adds to the same list.
        if (!rest->isEmpty()) list->append(stripEntityRefs(*rest));
        section = list;
        labelled = true;
        break;
      }
    }
    if (!labelled) section->append(stripEntityRefs(line));
  }
  Json metadata = Json::object();
  fencedSet(metadata, "name", div.attrOr("name"));
  fencedSetPresent(metadata, "hazard_type", div.attr("type"));
  fencedSetPresent(metadata, "hazard_level", div.attr("level"));
  fencedSetNonEmpty(metadata, "detection", detection);
  // Sections without lines leave no key.
  fencedSetJoined(metadata, "trigger", trigger);
  fencedSetJoined(metadata, "effect", effect);
  fencedSetJoined(metadata, "countermeasures", countermeasures);
  for (const char* key : {"ac", "hp", "saves"}) fencedSetPresent(metadata, key, div.attr(key));
  fencedSetJoined(metadata, "description", description);
  return ExportBlock(ExportBlockType::hazardBlock, div.attrOr("name"), std::move(metadata));
}

// Prerequisites is a single line and leaves the open section as it is; a Special label opens its
// own section, which lasts to the end of the div.
ExportBlock fencedFeat(const FencedDiv& div) {
  QStringList description, special;
  QStringList* section = &description;
  QString prerequisites;
  for (const QString& line : div.lines()) {
    if (auto rest = fencedAfterLabel(line, "**Prerequisites:**")) {
      prerequisites = stripEntityRefs(*rest);
    } else if (auto rest2 = fencedAfterLabel(line, "**Special:**")) {
      if (!rest2->isEmpty()) special.append(stripEntityRefs(*rest2));
      section = &special;
    } else {
      section->append(stripEntityRefs(line));
    }
  }
  Json metadata = Json::object();
  fencedSet(metadata, "name", div.attrOr("name"));
  fencedSetPresent(metadata, "feat_level", div.attr("level"));
  fencedSetPresent(metadata, "traits", div.attr("traits"));
  fencedSetPresent(metadata, "action_cost", div.attr("action"));
  for (const char* key : {"trigger", "requirements", "frequency"}) fencedSetPresent(metadata, key, div.attr(key));
  fencedSetNonEmpty(metadata, "prerequisites", prerequisites);
  fencedSetJoined(metadata, "description", description);
  fencedSetJoined(metadata, "special", special);
  return ExportBlock(ExportBlockType::featBlock, div.attrOr("name"), std::move(metadata));
}

using FencedConverter = ExportBlock (*)(const FencedDiv&);

struct FencedKind {
  const char* className;
  FencedConverter convert;
};

// Class names are matched exactly. A new kind needs a converter above and an entry here; without
// the entry its divs come out as paragraphs.
constexpr FencedKind kFencedKinds[] = {
    {"stat-block", fencedStatBlock},     {"item", fencedItem},
    {"ability", fencedAbility},          {"quest", fencedQuest},
    {"recipe", fencedRecipe},            {"affiliation", fencedAffiliation},
    {"room-entry", fencedRoomEntry},     {"npc-dialogue", fencedNpcDialogue},
    {"gm-note", fencedDmNote},           {"random-table", fencedRandomTable},
    {"encounter", fencedEncounter},      {"read-aloud", fencedReadAloud},
    {"skill-check", fencedSkillCheck},   {"spell", fencedSpell},
    {"hazard", fencedHazard},            {"feat", fencedFeat},
};

}  // namespace

// Chooses the converter by the div's first class alone; further classes are not looked at.
ExportBlock convertFencedDiv(const StoredNodeFields& node) {
  // Static because FencedDiv keeps only a reference to its attributes, so the empty map has to be
  // there for the whole call.
  static const Json kNoAttributes = Json::object();
  QString kind;
  if (const Json* classes = node.array("classes"); classes && !classes->empty()) {
    kind = valueAsText(&classes->front());
  }
  const Json* attributes = node.object("attributes");
  const FencedDiv div{node, attributes ? *attributes : kNoAttributes,
                      node.text("innerContent").value_or(QString())};
  for (const FencedKind& k : kFencedKinds) {
    if (kind == QLatin1String(k.className)) return k.convert(div);
  }
  // A div with no class or an unlisted one keeps its text as a paragraph, with its attributes as
  // metadata.
  return ExportBlock(ExportBlockType::paragraph, div.strippedBody(), div.attributes);
}

}  // namespace tellwick::exporting::serializer
