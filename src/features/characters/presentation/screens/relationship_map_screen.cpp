/*
 * Shows a project's characters as a graph and lets the user add, edit and delete the relationships
 * between them. Tapping a node opens a bottom sheet that lists that character's relationships; its
 * buttons only emit signals, and the screen answers by closing the sheet and then opening a dialog
 * or deleting. A saved dialog hands one complete record back to the screen, which asks its
 * callback first and leaves its own list alone if the answer is false. An accepted change ends in
 * syncGraph, which pushes both lists into the graph and chooses between graph and empty state.
 */
#include "features/characters/presentation/screens/relationship_map_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/accessibility/keyboard_shortcuts_dialog.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/modal_layer.h"
#include "features/characters/presentation/widgets/character_avatar.h"
#include "features/characters/presentation/widgets/relationship_graph.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_style.h"

namespace tellwick::characters {

namespace {

// The order here is the order of the dialog's type menu and of the filter chips, since both are
// built by walking this array. A type left out could be neither chosen nor filtered.
constexpr RelationshipType kTypes[] = {
    RelationshipType::family, RelationshipType::friend_, RelationshipType::enemy,   RelationshipType::romantic,
    RelationshipType::professional, RelationshipType::rival, RelationshipType::mentor, RelationshipType::student,
    RelationshipType::ally,   RelationshipType::neutral, RelationshipType::custom};

QColor mapWithAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

QLabel* mapLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent, int weight = 0) {
  auto* label = new QLabel(text, parent);
  // Names and custom labels are user text, and QLabel would otherwise guess the format and render
  // something like "<b>Ann</b>" as markup.
  label->setTextFormat(Qt::PlainText);
  projects::styleLabel(label, style, color, weight);
  return label;
}

// The result points into the vector passed in, so it is valid only until that vector is changed or
// destroyed. Null means no character has this id.
const CharacterEntity* findCharacter(const std::vector<CharacterEntity>& all, const std::string& id) {
  auto found = std::find_if(all.begin(), all.end(), [&](const CharacterEntity& c) { return c.id == id; });
  return found == all.end() ? nullptr : &*found;
}

// A round initial badge; a character not found is a grey "?".
QWidget* initialBadge(const CharacterEntity* character, int diameter, std::shared_ptr<AvatarImages> avatars,
                      QWidget* parent) {
  auto* avatar = new CharacterAvatar(std::move(avatars), diameter, parent);
  if (character) {
    // Works on a copy so that dropping the avatar path does not touch the caller's record.
    CharacterEntity shown = *character;
    shown.avatarPath.reset();  // the sheet shows initials
    avatar->setCharacter(shown);
  } else {
    CharacterEntity unknown;
    unknown.role = CharacterRole::mentioned;
    avatar->setCharacter(unknown);
  }
  return avatar;
}

// The filter band and the legend share this look.
QString bandStyle(const ThemeData& theme, bool borderBelow) {
  const ColorScheme& s = theme.colorScheme;
  // QLabel derives from QFrame, so without the object name in the selector the labels inside the
  // band would get the border too. The two names must match those set in buildFilterPanel and
  // buildLegend. "border: none" comes first because the one-sided border after it has to win.
  return QStringLiteral("QFrame#%1 { background: %2; border: none; border-%3: 1px solid %4; }")
      .arg(borderBelow ? QStringLiteral("relationshipFilterPanel") : QStringLiteral("relationshipLegend"),
           s.surfaceContainerHighest.name(), borderBelow ? QStringLiteral("bottom") : QStringLiteral("top"),
           s.outlineVariant.name());
}

}  // namespace

// ---- RelationshipDialog ----

