/*
 * Shows and edits a character's relationships from two sources in one list: the records the map
 * draws, kept in the relationship repository, and plain entries kept in the character's custom
 * fields. Tiles number both as one run, map records first, and that position tells the edit path
 * which source it has. One dialog serves both and hands its result to callbacks. An entry naming
 * another character of the project goes to the map at once; other names go into the slots and out
 * through the update callback. After a change to either source the tiles must be drawn again,
 * because each tile holds its position.
 */
#include "features/characters/presentation/widgets/character_relationships_section.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/suggestion_list.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"

namespace tellwick::characters {

namespace {

// The combo box is filled in this order and save() turns its row back into a type by indexing this
// array, so the two must stay in step: row 2 is enemy both ways.
constexpr RelationshipType kLocalTypes[] = {
    RelationshipType::family, RelationshipType::friend_,      RelationshipType::enemy,   RelationshipType::romantic,
    RelationshipType::professional, RelationshipType::rival,  RelationshipType::mentor,  RelationshipType::student,
    RelationshipType::ally,   RelationshipType::neutral,      RelationshipType::custom,
};

QString localTypeLabel(RelationshipType type) { return QString::fromStdString(relationshipTypeLabel(type)); }

// Adds or edits one entry; Save with a blank name keeps it open.
class LocalRelationshipDialog : public projects::HomeDialog {
 public:
  // Without an existing entry this is the add form, with a blank name and friend_ selected. The
  // dialog stores nothing itself: the result goes out through the callbacks, and the Delete button
  // appears only when there is an existing entry and a delete callback.
  LocalRelationshipDialog(const std::optional<LocalRelationship>& existing, std::function<void(LocalRelationship)> onSave,
                     std::function<void()> onDelete, const ThemeData& theme, QStringList completions = {})
      : HomeDialog(theme), existing_(existing), onSave_(std::move(onSave)), completions_(std::move(completions)) {
    setObjectName(QStringLiteral("relationshipDialog"));
    setTitle(existing ? QStringLiteral("Edit Relationship") : QStringLiteral("Add Relationship"));
    addFieldLabel(QStringLiteral("Character Name"));
    name_ = new QLineEdit(existing ? QString::fromStdString(existing->characterName) : QString(), this);
    name_->setObjectName(QStringLiteral("relationshipName"));
    name_->setAccessibleName(QStringLiteral("Character Name"));
    name_->setPlaceholderText(QStringLiteral("Name of the related character"));
    bodyLayout()->addWidget(name_);
    // The project's characters, in the dialog itself (a popup would take the click on Save).
    suggestions_ = new SuggestionList(name_, this);
    suggestions_->setObjectName(QStringLiteral("relationshipNameSuggestions"));
    suggestions_->setAccessibleName(QStringLiteral("Characters"));
    const ColorScheme& cs = theme.colorScheme;
    suggestions_->setStyleSheet(QStringLiteral("QListWidget { border: 1px solid %1; border-radius: 4px; background: %2;"
                                               " color: %3; } QListWidget::item { padding: 4px 8px; }"
                                               " QListWidget::item:selected, QListWidget::item:hover { background: %4; }")
                                    .arg(cs.outlineVariant.name(), cs.surfaceContainer.name(), cs.onSurface.name(),
                                         cs.surfaceContainerHighest.name()));
    bodyLayout()->addWidget(suggestions_);
    // textEdited fires for typing but not for setText, so filling the field from code does not
    // start a new search. With Ann, Anna and Joanne known, typing "ann" offers Anna and Joanne;
    // Ann is left out because it is already fully typed. A blank field offers nothing.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& typed) {
      const QString needle = typed.trimmed();
      QStringList matching;
      if (!needle.isEmpty()) {
        for (const QString& name : completions_)
          if (name.contains(needle, Qt::CaseInsensitive) && name.compare(needle, Qt::CaseInsensitive) != 0)
            matching << name;
      }
      suggestions_->setSuggestions(matching);
    });
    addFieldLabel(QStringLiteral("Relationship Type"));
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("relationshipType"));
    type_->setAccessibleName(QStringLiteral("Relationship Type"));
    const RelationshipType selected = existing ? existing->type : RelationshipType::friend_;
    for (RelationshipType t : kLocalTypes) {
      type_->addItem(formIcon(localRelationshipIcon(t), theme.colorScheme.onSurfaceVariant, 20), localTypeLabel(t));
      if (t == selected) type_->setCurrentIndex(type_->count() - 1);
    }
    bodyLayout()->addWidget(type_);
    addFieldLabel(QStringLiteral("Description (optional)"));
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("relationshipDescription"));
    description_->setAccessibleName(QStringLiteral("Description (optional)"));
    description_->setPlaceholderText(QStringLiteral("e.g., \"Childhood friends\""));
    // Tab moves on to the next control instead of putting a tab character into the text.
    description_->setTabChangesFocus(true);
    // Two text lines of the current font plus 16 pixels, so the height follows the font size.
    description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 16);
    if (existing && existing->description) description_->setPlainText(QString::fromStdString(*existing->description));
    bodyLayout()->addWidget(description_);
    if (existing && onDelete) {
      QPushButton* remove = addDestructiveButton(QStringLiteral("Delete"));
      // The callback is moved into the lambda, so the onDelete parameter must not be used after
      // this point. It runs before the dialog closes.
      connect(remove, &QPushButton::clicked, this, [this, onDelete = std::move(onDelete)] {
        onDelete();
        accept();
      });
    }
    connect(addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, this, &QDialog::reject);
    connect(addFilledButton(QStringLiteral("Save")), &QPushButton::clicked, this, [this] { save(); });
  }

  void focusName() { name_->setFocus(); }
  SuggestionList* suggestions() const { return suggestions_; }

 private:
  // Trims the name and description, builds the entry and passes it on before closing. An edited
  // entry keeps its id, which is how later edits find it; a new one gets a fresh UUID.
  void save() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty()) {
      showAppSnackBar(this, QStringLiteral("Character name is required"), SnackBarLevel::warning);
      return;
    }
    LocalRelationship entry;
    entry.id = existing_ ? existing_->id : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    entry.characterName = name.toStdString();
    // currentIndex() is -1 when nothing is selected; the clamp turns that into row 0 so the array
    // is not read before its start.
    entry.type = kLocalTypes[std::max(0, type_->currentIndex())];
    const QString description = description_->toPlainText().trimmed();
    // A description of blanks only stays unset, so the tile gets no " - " part and toMap() writes
    // null.
    if (!description.isEmpty()) entry.description = description.toStdString();
    onSave_(std::move(entry));
    accept();
  }

  std::optional<LocalRelationship> existing_;
  std::function<void(LocalRelationship)> onSave_;
  QStringList completions_;
  SuggestionList* suggestions_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* type_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
};

}  // namespace

