// The edit dialogs of the field-map blocks: abilities, affiliations, quests,
// items and recipes. Each answers the given map with its own keys written
// in, so keys it does not show survive the save.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

#include "core/widgets/form_controls.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs.h"
#include "features/quick_insert/presentation/block_node_edit_dialogs_core.h"
#include "features/ttrpg/domain/ttrpg_display_label.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::quick_insert {

namespace {

using Written = std::vector<std::pair<QString, QString>>;

QString storedValue(const editor::BlockFields& fields, const char* key) {
  return fields.value(QString::fromLatin1(key));
}

// Saved text loses the whitespace at both ends, so a field left untouched can still change: " rope
// " is written back as "rope", and a field of spaces alone as an empty text.
QString trimmedField(const BlockEditTextField* field) { return field->text().trimmed(); }

// A dialog's text fields, each showing its stored value.
struct StoredTextFields {
  BlockEditDialogFrame* frame;
  // A reference to the caller's map, good only while the dialog is being built. Save can come
  // after the show function has returned, so the collect functions work on their own copy,
  // `given`, and must not reach for this struct.
  const editor::BlockFields& fields;

  // The maximum comes before the minimum here, the reverse of GrowingTextEdit: a call ending in 3,
  // 2 makes a field that starts at two lines and grows to three. Leaving both out gives a single
  // line.
  BlockEditTextField* operator()(const char* key, const char* label, const char* hint, int maxLines = 1,
                                 int minLines = 1, QBoxLayout* into = nullptr) const {
    // The key does two jobs: it is the field's object name and the place its text is read from in
    // the map. The collect function names the same key once more for writing, so a renamed key
    // must change in both places.
    return frame->addTextField({.key = QString::fromLatin1(key), .label = QString::fromLatin1(label),
                                .hint = QString::fromLatin1(hint), .minLines = minLines, .maxLines = maxLines},
                               storedValue(fields, key), into);
  }
  // The required "Name" the dialog opens on.
  BlockEditTextField* name(const QString& hint) const {
    // Only this field is required among those made through the struct, so a blank name is what
    // holds back Save in the quest, item and recipe dialogs.
    auto* field = frame->addTextField(
        {.key = QStringLiteral("name"), .label = QStringLiteral("Name"), .hint = hint, .required = true},
        storedValue(fields, "name"));
    field->setInitialFocus();
    return field;
  }
};

// The shared start of each dialog here. The banner goes in before a caller can add a field, which
// keeps it at the top of the content. The returned frame is still hidden and has no collect
// function; the caller adds its fields, sets that function and then hands the frame to
// showBlockEditFrame.
BlockEditDialogFrame* fieldMapFrame(const QString& title, int width, const FieldMapEditInputs& in) {
  auto* frame = new BlockEditDialogFrame(title, width, in.theme);
  frame->addCompendiumLinkBanner(in.linkedCompendiumId, in.projectId, in.openCompendiumProfile);
  return frame;
}

// Two fields side by side; each takes an equal share unless given a width.
QHBoxLayout* pairRow(BlockEditDialogFrame* frame) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // The row takes its place in the column at this moment, still empty, so call pairRow where the
  // pair should appear and fill it afterwards. The column owns the row from here on.
  frame->column()->addLayout(row);
  return row;
}

// A list shown through ttrpgDisplayLabel; a stored value outside it (in
// other letter case too) is offered as it is, so a Save keeps it.
DropDownField* choiceList(BlockEditDialogFrame* frame, const QString& key, const QString& label,
                          const QStringList& values, const QString& stored, QBoxLayout* into = nullptr) {
  std::vector<DropDownField::Item> items;
  // The first member is the label on screen, the second the value that is saved. Only the second
  // may reach the map, or a later opening would not find the stored value in the list.
  for (const QString& value : values) items.push_back({ttrpg::ttrpgDisplayLabel(value), value});
  // The comparison is exact. With "Rare" stored, the eight rarities get a ninth item that both
  // shows and saves "Rare", next to the one whose value is "rare".
  if (!stored.isEmpty() && !values.contains(stored)) items.push_back({stored, stored});
  auto* field = new DropDownField(label, QString(), items, frame->contentWidget());
  field->setObjectName(key);
  // The dialog scrolls: a wheel turned over the list on the way changes nothing.
  ttrpg::ttrpgKeepWheelForPage(field->comboBox());
  // Runs after the extra item was added, so a stored value has an item to select whether or not it
  // is in the list. With nothing stored no choice is made here.
  if (!stored.isEmpty()) field->setCurrentValue(stored);
  if (into) {
    into->addWidget(field, 1);  // side by side: equal shares
  } else {
    frame->column()->addWidget(field);
  }
  return field;
}

