/*
 * Shows a form for one game system's stat block and turns what was entered into key/value fields.
 * The selected template drives everything: buildControls creates one box per template field and
 * records its controls in maps by field key, and collectValues and the accessors find them there
 * again. Chip choices live in their own selection lists, from which refreshChips redraws the chips
 * and level rows. Changing the system clears the maps and rebuilds the form from the stored data.
 * Confirming checks the required fields first, and only a passing form fills result_ and accepts
 * the dialog.
 */
#include "features/quick_insert/presentation/stat_block_dialog.h"

#include "core/widgets/dialog_parts.h"

#include <QComboBox>
#include <QPainter>
#include <QPolygonF>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/widgets/form_controls.h"
#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"
#include "features/quick_insert/presentation/insert_dialog_fields.h"
#include "features/quick_insert/presentation/tabletop_dialog_frame.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::quick_insert {

namespace {

// Shares the link list's item data with real character ids, so it must differ from any of them.
// onConfirm compares against it to tell a request for a new character from a link to an existing
// one.
const QString kCreateNew = QStringLiteral("__create_new__");
constexpr int kContentWidth = 520;

// One ability field owns several boxes, so its map key joins both parts: key "abilities" and label
// "STR" give "abilities_STR". Writing and looking up both go through here and must keep the same
// form.
QString abilityKey(const QString& key, const QString& label) { return key + QLatin1Char('_') + label; }

QString labelWithRequired(const StatBlockField& field) {
  return field.required ? field.label + QStringLiteral(" *") : field.label;
}

QLabel* fieldHeading(const QString& text, const ThemeData& theme, QWidget* parent, bool small = false) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                           .arg(theme.colorScheme.onSurface.name())
                           .arg(small ? 13 : 14)
                           .arg(small ? 600 : 500));
  return label;
}

// A text area of `minLines` to `maxLines` lines.
void sizeInLines(QPlainTextEdit* edit, int minLines, int maxLines) {
  // The height is whole lines plus the frame and document margin on both edges. With a line of 16,
  // a frame of 1 and a margin of 4, the extra is 10, so 2 to 4 lines give 42 to 74 pixels.
  const int line = QFontMetrics(edit->font()).lineSpacing();
  const int frame = 2 * (edit->frameWidth() + static_cast<int>(edit->document()->documentMargin()));
  edit->setMinimumHeight(minLines * line + frame);
  edit->setMaximumHeight(maxLines * line + frame);
}

// A drop-down like the dialog's text fields; the dialog scrolls, so a wheel
// turned over a choice on the way changes nothing.
FieldComboBox* fieldComboBox(const ThemeData& theme, QWidget* parent) {
  auto* combo = new FieldComboBox(theme, parent);
  combo->setMinimumHeight(40);
  ttrpg::ttrpgKeepWheelForPage(combo);
  return combo;
}

}  // namespace