// Only a string id and a string characterName are required. {"id": "a", "characterName": "Bo"}
// gives a neutral entry without a description, while {"id": 7, "characterName": "Bo"} gives none.
// A type or description that is not a string falls back in the same way as a missing one.
std::optional<LocalRelationship> LocalRelationship::fromMap(const Json& map) {
  if (!map.is_object()) return std::nullopt;
  const Json* id = jsonFind(map, "id");
  const Json* name = jsonFind(map, "characterName");
  if (!id || !id->is_string() || !name || !name->is_string()) return std::nullopt;
  LocalRelationship r;
  r.id = id->get<std::string>();
  r.characterName = name->get<std::string>();
  const Json* type = jsonFind(map, "type");
  r.type = type && type->is_string() ? relationshipTypeFromName(type->get<std::string>()) : RelationshipType::neutral;
  const Json* description = jsonFind(map, "description");
  if (description && description->is_string()) r.description = description->get<std::string>();
  return r;
}

// The description key is written even when unset, as null, which fromMap() reads back as unset.
Json LocalRelationship::toMap() const {
  Json map = Json::object();
  map["id"] = id;
  map["characterName"] = characterName;
  map["type"] = relationshipTypeName(type);
  map["description"] = description ? Json(*description) : Json(nullptr);
  return map;
}