// An invalid variant, the sign of no current value, is answered as an empty text, so the caller
// can write the key without a special case.
QString chosenValue(const DropDownField* field) {
  const QVariant value = field->currentValue();
  return value.isValid() ? value.toString() : QString();
}

// A note under a field whose text the card will not read as the hint asks.
QString wholeNumberNote(const QString& text, bool positive) {
  const QString t = text.trimmed();
  // A blank field gets no note: an empty value is a valid state for an optional field.
  if (t.isEmpty()) return {};
  bool ok = false;
  // A sign is accepted, so "+5" reads as 5 and "-2" as -2. "2.5", "five" and a number beyond 64
  // bits all leave `ok` false.
  const qlonglong n = t.toLongLong(&ok);
  // Levels need the range check as well: "3" gets no note, while "0" and "-1" parse but still get
  // one. For a plain whole number, below, parsing is enough and 0 passes.
  if (positive) return ok && n >= 1 ? QString() : QStringLiteral("Not a whole number of 1 or more: the card shows no levels.");
  return ok ? QString() : QStringLiteral("Not a whole number: the card shows 0.");
}

QString jsonNote(const QString& text) {
  const QString t = text.trimmed();
  // Only the syntax is checked, not the shape the hint describes: a lone 3 is valid JSON and gets
  // no note, while an unclosed bracket gets one.
  if (t.isEmpty() || parseJson(t)) return {};
  return QStringLiteral("Not valid JSON: the card shows the text as it is.");
}

// A stored JSON text read as `shape`: an empty text gives an empty value
// (rows mode), a text that is strict JSON of another shape, or no JSON at
// all (deeper than the parser's limit included), gives none: raw mode.
enum class JsonShape { list, object };
// The caller picks its mode by whether a value comes back. Read as a list, blank text and [] both
// give an empty list, a list of one object gives that list, and {} or null gives none because it
// parses to another shape.
std::optional<Json> storedJson(const QString& text, JsonShape shape) {
  if (text.trimmed().isEmpty()) return shape == JsonShape::list ? Json::array() : Json::object();
  auto parsed = parseJson(text);
  if (!parsed) return std::nullopt;
  // The shape must match before the value is handed out, since the callers walk a list's elements
  // or look up an object's members without checking again.
  const bool fits = shape == JsonShape::list ? parsed.value().is_array() : parsed.value().is_object();
  return fits ? std::optional<Json>(std::move(parsed.value())) : std::nullopt;
}

// The JSON text is read as UTF-8, matching the toStdString calls that put the row texts in, so
// letters outside ASCII come back unchanged.
QString compactJson(const Json& value) { return QString::fromStdString(dumpJson(value)); }

// The raw box of a JSON field stored in another shape: shown as stored, saved trimmed.
BlockEditTextField* rawField(BlockEditDialogFrame* frame, const QString& key, const QString& label, int maxLines,
                             const QString& stored) {
  // The field has the key that the rows would be saved under, and no note, since free text is
  // allowed here. A maximum of 4 gives a box of two to four lines; a maximum of 1 stays a single
  // line.
  return frame->addTextField({.key = key, .label = label, .hint = QStringLiteral("JSON or free text"),
                              .minLines = maxLines > 1 ? 2 : 1, .maxLines = maxLines},
                             stored);
}

// ---- Ability ----

struct AbilityFieldSpec {
  const char* key;
  const char* label;
  const char* hint;
  // The most lines the field grows to. It starts at one whatever this says, so "effect" goes from
  // one line to four.
  int lines;
};