StatBlockDialog::StatBlockDialog(const StatBlockDialogRequest& request, const ThemeData& theme, QWidget* parent)
    : QDialog(parent), theme_(theme), characters_(request.characters), initialFields_(request.data) {
  setObjectName(QStringLiteral("statBlockDialog"));
  const QString title = isEditMode() ? QStringLiteral("Edit Stat Block") : QStringLiteral("Insert Stat Block");
  setAccessibleName(title);
  const ColorScheme& s = theme_.colorScheme;

  // Opening: the preselected system, then the link when its character is listed.
  const std::vector<StatBlockTemplate>& templates = statBlockTemplates();
  // Set only when the requested name matches a template. It decides below whether the system list
  // is locked in edit mode, and onSystemChanged reads it again. An unmatched name leaves
  // selectedIndex_ at its initial value.
  knownSystem_ = false;
  if (request.system) {
    for (std::size_t i = 0; i < templates.size(); ++i) {
      if (statBlockSystemName(templates[i].system) == *request.system) {
        selectedIndex_ = static_cast<int>(i);
        knownSystem_ = true;
        break;
      }
    }
  }
  // An id that is not among the listed characters is dropped, so the dialog opens unlinked instead
  // of holding a link the list cannot show.
  if (request.initialLinkedCharacterId) {
    for (const characters::CharacterEntity& c : characters_) {
      if (QString::fromStdString(c.id) == *request.initialLinkedCharacterId) linkedCharacterId_ = request.initialLinkedCharacterId;
    }
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(12);
  QLabel* heading = projects::dialogTitle(title, theme_, this);
  heading->setObjectName(QStringLiteral("statBlockDialogTitle"));
  layout->addWidget(heading);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A starting limit only; setMaximumFormHeight replaces it to suit the window the dialog opens
  // over.
  scroll_->setMaximumHeight(560);
  auto* content = new QWidget(scroll_);
  content->setMaximumWidth(kContentWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(8);

  // Without characters there is neither a link list nor an info panel. linkList_ and infoPanel_
  // are then not created, so later code must check before using them.
  if (!characters_.empty()) {
    column->addWidget(fieldHeading(QStringLiteral("Link to Character"), theme_, content));
    linkList_ = fieldComboBox(theme_, content);
    linkList_->setObjectName(QStringLiteral("linkCharacter"));
    linkList_->setAccessibleName(QStringLiteral("Link to Character"));
    linkList_->setPlaceholderText(QStringLiteral("None (unlinked)"));
    linkList_->addItem(QStringLiteral("None"), QString());
    linkList_->addItem(QStringLiteral("Create New Character"), kCreateNew);
    for (const characters::CharacterEntity& c : characters_) {
      linkList_->addItem(QString::fromStdString(c.name), QString::fromStdString(c.id));
    }
    // Index -1 shows the placeholder and means that nothing was picked, which differs from picking
    // "None" at index 0. onConfirm reports that difference through choseNone, so the two must not
    // be merged.
    linkList_->setCurrentIndex(linkedCharacterId_ ? linkList_->findData(*linkedCharacterId_) : -1);
    connect(linkList_, &QComboBox::activated, this, [this](int index) {
      const QString value = linkList_->itemData(index).toString();
      // "None" carries an empty string as its data, which becomes no link at all. The create entry
      // is stored like an id until onConfirm sorts it out.
      linkedCharacterId_ = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
      refreshInfoPanel();
    });
    column->addWidget(linkList_);
  }

  column->addWidget(fieldHeading(QStringLiteral("Game System"), theme_, content, true));
  systemList_ = fieldComboBox(theme_, content);
  systemList_->setObjectName(QStringLiteral("gameSystem"));
  systemList_->setAccessibleName(QStringLiteral("Game System"));
  for (const StatBlockTemplate& t : templates) systemList_->addItem(t.title);
  systemList_->setCurrentIndex(selectedIndex_);
  // A block of a known system keeps it; one of an unknown system may take a template.
  systemList_->setEnabled(!isEditMode() || !knownSystem_);
  // activated fires only on a user's choice, so setting the index from code does not rebuild the
  // form.
  connect(systemList_, &QComboBox::activated, this, &StatBlockDialog::onSystemChanged);
  column->addWidget(systemList_);

  templateTitle_ = new QLabel(content);
  templateTitle_->setObjectName(QStringLiteral("templateTitle"));
  templateTitle_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 16px; font-weight: 600; padding-top: 8px;").arg(s.onSurface.name()));
  column->addWidget(templateTitle_);

  fieldsBox_ = new QWidget(content);
  fieldsLayout_ = new QVBoxLayout(fieldsBox_);
  fieldsLayout_->setContentsMargins(0, 0, 0, 0);
  fieldsLayout_->setSpacing(12);
  column->addWidget(fieldsBox_);

  // Stays hidden until a link is chosen; refreshInfoPanel controls that, and choosing to create a
  // new character counts as a link too.
  if (!characters_.empty()) {
    infoPanel_ = new QFrame(content);
    infoPanel_->setObjectName(QStringLiteral("statBlockInfo"));
    infoPanel_->setStyleSheet(QStringLiteral("#statBlockInfo { background: %1; border-radius: 8px; }")
                                  .arg(s.primaryContainer.name()));
    auto* row = new QHBoxLayout(infoPanel_);
    row->setContentsMargins(12, 10, 12, 10);
    QLabel* icon = formIconLabel(QStringLiteral("info"), 18, infoPanel_);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(s.onPrimaryContainer.name()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = new QLabel(QStringLiteral("Stat blocks are edited through this dialog. Text changes in the document "
                                           "won't update the linked character."),
                            infoPanel_);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(s.onPrimaryContainer.name()));
    row->addWidget(text, 1);
    column->addWidget(infoPanel_);
  }
  column->addStretch();
  scroll_->setWidget(content);
  layout->addWidget(scroll_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("cancelButton"));
  // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field would
  // then press one. It is off for the cancel, confirm and level buttons.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel_);
  confirm_ = new QPushButton(isEditMode() ? QStringLiteral("Save") : QStringLiteral("Insert Block"), this);
  confirm_->setObjectName(QStringLiteral("confirmButton"));
  confirm_->setAutoDefault(false);
  connect(confirm_, &QPushButton::clicked, this, &StatBlockDialog::onConfirm);
  buttons->addWidget(confirm_);
  layout->addLayout(buttons);

  // Runs last because it writes to templateTitle_ and fieldsLayout_, and the panel refresh after
  // it needs infoPanel_ and the link chosen above.
  buildControls();
  refreshInfoPanel();
}

StatBlockDialog::~StatBlockDialog() = default;

// selectedIndex_ must be a valid position in statBlockTemplates(), as it is used without a range
// check. The system list is filled in the same order, so its index can be used directly.
const StatBlockTemplate& StatBlockDialog::selectedTemplate() const {
  return statBlockTemplates()[static_cast<std::size_t>(selectedIndex_)];
}

// The form keeps at least 160 pixels however small the window: a request for 100 gives 160, and
// one for 500 stays 500.
void StatBlockDialog::setMaximumFormHeight(int height) { scroll_->setMaximumHeight(std::max(160, height)); }

// Rebuilds the form for the selected template. New controls start from the stored fields or the
// template's defaults, so unsaved typing and chip choices are lost whenever this runs.
void StatBlockDialog::buildControls() {
  // The maps hold plain pointers into the widgets removed below, so they are emptied together with
  // them. Clearing the selections also matters: buildField appends to these lists, and choices
  // from the previous template would otherwise carry over.
  lineFields_.clear();
  textAreas_.clear();
  abilityBoxes_.clear();
  dropdowns_.clear();
  chipSelections_.clear();
  leveledSelections_.clear();
  messages_.clear();
  chipGroups_.clear();
  // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
  // widget is hidden at once because deleteLater keeps it alive until the event loop runs.
  while (QLayoutItem* item = fieldsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  const StatBlockTemplate& tmpl = selectedTemplate();
  templateTitle_->setText(tmpl.title);
  for (const StatBlockField& field : tmpl.fields) fieldsLayout_->addWidget(buildField(field, fieldsBox_));
}

// Builds the heading, control and message line for one field and registers the control under the
// field's key. The field type picks the map, and collectValues and onConfirm switch on the same
// types, so a new type needs handling in all three.
QWidget* StatBlockDialog::buildField(const StatBlockField& field, QWidget* parent) {
  const editor::BlockFields* stored = initialFields_ ? &*initialFields_ : nullptr;
  // Distinguishes a key stored with an empty value from one never stored. Text fields show a
  // stored empty value as empty and use the default only when the key is absent.
  const bool hasStored = stored && stored->contains(field.key);
  const QString storedValue = hasStored ? stored->value(field.key) : QString();
  const QString hint = field.hint.value_or(QString());

  auto* box = new QWidget(parent);
  box->setObjectName(QStringLiteral("field_") + field.key);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  // Created before the control because the input helpers take it as an argument, yet added to the
  // column last so that it appears underneath.
  auto* message = new FieldMessageLabel(theme_.colorScheme, box);
  messages_[field.key] = message;

  switch (field.type) {
    case StatBlockFieldType::text:
    case StatBlockFieldType::number: {
      column->addWidget(fieldHeading(labelWithRequired(field), theme_, box, true));
      auto* edit = new QLineEdit(box);
      edit->setObjectName(QStringLiteral("input_") + field.key);
      edit->setAccessibleName(labelWithRequired(field));
      edit->setPlaceholderText(hint);
      edit->setText(hasStored ? storedValue : field.defaultValue.value_or(QString()));
      if (field.type == StatBlockFieldType::number) {
        makeDigitsOnly(edit, message);
      } else if (field.key == QLatin1String("name")) {
        // The name becomes a character's name and an entry's title.
        limitLength(edit, message);
      }
      lineFields_[field.key] = edit;
      column->addWidget(edit);
      break;
    }
    case StatBlockFieldType::skillList:
    case StatBlockFieldType::multiline:
    case StatBlockFieldType::longText: {
      column->addWidget(fieldHeading(labelWithRequired(field), theme_, box, true));
      auto* edit = new QPlainTextEdit(box);
      edit->setObjectName(QStringLiteral("input_") + field.key);
      edit->setAccessibleName(labelWithRequired(field));
      // Tab moves on to the next control instead of typing a tab character, so the form can be
      // walked through by keyboard.
      edit->setTabChangesFocus(true);
      const bool skills = field.type == StatBlockFieldType::skillList;
      edit->setPlaceholderText(skills && hint.isEmpty()
                                   ? QStringLiteral("Comma-separated (e.g., Perception +5, Stealth +4)")
                                   : hint);
      edit->setPlainText(hasStored ? storedValue : field.defaultValue.value_or(QString()));
      sizeInLines(edit, skills ? 1 : 2, skills ? 3 : 4);
      textAreas_[field.key] = edit;
      column->addWidget(edit);
      break;
    }
    case StatBlockFieldType::dropdown: {
      column->addWidget(fieldHeading(labelWithRequired(field), theme_, box, true));
      auto* combo = fieldComboBox(theme_, box);
      combo->setObjectName(QStringLiteral("input_") + field.key);
      combo->setAccessibleName(labelWithRequired(field));
      combo->setPlaceholderText(hint);
      combo->addItems(field.options);
      // Unlike the text fields, an empty stored value counts as no value here and falls back to
      // the template's default.
      const std::optional<QString> value =
          !storedValue.isEmpty() ? std::optional<QString>(storedValue) : field.defaultValue;
      // A stored option the template lacks is offered too, so saving keeps it.
      if (value && !value->isEmpty() && !field.options.contains(*value)) combo->addItem(*value);
      // With neither a stored value nor a default the index is -1: the hint shows, and a required
      // field fails the check until something is picked.
      combo->setCurrentIndex(value ? combo->findText(*value) : -1);
      dropdowns_[field.key] = combo;
      column->addWidget(combo);
      break;
    }
    case StatBlockFieldType::abilityScores: {
      column->addWidget(fieldHeading(field.label, theme_, box, true));
      std::map<QString, QString> parsed;
      if (hasStored) {
        // emplace keeps the first value when a label occurs twice in the stored text.
        for (const auto& [label, value] : parseAbilityScores(storedValue)) parsed.emplace(label, value);
      }
      auto* boxes = new QWidget(box);
      auto* flow = new FlowLayout(boxes, 8, 8);
      flow->setContentsMargins(0, 0, 0, 0);
      // The boxes follow the selected system's labels. A label missing from the stored text gets
      // the field's default, and a stored label this system lacks gets no box.
      for (const QString& label : abilityLabels(selectedTemplate().system)) {
        auto* cell = new QWidget(boxes);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(2);
        auto* caption = new QLabel(label, cell);
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme_.colorScheme.onSurfaceVariant.name()));
        cellColumn->addWidget(caption);
        auto* edit = new QLineEdit(cell);
        edit->setObjectName(QStringLiteral("ability_") + abilityKey(field.key, label));
        edit->setAccessibleName(label);
        edit->setFixedWidth(56);
        edit->setAlignment(Qt::AlignCenter);
        const auto found = parsed.find(label);
        edit->setText(found != parsed.end() ? found->second : field.defaultValue.value_or(QString()));
        // All ability boxes of one field share a single message line.
        makeDigitsOnly(edit, message);
        abilityBoxes_[abilityKey(field.key, label)] = edit;
        cellColumn->addWidget(edit);
        flow->addWidget(cell);
      }
      column->addWidget(boxes);
      break;
    }
    case StatBlockFieldType::multiChip:
    case StatBlockFieldType::leveledMultiChip: {
      if (field.type == StatBlockFieldType::multiChip) {
        // Indexing creates an empty list for a field with no stored choice, so later code finds an
        // entry either way.
        std::vector<QString>& chosen = chipSelections_[field.key];
        if (!storedValue.isEmpty()) {
          for (const QString& option : storedValue.split(QStringLiteral(", "))) {
            // Repeats are dropped, since toggleChip erases only one entry per press. A stored
            // option without a chip stays in the list and is written back on saving.
            if (std::find(chosen.begin(), chosen.end(), option) == chosen.end()) chosen.push_back(option);
          }
        }
      } else {
        auto& chosen = leveledSelections_[field.key];
        if (!storedValue.isEmpty()) {
          for (const QString& piece : storedValue.split(QStringLiteral(", "))) {
            const QStringList parts = piece.split(QLatin1Char(':'));
            // Each piece needs exactly one colon: "Stealth:2" gives level 2, while "Stealth" alone
            // is skipped. If the part after the colon is not a number, as in "Stealth:x", the
            // level becomes 1.
            if (parts.size() != 2) continue;
            bool ok = false;
            const int level = parts[1].toInt(&ok);
            const auto same = [&](const auto& e) { return e.first == parts[0]; };
            if (std::find_if(chosen.begin(), chosen.end(), same) == chosen.end()) chosen.emplace_back(parts[0], ok ? level : 1);
          }
        }
      }
      column->addWidget(fieldHeading(field.label, theme_, box, true));
      if (!hint.isEmpty()) {
        auto* hintLabel = new QLabel(hint, box);
        hintLabel->setWordWrap(true);
        hintLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(theme_.colorScheme.onSurfaceVariant.name()));
        column->addWidget(hintLabel);
      }
      // The selections must be filled before this call, because buildChips ends by drawing the
      // chips from them.
      column->addWidget(buildChips(field, box));
      break;
    }
  }
  column->addWidget(message);
  return box;
}

