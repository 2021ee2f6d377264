/*
 * Lays out an encounter's inputs in its constructor and keeps working copies of the creatures,
 * terrain and treasure, which its callbacks replace whole. A creature edit travels from a row
 * built by `creatureRow` through the list's `onChanged`, which stores the new list, reports it as
 * one array under `creatures` and hands it back to the list widget. Terrain and treasure take a
 * similar route but are reported as one joined text each. The remaining fields hold no copy in
 * this class.
 */
#include "features/ttrpg/presentation/widgets/forms/encounter_form.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

#include "features/ttrpg/domain/encounter_quest_values.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_dynamic_list_builder.h"

namespace tellwick::ttrpg {
namespace {

// Creature names and tactics take any length.
constexpr int kEncounterNoLimit = std::numeric_limits<int>::max();

// The count starts as the number 1, not as text, and the three keys are the ones `creatureRow`
// edits.
Json encounterNewCreature() { return {{"name", ""}, {"count", 1}, {"tactics", ""}}; }

}  // namespace

EncounterForm::EncounterForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  // The copies must be filled before the widgets below are made: the creature list and the terrain
  // chips take them as start values, and the treasure picker gets a pointer to its copy.
  creatures_ = encounterCreatures(stored(QStringLiteral("creatures")));
  terrainHazards_ = ttrpgCommaList(stored(QStringLiteral("terrain_hazards")));
  treasure_ = ttrpgCommaList(stored(QStringLiteral("treasure")));

  addField(QStringLiteral("overview"), {.label = QStringLiteral("Overview"),
                                        .hint = QStringLiteral("Brief encounter summary"),
                                        .limit = kTtrpgTextLimit,
                                        .multiline = true,
                                        .requiredMessage = QStringLiteral("Required")});
  addChoiceField(QStringLiteral("encounter_type"), QStringLiteral("Type"),
                 {QStringLiteral("combat"), QStringLiteral("roleplay"), QStringLiteral("puzzle"),
                  QStringLiteral("social")});
  column()->addWidget(ttrpgCaption(QStringLiteral("The primary style of this encounter"), this));

  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  column()->addLayout(line);
  // A column of its own lets the caption sit under the difficulty while the tier stays beside it;
  // both have stretch 1 and share the row evenly.
  auto* difficultyColumn = new QVBoxLayout;
  difficultyColumn->setSpacing(4);
  line->addLayout(difficultyColumn, 1);
  addChoiceField(QStringLiteral("difficulty"), QStringLiteral("Difficulty"),
                 {QStringLiteral("trivial"), QStringLiteral("easy"), QStringLiteral("moderate"), QStringLiteral("hard"),
                  QStringLiteral("deadly")},
                 difficultyColumn);
  difficultyColumn->addWidget(ttrpgCaption(QStringLiteral("Relative challenge level for the party"), this));
  // The tier takes the stored value once: a number beyond the integer range
  // would otherwise replace the digits being typed by its decimal form.
  auto* tier = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Tier (1-5)"), {}, 20, TtrpgCharacters::digits),
                                  this);
  tier->setObjectName(QStringLiteral("tier"));
  tier->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  tier->showStored(ttrpgStoredText(fields(), QStringLiteral("tier")));
  // Reporting goes one way: the typed text passes through `encounterTierValue` and out, and
  // nothing here writes back into the box.
  connect(tier, &TtrpgTextField::edited, this,
          [this](const QString& text) { change(QStringLiteral("tier"), encounterTierValue(text)); });
  // Aligned to the top to stay level with the difficulty choice, whose caption makes that column
  // taller.
  line->addWidget(tier, 1, Qt::AlignTop);

  addMultilineField(QStringLiteral("read_aloud"), QStringLiteral("Read-Aloud Text"),
                    QStringLiteral("Text to read aloud to players"));
  addEntityPicker(QStringLiteral("location_ref"), QStringLiteral("Location"), {QStringLiteral("location")},
                  QStringLiteral("Where this encounter takes place"));
  addEntityPicker(QStringLiteral("map_ref"), QStringLiteral("Map Reference"), {QStringLiteral("handout")},
                  QStringLiteral("Link to a map handout for this encounter"));

  column()->addWidget(ttrpgHeading(QStringLiteral("Creatures"), this));
  TtrpgDynamicListBuilder::Options list;
  list.addLabel = QStringLiteral("Add Creature");
  list.createItem = encounterNewCreature;
  // The position is ignored: a row reports its edited creature through `onRowChanged` and needs no
  // index of its own.
  list.itemBuilder = [this](const Json& creature, int, TtrpgDynamicListBuilder::RowChanged onRowChanged,
                            QWidget* parent) { return creatureRow(creature, std::move(onRowChanged), parent); };
  // Any change sends the complete list. With two creatures, editing the second reports both
  // objects, the first unchanged; an emptied list is reported as an empty array, not as null.
  list.onChanged = [this](const std::vector<Json>& creatures) {
    // Copied first because `creatures` refers to a list the caller holds; the report and
    // `setItems` below both work from the form's own copy.
    creatures_ = creatures;
    Json stored = Json::array();
    for (const Json& creature : creatures_) stored.push_back(creature);
    change(QStringLiteral("creatures"), stored);
    // After a removal the rows below it are drawn again from the list, so
    // each shows and edits its own creature.
    creatureList_->setItems(creatures_);
  };
  // `onChanged` reads `creatureList_` only when an edit arrives, so the lambda could be written
  // before the member is set here.
  creatureList_ = new TtrpgDynamicListBuilder(creatures_, std::move(list), this);
  creatureList_->setObjectName(QStringLiteral("creatures"));
  column()->addWidget(creatureList_);

  addMultilineField(QStringLiteral("creatures_text"), QStringLiteral("Quick Entry (plain text)"),
                    QStringLiteral("3x Scout\n1x Cave Troll"));
  terrain_ = new TtrpgChipInputField(
      QStringLiteral("Terrain & Hazards"), terrainHazards_,
      [this](const QStringList& entries) {
        terrainHazards_ = entries;
        // Stored as one text rather than an array; the next time a form opens, `ttrpgCommaList`
        // takes it apart again.
        change(QStringLiteral("terrain_hazards"), Json(ttrpgJoinedEntries(terrainHazards_).toStdString()));
        // Hands the stored entries back, so the chips and `terrainHazards_` stay the same list.
        terrain_->setValues(terrainHazards_);
      },
      {}, 50, this);
  terrain_->setObjectName(QStringLiteral("terrain_hazards"));
  column()->addWidget(terrain_);
  // The picker is given the address of `treasure_`, and the callback assigns into that same list,
  // so the pointer keeps leading to the current entries.
  addMultiEntityPicker(QStringLiteral("treasure"), QStringLiteral("Treasure & Loot"), {QStringLiteral("item")},
                       QStringLiteral("Items found after the encounter"), &treasure_, [this](const QStringList& entries) {
                         treasure_ = entries;
                         change(QStringLiteral("treasure"), Json(ttrpgJoinedEntries(treasure_).toStdString()));
                       });
  addMultilineField(QStringLiteral("development"), QStringLiteral("Development"),
                    QStringLiteral("How the encounter progresses"));
  addChipField(QStringLiteral("tags"), QStringLiteral("Tags"));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));
}