RelationshipDialog::RelationshipDialog(QString projectId, std::vector<CharacterEntity> characters,
                                       std::optional<std::string> preselectedId,
                                       std::optional<RelationshipEntity> existing,
                                       std::function<void(const RelationshipEntity&)> onSave, const ThemeData& theme,
                                       QWidget* parent)
    : HomeDialog(theme, parent),
      projectId_(std::move(projectId)),
      characters_(std::move(characters)),
      existing_(std::move(existing)),
      onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("relationshipDialog"));
  setTitle(existing_ ? QStringLiteral("Edit Relationship") : QStringLiteral("Add Relationship"));
  // An existing record supplies both ends, so preselectedId counts only when a new relationship is
  // made.
  if (existing_) {
    sourceId_ = existing_->sourceCharacterId;
    targetId_ = existing_->targetCharacterId;
    type_ = existing_->type;
    isBidirectional_ = existing_->isBidirectional;
    strength_ = existing_->strength;
  } else {
    sourceId_ = std::move(preselectedId);
  }

  QVBoxLayout* body = bodyLayout();
  addFieldLabel(QStringLiteral("From Character"));
  from_ = new FieldComboBox(theme, this);
  from_->setAccessibleName(QStringLiteral("From Character"));
  body->addWidget(from_);
  addFieldLabel(QStringLiteral("To Character"));
  to_ = new FieldComboBox(theme, this);
  to_->setAccessibleName(QStringLiteral("To Character"));
  body->addWidget(to_);
  addFieldLabel(QStringLiteral("Relationship Type"));
  typeBox_ = new FieldComboBox(theme, this);
  typeBox_->setAccessibleName(QStringLiteral("Relationship Type"));
  // Each item carries its enum value as an int; refresh finds the row by that number and the
  // activated handler casts it back.
  for (RelationshipType t : kTypes) {
    typeBox_->addItem(QString::fromStdString(relationshipTypeLabel(t)), static_cast<int>(t));
  }
  body->addWidget(typeBox_);

  // Label and field share one parent so that refresh can show or hide the pair with a single call.
  customRow_ = new QWidget(this);
  auto* customColumn = new QVBoxLayout(customRow_);
  customColumn->setContentsMargins(0, 0, 0, 0);
  addFieldLabel(QStringLiteral("Custom Label"), customColumn);
  customLabel_ = new QLineEdit(customRow_);
  customLabel_->setAccessibleName(QStringLiteral("Custom Label"));
  if (existing_ && existing_->customLabel) customLabel_->setText(QString::fromStdString(*existing_->customLabel));
  customColumn->addWidget(customLabel_);
  body->addWidget(customRow_);

  addFieldLabel(QStringLiteral("Description"));
  description_ = new projects::DoneTextEdit(2, 2, false, this);
  description_->setAccessibleName(QStringLiteral("Description"));
  if (existing_ && existing_->description) description_->setPlainText(QString::fromStdString(*existing_->description));
  body->addWidget(description_);

  bidirectional_ = new SwitchRow(QStringLiteral("Bidirectional"), QStringLiteral("Both characters share this relationship"),
                                 {}, isBidirectional_, this);
  body->addWidget(bidirectional_);

  // Sync may have stored any number: shown within 1 to 5, stored only when saved.
  strength_ = std::clamp<std::int64_t>(strength_, 1, 5);
  strengthLabel_ = mapLabel({}, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, this);
  body->addWidget(strengthLabel_);
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setAccessibleName(QStringLiteral("Strength"));
  slider_->setRange(1, 5);
  slider_->setPageStep(1);
  slider_->setTickPosition(QSlider::TicksBelow);
  // The clamp has to come before this: a stored 9 is now 5 and a stored 0 is now 1, so the slider,
  // the label and strength_ agree from the start and the narrowing cast loses nothing.
  slider_->setValue(static_cast<int>(strength_));
  body->addWidget(slider_);

  QPushButton* cancel = addTextButton(QStringLiteral("Cancel"));
  saveButton_ = addFilledButton(existing_ ? QStringLiteral("Update") : QStringLiteral("Create"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(saveButton_, &QPushButton::clicked, this, &RelationshipDialog::save);

  // The handlers are connected after the fields are filled, so the initial values do not trigger
  // them. The boxes use activated, which Qt sends only for a user's choice, so the index changes
  // made in refresh do not come back here as new choices.
  connect(from_, &QComboBox::activated, this, [this](int index) {
    const QString id = from_->itemData(index).toString();
    // The "Unknown" row carries an empty id, so picking it changes nothing.
    if (!id.isEmpty()) chooseSource(id.toStdString());
  });
  connect(to_, &QComboBox::activated, this, [this](int index) {
    const QString id = to_->itemData(index).toString();
    if (!id.isEmpty()) chooseTarget(id.toStdString());
  });
  connect(typeBox_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) chooseType(static_cast<RelationshipType>(typeBox_->itemData(index).toInt()));
  });
  // Typing affects only whether saving is allowed, so the button is updated alone and the boxes
  // are not rebuilt on every key.
  connect(customLabel_, &QLineEdit::textChanged, this, [this] { saveButton_->setEnabled(canSave()); });
  connect(bidirectional_, &SwitchRow::toggled, this, [this](bool on) { isBidirectional_ = on; });
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    strength_ = value;
    strengthLabel_->setText(QStringLiteral("Strength: %1").arg(strength_));
  });
  refresh();
}