// The order of the rows is the order on screen. The size must be kept in step by hand: one row too
// many does not compile, but one too few does, and leaves a last entry of null pointers.
constexpr std::array<AbilityFieldSpec, 22> kAbilityFields{{
    {"name", "Name", "e.g., Fireball, Shadow Step", 1},
    {"effect", "Effect", "What does this ability do?", 4},
    {"levels", "Levels", "e.g., 3", 1},
    {"usage_type", "Usage Type", "e.g., Manual, Passive, Reactive", 1},
    {"speed_type", "Speed Type", "e.g., Quick, Standard, Multistep", 1},
    {"target_types", "Target Types", "e.g., Self, Single, Area", 1},
    {"charges", "Charges", "e.g., 3", 1},
    {"recharge_condition", "Recharge Condition", "e.g., Short Rest, Encounter", 1},
    {"upgrade_point_cost", "Upgrade Point Cost", "e.g., 15", 1},
    {"charges_by_level", "Charges By Level", "Comma-separated per level, e.g., 1,2,3", 1},
    {"ranges_by_level", "Ranges By Level", "JSON: [{minimum, standard, maximum}] per level", 2},
    {"level_values", "Level Values", "JSON: per-level custom values", 2},
    {"number_of_targets_by_level", "Targets By Level", "Comma-separated per level", 1},
    {"recharge_condition_by_level", "Recharge By Level", "Comma-separated per level", 1},
    {"skill_requirements", "Skill Requirements", "JSON: [{skill_name, min_value}]", 1},
    {"ability_prerequisites", "Ability Prerequisites", "JSON: [{ability_name, min_level}]", 1},
    {"skill_check_options", "Skill Check Options", "Comma-separated skill names", 1},
    {"opposing_skill_options", "Opposing Skill Options", "Comma-separated skill names", 1},
    {"usage_cost", "Usage Cost", "JSON: per-resource costs", 1},
    {"rest_requirement", "Rest Requirement", "e.g., Quick, Full", 1},
    {"tags", "Tags", "e.g., offensive, fire", 1},
    {"notes", "Notes", "Internal notes", 2},
}};

// Answers a pointer into the constant table, good for the whole run, or null for a key the table
// does not know. Callers use null as the test for a custom key. The match is exact, letter case
// included.
const AbilityFieldSpec* abilitySpec(const QString& key) {
  for (const AbilityFieldSpec& spec : kAbilityFields) {
    if (key == QLatin1String(spec.key)) return &spec;
  }
  return nullptr;
}

// The known keys in the table's order, then the others in stored order.
QStringList orderedAbilityKeys(const editor::BlockFields& fields) {
  // Only keys present in the map are listed, so the ability dialog offers no field for a known key
  // that the block lacks. A map holding tags, aura, name in that order is shown as name, tags,
  // aura.
  QStringList keys;
  for (const AbilityFieldSpec& spec : kAbilityFields) {
    if (fields.contains(QLatin1String(spec.key))) keys << QString::fromLatin1(spec.key);
  }
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    // Known keys were taken by the loop above; skipping them here keeps each key to one field.
    if (!abilitySpec(it.key())) keys << it.key();
  }
  return keys;
}

BlockEditTextField::Options abilityFieldOptions(const QString& key) {
  const AbilityFieldSpec* spec = abilitySpec(key);
  // A key outside the table gets its label made from the key itself, no hint and a single line.
  // Since fields are made only for stored keys, the required name applies only to a block that has
  // a "name" key.
  BlockEditTextField::Options options{.key = key,
                                      .label = spec ? QString::fromLatin1(spec->label) : ttrpg::ttrpgDisplayLabel(key),
                                      .hint = spec ? QString::fromLatin1(spec->hint) : QString(),
                                      .minLines = 1,
                                      .maxLines = spec ? spec->lines : 1,
                                      .required = key == QLatin1String("name")};
  // These are the table's keys whose hint asks for JSON. A new JSON field needs its key here as
  // well as in the table, or it gets no note while typing.
  static const QStringList kJsonKeys = {"ranges_by_level", "level_values", "skill_requirements",
                                        "ability_prerequisites", "usage_cost"};
  if (key == QLatin1String("levels")) options.note = [](const QString& t) { return wholeNumberNote(t, true); };
  if (kJsonKeys.contains(key)) options.note = jsonNote;
  return options;
}

}  // namespace

