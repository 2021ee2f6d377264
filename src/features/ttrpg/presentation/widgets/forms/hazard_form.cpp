/*
 * Builds a hazard's form as three collapsible sections and keeps its inputs in step with the
 * profile's map. The constructor adds the sections in display order, and the inputs made by hand
 * register refresh callbacks that read the map again. Both entry lists share one set of methods
 * driven by an `EntryList`: a click or edit goes through `sendEntries`, which rereads the stored
 * list, changes it and reports the whole array. On refresh, `drawEntries` fits the rows to that
 * list, so a row knows only its position and holds no entry.
 */
#include "features/ttrpg/presentation/widgets/forms/hazard_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/domain/shop_hazard_values.h"
#include "features/ttrpg/presentation/widgets/forms/ability_form_values.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_chip_input_field.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

// These texts are what `damageType` stores, so renaming one leaves saved hazards with a value the
// list no longer has. `cold` is also the value a newly added entry starts with.
const QStringList kHazardDamageTypes{
    QStringLiteral("cold"),    QStringLiteral("corrosive"), QStringLiteral("ego"),      QStringLiteral("electric"),
    QStringLiteral("force"),   QStringLiteral("heat"),      QStringLiteral("nexus"),    QStringLiteral("nihilus"),
    QStringLiteral("piercing"), QStringLiteral("psychic"),  QStringLiteral("slashing"), QStringLiteral("sonic"),
    QStringLiteral("noType")};

// Stored word for word as `conditionRef`, capitals and brackets included. `Bleeding` is also the
// start value of a new entry.
const QStringList kHazardConditions{
    QStringLiteral("Bleeding"),  QStringLiteral("Blinded"),  QStringLiteral("Burning"),  QStringLiteral("Chilled"),
    QStringLiteral("Confused"),  QStringLiteral("Downed"),   QStringLiteral("Enraged"),  QStringLiteral("Envenomed"),
    QStringLiteral("Grappled"),  QStringLiteral("Infected (Bacterial)"), QStringLiteral("Infected (Fungal)"),
    QStringLiteral("Infected (Parasitic)"), QStringLiteral("Infected (Viral)"), QStringLiteral("Internally Bleeding"),
    QStringLiteral("Knocked Down"), QStringLiteral("Nauseous"), QStringLiteral("Numbed"), QStringLiteral("Overexerted"),
    QStringLiteral("Poisoned"),  QStringLiteral("Restrained"), QStringLiteral("Rooted"), QStringLiteral("Slowed"),
    QStringLiteral("Snared"),    QStringLiteral("Stressed"), QStringLiteral("Stunned"),  QStringLiteral("Unconscious")};

// A typed whole number; null for an emptied field (digits only, so nothing else).
Json hazardWholeNumber(const QString& text) {
  // The test asks whether a number was read, not whether it is nonzero, so "0" is stored as 0 and
  // not as null.
  const std::optional<qint64> number = readIntText(text);
  return number ? Json(*number) : Json(nullptr);
}

// A missing key gives an empty text. Other values are shown by their text form, so a stored
// `stacks` of 2 reads "2".
QString hazardMemberText(const Json& map, const char* key) {
  const auto found = map.find(key);
  return found == map.end() ? QString() : jsonTextForm(*found);
}

}  // namespace

// The braces fill each `EntryList` in the order its members are declared, so a new member must be
// added here in the same place. Layout, button and rows start empty and are filled by
// `buildEntryList` and `drawEntries`. Callbacks hold references to `damage_` and `conditions_`, so
// both must stay members of the form.
HazardForm::HazardForm(const CompendiumFormInputs& inputs, QWidget* parent)
    : TtrpgEntryForm(inputs, parent),
      damage_{"damageEntries", "damageType", "dice", QStringLiteral("Damage Type"), kHazardDamageTypes, true, nullptr, nullptr, {}},
      conditions_{"conditionEntries", "conditionRef", "stacks", QStringLiteral("Condition"), kHazardConditions, false, nullptr, nullptr, {}} {
  buildBasic();
  buildMechanics();
  // The section takes a test instead of a fixed flag: here, whether any notes text is stored. The
  // basic section's test is true in every case, and the mechanics section's asks
  // `hazardMechanicsPresent`.
  notes_ = new TtrpgCollapsibleSection(
      QStringLiteral("Notes"), [this] { return !ttrpgStoredText(fields(), QStringLiteral("notes")).isEmpty(); }, this);
  notes_->setObjectName(QStringLiteral("notesSection"));
  column()->addWidget(notes_);
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"), 2, 3,
                    notes_->contentLayout());
}