// The same name draws the tile's icon and ends its tileText property, so a change here also
// changes what tiles() returns. The return after the switch covers a value outside the listed
// enumerators.
QString localRelationshipIcon(RelationshipType type) {
  switch (type) {
    case RelationshipType::family: return QStringLiteral("family_restroom");
    case RelationshipType::friend_: return QStringLiteral("people");
    case RelationshipType::enemy: return QStringLiteral("person_off");
    case RelationshipType::romantic: return QStringLiteral("favorite");
    case RelationshipType::professional: return QStringLiteral("work");
    case RelationshipType::rival: return QStringLiteral("sports_martial_arts");
    case RelationshipType::mentor: return QStringLiteral("school");
    case RelationshipType::student: return QStringLiteral("person");
    case RelationshipType::ally: return QStringLiteral("handshake");
    case RelationshipType::neutral: return QStringLiteral("remove");
    case RelationshipType::custom: return QStringLiteral("link");
  }
  return QStringLiteral("link");
}

RelationshipsSection::RelationshipsSection(CharacterGetter current, CharacterUpdate onUpdate, ThemeData theme,
                                           QWidget* parent, LinksTabServices services)
    : QFrame(parent),
      current_(std::move(current)),
      onUpdate_(std::move(onUpdate)),
      theme_(std::move(theme)),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("relationshipsCard"));
  styleLinksCard(this, theme_);
  // Read once: later versions of the copy do not replace the list.
  if (const Json* stored = jsonFind(current_().customFields, "_relationships"); stored && stored->is_array()) {
    // Every element gets a slot, even one fromMap() cannot read. Such a slot has no entry and is
    // not shown, but its raw JSON is kept so that saveRelationships() can write it back in place.
    for (const Json& element : *stored) slots_.push_back({LocalRelationship::fromMap(element), element});
  }
  if (services_.characters) {
    // If the characters cannot be read the list stays empty. Map records then show "Unknown
    // character", and storeOnMap() returns false, so new entries go into the profile.
    if (auto all = services_.characters->getCharacters(current_().projectId)) projectCharacters_ = std::move(all.value());
  }
  // Must come after the characters are loaded and before showTiles(), which needs both the records
  // and the names to build its titles.
  loadMapEntries();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 8, 12);
  column->setSpacing(4);
  auto* header = linksCardHeader({}, QStringLiteral("Relationships"), theme_, this);
  auto* add = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add relationship"), theme_, header);
  add->setObjectName(QStringLiteral("addRelationship"));
  connect(add, &QAbstractButton::clicked, this, [this] { showAddRelationshipDialog(); });
  header->layout()->addWidget(add);
  column->addWidget(header);
  list_ = new QWidget(this);
  list_->setObjectName(QStringLiteral("relationshipTiles"));
  auto* tiles = new QVBoxLayout(list_);
  tiles->setContentsMargins(0, 0, 0, 0);
  tiles->setSpacing(0);
  column->addWidget(list_);
  // Comes last because it fills list_ through the layout created just above.
  showTiles();
}

// Translates a position among the readable entries into an index in slots_, skipping slots without
// an entry. With slots readable, unreadable, readable, position 1 gives index 2. A negative
// position or one past the end gives -1.
int RelationshipsSection::slotOf(int position) const {
  int shown = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].entry) continue;
    if (shown++ == position) return static_cast<int>(i);
  }
  return -1;
}

std::vector<LocalRelationship> RelationshipsSection::entries() const {
  std::vector<LocalRelationship> out;
  for (const Slot& slot : slots_) {
    if (slot.entry) out.push_back(*slot.entry);
  }
  return out;
}

// Reads the text from the tileText property, since the visible text is split over two lines. The
// search by object name leaves out the edit buttons nested in the tiles.
QStringList RelationshipsSection::tiles() const {
  QStringList out;
  for (const QToolButton* tile : list_->findChildren<QToolButton*>(QStringLiteral("relationshipTile"))) {
    out << tile->property("tileText").toString();
  }
  return out;
}