// False both for a side not yet chosen and for an id that is no longer among the characters.
bool RelationshipDialog::knows(const std::optional<std::string>& id) const {
  return id && findCharacter(characters_, *id) != nullptr;
}

// Rebuilds a box from scratch: everyone except `left`, with `chosen` selected. The To box passes
// the source as `left`, so a character cannot be linked to itself from the menu.
void RelationshipDialog::fillCharacterBox(QComboBox* box, const std::optional<std::string>& chosen,
                                          const std::optional<std::string>& left) {
  // Clearing and adding items moves the current index; the blocker keeps those passing states from
  // reaching listeners.
  const QSignalBlocker blocker(box);
  box->clear();
  for (const CharacterEntity& c : characters_) {
    if (left && c.id == *left) continue;
    box->addItem(QString::fromStdString(c.name), QString::fromStdString(c.id));
  }
  if (chosen && !knows(chosen)) {
    // A side that is gone: shown, but cannot be chosen again.
    box->addItem(QStringLiteral("Unknown"), QString());
    // Disabling a row needs the standard item model. With another model the row stays enabled, but
    // its empty id still makes the handlers ignore it.
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (model) model->item(box->count() - 1)->setEnabled(false);
    box->setCurrentIndex(box->count() - 1);
  } else {
    // An index of -1 leaves the box blank. This also happens when `chosen` equals `left`: a stored
    // record from A to A shows an empty To box, and canSave refuses it until another target is
    // picked.
    box->setCurrentIndex(chosen ? box->findData(QString::fromStdString(*chosen)) : -1);
  }
}

// Brings every widget that depends on a choice in line with the fields, and is called after each
// change of source, target or type. Both character boxes are refilled because the To list depends
// on the source.
void RelationshipDialog::refresh() {
  fillCharacterBox(from_, sourceId_, std::nullopt);
  fillCharacterBox(to_, targetId_, sourceId_);
  {
    const QSignalBlocker blocker(typeBox_);
    typeBox_->setCurrentIndex(typeBox_->findData(static_cast<int>(type_)));
  }
  customRow_->setVisible(type_ == RelationshipType::custom);
  strengthLabel_->setText(QStringLiteral("Strength: %1").arg(strength_));
  saveButton_->setEnabled(canSave());
}

void RelationshipDialog::chooseSource(const std::string& id) {
  sourceId_ = id;
  // Keeps the two ends different. With A to B chosen, making B the source clears the target, so
  // Save stays disabled until a new target is picked.
  if (targetId_ && *targetId_ == id) targetId_.reset();
  refresh();
}

void RelationshipDialog::chooseTarget(const std::string& id) {
  // The To box already leaves the source out; this check keeps the rule for calls that do not come
  // from the box.
  if (sourceId_ && *sourceId_ == id) return;
  targetId_ = id;
  refresh();
}