QFuture<BlockEditResult> showAbilityEditDialog(QWidget* context, const FieldMapEditInputs& in) {
  auto* frame = fieldMapFrame(QStringLiteral("Edit Ability"), 520, in);
  // Pairs each key with its field in screen order. The collect function copies the pairs; the
  // fields belong to the frame, which also holds that function.
  std::vector<std::pair<QString, BlockEditTextField*>> controllers;
  for (const QString& key : orderedAbilityKeys(in.fields)) {
    auto* field = frame->addTextField(abilityFieldOptions(key), in.fields.value(key));
    // The list is still empty only on the first round, so the focus goes to the first field shown:
    // the name when the block has one, otherwise whichever key leads.
    if (controllers.empty()) field->setInitialFocus();
    controllers.emplace_back(key, field);
  }
  frame->setCollect([given = in.fields, controllers] {
    // Every key, in the stored order: the result only replaces values.
    Written written;
    // The outer loop sets the order of `written`, because `controllers` follows the screen
    // instead. The inner loop finds the field that belongs to the stored key.
    for (auto it = given.begin(); it != given.end(); ++it) {
      for (const auto& [key, field] : controllers) {
        if (key == it.key()) written.emplace_back(key, trimmedField(field));
      }
    }
    return fieldMapResult(given, written);
  });
  return showBlockEditFrame(context, frame);
}

QFuture<BlockEditResult> showAffiliationEditDialog(QWidget* context, const FieldMapEditInputs& in) {
  auto* frame = fieldMapFrame(QStringLiteral("Edit Affiliation"), 420, in);
  auto* name = frame->addTextField({.key = QStringLiteral("affiliation_name"), .label = QStringLiteral("Affiliation Name"),
                                    .hint = QStringLiteral("e.g., The Night Watch"), .required = true},
                                   storedValue(in.fields, "affiliation_name"));
  name->setInitialFocus();
  // The stored values are capitalised in this list, unlike the lower-case ones of the other
  // dialogs, and are saved just as written here.
  auto* type = choiceList(frame, QStringLiteral("affiliation_type"), QStringLiteral("Affiliation Type"),
                          {QStringLiteral("Renown"), QStringLiteral("Reputation"), QStringLiteral("Standing")},
                          storedValue(in.fields, "affiliation_type"));
  // Signed amounts are expected, so the note asks only for a whole number: "+5", "-2" and "0"
  // pass, "a lot" gets the note. The text is saved as typed, sign included.
  auto* change = frame->addTextField({.key = QStringLiteral("change"), .label = QStringLiteral("Change"),
                                      .hint = QStringLiteral("e.g., +5 or -2"),
                                      .note = [](const QString& t) { return wholeNumberNote(t, false); }},
                                     storedValue(in.fields, "change"));
  auto* reason = frame->addTextField({.key = QStringLiteral("reason"), .label = QStringLiteral("Reason"),
                                      .hint = QStringLiteral("e.g., Rescued the captain's daughter"), .minLines = 2,
                                      .maxLines = 3},
                                     storedValue(in.fields, "reason"));
  frame->setCollect([given = in.fields, name, type, change, reason] {
    // The order of these pairs matters for keys the block does not have yet: they are appended in
    // this order, while present ones stay where they are.
    return fieldMapResult(given, {{"affiliation_name", trimmedField(name)},
                                  {"affiliation_type", chosenValue(type)},
                                  {"change", trimmedField(change)},
                                  {"reason", trimmedField(reason)}});
  });
  return showBlockEditFrame(context, frame);
}