// Rebuilds the whole list from mapEntries_ followed by the readable slots. It has to run after
// either of them changes, because the click handlers of the old tiles carry positions that may no
// longer fit.
void RelationshipsSection::showTiles() {
  QLayout* tiles = list_->layout();
  clearLinksChildren(list_);
  std::vector<LocalRelationship> shown;
  for (const RelationshipEntity& r : mapEntries_) {
    // A record may have this character at either end, so the title takes whichever end is the
    // other one.
    const std::string other = r.sourceCharacterId == current_().id ? r.targetCharacterId : r.sourceCharacterId;
    shown.push_back({r.id, nameOf(other).toStdString(), r.type, r.description});
  }
  // Rows below this index run parallel to mapEntries_, so row i may read mapEntries_[i] for its
  // label; the rest are profile entries and use the type's label.
  const std::size_t onMap = shown.size();
  for (LocalRelationship& r : entries()) shown.push_back(std::move(r));
  // Slots that could not be read do not count here, so the hint can show while slots_ still holds
  // stored elements.
  if (shown.empty()) {
    tiles->addWidget(linksEmptyText(QStringLiteral("No relationships yet. Click + to add one."), theme_, list_));
    return;
  }
  const ColorScheme& s = theme_.colorScheme;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const LocalRelationship& r = shown[i];
    QString subtitle = i < onMap ? QString::fromStdString(mapEntries_[i].label()) : localTypeLabel(r.type);
    if (r.description) subtitle += QStringLiteral(" - ") + QString::fromStdString(*r.description);
    const QString title = QString::fromStdString(r.characterName);
    auto* tile = new QToolButton(list_);
    tile->setObjectName(QStringLiteral("relationshipTile"));
    tile->setProperty("tileText", title + QStringLiteral(" | ") + subtitle + QStringLiteral(" | ") +
                                      localRelationshipIcon(r.type));
    tile->setAccessibleName(title);
    tile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tile->setText(title + QLatin1Char('\n') + subtitle);
    tile->setIcon(formIcon(localRelationshipIcon(r.type), s.onSurfaceVariant, 24));
    tile->setIconSize({24, 24});
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tile->setMinimumHeight(56);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setStyleSheet(QStringLiteral("QToolButton { border: none; text-align: left; padding: 4px 8px; color: %1;"
                                       " background: transparent; }"
                                       "QToolButton:hover { background: %2; border-radius: 8px; }")
                            .arg(s.onSurface.name(), s.surfaceContainerHigh.name()));
    // Counted over both sources: with 2 map records, the first profile entry has position 2.
    // showEditRelationshipDialog() takes the map part off again.
    const int position = static_cast<int>(i);
    connect(tile, &QToolButton::clicked, this, [this, position] { showEditRelationshipDialog(position); });
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 0, 4, 0);
    row->addStretch(1);
    auto* edit = new IconButton(QStringLiteral("edit"), false, QStringLiteral("Edit ") + title, theme_, tile);
    edit->setObjectName(QStringLiteral("editRelationship"));
    edit->setIconSize(18);
    connect(edit, &QAbstractButton::clicked, this, [this, position] { showEditRelationshipDialog(position); });
    row->addWidget(edit);
    tiles->addWidget(tile);
  }
}

// Writes the slots only, since map records live in their repository. Readable slots are written
// from their entry and the others from their stored JSON, all in their original order.
void RelationshipsSection::saveRelationships() {
  Json list = Json::array();
  for (const Slot& slot : slots_) list.push_back(slot.entry ? slot.entry->toMap() : slot.stored);
  // Starts from the present copy rather than the one seen at construction, so edits made elsewhere
  // in the profile since then are kept; only _relationships is replaced.
  CharacterEntity changed = current_();
  // Custom fields that are not a map cannot take a key, so a new empty object stands in for them.
  Json fields = changed.customFields.is_object() ? changed.customFields : Json::object();
  fields["_relationships"] = std::move(list);
  onUpdate_(changed.copyWith({.customFields = std::move(fields)}));
}

projects::HomeDialog* RelationshipsSection::showAddRelationshipDialog() {
  // The callback runs later, when the user saves, and the section may be gone by then; the guarded
  // pointer turns null in that case.
  const QPointer<RelationshipsSection> self(this);
  auto* dialog = new LocalRelationshipDialog(
      std::nullopt,
      [self](LocalRelationship entry) {
        if (!self) return;
        // When the map takes the entry, storeOnMap() has already redrawn the tiles and the profile
        // has not changed, so there is nothing to save here.
        if (self->storeOnMap(entry, nullptr)) return;
        self->slots_.push_back({entry, entry.toMap()});
        self->showTiles();
        self->saveRelationships();
      },
      {}, theme_, completions());
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
  dialog->focusName();
  return dialog;
}