// The custom label text stays in its hidden field, so switching from custom to another type and
// back brings it up again.
void RelationshipDialog::chooseType(RelationshipType type) {
  type_ = type;
  refresh();
}

// The one rule for both the button state and save: two different ends, both still among the
// characters, and a label if the type is custom. A record with a vanished side can be opened but
// not saved until that side is replaced.
bool RelationshipDialog::canSave() const {
  if (!sourceId_ || !targetId_ || *sourceId_ == *targetId_) return false;
  if (!knows(sourceId_) || !knows(targetId_)) return false;
  // Not trimmed: a label of blanks counts.
  return type_ != RelationshipType::custom || !customLabel_->text().isEmpty();
}

void RelationshipDialog::save() {
  if (!canSave()) return;
  RelationshipEntity r;
  // An edit keeps its id and creation time, so the receiver can match it to the stored record;
  // only updatedAt moves. A new record gets a fresh UUID.
  r.id = existing_ ? existing_->id : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  r.projectId = projectId_.toStdString();
  r.sourceCharacterId = *sourceId_;
  r.targetCharacterId = *targetId_;
  r.type = type_;
  // The label is written only for the custom type, so changing a custom relationship to another
  // type drops its old label.
  if (type_ == RelationshipType::custom) r.customLabel = customLabel_->text().toStdString();
  const QString description = description_->toPlainText();
  // An emptied description is stored as no value, not as an empty string.
  if (!description.isEmpty()) r.description = description.toStdString();
  r.isBidirectional = isBidirectional_;
  r.strength = strength_;
  const DateTime now = DateTime::now();
  r.createdAt = existing_ ? existing_->createdAt : now;
  r.updatedAt = now;
  // Copied to a local because accept() runs the finished handlers, after which the dialog's
  // members should not be relied on. The record is a local for the same reason. Closing first also
  // means the screen has already let go of the dialog when the callback runs.
  const auto onSave = onSave_;
  accept();
  if (onSave) onSave(r);
}

// ---- CharacterRelationshipsSheet ----