// Builds one creature's inputs around a private copy of it. The row never touches `creatures_`:
// each edit changes the copy and hands the complete creature to `onChanged`. The row is a child of
// `parent`, which owns it.
QWidget* EncounterForm::creatureRow(const Json& creature, std::function<void(const Json&)> onChanged,
                                    QWidget* parent) const {
  auto* row = new QWidget(parent);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* first = new QHBoxLayout;
  first->setSpacing(8);
  column->addLayout(first);
  auto* name = new TtrpgTextField(
      TtrpgTextField::line(QStringLiteral("Name"), QStringLiteral("e.g., Giant Spider, Skeleton Guard"), kEncounterNoLimit),
      row);
  name->setObjectName(QStringLiteral("creature.name"));
  name->showStored(encounterCreatureName(creature));
  first->addWidget(name, 1);
  auto* count = new TtrpgTextField(TtrpgTextField::line(QStringLiteral("Count"), {}, 4, TtrpgCharacters::digits), row);
  count->setObjectName(QStringLiteral("creature.count"));
  count->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  count->setFixedWidth(90);
  count->showStored(encounterCreatureCount(creature));
  first->addWidget(count);
  TtrpgTextField::Options tacticsOptions =
      TtrpgTextField::line(QStringLiteral("Tactics"), QStringLiteral("e.g., Ambushes from webs above"), kEncounterNoLimit);
  tacticsOptions.multiline = true;
  tacticsOptions.minLines = 1;
  tacticsOptions.maxLines = 2;
  auto* tactics = new TtrpgTextField(tacticsOptions, row);
  tactics->setObjectName(QStringLiteral("creature.tactics"));
  tactics->showStored(ttrpgStoredText(&creature, QStringLiteral("tactics")));
  column->addWidget(tactics);
  // Each edit sends the creature with its other keys (entity_ref among them).
  auto shared = std::make_shared<Json>(creature.is_object() ? creature : Json::object());
  // The three connections share one copy through the pointer, so edits add up: typing the name
  // "Wolf" and then a count sends both, where separate copies would send the old name with the new
  // count. A creature that is no object starts as an empty one, so it gains only the keys that are
  // edited.
  const auto send = [shared, onChanged](const char* key, Json value) {
    (*shared)[key] = std::move(value);
    onChanged(*shared);
  };
  QObject::connect(name, &TtrpgTextField::edited, row, [send](const QString& text) { send("name", text.toStdString()); });
  // The count passes through `encounterTypedCount`, while name and tactics are sent as the typed
  // text.
  QObject::connect(count, &TtrpgTextField::edited, row,
                   [send](const QString& text) { send("count", encounterTypedCount(text)); });
  QObject::connect(tactics, &TtrpgTextField::edited, row,
                   [send](const QString& text) { send("tactics", text.toStdString()); });
  return row;
}

}  // namespace tellwick::ttrpg