// Positions are those of the tiles. With 2 map records, position 1 opens the second record, while
// position 3 becomes 1 and opens the second readable slot. A position outside the list opens
// nothing and returns null.
projects::HomeDialog* RelationshipsSection::showEditRelationshipDialog(int position) {
  if (position >= 0 && position < static_cast<int>(mapEntries_.size()))
    return showMapRelationshipDialog(mapEntries_[static_cast<std::size_t>(position)]);
  position -= static_cast<int>(mapEntries_.size());
  const int slot = slotOf(position);
  if (slot < 0) return nullptr;
  const QPointer<RelationshipsSection> self(this);
  // The entry's id finds it again, so the dialog acts on the entry it shows.
  const std::string id = slots_[static_cast<std::size_t>(slot)].entry->id;
  // Looks the slot up again when a button is pressed, as slots may have been added or erased since
  // the dialog opened. The index must still exist and hold the same id; otherwise the result is
  // null and the callbacks do nothing.
  const auto find = [self, slot, id]() -> Slot* {
    if (!self || slot >= static_cast<int>(self->slots_.size())) return nullptr;
    Slot& s = self->slots_[static_cast<std::size_t>(slot)];
    return s.entry && s.entry->id == id ? &s : nullptr;
  };
  auto* dialog = new LocalRelationshipDialog(
      slots_[static_cast<std::size_t>(slot)].entry,
      [self, find, slot](LocalRelationship entry) {
        Slot* s = find();
        if (!s) return;
        // storeOnMap() redraws the tiles but leaves slots_ alone, so slot still refers to this
        // entry. Erasing it moves the entry from the profile to the map rather than listing it in
        // both; s must not be used after the erase.
        if (self->storeOnMap(entry, nullptr)) {
          self->slots_.erase(self->slots_.begin() + slot);
          self->showTiles();
          self->saveRelationships();
          return;
        }
        // Both halves of the slot are replaced, so the raw JSON does not lag behind the entry.
        s->entry = entry;
        s->stored = entry.toMap();
        self->showTiles();
        self->saveRelationships();
      },
      [self, find, slot] {
        if (!find()) return;
        self->slots_.erase(self->slots_.begin() + slot);
        self->showTiles();
        self->saveRelationships();
      },
      theme_, completions());
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
  dialog->focusName();
  return dialog;
}

// Clears first, so without a repository or after a failed read no map records are shown. Records
// of other projects are dropped. Callers must redraw the tiles afterwards, because the positions
// may have shifted.
void RelationshipsSection::loadMapEntries() {
  mapEntries_.clear();
  const CharacterEntity& self = current_();
  if (!services_.relationships) return;
  auto found = services_.relationships->getRelationshipsForCharacter(self.id);
  if (!found) return;
  for (RelationshipEntity& r : found.value())
    if (r.projectId == self.projectId) mapEntries_.push_back(std::move(r));
}