CharacterRelationshipsSheet::CharacterRelationshipsSheet(const CharacterEntity& character,
                                                         const std::vector<RelationshipEntity>& relationships,
                                                         const std::vector<CharacterEntity>& allCharacters,
                                                         std::shared_ptr<AvatarImages> avatars, const ThemeData& theme,
                                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("characterRelationshipsSheet"));
  setAccessibleName(QString::fromStdString(character.name) + QStringLiteral(" relationships"));
  const ColorScheme& s = theme.colorScheme;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(12);
  heading->addWidget(initialBadge(&character, 48, avatars, this));
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(mapLabel(QString::fromStdString(character.name), theme.textTheme.titleMedium, s.onSurface, this));
  names->addWidget(mapLabel(QString::fromStdString(characterRoleName(character.role)), theme.textTheme.bodySmall,
                            s.onSurfaceVariant, this));
  heading->addLayout(names, 1);
  add_ = projects::dialogButton(QStringLiteral("Add"), projects::ButtonLook::text, theme, this, "add");
  connect(add_, &QPushButton::clicked, this, &CharacterRelationshipsSheet::addRequested);
  heading->addWidget(add_);
  column->addLayout(heading);

  if (relationships.empty()) {
    auto* none = mapLabel(QStringLiteral("No relationships"), theme.textTheme.bodyMedium, mapWithAlpha(s.onSurface, 0.5),
                          this);
    none->setAlignment(Qt::AlignCenter);
    none->setMinimumHeight(48);
    column->addWidget(none);
  }
  for (const RelationshipEntity& r : relationships) {
    // Picks the end that is not this character, whichever way the relationship points: on A's
    // sheet both A to B and B to A list B.
    const std::string otherId = r.sourceCharacterId == character.id ? r.targetCharacterId : r.sourceCharacterId;
    // Null when the other character is gone; the row then reads "Unknown" with a "?" badge but can
    // still be edited or deleted.
    const CharacterEntity* other = findCharacter(allCharacters, otherId);
    const QString title = other ? QString::fromStdString(other->name) : QStringLiteral("Unknown");
    const QString subtitle = QString::fromStdString(r.label());
    // Keeps the full texts, while the label below may show a shortened one.
    rows_.emplace_back(title, subtitle);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(initialBadge(other, 32, avatars, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(mapLabel(title, theme.textTheme.bodyLarge, s.onSurface, this));
    auto* labelText = mapLabel(subtitle, theme.textTheme.bodySmall, s.onSurfaceVariant, this);
    // A long custom label stays on one line.
    labelText->setMaximumWidth(480);
    // Measured with the label's own font, so this must come after mapLabel has styled it. Layout
    // spacing or the window width do not enter into it.
    labelText->setText(labelText->fontMetrics().elidedText(subtitle, Qt::ElideRight, 480));
    texts->addWidget(labelText);
    row->addLayout(texts, 1);
    auto* edit = new IconButton(QStringLiteral("edit"), true, QStringLiteral("Edit relationship"), theme, this);
    auto* remove = new IconButton(QStringLiteral("delete"), true, QStringLiteral("Delete relationship"), theme, this);
    // The handlers run long after this loop, so they hold a copy of the id and not a reference to
    // r.
    const QString id = QString::fromStdString(r.id);
    connect(edit, &QAbstractButton::clicked, this, [this, id] { emit editRequested(id); });
    connect(remove, &QAbstractButton::clicked, this, [this, id] { emit deleteRequested(id); });
    row->addWidget(edit);
    row->addWidget(remove);
    edits_.push_back(edit);
    deletes_.push_back(remove);
    column->addLayout(row);
  }
}

// ---- RelationshipMapScreen ----

RelationshipMapScreen::RelationshipMapScreen(QString projectId, std::vector<CharacterEntity> characters,
                                             std::vector<RelationshipEntity> relationships,
                                             RelationshipMapCallbacks callbacks, const ThemeData& theme,
                                             std::shared_ptr<AvatarImages> avatars, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      characters_(std::move(characters)),
      relationships_(std::move(relationships)),
      callbacks_(std::move(callbacks)),
      theme_(theme),
      avatars_(avatars ? std::move(avatars) : std::make_shared<AvatarImages>()) {
  setObjectName(QStringLiteral("relationshipMap"));
  setAccessibleName(QStringLiteral("Relationship Map"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildAppBar());
  // The app bar's toggle and the chips use filterPanel_ and graph_, which are not set yet when
  // their handlers are connected. That works because the handlers read the members only on a
  // click, after construction is done.
  filterPanel_ = buildFilterPanel();
  filterPanel_->hide();
  column->addWidget(filterPanel_);
  graph_ = new RelationshipGraph(theme_, avatars_, this);
  connect(graph_, &RelationshipGraph::characterTapped, this,
          [this](const QString& id) { onCharacterTap(id.toStdString()); });
  // Dragged places live in the graph only.
  connect(graph_, &RelationshipGraph::nodeMoved, this, [](const QString&) {});
  emptyState_ = buildEmptyState();
  // Both take the same stretch, but syncGraph shows just one of them, so the visible one fills the
  // space between the bars.
  column->addWidget(graph_, 1);
  column->addWidget(emptyState_, 1);
  column->addWidget(buildLegend());
  syncGraph();
}

// Closes what the screen opened before its members go away. The dialog is rejected, not accepted,
// so unfinished input is dropped and the save callback does not run.
RelationshipMapScreen::~RelationshipMapScreen() {
  if (sheetLayer_) sheetLayer_->finish();
  if (dialog_) dialog_->reject();
}

QWidget* RelationshipMapScreen::buildAppBar() {
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(4, 0, 8, 0);
  bar->setSpacing(4);
  back_ = new IconButton(QStringLiteral("arrow_back"), false, QStringLiteral("Back to list"), theme_, appBar);
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.back) callbacks_.back();
  });
  bar->addWidget(back_);
  bar->addWidget(mapLabel(QStringLiteral("Relationship Map"), theme_.textTheme.titleLarge, theme_.colorScheme.onSurface,
                          appBar),
                 1);
  filterToggle_ =
      new IconButton(QStringLiteral("filter_list"), false, QStringLiteral("Filter by relationship type"), theme_, appBar);
  connect(filterToggle_, &QAbstractButton::clicked, this, [this] {
    // isHidden reads the panel's own flag; isVisible would also be false when only a parent is
    // hidden. Closing the panel leaves the chosen types in force.
    const bool show = filterPanel_->isHidden();
    filterPanel_->setVisible(show);
    filterToggle_->setIconName(show ? QStringLiteral("filter_list_off") : QStringLiteral("filter_list"));
  });
  add_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add relationship"), theme_, appBar);
  connect(add_, &QAbstractButton::clicked, this, [this] { showAddRelationshipDialog(); });
  shortcuts_ = new IconButton(QStringLiteral("keyboard"), false, QStringLiteral("Keyboard Shortcuts"), theme_, appBar);
  connect(shortcuts_, &QAbstractButton::clicked, this, [this] { showKeyboardShortcuts(this); });
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.showTutorial) callbacks_.showTutorial(this);
  });
  for (IconButton* b : {filterToggle_, add_, shortcuts_, help_}) bar->addWidget(b);
  return appBar;
}