QFuture<BlockEditResult> showQuestEditDialog(QWidget* context, const FieldMapEditInputs& in) {
  auto* frame = fieldMapFrame(QStringLiteral("Edit Quest"), 520, in);
  const StoredTextFields text{frame, in.fields};
  auto* name = text.name(QStringLiteral("e.g., Clear the Spider Nest"));
  auto* questType = choiceList(frame, QStringLiteral("quest_type"), QStringLiteral("Quest Type"),
                               {QStringLiteral("main"), QStringLiteral("side"), QStringLiteral("faction"),
                                QStringLiteral("personal")},
                               storedValue(in.fields, "quest_type"));
  auto* description = text("description", "Description", "What is this quest about?", 3, 2);
  auto* sourceNpc = text("source_npc", "Source NPC", "e.g., Captain Brynn");
  auto* sourceLocation = text("source_location", "Source Location", "e.g., Thornhaven");

  frame->column()->addWidget(blockEditHeading(QStringLiteral("Tasks"), frame->theme(), frame->contentWidget()));
  // The mode read at opening holds for the dialog's life.
  const QString storedTasks = storedValue(in.fields, "tasks");
  const std::optional<Json> tasks = storedJson(storedTasks, JsonShape::list);
  // Exactly one of the two is set below, `rows` when the stored text could be read as a list and
  // `raw` otherwise. The collect function tests `rows` to know which one to read.
  BlockEditRowList* rows = nullptr;
  BlockEditTextField* raw = nullptr;
  if (tasks) {
    rows = new BlockEditRowList(
        {.objectName = QStringLiteral("questTasks"),
         .columns = {{.key = QStringLiteral("description"), .hint = QStringLiteral("Task description"), .stretch = 3},
                     {.key = QStringLiteral("completion_criteria"), .hint = QStringLiteral("Completion criteria"),
                      .stretch = 2}},
         .numbered = true,
         .removeLabel = QStringLiteral("Remove task")},
        frame->theme(), frame->contentWidget());
    for (const Json& task : *tasks) {
      // An entry that is not an object has no members to look up. It still gets a row, a blank
      // one, so that row numbers match places in the stored list.
      const bool object = task.is_object();
      rows->addRow({object ? blockEditJsonText(jsonFind(task, "description")) : QString(),
                    object ? blockEditJsonText(jsonFind(task, "completion_criteria")) : QString()});
    }
    frame->column()->addWidget(rows);
    auto* add = blockEditTextButton(QStringLiteral("Add Task"), "add", frame->theme(), frame->contentWidget());
    add->setObjectName(QStringLiteral("addTask"));
    // `rows` is also the context of the connection, so the click handler goes away with the list
    // it points to.
    QObject::connect(add, &QAbstractButton::clicked, rows, [rows] { rows->addRow({}); });
    // Aligned left, the button keeps its own width instead of filling the column.
    frame->column()->addWidget(add, 0, Qt::AlignLeft);
  } else {
    raw = rawField(frame, QStringLiteral("tasks"), QStringLiteral("Tasks (raw)"), 4, storedTasks);
  }

  QHBoxLayout* rewards = pairRow(frame);
  auto* upgradePoints = frame->addTextField({.key = QStringLiteral("rewards_upgrade_points"),
                                             .label = QStringLiteral("Reward: Upgrade Points"),
                                             .hint = QStringLiteral("e.g., 25")},
                                            storedValue(in.fields, "rewards_upgrade_points"), rewards);
  auto* currency = frame->addTextField({.key = QStringLiteral("rewards_currency"), .label = QStringLiteral("Reward: Currency"),
                                        .hint = QStringLiteral("e.g., 100")},
                                       storedValue(in.fields, "rewards_currency"), rewards);
  auto* failure = text("failure_conditions", "Failure Conditions", "e.g., Timer expires", 2);
  auto* connectsTo = text("connects_to", "Connects To", "e.g., enc_spider_nest");
  auto* tags = text("tags", "Tags", "e.g., combat, wilderness");
  auto* notes = text("notes", "Notes", "Internal notes", 2);

  // Only the two texts; a task's order is its place in the list. Rows left
  // as they opened keep the stored text, members the rows do not show too.
  const auto tasksFromRows = [rows] {
    Json list = Json::array();
    for (int i = 0; i < rows->count(); ++i) {
      list.push_back(Json{{"description", rows->text(i, 0).trimmed().toStdString()},
                          {"completion_criteria", rows->text(i, 1).trimmed().toStdString()}});
    }
    // With every row removed the field is saved as an empty text, not as []. Blank rows that are
    // still there do count and are written with empty texts.
    return list.empty() ? QString() : compactJson(list);
  };
  // Taken once the rows are filled and before the user can type. Both sides of the later
  // comparison come from the same function, so trimming, or a number turned into text, does not
  // count as an edit.
  const QString tasksAtOpening = rows ? tasksFromRows() : QString();
  // Copies everything it uses, as `in` is only a reference to the caller's inputs. `given` is
  // named separately so that just the map is copied, not all the inputs.
  frame->setCollect([=, given = in.fields] {
    QString tasksText;
    if (rows) {
      tasksText = tasksFromRows();
      // With [{"description":"Scout","done":true}] stored, an untouched row answers that very
      // text, "done" included; changing it to "Scout ahead" writes a new list of the two shown
      // members. An empty stored list is left out of the rule, so [] is saved as an empty text.
      if (tasksText == tasksAtOpening && !tasks->empty()) tasksText = storedTasks;
    } else {
      tasksText = trimmedField(raw);
    }
    return fieldMapResult(given, {{"name", trimmedField(name)},
                                  {"quest_type", chosenValue(questType)},
                                  {"description", trimmedField(description)},
                                  {"source_npc", trimmedField(sourceNpc)},
                                  {"source_location", trimmedField(sourceLocation)},
                                  {"tasks", tasksText},
                                  {"rewards_upgrade_points", trimmedField(upgradePoints)},
                                  {"rewards_currency", trimmedField(currency)},
                                  {"failure_conditions", trimmedField(failure)},
                                  {"connects_to", trimmedField(connectsTo)},
                                  {"tags", trimmedField(tags)},
                                  {"notes", trimmedField(notes)}});
  });
  return showBlockEditFrame(context, frame);
}

