/*
 * Builds the cards that tie a character to its stat block, its variants and its idea boards. The
 * stat block card keeps no copy of the record: it reads through current_, hands a changed copy to
 * onUpdate_ and then rebuilds its rows from current_ again. The variants card reads once when
 * built, while the boards card holds linked_ and reads it again after each successful link or
 * unlink. Dialog results and chip clicks arrive later, so their handlers hold a QPointer to the
 * section and do nothing once it is gone.
 */
#include "features/characters/presentation/widgets/character_link_sections.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/text_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/idea_boards/data/repositories/idea_board_repository.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "features/quick_insert/domain/stat_blocks/stat_block_utils.h"

namespace tellwick::characters {

namespace {

// A dialog of the Links tab: title, body, actions.
class LinksDialog : public projects::HomeDialog {
 public:
  LinksDialog(const QString& objectName, const QString& title, const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(objectName);
    setTitle(title);
  }
  QVBoxLayout* body() const { return bodyLayout(); }
};

// Plain text format matters because names and values come from the writer: "<b>" is shown as typed
// and not taken as markup.
QLabel* linksLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent, int weight = 0) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  projects::styleLabel(label, style, color, weight);
  return label;
}

// A small rounded chip of text, optionally with a leading icon and a delete mark.
QWidget* linksChip(const QString& icon, const QString& text, const ThemeData& theme, QWidget* parent,
                   std::function<void()> onDelete = {}) {
  const ColorScheme& s = theme.colorScheme;
  auto* chip = new QFrame(parent);
  chip->setObjectName(QStringLiteral("linksChip"));
  chip->setAccessibleName(text);
  // The selector names the object because QLabel is a QFrame too; a bare QFrame rule would draw
  // the border around the chip's labels as well.
  chip->setStyleSheet(QStringLiteral("QFrame#linksChip { border: 1px solid %1; border-radius: 8px; background: %2; }")
                          .arg(s.outlineVariant.name(), s.surfaceContainerLow.name()));
  auto* row = new QHBoxLayout(chip);
  // A delete button brings its own space, so the right margin shrinks to 2. This reads onDelete
  // before it is moved into the connection below.
  row->setContentsMargins(8, 2, onDelete ? 2 : 8, 2);
  row->setSpacing(6);
  if (!icon.isEmpty()) {
    auto* glyph = new QLabel(chip);
    glyph->setPixmap(formIcon(icon, s.onSurfaceVariant, 16).pixmap(16, 16));
    row->addWidget(glyph);
  }
  auto* label = linksLabel(text, theme.textTheme.labelMedium, s.onSurface, chip);
  label->setObjectName(QStringLiteral("chipText"));
  label->setWordWrap(false);
  row->addWidget(label);
  if (onDelete) {
    auto* remove = new IconButton(QStringLiteral("cancel"), false, QStringLiteral("Remove ") + text, theme, chip);
    remove->setObjectName(QStringLiteral("chipDelete"));
    remove->setIconSize(16);
    remove->setFixedSize(24, 24);
    // The chip is the connection's context, so the handler ends with the chip.
    QObject::connect(remove, &QAbstractButton::clicked, chip, std::move(onDelete));
    row->addWidget(remove);
  }
  return chip;
}

}  // namespace

// A string comes without the quotes that JSON would add, and null becomes an empty text, which
// refresh skips. Other values come as the text dumpJson writes.
QString valueText(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(dumpJson(value));
}

// Anything but an object counts as no stat block. The caller gets its own copy, so it can go on
// reading after the record it came from is gone.
std::optional<Json> statBlockDataOf(const Json& customFields) {
  const Json* data = jsonFind(customFields, "statBlockData");
  if (!data || !data->is_object()) return std::nullopt;
  return *data;
}

// Empties a widget but keeps its layout for new content. Deleting a layout item does not delete
// the widget it holds, so the widgets follow in a second step.
void clearLinksChildren(QWidget* widget) {
  if (QLayout* layout = widget->layout()) {
    while (QLayoutItem* item = layout->takeAt(0)) delete item;
  }
  for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->hide();
    // Takes the child out at once, so a search of direct children such as StatBlockSection::rows
    // no longer finds it before its deletion.
    child->setParent(nullptr);
    // Deletion waits for the event loop because the call may come from a click on one of these
    // children: a chip's delete button leads through unlinkBoard and showChips to here.
    child->deleteLater();
  }
}