QWidget* RelationshipMapScreen::buildFilterPanel() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("relationshipFilterPanel"));
  panel->setStyleSheet(bandStyle(theme_, true));
  auto* flow = new FlowLayout(panel, 8, 8);
  flow->setContentsMargins(16, 8, 16, 8);
  for (RelationshipType type : kTypes) {
    auto* chip = new ChoiceChip(QString::fromStdString(relationshipTypeLabel(type)), {}, panel);
    const QColor color = relationshipTypeColor(type);
    chip->setTint(mapWithAlpha(color, 0.2), mapWithAlpha(color, 0.5));
    chip->setCheckable(true);
    flow->addWidget(chip);
    chips_[type] = chip;
    connect(chip, &QAbstractButton::clicked, this, [this, chip, type] {
      // The new state comes from the selected flag, and the checked flag is then set to match,
      // because a checkable button has its own state that Qt changes on a click.
      const bool selected = !chip->isSelected();
      chip->setSelected(selected);
      chip->setChecked(selected);
      if (selected) {
        selectedTypes_.insert(type);
      } else {
        selectedTypes_.erase(type);
      }
      // The whole set is sent each time. Choosing family and then rival sends {family, rival};
      // clicking family again sends {rival}.
      graph_->setTypeFilter(selectedTypes_);
    });
  }
  return panel;
}

QWidget* RelationshipMapScreen::buildLegend() {
  auto* band = new QFrame(this);
  band->setObjectName(QStringLiteral("relationshipLegend"));
  band->setStyleSheet(bandStyle(theme_, false));
  auto* column = new QVBoxLayout(band);
  column->setContentsMargins(16, 8, 16, 8);
  column->setSpacing(4);
  column->addWidget(mapLabel(QStringLiteral("Legend"), theme_.textTheme.labelSmall, theme_.colorScheme.onSurface, band,
                             QFont::Bold));
  auto* items = new QWidget(band);
  auto* flow = new FlowLayout(items, 16, 4);
  flow->setContentsMargins(0, 0, 0, 0);
  const std::pair<const char*, CharacterRole> roles[] = {{"Protagonist", CharacterRole::protagonist},
                                                         {"Antagonist", CharacterRole::antagonist},
                                                         {"Supporting", CharacterRole::supporting},
                                                         {"Minor", CharacterRole::minor},
                                                         {"Mentioned", CharacterRole::mentioned}};
  for (const auto& [text, role] : roles) {
    auto* item = new QWidget(items);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QPixmap dot(12, 12);
    // A new pixmap has undefined contents, so the corners around the dot must be cleared first.
    dot.fill(Qt::transparent);
    {
      // The inner block ends the painter before the pixmap is handed to the label; a pixmap should
      // not be copied while it is being painted on.
      QPainter p(&dot);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      p.setBrush(characterRoleColor(role));
      p.drawEllipse(QRectF(0, 0, 12, 12));
    }
    auto* swatch = new QLabel(item);
    swatch->setPixmap(dot);
    row->addWidget(swatch);
    QLabel* label = mapLabel(QString::fromLatin1(text), theme_.textTheme.bodySmall, theme_.colorScheme.onSurface, item);
    row->addWidget(label);
    legend_.push_back(label);
    flow->addWidget(item);
  }
  column->addWidget(items);
  return band;
}