QFuture<BlockEditResult> showItemEditDialog(QWidget* context, const FieldMapEditInputs& in) {
  auto* frame = fieldMapFrame(QStringLiteral("Edit Item"), 520, in);
  const StoredTextFields text{frame, in.fields};
  auto* name = text.name(QStringLiteral("e.g., Shadow Blade"));
  QHBoxLayout* choices = pairRow(frame);
  // Both lists go into the row with a stretch of 1, so they need no setStretch calls as the text
  // fields below do.
  auto* rarity = choiceList(frame, QStringLiteral("rarity"), QStringLiteral("Rarity"),
                            {"mundane", "common", "uncommon", "unusual", "rare", "epic", "legendary", "mythic"},
                            storedValue(in.fields, "rarity"), choices);
  auto* itemType = choiceList(frame, QStringLiteral("item_type"), QStringLiteral("Item Type"),
                              {"weapon", "armor", "consumable", "equipment", "treasure", "quest_item"},
                              storedValue(in.fields, "item_type"), choices);
  auto* description = text("description", "Description", "What is this item?", 3, 2);
  // Grows to show the whole text.
  auto* flavor = text("flavor_text", "Flavor Text", "Atmospheric description", 12, 2);
  QHBoxLayout* amounts = pairRow(frame);
  auto* value = text("value", "Value", "e.g., 250 gp, 500 coin, priceless", 1, 1, amounts);
  auto* weight = text("weight", "Weight", "e.g., 3.5", 1, 1, amounts);
  // The indexes are places in the row, 0 for the value and 1 for the weight. QBoxLayout ignores an
  // index it does not have, so these calls must follow the two fields.
  amounts->setStretch(0, 1);
  amounts->setStretch(1, 1);
  auto* damage = text("damage", "Damage", "e.g., 1d6+STR slashing");
  auto* attunement = text("attunement", "Attunement", "e.g., Requires attunement by a spellcaster", 2);
  auto* tags = text("tags", "Tags", "e.g., magical, weapon");
  auto* notes = text("notes", "Notes", "Internal notes", 2);
  frame->setCollect([=, given = in.fields] {
    return fieldMapResult(given, {{"name", trimmedField(name)},
                                  {"rarity", chosenValue(rarity)},
                                  {"item_type", chosenValue(itemType)},
                                  {"description", trimmedField(description)},
                                  {"flavor_text", trimmedField(flavor)},
                                  {"value", trimmedField(value)},
                                  {"weight", trimmedField(weight)},
                                  {"damage", trimmedField(damage)},
                                  {"attunement", trimmedField(attunement)},
                                  {"tags", trimmedField(tags)},
                                  {"notes", trimmedField(notes)}});
  });
  return showBlockEditFrame(context, frame);
}