// Tier and tags are built by hand here, so each needs its own connection for edits and its own
// refresh callback.
void HazardForm::buildBasic() {
  basic_ = new TtrpgCollapsibleSection(QStringLiteral("Basic"), [] { return true; }, this);
  basic_->setObjectName(QStringLiteral("basicSection"));
  column()->addWidget(basic_);
  QVBoxLayout* into = basic_->contentLayout();
  addField(QStringLiteral("description"), {.label = QStringLiteral("Description *"),
                                           .hint = QStringLiteral("What is this hazard?"),
                                           .limit = kTtrpgTextLimit,
                                           .multiline = true,
                                           .requiredMessage = QStringLiteral("Required")},
           into);
  addTextField(QStringLiteral("hazard_type"), QStringLiteral("Hazard Type"),
               QStringLiteral("e.g., Natural Trap, Mechanical Trap, Environmental Hazard"), into);
  addTextField(QStringLiteral("hazard_level"), QStringLiteral("Hazard Level"), QStringLiteral("e.g., Tier 1, CR 2, Level 3"),
               into);
  addMultilineField(QStringLiteral("effect"), QStringLiteral("Effect"),
                    QStringLiteral("e.g., Target is Restrained. RS 30 ATHLETICS to break free."), 2, 3, into);
  addTextField(QStringLiteral("trigger"), QStringLiteral("Trigger"),
               QStringLiteral("e.g., Walking through web strands, stepping on pressure plate"), into);
  addTextField(QStringLiteral("detection"), QStringLiteral("Detection"),
               QStringLiteral("e.g., DC 15 Perception, [RS 25 SENSE] to spot the webs"), into);
  addMultilineField(QStringLiteral("countermeasures"), QStringLiteral("Countermeasures"),
                    QStringLiteral("e.g., DC 12 Thieves' Tools to disarm, [RS 20 SURVIVAL] to cut through"), 2, 3, into);

  // The tier compares by text form: a stored 3 shows "3", a pick stores "3".
  auto* tier = new TtrpgChoiceField(QStringLiteral("Tier"),
                                    {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                                    this);
  tier->setObjectName(QStringLiteral("tier"));
  into->addWidget(tier);
  connect(tier, &TtrpgChoiceField::picked, this,
          [this](const QString& choice) { change(QStringLiteral("tier"), Json(choice.toStdString())); });
  onRefresh([this, tier] {
    const Json* value = stored(QStringLiteral("tier"));
    const Json text(jsonTextForm(value).toStdString());
    // A missing tier is passed as null and not as an empty text, which keeps "nothing stored"
    // apart from a stored value.
    tier->showStored(value ? &text : nullptr);
  });

  // Only the list's texts are tags; numbers and the like are dropped.
  auto* tags = new TtrpgChipInputField(
      QStringLiteral("Tags"), hazardTexts(stored(QStringLiteral("tags"))),
      [this](const QStringList& values) {
        // Starts as an empty array, so removing the last tag reports an empty list instead of
        // null.
        Json list = Json::array();
        for (const QString& value : values) list.push_back(value.toStdString());
        change(QStringLiteral("tags"), list);
      },
      {}, 50, this);
  tags->setObjectName(QStringLiteral("tags"));
  into->addWidget(tags);
  // Uses the same filter as on opening: a stored list of "web" and 5 shows only "web", and the
  // next tag edit writes the list without the 5.
  onRefresh([this, tags] { tags->setValues(hazardTexts(stored(QStringLiteral("tags")))); });
}

void HazardForm::buildMechanics() {
  mechanics_ = new TtrpgCollapsibleSection(QStringLiteral("QoB Mechanics (Advanced)"),
                                           [this] { return hazardMechanicsPresent(fields()); }, this);
  mechanics_->setObjectName(QStringLiteral("mechanicsSection"));
  column()->addWidget(mechanics_);
  QVBoxLayout* into = mechanics_->contentLayout();

  into->addWidget(ttrpgHeading(QStringLiteral("Damage & Conditions"), this));
  // A new entry starts with a valid choice, so it can be stored before anything is picked. Dice
  // start as an empty text because they are text such as "2d6"; a condition's stacks start as null
  // because they are a whole number or nothing.
  buildEntryList(damage_, QStringLiteral("Damage Entries"), QStringLiteral("Add Damage"),
                 Json{{"damageType", "cold"}, {"dice", ""}}, into);
  buildEntryList(conditions_, QStringLiteral("Condition Entries"), QStringLiteral("Add Condition"),
                 Json{{"conditionRef", "Bleeding"}, {"stacks", nullptr}}, into);

  into->addWidget(ttrpgHeading(QStringLiteral("Detection & Countermeasures"), this));
  // Each pass builds two keys from the prefix: `detection` gives `detectionSkill` and
  // `detectionDC`. The prefix is thus part of the stored format, while the name only forms the
  // labels.
  for (const auto& [name, prefix] : {std::pair{QStringLiteral("Detection"), QStringLiteral("detection")},
                                     std::pair{QStringLiteral("Disarm"), QStringLiteral("disarm")},
                                     std::pair{QStringLiteral("Avoidance"), QStringLiteral("avoidance")}}) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    into->addLayout(row);
    TtrpgChoiceField* skill =
        addChoiceField(prefix + QStringLiteral("Skill"), name + QStringLiteral(" Skill"), kTtrpgSkills, row, false);
    // `addNumberField` adds its column with stretch 1, so the skill gets about two thirds of the
    // row.
    row->setStretchFactor(skill, 2);
    addNumberField(prefix + QStringLiteral("DC"), name + QStringLiteral(" DC"), {}, row);
  }

  into->addWidget(ttrpgHeading(QStringLiteral("Trigger & Area"), this));
  auto* trigger = new QHBoxLayout;
  trigger->setSpacing(12);
  into->addLayout(trigger);
  TtrpgChoiceField* triggerType = addChoiceField(
      QStringLiteral("triggerType"), QStringLiteral("Trigger Type"),
      {QStringLiteral("proximity"), QStringLiteral("pressure"), QStringLiteral("tripwire"), QStringLiteral("timed"),
       QStringLiteral("manual")},
      trigger);
  // The caption under the range makes that column taller; aligning to the top keeps the choice
  // level with the number box.
  trigger->setAlignment(triggerType, Qt::AlignTop);
  addNumberField(QStringLiteral("triggerRange"), QStringLiteral("Range (spaces)"),
                 QStringLiteral("Distance in spaces from the hazard"), trigger);
  auto* area = new QHBoxLayout;
  area->setSpacing(12);
  into->addLayout(area);
  TtrpgChoiceField* shape = addChoiceField(
      QStringLiteral("areaShape"), QStringLiteral("Area Shape"),
      {QStringLiteral("point"), QStringLiteral("cone"), QStringLiteral("line"), QStringLiteral("sphere")}, area);
  area->setAlignment(shape, Qt::AlignTop);
  addNumberField(QStringLiteral("areaRadius"), QStringLiteral("Radius (spaces)"),
                 QStringLiteral("Radius of the effect in spaces"), area);

  reusable_ = new QCheckBox(QStringLiteral("Reusable"), this);
  reusable_->setObjectName(QStringLiteral("isReusable"));
  into->addWidget(reusable_);
  into->addWidget(ttrpgCaption(QStringLiteral("Can this hazard trigger more than once?"), this));
  // `clicked` fires for the user's click but not for `setChecked`, so the refresh below doesn't
  // report a change of its own, as it would with `toggled`.
  connect(reusable_, &QCheckBox::clicked, this, [this](bool ticked) { change(QStringLiteral("isReusable"), Json(ticked)); });
  // Ticked only for true; another stored value stays until the box is used.
  onRefresh([this] {
    const Json* value = stored(QStringLiteral("isReusable"));
    // The pointer is tested before the type and the type before the value, so a missing key or a
    // stored 1 unticks the box without being read as a bool.
    reusable_->setChecked(value && value->is_boolean() && value->get<bool>());
  });
}