// Creates one chip per template option inside a box of its own, which leaves room below the chips
// for the level rows that refreshChips adds and removes.
QWidget* StatBlockDialog::buildChips(const StatBlockField& field, QWidget* parent) {
  ChipGroup& group = chipGroups_[field.key];
  group.box = new QWidget(parent);
  auto* column = new QVBoxLayout(group.box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* chips = new QWidget(group.box);
  auto* flow = new FlowLayout(chips, 6, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  for (const QString& option : field.options) {
    auto* chip = new ChoiceChip(option, {}, chips);
    chip->setObjectName(QStringLiteral("chip_") + field.key + QLatin1Char('_') + option);
    // The field is found again by key: a rebuild replaces the template's fields.
    connect(chip, &QAbstractButton::clicked, this, [this, key = field.key, option] {
      if (const StatBlockField* f = selectedTemplate().field(key)) toggleChip(*f, option);
    });
    flow->addWidget(chip);
    group.chips.emplace_back(option, chip);
  }
  column->addWidget(chips);
  refreshChips(field);
  return group.box;
}

// Pressing a chip adds its option at the end of the list or removes it. A leveled option starts at
// level 1, and removing it forgets its level, so choosing it again starts at 1.
void StatBlockDialog::toggleChip(const StatBlockField& field, const QString& option) {
  if (field.type == StatBlockFieldType::multiChip) {
    std::vector<QString>& chosen = chipSelections_[field.key];
    const auto it = std::find(chosen.begin(), chosen.end(), option);
    if (it == chosen.end()) {
      chosen.push_back(option);
    } else {
      chosen.erase(it);
    }
  } else {
    auto& chosen = leveledSelections_[field.key];
    const auto it = std::find_if(chosen.begin(), chosen.end(), [&](const auto& e) { return e.first == option; });
    if (it == chosen.end()) {
      chosen.emplace_back(option, 1);
    } else {
      chosen.erase(it);
    }
  }
  refreshChips(field);
}

// Brings the chips, and for leveled fields the level rows, in line with the selection lists. Call
// it after each change to those lists; the widgets hold no choice of their own that is read back.
void StatBlockDialog::refreshChips(const StatBlockField& field) {
  ChipGroup& group = chipGroups_[field.key];
  const bool leveled = field.type == StatBlockFieldType::leveledMultiChip;
  for (const auto& [option, chip] : group.chips) {
    std::optional<int> level;
    bool selected = false;
    if (leveled) {
      for (const auto& [name, l] : leveledSelections_[field.key]) {
        if (name == option) level = l;
      }
      selected = level.has_value();
    } else {
      const auto& chosen = chipSelections_[field.key];
      selected = std::find(chosen.begin(), chosen.end(), option) != chosen.end();
    }
    chip->setSelected(selected);
    // A leveled chip shows its level, as in "Stealth (2)", while the accessible name stays the
    // bare option. The text width changes with it, so the layout is told to measure the chip
    // again.
    chip->setText(level ? option + QStringLiteral(" (") + QString::number(*level) + QLatin1Char(')') : option);
    chip->setAccessibleName(option);
    chip->updateGeometry();
  }
  if (!leveled) return;
  // The pressed stepper may be one of the old rows: they go after the press.
  if (group.levels) {
    group.levels->hide();
    group.levels->deleteLater();
    group.levels = nullptr;
  }
  // With nothing chosen no rows are built, and group.levels stays null, which levelButton checks
  // for.
  if (leveledSelections_[field.key].empty()) return;
  group.levels = buildLevelRows(field);
  // The cast relies on buildChips having given this box a QVBoxLayout. The rows land below the
  // chips.
  static_cast<QVBoxLayout*>(group.box->layout())->addWidget(group.levels);
}

// Makes one row per chosen option, in the order chosen. Level and button state are fixed when a
// row is made, so a step rebuilds the rows instead of updating them.
QWidget* StatBlockDialog::buildLevelRows(const StatBlockField& field) {
  const ColorScheme& s = theme_.colorScheme;
  auto* rows = new QWidget(chipGroups_[field.key].box);
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (const auto& entry : leveledSelections_[field.key]) {
    const QString option = entry.first;
    const int level = entry.second;
    auto* row = new QWidget(rows);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* name = new QLabel(row);
    name->setFixedWidth(100);
    // The name is cut to the fixed 100 pixel width with an ellipsis; the tooltip keeps it whole.
    name->setText(name->fontMetrics().elidedText(option, Qt::ElideRight, 100));
    name->setToolTip(option);
    line->addWidget(name);
    const auto stepper = [&](bool plus) {
      auto* button = new QPushButton(plus ? QStringLiteral("+") : QStringLiteral("−"), row);
      button->setObjectName((plus ? QStringLiteral("plus_") : QStringLiteral("minus_")) + field.key + QLatin1Char('_') + option);
      button->setAccessibleName((plus ? QStringLiteral("Raise ") : QStringLiteral("Lower ")) + option);
      button->setFixedSize(28, 28);
      button->setFlat(true);
      button->setAutoDefault(false);
      const bool enabled = plus || level > 1;
      button->setEnabled(enabled);
      button->setStyleSheet(QStringLiteral("color: %1;").arg((enabled ? s.onSurface : s.outline).name()));
      // The handler copies the key, option and direction because it outlives this loop. It looks
      // the entry up again by name, so it steps the current level and not the one drawn.
      connect(button, &QPushButton::clicked, this, [this, key = field.key, option, plus] {
        const StatBlockField* f = selectedTemplate().field(key);
        if (!f) return;
        for (auto& [name, l] : leveledSelections_[key]) {
          // Lowering stops at 1, so 3 becomes 2 but 1 stays 1. Only a press on the chip removes an
          // option.
          if (name == option) l = plus ? l + 1 : std::max(1, l - 1);
        }
        refreshChips(*f);
      });
      return button;
    };
    line->addWidget(stepper(false));
    auto* value = new QLabel(QString::number(level), row);
    value->setObjectName(QStringLiteral("level_") + field.key + QLatin1Char('_') + option);
    value->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(s.onSurface.name()));
    line->addWidget(value);
    line->addWidget(stepper(true));
    line->addStretch();
    column->addWidget(row);
  }
  return rows;
}

void StatBlockDialog::onSystemChanged(int index) {
  // Choosing the system already shown must do nothing, since a rebuild would throw away what was
  // typed.
  if (index < 0 || index == selectedIndex_) return;
  // Create mode, or a block whose stored system named no template.
  if (isEditMode() && knownSystem_) return;
  selectedIndex_ = index;
  buildControls();
}

void StatBlockDialog::refreshInfoPanel() {
  if (infoPanel_) infoPanel_->setVisible(linkedCharacterId_.has_value());
}

// Merges three layers: the system name, the stored fields, then the current template's values. The
// template's values go in last because they are the ones just edited.
editor::BlockFields StatBlockDialog::collectValues() const {
  const StatBlockTemplate& tmpl = selectedTemplate();
  editor::BlockFields data;
  data.insert(QStringLiteral("_system"), statBlockSystemName(tmpl.system));
  // Keys the template does not hold stay in their stored place.
  if (initialFields_) {
    for (const auto& [key, value] : initialFields_->entries()) {
      // The stored system name is skipped so that it cannot override the selected one inserted
      // above.
      if (key != QLatin1String("_system")) data.insert(key, value);
    }
  }
  for (const StatBlockField& field : tmpl.fields) {
    QString value;
    switch (field.type) {
      case StatBlockFieldType::multiChip: {
        const auto it = chipSelections_.find(field.key);
        // Choices are saved in the order they were picked, not the template's order. The separator
        // must match the one buildField splits on.
        if (it != chipSelections_.end()) value = QStringList(it->second.begin(), it->second.end()).join(QStringLiteral(", "));
        break;
      }
      case StatBlockFieldType::leveledMultiChip: {
        QStringList pieces;
        const auto it = leveledSelections_.find(field.key);
        if (it != leveledSelections_.end()) {
          // Written as "Stealth:2, Athletics:1", the form buildField reads back.
          for (const auto& [option, level] : it->second) pieces << option + QLatin1Char(':') + QString::number(level);
        }
        value = pieces.join(QStringLiteral(", "));
        break;
      }
      case StatBlockFieldType::dropdown:
        if (QComboBox* combo = dropdown(field.key); combo && combo->currentIndex() >= 0) value = combo->currentText();
        break;
      case StatBlockFieldType::abilityScores: {
        QStringList pieces;
        for (const QString& label : abilityLabels(tmpl.system)) {
          const QLineEdit* edit = abilityBox(field.key, label);
          const QString text = edit ? edit->text().trimmed() : QString();
          // Blank boxes are left out: STR 15, an empty DEX and CON 12 give "STR 15, CON 12".
          if (!text.isEmpty()) pieces << label + QLatin1Char(' ') + text;
        }
        value = pieces.join(QStringLiteral(", "));
        break;
      }
      // Covers the single-line and multi-line types. A key is registered in only one of the two
      // maps, so whichever lookup succeeds names the control.
      default:
        if (const QLineEdit* edit = lineField(field.key)) {
          value = edit->text().trimmed();
        } else if (const QPlainTextEdit* area = textArea(field.key)) {
          value = area->toPlainText().trimmed();
        }
        break;
    }
    data.insert(field.key, value);
  }
  return data;
}

// Checks the fields, then builds the result. The loop does not stop at the first failure, so all
// missing fields are marked at once, and an empty error clears the mark of an earlier attempt.
void StatBlockDialog::onConfirm() {
  bool valid = true;
  for (const StatBlockField& field : selectedTemplate().fields) {
    QString error;
    if (field.required) {
      switch (field.type) {
        case StatBlockFieldType::text:
        case StatBlockFieldType::number:
          // The lookups here are used without a null check: buildControls has made a control for
          // each field of the selected template, and the map used must match the field's type.
          error = requiredMessage(lineField(field.key)->text());
          break;
        case StatBlockFieldType::skillList:
        case StatBlockFieldType::multiline:
        case StatBlockFieldType::longText:
          error = requiredMessage(textArea(field.key)->toPlainText());
          break;
        case StatBlockFieldType::dropdown:
          if (dropdown(field.key)->currentIndex() < 0) error = QStringLiteral("Required");
          break;
        default:
          break;  // ability scores and chips are never checked
      }
    }
    messages_.at(field.key)->setCheckMessage(error);
    valid = valid && error.isEmpty();
  }
  if (!valid) return;
  StatBlockDialogResult result;
  result.statBlockData = collectValues();
  if (!characters_.empty()) {
    // The marker is reported only as a flag and never passed on as a character id. An unset link
    // compares unequal to it, so no link gives false here.
    result.createNewCharacter = linkedCharacterId_ == kCreateNew;
    result.choseNone = linkList_->currentIndex() == 0;
    if (!result.createNewCharacter) result.linkedCharacterId = linkedCharacterId_;
  }
  result_ = std::move(result);
  accept();
}

// Returns null when the key has no single-line control. collectValues relies on that to move on to
// the text areas.
QLineEdit* StatBlockDialog::lineField(const QString& key) const {
  const auto it = lineFields_.find(key);
  return it == lineFields_.end() ? nullptr : it->second;
}

QPlainTextEdit* StatBlockDialog::textArea(const QString& key) const {
  const auto it = textAreas_.find(key);
  return it == textAreas_.end() ? nullptr : it->second;
}

QComboBox* StatBlockDialog::dropdown(const QString& key) const {
  const auto it = dropdowns_.find(key);
  return it == dropdowns_.end() ? nullptr : it->second;
}

QLineEdit* StatBlockDialog::abilityBox(const QString& key, const QString& label) const {
  const auto it = abilityBoxes_.find(abilityKey(key, label));
  return it == abilityBoxes_.end() ? nullptr : it->second;
}

ChoiceChip* StatBlockDialog::chip(const QString& key, const QString& option) const {
  const auto group = chipGroups_.find(key);
  if (group == chipGroups_.end()) return nullptr;
  for (const auto& [name, chip] : group->second.chips) {
    if (name == option) return chip;
  }
  return nullptr;
}

// Finds a stepper by the object name given in buildLevelRows, so the two must build that name
// alike. It searches only the current rows, not old ones awaiting deletion.
QPushButton* StatBlockDialog::levelButton(const QString& key, const QString& option, bool plus) const {
  const auto group = chipGroups_.find(key);
  if (group == chipGroups_.end() || !group->second.levels) return nullptr;
  return group->second.levels->findChild<QPushButton*>((plus ? QStringLiteral("plus_") : QStringLiteral("minus_")) + key +
                                                       QLatin1Char('_') + option);
}

QString StatBlockDialog::message(const QString& key) const {
  const auto it = messages_.find(key);
  return it == messages_.end() ? QString() : it->second->message();
}

QFuture<std::optional<StatBlockDialogResult>> showStatBlockDialog(QWidget* context, const StatBlockDialogRequest& request,
                                                                  const ThemeData& theme) {
  auto* dialog = new StatBlockDialog(request, theme);
  // Leaves 200 pixels of the window's height for what surrounds the form: a window 700 high allows
  // a form of 500. Without a context the constructor's limit stands.
  if (context) dialog->setMaximumFormHeight(context->window()->height() - 200);
  return showTabletopDialog<StatBlockDialog, StatBlockDialogResult>(context, dialog, theme,
                                                                    [](const StatBlockDialog& d) { return d.result(); });
}

}  // namespace tellwick::quick_insert
