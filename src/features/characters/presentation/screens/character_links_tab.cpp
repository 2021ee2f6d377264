/*
 * Builds a scrolling tab that shows and edits one character, as a column of cards followed by the
 * notes and tags fields. An edit made here takes one path: the getter gives the present character,
 * a copy is made with a single change, and the update callback receives that copy. The custom
 * field rows are rebuilt through the getter after a field is added or removed, so the callback
 * must make its change visible to the getter before it returns. The rest of this file's own
 * widgets are filled once, from the character as it stands at construction.
 */
#include "features/characters/presentation/screens/character_links_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/utils/responsive.h"
#include "core/widgets/constrained_body.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/characters/presentation/widgets/character_form.h"
#include "features/characters/presentation/widgets/character_relationships_section.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"

namespace tellwick::characters {

namespace {

// Only collects a name: the Cancel and Add buttons, and what Add stores, are wired by
// addCustomField, which reads and focuses the public line edit.
class FieldNameDialog : public projects::HomeDialog {
 public:
  explicit FieldNameDialog(const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(QStringLiteral("addCustomFieldDialog"));
    setTitle(QStringLiteral("Add Custom Field"));
    addFieldLabel(QStringLiteral("Field Name"));
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("customFieldName"));
    name->setAccessibleName(QStringLiteral("Field Name"));
    name->setPlaceholderText(QStringLiteral("e.g., \"Magic Power\", \"Ship\", \"Rank\""));
    bodyLayout()->addWidget(name);
  }
  QLineEdit* name = nullptr;
};

// These keys share the customFields object with the user's own fields but get no row. The match is
// exact and case-sensitive: "_order" and "statBlockData" are hidden, "StatBlockData" is not.
bool hiddenCustomFieldKey(const std::string& key) {
  return key.starts_with('_') || key == "statBlockData" || key == "parentCharacterId" || key == "parentCharacterName";
}

}  // namespace

// For display only. {"_order": 1, "Rank": "A"} gives {"Rank": "A"}, and anything that is not an
// object gives an empty object. Never write the result back as customFields, since the hidden keys
// would be lost.
Json visibleCustomFields(const Json& customFields) {
  Json out = Json::object();
  if (!customFields.is_object()) return out;
  for (auto it = customFields.begin(); it != customFields.end(); ++it) {
    if (!hiddenCustomFieldKey(it.key())) out[it.key()] = it.value();
  }
  return out;
}