// Puts a digits-only field in a column with its caption below. `hazardWholeNumber` converts the
// typed text, so "15" is stored as the number 15.
TtrpgTextField* HazardForm::addNumberField(const QString& key, const QString& label, const QString& caption,
                                           QBoxLayout* into) {
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  into->addLayout(column, 1);
  TtrpgTextField* field =
      addField(key, TtrpgTextField::line(label, {}, 10, TtrpgCharacters::digits), column, hazardWholeNumber);
  field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  if (!caption.isEmpty()) column->addWidget(ttrpgCaption(caption, this));
  // The stretch takes up spare height, so field and caption stay together at the top of a taller
  // row.
  column->addStretch(1);
  return field;
}

// Sets up the heading, the layout for the rows and the add button. The rows come from
// `drawEntries`, registered last because it needs that layout. The lambdas capture `list` by
// reference, so it must live as long as the form; a local would not do.
void HazardForm::buildEntryList(EntryList& list, const QString& heading, const QString& addLabel, Json newEntry,
                                QVBoxLayout* into) {
  QLabel* title = styledLabel(heading, currentAppTheme().textTheme.bodyMedium, this, true);
  // QLabel guesses the format by default; this keeps a heading from being read as markup.
  title->setTextFormat(Qt::PlainText);
  into->addWidget(title);
  list.layout = new QVBoxLayout;
  list.layout->setSpacing(8);
  into->addLayout(list.layout);
  auto* add = new QPushButton(formIcon(QStringLiteral("add"), currentAppTheme().colorScheme.primary, 18), addLabel, this);
  add->setFlat(true);
  list.add = add;
  // The button keeps its own copy of the new entry and appends it on each click, so an added entry
  // has the same start values however often it is pressed.
  connect(add, &QPushButton::clicked, this, [this, &list, newEntry = std::move(newEntry)] {
    sendEntries(list, [&newEntry](std::vector<Json>& entries) { entries.push_back(newEntry); });
  });
  into->addWidget(add, 0, Qt::AlignLeft);
  onRefresh([this, &list] { drawEntries(list); });
}