QWidget* RelationshipMapScreen::buildEmptyState() {
  const ColorScheme& s = theme_.colorScheme;
  auto* state = new QWidget(this);
  state->setObjectName(QStringLiteral("relationshipMapEmpty"));
  auto* column = new QVBoxLayout(state);
  column->addStretch(1);
  auto* icon = new QLabel(state);
  icon->setPixmap(formIcon(QStringLiteral("people"), mapWithAlpha(s.onSurface, 0.3), 64).pixmap(64, 64));
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  auto* title = mapLabel(QStringLiteral("No characters yet"), theme_.textTheme.titleLarge, mapWithAlpha(s.onSurface, 0.6),
                         state);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* hint = mapLabel(QStringLiteral("Add characters to create a relationship map"), theme_.textTheme.bodyMedium,
                        mapWithAlpha(s.onSurface, 0.4), state);
  hint->setAlignment(Qt::AlignCenter);
  column->addWidget(hint);
  column->addStretch(1);
  return state;
}

ChoiceChip* RelationshipMapScreen::typeChip(RelationshipType type) const {
  auto found = chips_.find(type);
  return found == chips_.end() ? nullptr : found->second;
}

QStringList RelationshipMapScreen::legendLabels() const {
  QStringList out;
  for (QLabel* l : legend_) out << l->text();
  return out;
}

// Null when no sheet was opened and also when the layer still exists but has finished.
CharacterRelationshipsSheet* RelationshipMapScreen::openSheet() const {
  return sheetLayer_ && !sheetLayer_->isFinished() ? qobject_cast<CharacterRelationshipsSheet*>(sheetLayer_->content())
                                                    : nullptr;
}

// Relationships are kept even if one of their characters is gone; the sheet shows such an end as
// "Unknown". A sheet or dialog that is already open keeps the characters it was given.
void RelationshipMapScreen::setCharacters(std::vector<CharacterEntity> characters) {
  characters_ = std::move(characters);
  syncGraph();
}

// Must be called after any change to characters_ or relationships_, since the graph is updated
// only through here. The empty state depends on characters alone: characters without relationships
// still show the graph.
void RelationshipMapScreen::syncGraph() {
  graph_->setCharacters(characters_);
  graph_->setRelationships(relationships_);
  graph_->setVisible(!characters_.empty());
  emptyState_->setVisible(characters_.empty());
}

void RelationshipMapScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (tutorialTried_) return;
  // Set before the timer starts, so later show events, such as returning from another page, do not
  // ask again.
  tutorialTried_ = true;
  // After the first frame.
  QTimer::singleShot(0, this, [this] {
    if (callbacks_.showTutorialIfNeeded && isVisible()) callbacks_.showTutorialIfNeeded(this);
  });
}

void RelationshipMapScreen::closeSheet() {
  if (sheetLayer_) sheetLayer_->finish();
  sheetLayer_.clear();
}