// Compares trimmed names without regard to case, so " bo " finds "Bo"; with several characters of
// that name the first one wins. This character is skipped, so it cannot be linked to itself. The
// pointer refers into projectCharacters_, which is filled only in the constructor.
const CharacterEntity* RelationshipsSection::characterNamed(const QString& name) const {
  const QString wanted = name.trimmed();
  if (wanted.isEmpty()) return nullptr;
  for (const CharacterEntity& c : projectCharacters_) {
    if (c.id != current_().id && QString::fromStdString(c.name).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
      return &c;
  }
  return nullptr;
}

QString RelationshipsSection::nameOf(const std::string& characterId) const {
  for (const CharacterEntity& c : projectCharacters_)
    if (c.id == characterId) return QString::fromStdString(c.name);
  return QStringLiteral("Unknown character");
}

// Leaves out this character and those without a name. Equal names are offered once, but
// removeDuplicates() heeds case, so "Ann" and "ann" both stay.
QStringList RelationshipsSection::completions() const {
  QStringList names;
  for (const CharacterEntity& c : projectCharacters_)
    if (c.id != current_().id && !c.name.empty()) names << QString::fromStdString(c.name);
  names.sort(Qt::CaseInsensitive);
  names.removeDuplicates();
  return names;
}

// Decides whether an entry belongs on the map. False means nothing was changed and the caller has
// to keep the entry in the profile. The entry's own id is ignored: the record to write comes from
// existing, from a lookup of the two characters, or is made new.
bool RelationshipsSection::storeOnMap(const LocalRelationship& entry, const RelationshipEntity* existing) {
  const CharacterEntity& self = current_();
  const CharacterEntity* other = characterNamed(QString::fromStdString(entry.characterName));
  // Only a character stored in the project can be one end of the map's line.
  const bool selfStored = std::any_of(projectCharacters_.begin(), projectCharacters_.end(),
                                      [&](const CharacterEntity& c) { return c.id == self.id; });
  // The name must match another project character, this character must be stored itself, and a
  // repository must be set. An unsaved character's entries therefore stay in its profile even when
  // they name someone known.
  if (!services_.relationships || !other || !selfStored) return false;
  const DateTime now = DateTime::now();
  // The record being edited takes precedence. Otherwise one already joining the two characters is
  // reused, so adding Bo a second time changes the type and description of the existing line
  // instead of drawing another.
  std::optional<RelationshipEntity> record;
  if (existing) {
    record = *existing;
  } else if (auto between = services_.relationships->getRelationshipBetween(self.id, other->id); between && between.value()) {
    record = *between.value();
  }
  bool stored = false;
  if (record) {
    // Only the far end is replaced, so the record keeps its direction: if Bo points to this
    // character and the name becomes Cy, the line runs from Cy to this character.
    if (record->sourceCharacterId == self.id)
      record->targetCharacterId = other->id;
    else
      record->sourceCharacterId = other->id;
    record->type = entry.type;
    record->description = entry.description;
    stored = services_.relationships->updateRelationship(*record).ok();
  } else {
    RelationshipEntity made;
    made.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    made.projectId = self.projectId;
    // A new line starts at this character, whose Links tab it was added from.
    made.sourceCharacterId = self.id;
    made.targetCharacterId = other->id;
    made.type = entry.type;
    made.description = entry.description;
    made.createdAt = now;
    made.updatedAt = now;
    stored = services_.relationships->createRelationship(made).ok();
  }
  if (!stored) showAppErrorSnackBar(this, QStringLiteral("Failed to save relationship"));
  // Reads the records again whether or not the write succeeded, so the tiles show what the
  // repository holds and not what was typed.
  loadMapEntries();
  showTiles();
  return true;
}

// Opens the shared dialog on a map record by presenting it as a profile entry titled with the
// character at the other end.
projects::HomeDialog* RelationshipsSection::showMapRelationshipDialog(const RelationshipEntity& relationship) {
  const QPointer<RelationshipsSection> self(this);
  const std::string other = relationship.sourceCharacterId == current_().id ? relationship.targetCharacterId
                                                                             : relationship.sourceCharacterId;
  LocalRelationship shown{relationship.id, nameOf(other).toStdString(), relationship.type, relationship.description};
  // Both callbacks hold copies, of the record and of its id. The parameter may refer to an element
  // of mapEntries_, which loadMapEntries() clears while the dialog is still in use.
  auto* dialog = new LocalRelationshipDialog(
      shown,
      [self, relationship](LocalRelationship entry) {
        if (!self || self->storeOnMap(entry, &relationship)) return;
        // Renamed to someone who is no character: the line leaves the map, the entry stays here.
        if (!self->services_.relationships->deleteRelationship(relationship.id)) {
          showAppErrorSnackBar(self, QStringLiteral("Failed to save relationship"));
          return;
        }
        // Reached only once the record is deleted, so a failed delete leaves the relationship on
        // the map and adds no second entry here. The dialog returned the record's id; the profile
        // entry gets one of its own.
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        self->slots_.push_back({entry, entry.toMap()});
        self->loadMapEntries();
        self->showTiles();
        self->saveRelationships();
      },
      [self, id = relationship.id] {
        if (!self) return;
        if (!self->services_.relationships->deleteRelationship(id))
          showAppErrorSnackBar(self, QStringLiteral("Failed to delete relationship"));
        // Reloading after a failed delete as well keeps the tile of a record that is still stored.
        // The profile is not written, since it never held this record.
        self->loadMapEntries();
        self->showTiles();
      },
      theme_, completions());
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
  dialog->focusName();
  return dialog;
}

}  // namespace tellwick::characters