// Makes the inputs for one position and leaves them for `drawEntries` to fill. `index` is fixed
// for the row's life, which holds because rows are added and dropped only at the end of the list.
HazardForm::EntryRow HazardForm::makeEntryRow(EntryList& list, int index) {
  EntryRow r;
  r.row = new QWidget(this);
  auto* line = new QHBoxLayout(r.row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  r.choice = new TtrpgChoiceField(list.choiceLabel, list.choices, r.row, list.displayLabels);
  r.choice->setObjectName(QLatin1String(list.choiceKey));
  line->addWidget(r.choice, 2, Qt::AlignTop);
  // The text key decides the input: `dice` takes free text, the other list digits only. The same
  // flag decides below whether an edit is stored as text or as a number.
  const bool dice = QLatin1String(list.textKey) == QLatin1String("dice");
  r.text = new TtrpgTextField(dice ? TtrpgTextField::line(QStringLiteral("Dice"), QStringLiteral("2d6"), 20)
                                   : TtrpgTextField::line(QStringLiteral("Stacks"), QStringLiteral("Optional"), 5,
                                                          TtrpgCharacters::digits),
                              r.row);
  r.text->setObjectName(QLatin1String(list.textKey));
  if (!dice) r.text->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  line->addWidget(r.text, 1, Qt::AlignTop);
  r.remove = new QToolButton(r.row);
  if (removeIcon_.isNull()) {
    removeIcon_ = formIcon(QStringLiteral("close"), currentAppTheme().colorScheme.onSurfaceVariant, 20);
  }
  r.remove->setIcon(removeIcon_);
  r.remove->setToolTip(QStringLiteral("Remove"));
  r.remove->setAccessibleName(QStringLiteral("Remove"));
  r.remove->setAutoRaise(true);
  line->addWidget(r.remove, 0, Qt::AlignBottom);
  // The inputs stay at their position and edit whichever entry is there.
  connect(r.choice, &TtrpgChoiceField::picked, this, [this, &list, index](const QString& choice) {
    // An empty pick is ignored, so an entry can't lose its choice this way.
    if (choice.isEmpty()) return;
    sendEntries(list, [&](std::vector<Json>& entries) {
      // The list is read anew for each edit and may be shorter than the rows drawn; the check then
      // leaves it unchanged instead of writing past its end.
      if (index < static_cast<int>(entries.size())) entries[index][list.choiceKey] = choice.toStdString();
    });
  });
  connect(r.text, &TtrpgTextField::edited, this, [this, &list, index, dice](const QString& text) {
    sendEntries(list, [&](std::vector<Json>& entries) {
      if (index < static_cast<int>(entries.size())) {
        entries[index][list.textKey] = dice ? Json(text.toStdString()) : hazardWholeNumber(text);
      }
    });
  });
  // Erases the entry, not this row. With three entries, removing index 0 leaves two; the redraw
  // drops the last row and fills the first two with the former second and third entries.
  connect(r.remove, &QToolButton::clicked, this, [this, &list, index] {
    sendEntries(list, [index](std::vector<Json>& entries) {
      if (index < static_cast<int>(entries.size())) entries.erase(entries.begin() + index);
    });
  });
  list.layout->addWidget(r.row);
  // Rows can be made after the form is visible, when Qt doesn't show a new child at once.
  r.row->show();
  return r;
}

// Fits the number of rows to the stored list, then fills them by position. Existing rows are
// reused, so a redraw caused by typing keeps the input being typed in.
void HazardForm::drawEntries(EntryList& list) {
  const std::vector<Json> entries = hazardMaps(stored(QLatin1String(list.key)));
  while (list.rows.size() > entries.size()) {
    // The row's own remove button may be what asked for this redraw.
    list.rows.back().row->hide();
    // Deletion waits for the event loop, so a button still handling its click survives; hiding the
    // row first takes it off the screen right away.
    list.rows.back().row->deleteLater();
    list.rows.pop_back();
  }
  while (list.rows.size() < entries.size()) list.rows.push_back(makeEntryRow(list, static_cast<int>(list.rows.size())));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto choice = entries[i].find(list.choiceKey);
    // An entry without the choice key passes null instead of a default. Otherwise the pointer
    // leads into the local `entries`, which lives until this method ends.
    list.rows[i].choice->showStored(choice == entries[i].end() ? nullptr : &*choice);
    list.rows[i].text->showStored(hazardMemberText(entries[i], list.textKey));
  }
}

// Both entry lists are written through here. `edit` gets the copies by reference and may add,
// change or erase; the result is reported even if it changed nothing.
void HazardForm::sendEntries(const EntryList& list, const std::function<void(std::vector<Json>&)>& edit) {
  // Copies of the entries as drawn: members that are no map are dropped.
  std::vector<Json> entries = hazardMaps(stored(QLatin1String(list.key)));
  edit(entries);
  // From here on this local hides the method `stored`, so the map has to be read before it, as
  // above.
  Json stored = Json::array();
  for (const Json& entry : entries) stored.push_back(entry);
  change(QLatin1String(list.key), stored);
}

}  // namespace tellwick::ttrpg