// The getter is called during construction, so it must already work. The getter, callback and
// theme parameters are moved from in the initializer list; the body has to use current_, onUpdate_
// and theme_ instead.
CharacterLinksTab::CharacterLinksTab(CharacterGetter current, CharacterUpdate onUpdate, QString projectId,
                                     LinksTabServices services, ThemeData theme, QWidget* parent)
    : QScrollArea(parent), current_(std::move(current)), onUpdate_(std::move(onUpdate)), theme_(std::move(theme)) {
  setObjectName(QStringLiteral("characterLinksTab"));
  // Not a Tab stop of its own: it would take the focus and show nothing.
  setFocusPolicy(Qt::NoFocus);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  setWidget(new ConstrainedBody(content, 900));
  const ColorScheme& s = theme_.colorScheme;
  // Serves the first fill only. The edit handlers below call the getter again, so that each one
  // builds on the edits made since.
  const CharacterEntity& c = current_();

  // The card needs both keys, though only the name is shown; the id is merely tested for presence.
  const Json* parentId = jsonFind(c.customFields, "parentCharacterId");
  const Json* parentName = jsonFind(c.customFields, "parentCharacterName");
  if (parentId && parentName) {
    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("variantOfCard"));
    QColor tint = s.primary;
    tint.setAlphaF(0.08);
    // The object name in the selector keeps the style off the labels inside the card. HexArgb is
    // needed because the default colour name drops the alpha: 0.08 becomes 20 of 255, written as a
    // leading 14 in hex.
    card->setStyleSheet(QStringLiteral("QFrame#variantOfCard { border-radius: 12px; background: %1; }")
                            .arg(tint.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    auto* glyph = new QLabel(card);
    glyph->setPixmap(formIcon(QStringLiteral("fork_right"), s.primary, 24).pixmap(24, 24));
    row->addWidget(glyph);
    auto* prefix = new QLabel(QStringLiteral("Variant of: "), card);
    prefix->setTextFormat(Qt::PlainText);
    projects::styleLabel(prefix, theme_.textTheme.bodyMedium, s.onSurface);
    row->addWidget(prefix);
    variantOf_ = new QLabel(valueText(*parentName), card);
    variantOf_->setObjectName(QStringLiteral("variantParent"));
    // Names are free text; left to detect the format, the label would render one such as
    // "<b>Ann</b>" as markup.
    variantOf_->setTextFormat(Qt::PlainText);
    projects::styleLabel(variantOf_, theme_.textTheme.bodyMedium, s.onSurface, QFont::Bold);
    row->addWidget(variantOf_, 1);
    column->addWidget(card);
  }

  statBlock_ = new StatBlockSection(current_, onUpdate_, projectId, services, theme_, content);
  column->addWidget(statBlock_);
  variants_ = new VariantsSection(c, services.characters, theme_, content);
  column->addWidget(variants_);
  relationships_ = new RelationshipsSection(current_, onUpdate_, theme_, content, services);
  column->addWidget(relationships_);

  // linksCard hands back the card's layout through this pointer, so it has to run before
  // parentWidget() can yield the card that parents the labels.
  QVBoxLayout* scenes = nullptr;
  column->addWidget(linksCard(QStringLiteral("sceneAppearancesCard"), theme_, content, &scenes));
  QWidget* scenesCard = scenes->parentWidget();
  scenes->addWidget(linksCardHeader({}, QStringLiteral("Scene Appearances"), theme_, scenesCard));
  auto* count = new QHBoxLayout;
  count->setSpacing(8);
  auto* book = new QLabel(scenesCard);
  book->setPixmap(formIcon(QStringLiteral("auto_stories"), s.onSurfaceVariant, 20).pixmap(20, 20));
  count->addWidget(book);
  auto* countText = new QLabel(QStringLiteral("Scene count: —"), scenesCard);
  projects::styleLabel(countText, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  count->addWidget(countText, 1);
  scenes->addLayout(count);

  boards_ = new BoardsSection(c, projectId, services.boards, theme_, content);
  column->addWidget(boards_);

  QVBoxLayout* fields = nullptr;
  column->addWidget(linksCard(QStringLiteral("customFieldsCard"), theme_, content, &fields));
  QWidget* fieldsCard = fields->parentWidget();
  auto* header = linksCardHeader({}, QStringLiteral("Custom Fields"), theme_, fieldsCard);
  auto* add = new IconButton(QStringLiteral("add"), false, QStringLiteral("Add custom field"), theme_, header);
  add->setObjectName(QStringLiteral("addCustomField"));
  connect(add, &QAbstractButton::clicked, this, [this] { addCustomField(); });
  header->layout()->addWidget(add);
  fields->addWidget(header);
  fieldRows_ = new QWidget(fieldsCard);
  fieldRows_->setObjectName(QStringLiteral("customFieldRows"));
  auto* rows = new QVBoxLayout(fieldRows_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(12);
  fields->addWidget(fieldRows_);
  // Needs fieldRows_ and its layout in place, as it uses both unchecked.
  showCustomFields();

  // Missing notes show as an empty field. The handler captures copies of the getter and callback,
  // not the tab itself.
  auto* notes = new CharacterTextField(
      QStringLiteral("Notes"), QString::fromStdString(c.notes.value_or(std::string())), 4,
      [current = current_, onUpdate = onUpdate_](const QString& typed) {
        CharacterChanges changes;
        // Clearing the field passes an empty string, not an absent value.
        changes.notes = std::optional<std::string>(typed.toStdString());
        onUpdate(current().copyWith(changes));
      },
      content);
  notes->setObjectName(QStringLiteral("Notes"));
  column->addWidget(notes);
  QStringList tags;
  for (const std::string& tag : c.tags) tags << QString::fromStdString(tag);
  auto* tagField = new CharacterTextField(
      QStringLiteral("Tags (comma-separated)"), tags.join(QStringLiteral(", ")), 1,
      [current = current_, onUpdate = onUpdate_](const QString& typed) {
        // Pieces are trimmed and blank ones dropped, while order and duplicates stay: "hero, ,
        // north " gives "hero" and "north".
        std::vector<std::string> pieces;
        for (const QString& part : typed.split(QLatin1Char(','))) {
          if (!part.trimmed().isEmpty()) pieces.push_back(part.trimmed().toStdString());
        }
        onUpdate(current().copyWith({.tags = std::move(pieces)}));
      },
      content);
  tagField->setObjectName(QStringLiteral("Tags (comma-separated)"));
  column->addWidget(tagField);
  column->addStretch(1);
}

// Empty when the character had no parent keys at construction, as the label was then never made.
std::optional<QString> CharacterLinksTab::variantOf() const {
  return variantOf_ ? std::optional<QString>(variantOf_->text()) : std::nullopt;
}

QStringList CharacterLinksTab::customFieldLabels() const {
  QStringList out;
  // findChildren searches all depths; the grandparent test keeps just the fields sitting directly
  // in a row of fieldRows_.
  for (const CharacterTextField* f : fieldRows_->findChildren<CharacterTextField*>()) {
    if (f->parentWidget() && f->parentWidget()->parentWidget() == fieldRows_) out << f->label();
  }
  return out;
}

// Clears the old rows first, then builds from the getter's present character. Typing in a row does
// not come here, so the field being edited is not replaced under the cursor.
void CharacterLinksTab::showCustomFields() {
  QLayout* rows = fieldRows_->layout();
  clearLinksChildren(fieldRows_);
  const Json visible = visibleCustomFields(current_().customFields);
  if (visible.empty()) {
    rows->addWidget(linksEmptyText(QStringLiteral("No custom fields yet. Add fields for genre-specific data."), theme_,
                                   fieldRows_));
    return;
  }
  for (auto it = visible.begin(); it != visible.end(); ++it) {
    // Copied because the handlers outlive both the iterator and the filtered object.
    const std::string key = it.key();
    auto* row = new QWidget(fieldRows_);
    row->setObjectName(QStringLiteral("customFieldRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* field = new CharacterTextField(
        QString::fromStdString(key), valueText(it.value()), 1,
        [current = current_, onUpdate = onUpdate_, key](const QString& typed) {
          CharacterEntity changed = current();
          // Starts from the whole stored object, not the visible part, so the hidden keys survive
          // the edit.
          Json fields = changed.customFields.is_object() ? changed.customFields : Json::object();
          // The value is stored as a string whatever its type was: a number 3 edited to 4 becomes
          // "4".
          fields[key] = typed.toStdString();
          onUpdate(changed.copyWith({.customFields = std::move(fields)}));
        },
        row);
    field->setObjectName(QString::fromStdString(key));
    line->addWidget(field, 1);
    auto* remove = new IconButton(QStringLiteral("delete"), false, QString(), theme_, row);
    remove->setObjectName(QStringLiteral("deleteCustomField"));
    // The button has no text of its own, so the key tells one row's button from the next.
    remove->setAccessibleName(QStringLiteral("Delete ") + QString::fromStdString(key));
    const QPointer<CharacterLinksTab> self(this);
    connect(remove, &QAbstractButton::clicked, this, [self, key] {
      if (self) self->removeCustomField(key);
    });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    rows->addWidget(row);
  }
}

// The update must precede the rebuild, which reads through the getter. The key refers to the
// string held by the clicked button's handler, and the rebuild clears that button's row, so don't
// use it after showCustomFields().
void CharacterLinksTab::removeCustomField(const std::string& key) {
  CharacterEntity changed = current_();
  Json fields = changed.customFields.is_object() ? changed.customFields : Json::object();
  fields.erase(key);
  onUpdate_(changed.copyWith({.customFields = std::move(fields)}));
  showCustomFields();
}

projects::HomeDialog* CharacterLinksTab::addCustomField() {
  auto* dialog = new FieldNameDialog(theme_);
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  const QPointer<CharacterLinksTab> self(this);
  connect(dialog->addTextButton(QStringLiteral("Add")), &QPushButton::clicked, dialog, [self, dialog] {
    // Read before accept(), so that nothing touches the dialog once it has closed.
    const std::string name = dialog->name->text().trimmed().toStdString();
    dialog->accept();
    // The connection's context is the dialog, not the tab, hence the check that the tab still
    // exists. A blank name closes the dialog and adds nothing.
    if (!self || name.empty()) return;
    CharacterEntity changed = self->current_();
    Json fields = changed.customFields.is_object() ? changed.customFields : Json::object();
    // An existing key, hidden ones included, keeps its value: adding
    // "statBlockData" must not wipe a stored stat block.
    if (fields.contains(name)) return;
    fields[name] = "";
    self->onUpdate_(changed.copyWith({.customFields = std::move(fields)}));
    self->showCustomFields();
  });
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
  // Focus is set after showing, so typing goes straight into the name.
  dialog->name->setFocus();
  return dialog;
}

}  // namespace tellwick::characters