// The object name becomes part of the selector, so it must be set before this call; without the
// name the rule would not match the card.
void styleLinksCard(QFrame* card, const ThemeData& theme) {
  card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                          .arg(card->objectName(), theme.colorScheme.outlineVariant.name(),
                               theme.colorScheme.surfaceContainerLow.name()));
}

// The column goes out through the last argument, which may be null when the caller does not need
// it.
QFrame* linksCard(const QString& objectName, const ThemeData& theme, QWidget* parent, QVBoxLayout** column) {
  auto* card = new QFrame(parent);
  card->setObjectName(objectName);
  styleLinksCard(card, theme);
  auto* inner = new QVBoxLayout(card);
  inner->setContentsMargins(16, 12, 16, 16);
  inner->setSpacing(8);
  if (column) *column = inner;
  return card;
}

// The layout's order is icon, title, stretch, so widgets added later land at the right edge.
// Without an icon the title takes index 0. Callers rely on the layout being a QHBoxLayout.
QWidget* linksCardHeader(const QString& icon, const QString& title, const ThemeData& theme, QWidget* parent) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  if (!icon.isEmpty()) {
    auto* glyph = new QLabel(header);
    glyph->setPixmap(formIcon(icon, theme.colorScheme.onSurfaceVariant, 20).pixmap(20, 20));
    row->addWidget(glyph);
  }
  auto* label = linksLabel(title, theme.textTheme.titleMedium, theme.colorScheme.onSurface, header, QFont::DemiBold);
  label->setObjectName(QStringLiteral("cardTitle"));
  label->setWordWrap(false);
  row->addWidget(label);
  row->addStretch(1);
  return header;
}

QLabel* linksEmptyText(const QString& text, const ThemeData& theme, QWidget* parent) {
  auto* label = linksLabel(text, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant, parent);
  label->setObjectName(QStringLiteral("emptyText"));
  QFont italic = label->font();
  italic.setItalic(true);
  label->setFont(italic);
  return label;
}

// --- stat block ---

StatBlockSection::StatBlockSection(CharacterGetter current, CharacterUpdate onUpdate, QString projectId,
                                   LinksTabServices services, ThemeData theme, QWidget* parent)
    : QFrame(parent),
      current_(std::move(current)),
      onUpdate_(std::move(onUpdate)),
      projectId_(std::move(projectId)),
      services_(std::move(services)),
      theme_(std::move(theme)) {
  // Named first, since styleLinksCard builds its selector from this name.
  setObjectName(QStringLiteral("statBlockCard"));
  styleLinksCard(this, theme_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 8, 16);
  column->setSpacing(8);
  const ColorScheme& s = theme_.colorScheme;

  auto* header = linksCardHeader(QStringLiteral("shield"), QStringLiteral("Stat Block"), theme_, this);
  auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
  chip_ = new QLabel(header);
  chip_->setObjectName(QStringLiteral("systemChip"));
  chip_->setTextFormat(Qt::PlainText);
  chip_->setFont(toFont(theme_.textTheme.labelSmall));
  chip_->setStyleSheet(QStringLiteral("QLabel#systemChip { background: %1; color: %2; border-radius: 8px;"
                                      " padding: 2px 8px; }")
                           .arg(s.secondaryContainer.name(), s.onSecondaryContainer.name()));
  // The header has its icon at 0, its title at 1 and the stretch at 2; inserting at 2 puts the
  // chip right after the title.
  headerRow->insertWidget(2, chip_);
  // Without a dialog service there is nothing to open, so the button is not made.
  if (services_.statBlockDialog) {
    edit_ = new IconButton(QStringLiteral("edit"), false, QStringLiteral("Edit stat block"), theme_, header);
    edit_->setObjectName(QStringLiteral("editStatBlock"));
    connect(edit_, &QAbstractButton::clicked, this, &StatBlockSection::editStatBlock);
    headerRow->addWidget(edit_);
  }
  auto* more = new QToolButton(header);
  more->setObjectName(QStringLiteral("statBlockMenu"));
  more->setAccessibleName(QStringLiteral("More"));
  more->setIcon(formIcon(QStringLiteral("more_vert"), s.onSurfaceVariant, 24));
  more->setIconSize({24, 24});
  more->setAutoRaise(true);
  more->setPopupMode(QToolButton::InstantPopup);
  more->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; }"));
  menu_ = new QMenu(more);
  QAction* variant = menu_->addAction(formIcon(QStringLiteral("fork_right"), s.onSurface, 20),
                                      QStringLiteral("Create Variant"));
  variant->setData(QStringLiteral("variant"));
  connect(variant, &QAction::triggered, this, &StatBlockSection::createVariant);
  QAction* unlink = menu_->addAction(formIcon(QStringLiteral("link_off"), s.error, 20), QStringLiteral("Unlink Stat Block"));
  unlink->setData(QStringLiteral("unlink"));
  connect(unlink, &QAction::triggered, this, &StatBlockSection::unlinkStatBlock);
  more->setMenu(menu_);
  headerRow->addWidget(more);
  column->addWidget(header);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: %1;").arg(s.outlineVariant.name()));
  column->addWidget(divider);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("statBlockRows"));
  auto* rows = new QVBoxLayout(body_);
  rows->setContentsMargins(0, 0, 8, 0);
  rows->setSpacing(6);
  column->addWidget(body_);
  // Fills the rows and decides whether the card shows; it needs chip_ and body_, so it comes last.
  refresh();
}