QFuture<BlockEditResult> showRecipeEditDialog(QWidget* context, const FieldMapEditInputs& in) {
  auto* frame = fieldMapFrame(QStringLiteral("Edit Recipe"), 520, in);
  const StoredTextFields text{frame, in.fields};
  auto* name = text.name(QStringLiteral("e.g., Antivenom Poultice"));
  auto* description = text("description", "Description", "What does this recipe create?", 3, 2);
  QHBoxLayout* kinds = pairRow(frame);
  auto* category = text("category", "Category", "e.g., Potions, Weapons, Armor", 1, 1, kinds);
  auto* difficulty = text("difficulty", "Difficulty", "e.g., Simple, Standard, Complex, Master", 1, 1, kinds);
  kinds->setStretch(0, 1);
  kinds->setStretch(1, 1);
  auto* craftingTime = text("crafting_time", "Crafting Time", "e.g., 4 hours, 1 day");

  frame->column()->addWidget(blockEditHeading(QStringLiteral("Ingredients"), frame->theme(), frame->contentWidget()));
  const QString storedIngredients = storedValue(in.fields, "ingredients");
  const std::optional<Json> ingredients = storedJson(storedIngredients, JsonShape::list);
  BlockEditRowList* rows = nullptr;
  BlockEditTextField* rawIngredients = nullptr;
  if (ingredients) {
    rows = new BlockEditRowList({.objectName = QStringLiteral("recipeIngredients"),
                                 .columns = {{.key = QStringLiteral("item_name"), .hint = QStringLiteral("Item name")},
                                             {.key = QStringLiteral("quantity"), .hint = QStringLiteral("Qty"),
                                              .fixedWidth = 80}},
                                 .removeLabel = QStringLiteral("Remove ingredient")},
                                frame->theme(), frame->contentWidget());
    for (const Json& ingredient : *ingredients) {
      // A row keeps the object it came from, so members it does not show ("is_consumed") survive.
      if (!ingredient.is_object()) {
        // No object is passed along, so the row keeps the default empty one and adds no hidden
        // members on Save.
        rows->addRow({QString(), QStringLiteral("1")});
        continue;
      }
      // A quantity that is missing is shown as 1. Merely opening and saving does not write that 1
      // into the block, because the text at opening is built from the same rows.
      rows->addRow({blockEditJsonText(jsonFind(ingredient, "item_name")),
                    blockEditJsonText(jsonFind(ingredient, "quantity"), QStringLiteral("1"))},
                   ingredient);
    }
    frame->column()->addWidget(rows);
    auto* add = blockEditTextButton(QStringLiteral("Add Ingredient"), "add", frame->theme(), frame->contentWidget());
    add->setObjectName(QStringLiteral("addIngredient"));
    // A new row starts at quantity 1, the same value shown for an ingredient stored without one.
    QObject::connect(add, &QAbstractButton::clicked, rows, [rows] { rows->addRow({QString(), QStringLiteral("1")}); });
    frame->column()->addWidget(add, 0, Qt::AlignLeft);
  } else {
    rawIngredients = rawField(frame, QStringLiteral("ingredients"), QStringLiteral("Ingredients (raw)"), 3,
                              storedIngredients);
  }

  QHBoxLayout* output = pairRow(frame);
  auto* outputItem = text("output_item", "Output Item", "e.g., Antivenom Poultice", 1, 1, output);
  auto* outputQuantity = text("output_quantity", "Output Qty", "e.g., 3", 1, 1, output);
  // The fixed width leaves the rest of the row to the item's name.
  outputQuantity->setFixedWidth(100);

  frame->column()->addWidget(
      blockEditHeading(QStringLiteral("Skill Requirement"), frame->theme(), frame->contentWidget()));
  const QString storedSkill = storedValue(in.fields, "skill_requirement");
  // Blank text reads as an empty object, so a recipe with no skill opens with two empty fields and
  // not with the raw box.
  const std::optional<Json> skill = storedJson(storedSkill, JsonShape::object);
  BlockEditTextField* skillName = nullptr;
  BlockEditTextField* skillMin = nullptr;
  BlockEditTextField* rawSkill = nullptr;
  if (skill) {
    QHBoxLayout* skillRow = pairRow(frame);
    // These two have no label, only a hint; the heading above names them.
    skillName = frame->addTextField({.key = QStringLiteral("skill_name"), .hint = QStringLiteral("Skill name")},
                                    blockEditJsonText(jsonFind(*skill, "skill_name")), skillRow);
    skillMin = frame->addTextField({.key = QStringLiteral("min_value"), .hint = QStringLiteral("Min value")},
                                   blockEditJsonText(jsonFind(*skill, "min_value")), skillRow);
    skillMin->setFixedWidth(100);
  } else {
    rawSkill = rawField(frame, QStringLiteral("skill_requirement"), QStringLiteral("Skill Requirement (raw)"), 1,
                        storedSkill);
  }
  auto* tags = text("tags", "Tags", "e.g., alchemy, potions");
  auto* notes = text("notes", "Notes", "Internal notes", 2);

  // Rows and the skill left as they opened keep the stored text.
  const auto ingredientsFromRows = [rows] {
    Json list = Json::array();
    for (int i = 0; i < rows->count(); ++i) {
      // Both values are written as texts, whatever type they were stored with: a stored quantity
      // of 2 becomes "2" once the list is rebuilt.
      Json written{{"item_name", rows->text(i, 0).trimmed().toStdString()},
                   {"quantity", rows->text(i, 1).trimmed().toStdString()}};
      // Each line holds its own object, so after a removal index `i` still pairs the typed texts
      // with the members they came from.
      const Json& stored = rows->stored(i);
      for (auto it = stored.begin(); it != stored.end(); ++it) {
        // The two shown members are skipped so that the typed texts win over the stored ones. From
        // Herb, 2 and "is_consumed": true, changing the quantity to 3 gives "Herb", "3" and
        // "is_consumed": true.
        if (it.key() != "item_name" && it.key() != "quantity") written[it.key()] = it.value();
      }
      list.push_back(std::move(written));
    }
    return list.empty() ? QString() : compactJson(list);
  };
  const auto skillFromFields = [skillName, skillMin] {
    const QString n = skillName->text().trimmed();
    const QString m = skillMin->text().trimmed();
    // One filled field is enough to write the object, with the other as an empty text. Only when
    // both are blank is the requirement saved as an empty text.
    if (n.isEmpty() && m.isEmpty()) return QString();
    return compactJson(Json{{"skill_name", n.toStdString()}, {"min_value", m.toStdString()}});
  };
  const QString ingredientsAtOpening = rows ? ingredientsFromRows() : QString();
  // Guarded because the function reads both skill fields, which are null in raw mode.
  const QString skillAtOpening = skillName ? skillFromFields() : QString();
  frame->setCollect([=, given = in.fields] {
    QString ingredientsText;
    if (rows) {
      ingredientsText = ingredientsFromRows();
      // `ingredients` holds a value whenever `rows` is set, so reading it here is valid. Typing a
      // change and then undoing it also counts as unchanged, since only the resulting texts are
      // compared.
      if (ingredientsText == ingredientsAtOpening && !ingredients->empty()) ingredientsText = storedIngredients;
    } else {
      ingredientsText = trimmedField(rawIngredients);
    }
    QString skillText;
    if (skillName) {
      skillText = skillFromFields();
      // An unchanged requirement keeps its stored form, so a "min_value" stored as the number 3
      // stays a number instead of becoming "3". The first test makes blank fields save as an empty
      // text even when {} was stored.
      if (!skillText.isEmpty() && skillText == skillAtOpening) skillText = storedSkill;
    } else {
      skillText = trimmedField(rawSkill);
    }
    return fieldMapResult(given, {{"name", trimmedField(name)},
                                  {"description", trimmedField(description)},
                                  {"category", trimmedField(category)},
                                  {"difficulty", trimmedField(difficulty)},
                                  {"crafting_time", trimmedField(craftingTime)},
                                  {"ingredients", ingredientsText},
                                  {"output_item", trimmedField(outputItem)},
                                  {"output_quantity", trimmedField(outputQuantity)},
                                  {"skill_requirement", skillText},
                                  {"tags", trimmedField(tags)},
                                  {"notes", trimmedField(notes)}});
  });
  return showBlockEditFrame(context, frame);
}

}  // namespace tellwick::quick_insert