void RelationshipMapScreen::onCharacterTap(const std::string& characterId) {
  const CharacterEntity* character = findCharacter(characters_, characterId);
  // An unknown id returns before closeSheet, so a sheet that is already open stays open.
  if (!character) return;
  std::vector<RelationshipEntity> own;
  for (const RelationshipEntity& r : relationships_) {
    if (r.sourceCharacterId == characterId || r.targetCharacterId == characterId) own.push_back(r);
  }
  closeSheet();
  auto* sheet = new CharacterRelationshipsSheet(*character, own, characters_, avatars_, theme_);
  // `character` points into characters_, which setCharacters can replace while the sheet is open,
  // so the handler keeps a copy.
  const CharacterEntity tapped = *character;
  connect(sheet, &CharacterRelationshipsSheet::addRequested, this, [this, tapped] {
    closeSheet();
    showAddRelationshipDialog(tapped.id);
  });
  // The record is looked up among the copies taken when the sheet opened; an id not found there
  // opens nothing.
  connect(sheet, &CharacterRelationshipsSheet::editRequested, this, [this, own](const QString& id) {
    closeSheet();
    for (const RelationshipEntity& r : own) {
      if (r.id == id.toStdString()) return showEditRelationshipDialog(r);
    }
  });
  connect(sheet, &CharacterRelationshipsSheet::deleteRequested, this, [this](const QString& id) {
    closeSheet();
    deleteRelationship(id.toStdString());
  });
  sheetLayer_ = new ModalLayer(this, sheet, ModalLayer::Placement::bottom, theme_);
  sheetLayer_->setSheetSize(640, 0, 0.85);
  sheetLayer_->open();
}

void RelationshipMapScreen::deleteRelationship(const std::string& relationshipId) {
  // The callback decides first: if it returns false, the list and the graph stay as they were.
  // Without a callback the deletion is local only.
  if (callbacks_.deleted && !callbacks_.deleted(relationshipId)) return;
  std::erase_if(relationships_, [&](const RelationshipEntity& r) { return r.id == relationshipId; });
  syncGraph();
}

void RelationshipMapScreen::openDialogNow() {
  // Clearing the pointer as soon as the dialog finishes lets the next add or edit request through,
  // as both return early while dialog_ is set.
  connect(dialog_, &QDialog::finished, this, [this] { dialog_.clear(); });
  projects::showHomeDialog(this, dialog_, theme_);
}

void RelationshipMapScreen::showEditRelationshipDialog(const RelationshipEntity& relationship) {
  if (dialog_) return;
  // The save callback belongs to the dialog and not to a connection on the screen, so it checks
  // through this pointer that the screen still exists.
  QPointer<RelationshipMapScreen> self(this);
  dialog_ = new RelationshipDialog(
      projectId_, characters_, std::nullopt, relationship,
      [self](const RelationshipEntity& changed) {
        if (!self || (self->callbacks_.updated && !self->callbacks_.updated(changed))) return;
        auto found = std::find_if(self->relationships_.begin(), self->relationships_.end(),
                                  [&](const RelationshipEntity& r) { return r.id == changed.id; });
        // Replaced in place, so the order of the list is kept. If the record is no longer in the
        // list, it is not added back.
        if (found != self->relationships_.end()) *found = changed;
        self->syncGraph();
      },
      theme_);
  openDialogNow();
}

void RelationshipMapScreen::showAddRelationshipDialog(std::optional<std::string> preselectedCharacterId) {
  // A relationship needs two different ends, so with fewer than two characters the dialog could
  // never be saved; a message is shown in its place.
  if (characters_.size() < 2) {
    showAppSnackBar(this, QStringLiteral("Need at least 2 characters to create a relationship"));
    return;
  }
  if (dialog_) return;
  QPointer<RelationshipMapScreen> self(this);
  dialog_ = new RelationshipDialog(
      projectId_, characters_, std::move(preselectedCharacterId), std::nullopt,
      [self](const RelationshipEntity& made) {
        // The new record joins the list only if the callback does not refuse it. The dialog is
        // already closed by then, so a refusal leaves the map unchanged and the input is not shown
        // again.
        if (!self || (self->callbacks_.created && !self->callbacks_.created(made))) return;
        self->relationships_.push_back(made);
        self->syncGraph();
      },
      theme_);
  openDialogNow();
}

}  // namespace tellwick::characters