// Rebuilds the card from the record as it is now. Without stat block data the card hides and stays
// empty, and it appears again on a later refresh once there is data.
void StatBlockSection::refresh() {
  const std::optional<Json> data = statBlockDataOf(current_().customFields);
  setVisible(data.has_value());
  clearLinksChildren(body_);
  chip_->clear();
  chip_->hide();
  if (!data) return;
  const Json* systemValue = jsonFind(*data, "_system");
  // A missing or non-text system gives no name, and an unknown one no system. The chip then stays
  // hidden, and with no template the entries all show as plain rows.
  const std::optional<QString> systemName =
      systemValue && systemValue->is_string() ? std::optional<QString>(valueText(*systemValue)) : std::nullopt;
  const std::optional<quick_insert::StatBlockSystem> system = quick_insert::systemFromName(systemName);
  const quick_insert::StatBlockTemplate* tmpl = system ? quick_insert::templateForSystem(*system) : nullptr;
  if (system) {
    chip_->setText(quick_insert::statBlockSystemLabel(*system));
    chip_->show();
  }
  const ColorScheme& s = theme_.colorScheme;
  auto* rows = static_cast<QVBoxLayout*>(body_->layout());
  for (auto it = data->begin(); it != data->end(); ++it) {
    const QString key = QString::fromStdString(it.key());
    // The system is already shown by the chip, and the block's name is left out of the rows.
    if (key == QLatin1String("_system") || key == QLatin1String("name")) continue;
    const QString value = valueText(it.value());
    if (value.trimmed().isEmpty()) continue;
    const QString label = quick_insert::fieldLabel(key);
    const quick_insert::StatBlockField* field = tmpl ? tmpl->field(key) : nullptr;
    // The template decides the look, not the value: "STR 10, DEX 14" in an ability field splits at
    // the comma and space into two chips, while the same text in another field stays one line.
    if (field && field->type == quick_insert::StatBlockFieldType::abilityScores) {
      auto* block = new QWidget(body_);
      block->setObjectName(QStringLiteral("abilityRow"));
      auto* blockColumn = new QVBoxLayout(block);
      blockColumn->setContentsMargins(0, 0, 0, 0);
      blockColumn->setSpacing(4);
      auto* title = linksLabel(label, theme_.textTheme.bodyMedium, s.onSurface, block, QFont::Bold);
      title->setObjectName(QStringLiteral("rowLabel"));
      blockColumn->addWidget(title);
      auto* items = new QWidget(block);
      auto* flow = new FlowLayout(items, 6, 6);
      for (const QString& item : value.split(QStringLiteral(", "))) flow->addWidget(linksChip({}, item, theme_, items));
      blockColumn->addWidget(items);
      rows->addWidget(block);
      continue;
    }
    auto* row = new QWidget(body_);
    row->setObjectName(QStringLiteral("entryRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* title = linksLabel(label, theme_.textTheme.bodyMedium, s.onSurface, row, QFont::Bold);
    title->setObjectName(QStringLiteral("rowLabel"));
    // The same width in each row lines the values up in one column.
    title->setFixedWidth(140);
    title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(title, 0, Qt::AlignTop);
    auto* text = linksLabel(value, theme_.textTheme.bodyMedium, s.onSurfaceVariant, row);
    text->setObjectName(QStringLiteral("rowValue"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(text, 1);
    rows->addWidget(row);
  }
}

// isHidden tells whether the chip itself was hidden, so the answer is right even while the card is
// not on screen.
QString StatBlockSection::systemChip() const { return chip_->isHidden() ? QString() : chip_->text(); }

// Reads the text back from the widgets in the order they were made. A plain row gives "Label:
// value" and an ability row "Label: first | second".
QStringList StatBlockSection::rows() const {
  QStringList out;
  for (QWidget* row : body_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const auto* label = row->findChild<QLabel*>(QStringLiteral("rowLabel"));
    if (!label) continue;
    if (row->objectName() == QLatin1String("abilityRow")) {
      QStringList items;
      for (const QLabel* item : row->findChildren<QLabel*>(QStringLiteral("chipText"))) items << item->text();
      out << label->text() + QStringLiteral(": ") + items.join(QStringLiteral(" | "));
    } else {
      // refresh gives each entry row with a label a value label as well, so the search finds one.
      out << label->text() + QStringLiteral(": ") + row->findChild<QLabel*>(QStringLiteral("rowValue"))->text();
    }
  }
  return out;
}

// Opens the dialog only for a system that is known and has a template. Nothing is stored here;
// that happens in the callback once the dialog gives a result.
void StatBlockSection::editStatBlock() {
  const std::optional<Json> data = statBlockDataOf(current_().customFields);
  if (!data || !services_.statBlockDialog) return;
  const Json* systemValue = jsonFind(*data, "_system");
  const QString systemName = systemValue && systemValue->is_string() ? valueText(*systemValue) : QString();
  const std::optional<quick_insert::StatBlockSystem> system = quick_insert::systemFromName(systemName);
  if (!system || !quick_insert::templateForSystem(*system)) return;
  StatBlockDialogRequest request;
  request.system = systemName;
  // The entries go over whole, with the system and the name that the rows leave out.
  for (auto it = data->begin(); it != data->end(); ++it) {
    request.values.insert(QString::fromStdString(it.key()), valueText(it.value()));
  }
  if (services_.characters) {
    auto all = services_.characters->getCharacters(projectId_.toStdString());
    // A failed read opens the dialog without characters.
    if (all) request.characters = std::move(all).value();
  }
  request.initialLinkedCharacterId = current_().id;
  const QPointer<StatBlockSection> self(this);
  services_.statBlockDialog(this, request, [self](std::optional<StatBlockDialogResult> result) {
    // No result means no change. The card may also have been destroyed while the dialog was open.
    if (!self || !result) return;
    // The record is read again now instead of reusing the one from before the dialog, so changes
    // made in between are not overwritten.
    CharacterEntity changed = self->current_();
    // The other custom fields are kept and just the stat block is replaced. If the stored value is
    // not an object, a new one is started, since a key can't be set on it.
    Json fields = changed.customFields.is_object() ? changed.customFields : Json::object();
    fields["statBlockData"] = result->statBlockData;
    self->onUpdate_(changed.copyWith({.customFields = std::move(fields)}));
    // Comes after onUpdate_ because it reads through current_ again; the new rows show only if the
    // update has reached that record by then.
    self->refresh();
  });
}

// Asks first, then removes the stat block key and leaves the other custom fields. The following
// refresh hides the card once the record has no stat block.
void StatBlockSection::unlinkStatBlock() {
  auto* dialog = new LinksDialog(QStringLiteral("unlinkStatBlockDialog"), QStringLiteral("Unlink Stat Block"), theme_);
  dialog->body()->addWidget(linksLabel(
      QStringLiteral("Remove the stat block data from this character? Any stat block in documents will be unaffected."),
      theme_.textTheme.bodyMedium, theme_.colorScheme.onSurfaceVariant, dialog));
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  connect(dialog->addTextButton(QStringLiteral("Unlink")), &QPushButton::clicked, dialog, &QDialog::accept);
  const QPointer<StatBlockSection> self(this);
  connect(dialog, &QDialog::accepted, this, [self] {
    if (!self) return;
    // Read on confirmation, not when the dialog opens, so it works on the record's latest state.
    CharacterEntity changed = self->current_();
    Json fields = changed.customFields.is_object() ? changed.customFields : Json::object();
    fields.erase("statBlockData");
    self->onUpdate_(changed.copyWith({.customFields = std::move(fields)}));
    self->refresh();
  });
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
}

// Asks for a name and creates a new character from parts of this one. The present character is not
// changed, and neither is this card.
void StatBlockSection::createVariant() {
  auto* dialog = new LinksDialog(QStringLiteral("createVariantDialog"), QStringLiteral("Create Variant"), theme_);
  auto* field = new QLineEdit(dialog);
  field->setObjectName(QStringLiteral("variantName"));
  field->setAccessibleName(QStringLiteral("Variant Name"));
  field->setPlaceholderText(QStringLiteral("e.g., Adult Dragon, Level 10 version"));
  auto* caption = linksLabel(QStringLiteral("Variant Name"), theme_.textTheme.labelMedium,
                             theme_.colorScheme.onSurfaceVariant, dialog);
  dialog->body()->addWidget(caption);
  dialog->body()->addWidget(field);
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  connect(dialog->addFilledButton(QStringLiteral("Create")), &QPushButton::clicked, dialog, &QDialog::accept);
  // Enter in the name field does the same as the Create button.
  connect(field, &QLineEdit::returnPressed, dialog, &QDialog::accept);
  const QPointer<StatBlockSection> self(this);
  // The field belongs to the dialog, which still exists while it emits accepted, so reading it
  // here is valid.
  connect(dialog, &QDialog::accepted, this, [self, field] {
    const QString name = field->text().trimmed();
    // A name of nothing but spaces is empty after trimming, and no variant is created.
    if (!self || name.isEmpty() || !self->services_.characters) return;
    const CharacterEntity& parent = self->current_();
    CharacterEntity variant;
    variant.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    variant.projectId = self->projectId_.toStdString();
    variant.name = name.toStdString();
    // The story fields are copied, so later edits of one character do not reach the other. The
    // parent's custom fields are not, so a variant starts without a stat block, and its role is
    // supporting whatever the parent's is.
    variant.backstory = parent.backstory;
    variant.motivation = parent.motivation;
    variant.internalNeed = parent.internalNeed;
    variant.flaw = parent.flaw;
    variant.fear = parent.fear;
    variant.lie = parent.lie;
    variant.truth = parent.truth;
    variant.arc = parent.arc;
    variant.ghostWound = parent.ghostWound;
    // These two keys tie the variant to its parent. The name is the one the parent has at this
    // moment.
    variant.customFields = Json{{"parentCharacterId", parent.id}, {"parentCharacterName", parent.name}};
    variant.role = CharacterRole::supporting;
    // Both times come from one call, so a new variant has exactly equal times.
    variant.createdAt = variant.updatedAt = DateTime::now();
    auto created = self->services_.characters->createCharacter(variant);
    if (!created) {
      showAppErrorSnackBar(self, ErrorInfo(QString::fromStdString(created.error().message())),
                           QStringLiteral("Failed to create variant"));
      return;
    }
    showAppSnackBar(self, QStringLiteral("Variant \"%1\" created").arg(name), SnackBarLevel::success);
  });
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
  field->setFocus();
}

// --- variants ---

VariantsSection::VariantsSection(const CharacterEntity& character, std::shared_ptr<CharacterRepository> characters,
                                 const ThemeData& theme, QWidget* parent)
    : QFrame(parent) {
  // The rows are made here and nowhere else, so a variant created later appears when the section
  // is built anew.
  setObjectName(QStringLiteral("variantsCard"));
  styleLinksCard(this, theme);
  std::vector<CharacterEntity> variants;
  if (characters) {
    auto read = characters->getVariants(character.id);
    // A failed read shows no card, as an empty one.
    if (read) variants = std::move(read).value();
  }
  // Hidden before the early return, so a character without variants gets no empty card; show() at
  // the end brings it back when there are rows.
  hide();
  if (variants.empty()) return;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(4);
  column->addWidget(linksCardHeader(QStringLiteral("fork_right"), QStringLiteral("Variants"), theme, this));
  const ColorScheme& s = theme.colorScheme;
  for (const CharacterEntity& v : variants) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("variantRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(16);
    auto* glyph = new QLabel(row);
    glyph->setPixmap(formIcon(QStringLiteral("person_outline"), s.onSurfaceVariant, 24).pixmap(24, 24));
    line->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(linksLabel(QString::fromStdString(v.name), theme.textTheme.bodyLarge, s.onSurface, row));
    const Json* block = jsonFind(v.customFields, "statBlockData");
    // Any value except null counts as a stat block here.
    const bool hasBlock = block && !block->is_null();
    if (hasBlock) {
      texts->addWidget(linksLabel(QStringLiteral("Has stat block"), theme.textTheme.bodySmall, s.onSurfaceVariant, row));
    }
    line->addLayout(texts, 1);
    column->addWidget(row);
    // Keeps the row as text for rows(), for example "Adult Dragon (Has stat block)".
    rows_ << QString::fromStdString(v.name) + (hasBlock ? QStringLiteral(" (Has stat block)") : QString());
  }
  show();
}

QStringList VariantsSection::rows() const { return rows_; }

// --- boards ---

BoardsSection::BoardsSection(const CharacterEntity& character, QString projectId,
                             std::shared_ptr<idea_boards::IdeaBoardRepository> boards, const ThemeData& theme,
                             QWidget* parent)
    : QFrame(parent),
      characterId_(character.id),
      projectId_(projectId.toStdString()),
      boards_(std::move(boards)),
      theme_(theme) {
  // The name comes before the styling because the style rule is bound to it.
  setObjectName(QStringLiteral("boardsCard"));
  styleLinksCard(this, theme_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 8, 16);
  column->setSpacing(8);
  auto* header = linksCardHeader({}, QStringLiteral("Idea Boards"), theme_, this);
  add_ = new IconButton(QStringLiteral("add"), false, QStringLiteral("Link a board"), theme_, header);
  add_->setObjectName(QStringLiteral("linkBoard"));
  connect(add_, &QAbstractButton::clicked, this, &BoardsSection::attachBoard);
  header->layout()->addWidget(add_);
  column->addWidget(header);
  empty_ = linksEmptyText(QStringLiteral("No linked idea boards. Click + to link one."), theme_, this);
  column->addWidget(empty_);
  chips_ = new QWidget(this);
  chips_->setObjectName(QStringLiteral("boardChips"));
  // Given the widget as its parent, the layout attaches itself to it; showChips reaches it later
  // through chips_->layout().
  new FlowLayout(chips_, 8, 8);
  column->addWidget(chips_);
  loadLinkedBoards();
}

// Takes the links from the repository instead of changing linked_ by hand, so the chips show what
// is stored. Without a repository the list stays empty and the hint shows.
void BoardsSection::loadLinkedBoards() {
  if (!boards_) {
    showChips();
    return;
  }
  auto read = boards_->getBoardsForEntity("character", characterId_);
  // A failed read keeps the list shown.
  if (read) linked_ = std::move(read).value();
  showChips();
}

// Shows either the hint or the chips, never both, and builds the chips anew each time.
void BoardsSection::showChips() {
  clearLinksChildren(chips_);
  auto* flow = chips_->layout();
  empty_->setVisible(linked_.empty());
  chips_->setVisible(!linked_.empty());
  const QPointer<BoardsSection> self(this);
  for (const idea_boards::IdeaBoardEntity& board : linked_) {
    // The handler needs its own copy of the id, because linked_ is replaced while the unlinking it
    // starts is still running.
    const std::string id = board.id;
    flow->addWidget(linksChip(QStringLiteral("collections"), QString::fromStdString(board.title), theme_, chips_,
                              [self, id] {
                                if (self) self->unlinkBoard(id);
                              }));
  }
}

// Offers the project's boards that are not linked yet. With boards A, B and C and B linked, the
// dialog lists A and C.
void BoardsSection::attachBoard() {
  if (!boards_) return;
  auto all = boards_->getBoards(projectId_);
  // A failed read, like a failed link, tells the writer nothing.
  if (!all) return;
  std::vector<idea_boards::IdeaBoardEntity> remaining;
  for (idea_boards::IdeaBoardEntity& board : all.value()) {
    const bool linked = std::any_of(linked_.begin(), linked_.end(),
                                    [&](const idea_boards::IdeaBoardEntity& b) { return b.id == board.id; });
    // Moving is fine here, since the read result is not used after this loop.
    if (!linked) remaining.push_back(std::move(board));
  }
  // Covers both a project without boards and one whose boards are all linked.
  if (remaining.empty()) {
    showAppSnackBar(this, QStringLiteral("No boards available to link."));
    return;
  }
  auto* dialog = new LinksDialog(QStringLiteral("linkBoardDialog"), QStringLiteral("Link Idea Board"), theme_);
  auto* list = new QWidget;
  auto* options = new QVBoxLayout(list);
  options->setContentsMargins(0, 0, 0, 0);
  options->setSpacing(0);
  const ColorScheme& s = theme_.colorScheme;
  const QPointer<BoardsSection> self(this);
  for (const idea_boards::IdeaBoardEntity& board : remaining) {
    auto* option = new QToolButton(list);
    option->setObjectName(QStringLiteral("boardOption"));
    option->setText(QString::fromStdString(board.title));
    option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    option->setMinimumHeight(44);
    option->setCursor(Qt::PointingHandCursor);
    option->setStyleSheet(QStringLiteral("QToolButton { border: none; text-align: left; padding: 6px 8px;"
                                         " color: %1; background: transparent; }"
                                         "QToolButton:hover { background: %2; border-radius: 8px; }")
                              .arg(s.onSurface.name(), s.surfaceContainerHigh.name()));
    // The board is captured by value, because remaining ends with this method while the dialog may
    // still be open.
    connect(option, &QToolButton::clicked, dialog, [dialog, self, board] {
      // One click both chooses and closes; there is no separate button to confirm.
      dialog->accept();
      if (!self) return;
      auto linked = self->boards_->createLink(board.id, self->characterId_, "character", board.projectId);
      // The new chip comes from reading the links again, so it appears only after the link was
      // stored.
      if (linked) self->loadLinkedBoards();
    });
    options->addWidget(option);
  }
  // A long list scrolls inside the dialog.
  auto* scroll = new QScrollArea(dialog);
  scroll->setObjectName(QStringLiteral("boardOptions"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(list);
  // Must come after setWidget, which turns the list's background filling on; with both fills off
  // the dialog's own background shows through.
  list->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setMinimumWidth(280);
  // Measured after the options were added. With options 44 pixels high, five take 220 and fit,
  // while ten would need 440 and scroll within 360.
  scroll->setFixedHeight(std::min(list->sizeHint().height(), 360));
  dialog->body()->addWidget(scroll);
  connect(dialog->addTextButton(QStringLiteral("Cancel")), &QPushButton::clicked, dialog, &QDialog::reject);
  applyResponsiveDialogConstraints(dialog, this);
  projects::showHomeDialog(this, dialog, theme_);
}

// Removes the link between the board and this character, not the board. When the removal fails,
// the chips stay as they are.
void BoardsSection::unlinkBoard(const std::string& boardId) {
  if (!boards_) return;
  if (boards_->deleteLinkByEntity(boardId, "character", characterId_)) loadLinkedBoards();
}

}  // namespace tellwick::characters
