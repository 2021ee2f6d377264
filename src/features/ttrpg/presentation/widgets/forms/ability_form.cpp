/*
 * Builds the input form for an ability and keeps its widgets in step with the stored field map of
 * the base form. An edit to a list reads the stored value again, alters one part and passes the
 * whole to change(); handlers given to onRefresh() bring stored values back into the widgets. The
 * stored level count steers much of this: drawLevels() reads it into levels_, then adds or removes
 * per-level inputs and has the cost and requirement editors refresh. Per-level inputs whose text
 * already stands for the stored value are left as typed.
 */
#include "features/ttrpg/presentation/widgets/forms/ability_form.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/widgets/form_controls.h"
#include "features/ttrpg/domain/ttrpg_display_label.h"
#include "features/ttrpg/presentation/widgets/forms/ability_cost_editors.h"
#include "platform/json/json_values.h"

namespace tellwick::ttrpg {
namespace {

// One index k runs through these keys, their labels and the fields of a RangeRow. The keys are
// also the JSON names inside ranges_by_level and the names levelFields() takes.
const QString kRangeKeys[3] = {QStringLiteral("minimum"), QStringLiteral("standard"), QStringLiteral("maximum")};
const QString kRangeLabels[3] = {QStringLiteral("Min"), QStringLiteral("Standard"), QStringLiteral("Max")};

Json abilityJsonList(const std::vector<Json>& list) {
  Json out = Json::array();
  for (const Json& e : list) out.push_back(e);
  return out;
}

QLabel* boldHeading(const QString& text, QWidget* parent) {
  QLabel* label = styledLabel(text, currentAppTheme().textTheme.titleSmall, parent, true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

TtrpgTextField* levelDigits(const QString& label, QWidget* parent) {
  TtrpgTextField::Options options;
  options.label = label;
  options.limit = 6;
  options.characters = TtrpgCharacters::digits;
  auto* field = new TtrpgTextField(options, parent);
  field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  field->setFixedWidth(150);
  return field;
}

// Shows `text` only when the field's own text means another value, so what
// the writer typed ("05", "0") stays as typed.
void showInt(TtrpgTextField* field, qint64 stored) {
  // For a stored 7, a field reading 05 is rewritten to 7, while for a stored 5 it is left alone. A
  // stored 0 that differs from the text empties the field.
  if (abilityTypedInt(field->text()) != stored) field->showStored(stored == 0 ? QString() : QString::number(stored));
}

void showCustomFormatHelp(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("customValuesFormat"));
  dialog.setWindowTitle(QStringLiteral("Custom Values Format"));
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(boldHeading(QStringLiteral("Custom Values Format"), &dialog));
  auto* text = new QLabel(QStringLiteral("Each level can have arbitrary key-value pairs in JSON format.\n\n"
                                         "Examples:\n"
                                         "  {\"die1\": \"1d6\", \"counter\": 2}\n"
                                         "  {\"additionalEffect1\": \"Stun target\"}\n"
                                         "  {\"damage\": \"2d8+4\", \"range\": 30}\n\n"
                                         "Keys should be descriptive strings. Values can be strings,\n"
                                         "numbers, or booleans."),
                          &dialog);
  text->setTextFormat(Qt::PlainText);
  column->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  column->addWidget(buttons);
  // Runs an event loop of its own until the dialog closes, so the dialog can live on the stack.
  dialog.exec();
}

}  // namespace

AbilityForm::AbilityForm(const CompendiumFormInputs& inputs, QWidget* parent) : TtrpgEntryForm(inputs, parent) {
  // addPerLevel() returns a reference into this vector. With room for four, the three groups added
  // below do not move as it grows; a fifth could leave earlier references dangling.
  perLevel_.reserve(4);
  QVBoxLayout* col = column();
  col->addWidget(boldHeading(QStringLiteral("Basic"), this));
  TtrpgTextField::Options effect;
  effect.label = QStringLiteral("Effect *");
  effect.hint = QStringLiteral("e.g., Channel heat through your hands, dealing fire damage to a single target");
  effect.limit = 4000;
  effect.multiline = true;
  effect.minLines = 2;
  effect.maxLines = 4;
  effect.requiredMessage = QStringLiteral("Effect is required");
  addField(QStringLiteral("effect"), effect);

  // The count is sent only when it reads as 1 or more; what is typed stays.
  TtrpgTextField::Options count;
  count.label = QStringLiteral("Levels");
  count.hint = QStringLiteral("e.g., 3");
  count.limit = 2;
  count.characters = TtrpgCharacters::digits;
  auto* levels = new TtrpgTextField(count, this);
  levels->setObjectName(QStringLiteral("levels"));
  levels->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
  // Set here and not in a refresh handler, so a redraw does not overwrite a count being typed.
  levels->showStored(QString::number(abilityLevels(stored(QStringLiteral("levels")))));
  connect(levels, &TtrpgTextField::edited, this, [this](const QString& text) {
    // Empty text or 0 sends nothing and the stored count stands. Typing 12 into an emptied field
    // sends 1 and then 12, so the form may pass through one level on the way.
    const std::optional<qint64> n = readIntText(text);
    if (n && *n >= 1) change(QStringLiteral("levels"), *n);
  });
  col->addWidget(levels);

  addChips(QStringLiteral("usage_type"), QStringLiteral("Usage Type"),
           {QStringLiteral("Manual"), QStringLiteral("Passive"), QStringLiteral("Reactive")}, AbilityLegacy::usageType,
           col);
  addChips(QStringLiteral("speed_type"), QStringLiteral("Speed Type"),
           {QStringLiteral("Quick"), QStringLiteral("Standard"), QStringLiteral("Multistep"), QStringLiteral("Free")},
           AbilityLegacy::speedType, col);
  addChips(QStringLiteral("target_types"), QStringLiteral("Target Types"),
           {QStringLiteral("Self"), QStringLiteral("Single"), QStringLiteral("Area"), QStringLiteral("Multi"),
            QStringLiteral("None")},
           AbilityLegacy::none, col);

  // Makes a test for a section: true as soon as one of the keys has a value. The keys are captured
  // by value because the test may be called after this constructor ends, and the fields are read
  // when it is called.
  const auto anyValue = [this](QStringList keys) {
    return [this, keys] {
      for (const QString& key : keys) {
        if (abilityHasValue(stored(key))) return true;
      }
      return false;
    };
  };
  auto* costs = new TtrpgCollapsibleSection(
      QStringLiteral("Costs"),
      anyValue({"charges_by_level", "recharge_condition", "upgrade_point_cost", "usage_cost_options"}), this);
  col->addWidget(costs);
  addPerLevel(QStringLiteral("charges_by_level"), QStringLiteral("Charges"), costs->contentLayout());
  addChoiceField(QStringLiteral("recharge_condition"), QStringLiteral("Recharge Condition"),
                 {QStringLiteral("fullRest"), QStringLiteral("shortRest"), QStringLiteral("encounter"),
                  QStringLiteral("none")},
                 costs->contentLayout());
  costs->contentLayout()->addWidget(ttrpgCaption(QStringLiteral("When charges are restored"), costs));
  addPerLevel(QStringLiteral("upgrade_point_cost"), QStringLiteral("Upgrade Point Cost"), costs->contentLayout());
  // Both editors get the field map to read and this function to report through. They hold fields()
  // as a pointer, so it must stay valid for as long as they use it.
  const AbilityFieldChange send = [this](const QString& key, const Json& value) { change(key, value); };
  costs_ = new AbilityUsageCostEditor(fields(), send, costs);
  costs->contentLayout()->addWidget(costs_);

  auto* requirements = new TtrpgCollapsibleSection(
      QStringLiteral("Requirements"),
      anyValue({"requirement_options", "skill_check_options", "opposing_skill_options"}), this);
  col->addWidget(requirements);
  requirements_ = new AbilityRequirementEditor(fields(), send, requirements);
  requirements->contentLayout()->addWidget(requirements_);
  addChips(QStringLiteral("skill_check_options"), QStringLiteral("Skill Check Options"), kTtrpgSkills,
           AbilityLegacy::none, requirements->contentLayout());
  addChips(QStringLiteral("opposing_skill_options"), QStringLiteral("Opposing Skill Options"), kTtrpgSkills,
           AbilityLegacy::none, requirements->contentLayout());

  levelSection_ = new TtrpgCollapsibleSection(
      QStringLiteral("Level Values"), anyValue({"ranges_by_level", "number_of_targets_by_level", "level_values"}),
      this);
  col->addWidget(levelSection_);
  QVBoxLayout* values = levelSection_->contentLayout();
  values->addWidget(ttrpgCaption(QStringLiteral("Range"), levelSection_));
  rangeRows_ = new QVBoxLayout;
  rangeRows_->setSpacing(6);
  values->addLayout(rangeRows_);
  addPerLevel(QStringLiteral("number_of_targets_by_level"), QStringLiteral("Number of Targets"), values);
  auto* customHead = new QHBoxLayout;
  customHead->addWidget(ttrpgCaption(QStringLiteral("Custom Values per Level"), levelSection_));
  auto* help = new QToolButton(levelSection_);
  help->setObjectName(QStringLiteral("formatHelp"));
  help->setToolTip(QStringLiteral("Format help"));
  help->setAccessibleName(QStringLiteral("Format help"));
  help->setIcon(formIcon(QStringLiteral("info"), currentAppTheme().colorScheme.primary, 18));
  help->setAutoRaise(true);
  connect(help, &QToolButton::clicked, this, [this] { showCustomFormatHelp(this); });
  customHead->addWidget(help);
  customHead->addStretch(1);
  values->addLayout(customHead);
  values->addWidget(ttrpgCaption(QStringLiteral("Key-value pairs per level, e.g. die1: 1d6, counter: 2"), levelSection_));
  auto* valueBox = new QWidget(levelSection_);
  // The app's style sheet sets the fields' font, so the monospace one is set
  // there too, once for all levels.
  valueBox->setStyleSheet(QStringLiteral("QLineEdit { font-family: 'JetBrains Mono', monospace; font-size: 13pt; }"));
  valueFields_ = new FlowLayout(valueBox, 8, 8);
  values->addWidget(valueBox);

  col->addWidget(boldHeading(QStringLiteral("Notes"), this));
  addMultilineField(QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("Internal notes"));

  // Registered last: drawLevels() uses costs_, requirements_, levelSection_ and both layouts
  // without checking them.
  onRefresh([this] { drawLevels(); });
}

void AbilityForm::addChips(const QString& key, const QString& label, const QStringList& values, AbilityLegacy legacy,
                           QVBoxLayout* into) {
  into->addWidget(ttrpgCaption(label, this));
  auto* box = new QWidget(this);
  auto* flow = new FlowLayout(box, 8, 8);
  ChipGroup group{key, legacy, {}};
  for (const QString& value : values) {
    auto* chip = new ChoiceChip(value, {}, box);
    // Gives names such as usage_type:Manual, by which chip() finds the button.
    chip->setObjectName(key + QLatin1Char(':') + value);
    connect(chip, &ChoiceChip::clicked, this, [this, key, legacy, value, chip] {
      // Asks for the opposite of the state shown, worked out from the list as stored at the click.
      // The visible text doubles as the stored value.
      change(key, abilityToggledChip(abilityChipList(stored(key), legacy), value, !chip->isSelected()));
    });
    flow->addWidget(chip);
    group.chips.push_back(chip);
  }
  into->addWidget(box);
  // chips is copied here before group is moved below; in the other order the handler would get an
  // empty list.
  onRefresh([this, key, legacy, chips = group.chips] {
    // Read with the same legacy value as in the click handler, so what is shown and what is
    // altered come from the same list.
    const std::vector<Json> list = abilityChipList(stored(key), legacy);
    for (ChoiceChip* chip : chips) chip->setSelected(abilityChipSelected(list, chip->text()));
  });
  chipGroups_.push_back(std::move(group));
}

// Sets up the caption and an empty box; the fields come from drawPerLevel(), once levels_ is
// known. The reference holds until perLevel_ has to grow past its reserve.
AbilityForm::PerLevel& AbilityForm::addPerLevel(const QString& key, const QString& label, QVBoxLayout* into) {
  PerLevel& group = perLevel_.emplace_back();
  group.key = key;
  group.label = label;
  group.caption = ttrpgCaption(label, this);
  into->addWidget(group.caption);
  auto* box = new QWidget(this);
  group.flow = new FlowLayout(box, 8, 8);
  into->addWidget(box);
  return group;
}

void AbilityForm::drawLevels() {
  // Comes first, as the drawing below and the edit handlers size their lists by levels_.
  levels_ = abilityLevels(stored(QStringLiteral("levels")));
  for (PerLevel& group : perLevel_) drawPerLevel(group);
  costs_->refresh(levels_);
  requirements_->refresh();
  levelSection_->setVisible(levels_ > 1);
  // With one level the ranges and level values are left as they are, hidden: going from 3 levels
  // to 1 keeps three rows, and a later change to 2 removes the last.
  if (levels_ > 1) {
    const bool adding = static_cast<int>(ranges_.size()) < levels_ || static_cast<int>(levelValues_.size()) < levels_;
    TtrpgHiddenWhileAdding hidden(levelSection_, adding);
    drawRanges();
    drawLevelValues();
  }
}

void AbilityForm::drawPerLevel(PerLevel& group) {
  auto& fields = group.fields;
  TtrpgHiddenWhileAdding hidden(group.flow->parentWidget(), static_cast<int>(fields.size()) < levels_);
  // Taken from the end, so the level captured in each remaining handler still fits its position.
  // This drops inputs, while the stored list is not touched here.
  while (static_cast<int>(fields.size()) > levels_) {
    delete fields.back();
    fields.pop_back();
  }
  while (static_cast<int>(fields.size()) < levels_) {
    const int level = static_cast<int>(fields.size());
    TtrpgTextField* field = levelDigits(QString(), group.flow->parentWidget());
    field->setObjectName(group.key + QString::number(level + 1));
    connect(field, &TtrpgTextField::edited, this,
            [this, key = group.key, level](const QString& text) { sendInt(key, level, text); });
    group.flow->addWidget(field);
    fields.push_back(field);
  }
  group.caption->setVisible(levels_ > 1);
  // Set on each draw because a field's label depends on the count: a lone Charges field is
  // labelled Charges, while with three levels it reads Level 1 under the caption.
  for (int i = 0; i < levels_; ++i) fields[i]->setLabel(levels_ > 1 ? QStringLiteral("Level %1").arg(i + 1) : group.label);
  const std::vector<qint64> list = abilityIntList(stored(group.key), levels_);
  for (int i = 0; i < levels_; ++i) showInt(fields[i], list[i]);
}

// Stores the whole list with one number replaced: [3, 5, 0] with 7 typed at index 1 becomes [3, 7,
// 0].
void AbilityForm::sendInt(const QString& key, int level, const QString& text) {
  std::vector<qint64> list = abilityIntList(stored(key), levels_);
  // Drops an edit whose level lies past the list rather than writing out of bounds.
  if (level >= static_cast<int>(list.size())) return;
  list[level] = abilityTypedInt(text);
  Json out = Json::array();
  for (qint64 n : list) out.push_back(n);
  change(key, out);
}

void AbilityForm::drawRanges() {
  while (static_cast<int>(ranges_.size()) > levels_) {
    // The row widget owns its label and three fields, so this frees them, and the pointers in
    // fields go with pop_back().
    delete ranges_.back().row;
    ranges_.pop_back();
  }
  while (static_cast<int>(ranges_.size()) < levels_) {
    const int level = static_cast<int>(ranges_.size());
    RangeRow row;
    row.row = new QWidget(levelSection_);
    auto* h = new QHBoxLayout(row.row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(QStringLiteral("Level %1").arg(level + 1), row.row);
    name->setFixedWidth(64);
    h->addWidget(name, 0, Qt::AlignBottom);
    for (int k = 0; k < 3; ++k) {
      TtrpgTextField* field = levelDigits(kRangeLabels[k], row.row);
      field->setObjectName(kRangeKeys[k] + QString::number(level + 1));
      connect(field, &TtrpgTextField::edited, this, [this, level, k](const QString& text) {
        std::vector<Json> list = abilityMapList(stored(QStringLiteral("ranges_by_level")), levels_);
        if (level >= static_cast<int>(list.size())) return;
        // Replaces one bound and keeps the rest of the level's map: 12 typed as Standard turns
        // minimum 5, standard 10 into minimum 5, standard 12.
        list[level][kRangeKeys[k].toStdString()] = abilityTypedInt(text);
        change(QStringLiteral("ranges_by_level"), abilityJsonList(list));
      });
      h->addWidget(field);
      row.fields[k] = field;
    }
    h->addStretch(1);
    rangeRows_->addWidget(row.row);
    ranges_.push_back(row);
  }
  const std::vector<Json> list = abilityMapList(stored(QStringLiteral("ranges_by_level")), levels_);
  for (int i = 0; i < levels_; ++i) {
    for (int k = 0; k < 3; ++k) {
      const std::string key = kRangeKeys[k].toStdString();
      // The key is looked for first because list is const and operator[] cannot add a missing one.
      // What does not read as an integer counts as 0, which showInt() can show as an empty field.
      const Json* value = list[i].contains(key) ? &list[i][key] : nullptr;
      showInt(ranges_[i].fields[k], jsonAsInt(value).value_or(0));
    }
  }
}

void AbilityForm::drawLevelValues() {
  while (static_cast<int>(levelValues_.size()) > levels_) {
    delete levelValues_.back();
    levelValues_.pop_back();
  }
  while (static_cast<int>(levelValues_.size()) < levels_) {
    const int level = static_cast<int>(levelValues_.size());
    TtrpgTextField::Options options;
    options.label = QStringLiteral("Level %1").arg(level + 1);
    options.hint = QStringLiteral("{\"die1\": \"1d6\", \"counter\": 2, \"additionalEffect1\": \"...\"}");
    options.limit = 1000;
    auto* field = new TtrpgTextField(options, valueFields_->parentWidget());
    field->setObjectName(QStringLiteral("level_values") + QString::number(level + 1));
    field->setFixedWidth(680);
    connect(field, &TtrpgTextField::edited, this, [this, level](const QString& text) {
      std::vector<Json> list = abilityMapList(stored(QStringLiteral("level_values")), levels_);
      if (level >= static_cast<int>(list.size())) return;
      // Text that does not parse as an object, such as one still missing its brace, is stored as
      // {}. The field keeps the text, as the draw below also takes it for {}.
      list[level] = abilityParseObject(text).value_or(Json::object());
      change(QStringLiteral("level_values"), abilityJsonList(list));
    });
    valueFields_->addWidget(field);
    levelValues_.push_back(field);
  }
  const std::vector<Json> list = abilityMapList(stored(QStringLiteral("level_values")), levels_);
  for (int i = 0; i < levels_; ++i) {
    TtrpgTextField* field = levelValues_[i];
    // An unfinished object the writer is typing stores {} and stays shown.
    if (abilityParseObject(field->text()).value_or(Json::object()) == list[i]) continue;
    field->showStored(list[i].empty() ? QString() : toQString(list[i].dump()));
  }
}

// Looks among the per-level groups first, then the three range keys, then level_values. Ranges are
// asked for by bound, such as minimum, and not by ranges_by_level; an unknown key gives an empty
// list.
std::vector<TtrpgTextField*> AbilityForm::levelFields(const QString& key) const {
  for (const PerLevel& group : perLevel_) {
    if (group.key == key) return group.fields;
  }
  for (int k = 0; k < 3; ++k) {
    if (key != kRangeKeys[k]) continue;
    std::vector<TtrpgTextField*> out;
    for (const RangeRow& row : ranges_) out.push_back(row.fields[k]);
    return out;
  }
  if (key == QLatin1String("level_values")) return levelValues_;
  return {};
}

// Relies on the object names set in addChips(); null when no such chip exists.
ChoiceChip* AbilityForm::chip(const QString& key, const QString& value) const {
  return findChild<ChoiceChip*>(key + QLatin1Char(':') + value);
}

// Compares with the header's text, so title must match it exactly; the first match wins and null
// means none.
TtrpgCollapsibleSection* AbilityForm::section(const QString& title) const {
  for (auto* s : findChildren<TtrpgCollapsibleSection*>()) {
    if (s->header()->text() == title) return s;
  }
  return nullptr;
}

}  // namespace tellwick::ttrpg
