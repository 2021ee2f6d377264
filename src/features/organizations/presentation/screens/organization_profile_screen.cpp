/*
 * Shows one organization in five tabs and lets the user edit it in place. stored_ is the record on
 * display: initControllers copies it into the editors, applyMode copies the editors' text into the
 * view labels, and saveChanges reads the editors back into stored_ and hands that to onSave.
 * Records from outside arrive through setOrganization and replace the text only by way of
 * acceptRemoteVersion. The rows must be built before the editors are filled, and the editors
 * filled before applyMode runs.
 */
#include "features/organizations/presentation/screens/organization_profile_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <chrono>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/profile_frame.h"
#include "features/organizations/presentation/widgets/module_id_card.h"
#include "features/organizations/presentation/widgets/qob_organization_section.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"

namespace tellwick::organizations {

namespace {

using Field = OrganizationProfileScreen::Field;

// The line count also picks the editor: 1 gives a single-line field, any other number a multi-line
// box of that height.
struct FieldLook {
  const char* label;
  const char* icon;
  int lines;
  const char* hint;
};

// In the order of Field.
constexpr FieldLook kFieldLooks[OrganizationProfileScreen::kFieldCount] = {
    {"Name", "account_balance", 1, ""},
    {"Full Name", "badge", 1, "Full formal name of the organization"},
    {"Aliases", "label", 1, "Comma-separated alternate names"},
    {"Motto", "format_quote", 1, "Guiding motto or slogan"},
    {"Founded", "event", 1, ""},
    {"Dissolved", "event_busy", 1, ""},
    {"Description", "description", 4, ""},
    {"Public Agenda", "campaign", 3, "Stated goals and mission"},
    {"Hierarchy", "account_tree", 4, "How the organization is structured"},
    {"Titles & Roles", "military_tech", 4, "Ranks, responsibilities, positions"},
    {"Membership", "group_add", 4, "Requirements, recruitment, aesthetics"},
    {"Resources", "savings", 4, "Assets, wealth, equipment, holdings"},
    {"History", "history", 4, ""},
    {"Culture", "emoji_symbols", 4, "Beliefs, customs, traditions"},
    {"Philosophy", "psychology", 4, "How they operate, lines & limits"},
    {"Secrets", "lock", 4, ""},
    {"Notes", "note", 3, ""},
};

// The choices of the type list, in the order shown. A type missing here could not be picked,
// though a stored one would still get its label in view mode.
constexpr OrganizationType kTypes[] = {
    OrganizationType::guild,    OrganizationType::faction,  OrganizationType::government, OrganizationType::military,
    OrganizationType::religious, OrganizationType::criminal, OrganizationType::merchant,  OrganizationType::academic,
    OrganizationType::secret,   OrganizationType::family,   OrganizationType::tribe,      OrganizationType::other};

// Two captions for each tab. The position in the table is the tab's index, so the entries must
// follow the order of the addTab calls in the constructor.
struct TabLabels {
  const char* wide;
  const char* mobile;
};
constexpr TabLabels kTabLabels[] = {{"Overview", "Overview"},
                                    {"Structure", "Structure"},
                                    {"Culture & History", "Culture"},
                                    {"Links", "Links"},
                                    {"Cross-References", "Cross-Refs"}};

// Absent and empty both show as empty text; clearable turns that back into an absent value on
// saving.
QString optionalText(const std::optional<std::string>& value) {
  return value ? QString::fromStdString(*value) : QString();
}

// An emptied field clears the stored value.
std::optional<std::optional<std::string>> clearable(const QString& text) {
  // The result is an outer optional that is set and holds an empty one, which means "clear". A
  // bare std::nullopt would mean "not given" and keep the old text. Only truly empty text clears;
  // a single space is stored.
  if (text.isEmpty()) return std::optional<std::string>{};
  return std::optional<std::string>{text.toStdString()};
}

QLabel* profileIcon(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(formIcon(name, color, size).pixmap(size, size));
  label->setFixedSize(size, size);
  return label;
}

// Set on the whole screen, so it reaches every line and text box below it. The third colour serves
// both the selection and the focus border.
QString outlinedFieldStyle(const ColorScheme& s) {
  return QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; color: %1; border: 1px solid %2;"
                        " border-radius: 4px; padding: 8px; selection-background-color: %3; }"
                        "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %3; }")
      .arg(s.onSurface.name(), s.outline.name(), s.primary.name());
}

}  // namespace

// The widgets of one field. Both forms exist from the start and applyMode only switches their
// visibility. buildFieldRow sets exactly one of line and multi, and the other stays null, which is
// how the accessors tell them apart. The pointers own nothing, as Qt parents delete the widgets.
struct OrganizationProfileScreen::FieldRow {
  Field field;
  QLineEdit* line = nullptr;
  QPlainTextEdit* multi = nullptr;
  QWidget* editRow = nullptr;
  QWidget* viewRow = nullptr;
  QLabel* viewText = nullptr;
};

// Splits at commas, trims each part and drops empty ones: "Red Hand, , The Hand " gives "Red Hand"
// and "The Hand". Repeated aliases are kept, and an alias that itself contains a comma comes back
// as two.
std::vector<std::string> parseAliases(const QString& text) {
  std::vector<std::string> out;
  for (const QString& alias : text.split(QLatin1Char(','))) {
    const QString trimmed = alias.trimmed();
    if (!trimmed.isEmpty()) out.push_back(trimmed.toStdString());
  }
  return out;
}

// The first eight characters, or the whole id when it is shorter.
QString shortId(const std::string& id) { return QString::fromStdString(id).left(8); }

// theme_ is made from the member services_, not from the parameter, which has been moved from by
// then. services_ must therefore be declared before theme_ in the class.
OrganizationProfileScreen::OrganizationProfileScreen(OrganizationEntity organization,
                                                     std::vector<OrganizationEntity> allOrganizations, bool isTtrpg,
                                                     OrganizationProfileServices services, QWidget* parent)
    : QWidget(parent),
      stored_(std::move(organization)),
      all_(std::move(allOrganizations)),
      isTtrpg_(isTtrpg),
      services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  setObjectName(QStringLiteral("organizationProfile"));
  // Gives the accept hook a valid record to take even before another version has arrived.
  newest_ = stored_;
  SyncConflictHooks hooks;
  // The hooks read the members when they are called rather than copying them now, because stored_
  // and unsaved_ change with every save and every accepted version.
  hooks.syncEntityId = [this] { return QString::fromStdString(stored_.id); };
  hooks.syncEntityDisplayName = [this] { return QString::fromStdString(stored_.name); };
  hooks.syncEntityUpdatedAt = [this] { return stored_.updatedAt; };
  hooks.acceptRemoteVersion = [this] { acceptRemoteVersion(newest_); };
  hooks.hasUnsavedChanges = [this] { return unsaved_; };
  hooks.reportConflict = services_.reportConflict;
  sync_ = std::make_unique<SyncConflictMixin>(this, QStringLiteral("organizations"), std::move(hooks));
  setAccessibleName(QStringLiteral("Organization profile"));
  // A plain QWidget subclass does not paint a stylesheet background by itself, so the surface
  // colour comes from the palette.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, theme_.colorScheme.surface);
  setPalette(pal);
  setStyleSheet(outlinedFieldStyle(theme_.colorScheme));

  // The rows need their final size before any tab is built, because buildFieldRow indexes straight
  // into them.
  rows_.resize(kFieldCount);
  for (int i = 0; i < kFieldCount; ++i) rows_[i].field = static_cast<Field>(i);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The header, tabs and column the sibling profiles share.
  frame_ = new ProfileFrame(theme_, this);
  buildAppBar();
  tabs_ = frame_->tabBar();
  tabs_->setObjectName(QStringLiteral("organizationTabs"));
  pages_ = frame_->pages();

  const ColorScheme& s = theme_.colorScheme;
  const auto label = [](int i) { return projects::buttonLabel(QLatin1String(kTabLabels[i].wide)); };
  // Every field must be placed in one tab, since initControllers and applyMode walk all the rows
  // and use their widgets. This tab takes three fields here and five more inside buildTab, the
  // next one four and the third five, which makes 17.
  frame_->addTab(buildTab({Field::name, Field::fullName, Field::aliases}, true, true), label(0));
  frame_->addTab(buildTab({Field::hierarchy, Field::titlesAndRoles, Field::membership, Field::resources}, false,
                          false),
                 label(1));
  frame_->addTab(buildTab({Field::history, Field::culture, Field::philosophy, Field::secrets, Field::notes}, false,
                          false),
                 label(2));
  {
    // Only the empty container is made here; rebuildLinks fills its column, now and after each
    // change.
    linksContent_ = new QWidget;
    linksContent_->setObjectName(QStringLiteral("organizationLinks"));
    linksColumn_ = new QVBoxLayout(linksContent_);
    linksColumn_->setContentsMargins(16, 16, 16, 16);
    linksColumn_->setSpacing(8);
    frame_->addTab(ProfileFrame::scrollingColumn(linksContent_, pages_), label(3));
  }
  {
    // Both a missing factory and one that returns null lead to the placeholder. The tab is added
    // either way, so the indexes used for kTabLabels stay right.
    QWidget* refs = services_.crossReferences ? services_.crossReferences(stored_.id, pages_) : nullptr;
    if (!refs) {
      auto* none = new QLabel(QStringLiteral("No cross-references yet"), pages_);
      none->setAlignment(Qt::AlignCenter);
      projects::styleLabel(none, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
      refs = none;
    }
    frame_->addTab(refs, label(4));
  }
  column->addWidget(frame_, 1);

  // The editors are filled first because applyMode takes the view texts from them and hides the
  // rows whose text is empty.
  initControllers();
  rebuildLinks();
  applyMode();
  updateTabLabels();
}

// Defined here because FieldRow is complete only in this file, and destroying the rows needs the
// complete type.
OrganizationProfileScreen::~OrganizationProfileScreen() = default;

void OrganizationProfileScreen::buildAppBar() {
  back_ = frame_->backButton();
  back_->setObjectName(QStringLiteral("organizationBack"));
  // Goes through requestLeave rather than straight to onLeave, so unsaved edits are taken into
  // account.
  connect(back_, &QAbstractButton::clicked, this, [this] { requestLeave(services_.onLeave); });
  title_ = frame_->title();
  title_->setObjectName(QStringLiteral("organizationTitle"));
  edit_ = new IconButton(QStringLiteral("edit"), false, QStringLiteral("Edit"), theme_, this);
  edit_->setObjectName(QStringLiteral("organizationEdit"));
  connect(edit_, &QAbstractButton::clicked, this, &OrganizationProfileScreen::toggleEdit);
  // In edit mode the save key does what the Save button does.
  auto* saveKey = new QShortcut(QKeySequence::Save, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  connect(saveKey, &QShortcut::activated, this, [this] {
    // Outside edit mode the key does nothing; without this check it would switch editing on.
    if (editing_) toggleEdit();
  });
  frame_->addAction(edit_);
}

// Adds the given fields in order, then the optional blocks. The type block brings motto, the two
// dates side by side, description and public agenda with it. Ask for each block in one tab only,
// as the type widgets and the module host are single members that a second call would overwrite.
QWidget* OrganizationProfileScreen::buildTab(std::initializer_list<Field> fields, bool withType, bool withModule) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);
  for (Field f : fields) column->addWidget(buildFieldRow(f, content));
  if (withType) {
    column->addWidget(buildTypeRow(content));
    column->addWidget(buildFieldRow(Field::motto, content));
    auto* dates = new QWidget(content);
    auto* pair = new QHBoxLayout(dates);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(16);
    pair->addWidget(buildFieldRow(Field::founded, dates), 1);
    pair->addWidget(buildFieldRow(Field::dissolved, dates), 1);
    column->addWidget(dates);
    column->addWidget(buildFieldRow(Field::description, content));
    column->addWidget(buildFieldRow(Field::publicAgenda, content));
  }
  if (withModule) {
    // Stays empty until rebuildModuleSection fills it, and its layout is what that method clears
    // each time.
    qobHost_ = new QWidget(content);
    auto* host = new QVBoxLayout(qobHost_);
    host->setContentsMargins(0, 0, 0, 0);
    column->addWidget(qobHost_);
  }
  // Takes up the spare height, so the visible rows stay together at the top when empty ones are
  // hidden.
  column->addStretch(1);
  return ProfileFrame::scrollingColumn(content, pages_);
}

// Builds the reading and the editing form of one field under a common holder and records the
// widgets in the field's row.
QWidget* OrganizationProfileScreen::buildFieldRow(Field field, QWidget* parent) {
  const ColorScheme& s = theme_.colorScheme;
  const FieldLook& look = kFieldLooks[static_cast<int>(field)];
  FieldRow& row = rows_[static_cast<int>(field)];
  const QString label = QString::fromUtf8(look.label);
  const QString icon = QLatin1String(look.icon);
  auto* holder = new QWidget(parent);
  auto* stack = new QVBoxLayout(holder);
  stack->setContentsMargins(0, 0, 0, 0);

  row.viewRow = new QWidget(holder);
  auto* view = new QVBoxLayout(row.viewRow);
  view->setContentsMargins(0, 0, 0, 0);
  view->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(profileIcon(icon, s.primary, 18, row.viewRow));
  auto* caption = new QLabel(label, row.viewRow);
  projects::styleLabel(caption, theme_.textTheme.labelSmall, s.onSurfaceVariant);
  head->addWidget(caption, 1);
  view->addLayout(head);
  row.viewText = new QLabel(row.viewRow);
  projects::styleLabel(row.viewText, theme_.textTheme.bodyLarge, s.onSurface);
  row.viewText->setWordWrap(true);
  row.viewText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  view->addWidget(row.viewText);
  stack->addWidget(row.viewRow);

  row.editRow = new QWidget(holder);
  auto* edit = new QVBoxLayout(row.editRow);
  edit->setContentsMargins(0, 0, 0, 0);
  edit->setSpacing(4);
  auto* editCaption = new QLabel(label, row.editRow);
  projects::styleLabel(editCaption, theme_.textTheme.labelSmall, s.onSurfaceVariant);
  edit->addWidget(editCaption);
  const QString hint = QString::fromUtf8(look.hint);
  if (look.lines == 1) {
    row.line = new QLineEdit(row.editRow);
    row.line->setAccessibleName(label);
    row.line->setPlaceholderText(hint);
    row.line->addAction(formIcon(icon, s.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
    // This signal also fires when the program sets the text; markChanged tells the two apart by
    // filling_.
    connect(row.line, &QLineEdit::textChanged, this, [this] { markChanged(); });
    edit->addWidget(row.line);
  } else {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    // QPlainTextEdit has no leading action like the one used above, so the icon stands beside the
    // box.
    line->addWidget(profileIcon(icon, s.onSurfaceVariant, 20, row.editRow), 0, Qt::AlignTop);
    row.multi = new QPlainTextEdit(row.editRow);
    row.multi->setAccessibleName(label);
    row.multi->setPlaceholderText(hint);
    // Tab moves to the next field instead of putting a tab character into the text.
    row.multi->setTabChangesFocus(true);
    const int lineHeight = row.multi->fontMetrics().lineSpacing();
    // With a line spacing of 17 pixels, a field of 4 lines is 17 * 4 + 22 = 90 pixels high. Longer
    // text scrolls inside the box.
    row.multi->setFixedHeight(lineHeight * look.lines + 22);
    connect(row.multi, &QPlainTextEdit::textChanged, this, [this] { markChanged(); });
    line->addWidget(row.multi, 1);
    edit->addLayout(line);
  }
  stack->addWidget(row.editRow);
  return holder;
}

// Type has no Field entry and no FieldRow, so its two forms are kept in members of their own and
// applyMode handles them separately.
QWidget* OrganizationProfileScreen::buildTypeRow(QWidget* parent) {
  const ColorScheme& s = theme_.colorScheme;
  auto* holder = new QWidget(parent);
  auto* stack = new QVBoxLayout(holder);
  stack->setContentsMargins(0, 0, 0, 0);
  typeView_ = new QWidget(holder);
  auto* view = new QVBoxLayout(typeView_);
  view->setContentsMargins(0, 0, 0, 0);
  view->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(profileIcon(QStringLiteral("category"), s.primary, 18, typeView_));
  auto* caption = new QLabel(QStringLiteral("Type"), typeView_);
  projects::styleLabel(caption, theme_.textTheme.labelSmall, s.onSurfaceVariant);
  head->addWidget(caption, 1);
  view->addLayout(head);
  typeViewText_ = new QLabel(typeView_);
  projects::styleLabel(typeViewText_, theme_.textTheme.bodyLarge, s.onSurface);
  view->addWidget(typeViewText_);
  stack->addWidget(typeView_);

  std::vector<DropDownField::Item> items;
  for (OrganizationType t : kTypes) {
    // Each item carries the enum's number, not its place in the list, and the handler below casts
    // it back.
    items.push_back({QString::fromStdString(organizationTypeLabel(t)), static_cast<int>(t)});
  }
  typeField_ = new DropDownField(QStringLiteral("Type"), QStringLiteral("category"), items, holder, false);
  typeField_->setObjectName(QStringLiteral("organizationType"));
  connect(typeField_, &DropDownField::chosen, this, [this](const QVariant& value) {
    // Only the pending choice changes here; stored_.type follows when saveChanges runs.
    selectedType_ = static_cast<OrganizationType>(value.toInt());
    markChanged();
  });
  typeEdit_ = typeField_;
  stack->addWidget(typeField_);
  return holder;
}

// Works only for a field that buildFieldRow has already built; before that both editor pointers
// are null.
QString OrganizationProfileScreen::fieldText(Field field) const {
  const FieldRow& row = rows_[static_cast<int>(field)];
  return row.line ? row.line->text() : row.multi->toPlainText();
}

void OrganizationProfileScreen::setFieldText(Field field, const QString& text) {
  FieldRow& row = rows_[static_cast<int>(field)];
  if (row.line) {
    row.line->setText(text);
  } else {
    row.multi->setPlainText(text);
  }
}

QWidget* OrganizationProfileScreen::fieldEditor(Field field) const {
  const FieldRow& row = rows_[static_cast<int>(field)];
  // The two editor types have no common pointer type of their own, so one side is cast to QWidget
  // for the conditional to compile.
  return row.line ? static_cast<QWidget*>(row.line) : row.multi;
}

QWidget* OrganizationProfileScreen::fieldViewRow(Field field) const { return rows_[static_cast<int>(field)].viewRow; }

QAbstractButton* OrganizationProfileScreen::editButton() const { return edit_; }
QAbstractButton* OrganizationProfileScreen::backButton() const { return back_; }

// Loads stored_ into all the editors, replacing whatever was typed there. The view labels are not
// touched, so a caller changing the record must run applyMode afterwards.
void OrganizationProfileScreen::initControllers() {
  // While this is set, markChanged ignores the change signals that filling the editors causes;
  // otherwise a freshly opened profile would count as edited.
  filling_ = true;
  const OrganizationEntity& o = stored_;
  // In the order of Field. The aliases slot is left empty and filled below, since a list has to be
  // joined first.
  const QString texts[kFieldCount] = {
      QString::fromStdString(o.name), optionalText(o.fullName), {}, optionalText(o.motto),
      optionalText(o.foundingDate), optionalText(o.dissolutionDate), optionalText(o.description),
      optionalText(o.publicAgenda), optionalText(o.hierarchy), optionalText(o.titlesAndRoles),
      optionalText(o.membership), optionalText(o.resources), optionalText(o.history), optionalText(o.culture),
      optionalText(o.philosophy), optionalText(o.secrets), optionalText(o.notes)};
  for (int i = 0; i < kFieldCount; ++i) setFieldText(static_cast<Field>(i), texts[i]);
  QStringList aliases;
  for (const std::string& a : o.aliases) aliases << QString::fromStdString(a);
  // parseAliases undoes this join: "A" and "B" become "A, B" and come back as the same two.
  setFieldText(Field::aliases, aliases.join(QStringLiteral(", ")));
  selectedType_ = o.type;
  typeField_->setCurrentValue(static_cast<int>(o.type));
  filling_ = false;
  title_->setText(QString::fromStdString(o.name));
  rebuildModuleSection();
}

// The flag goes up at the first change and stays up until a save or an accepted version. Text
// typed and then removed again still counts as a change.
void OrganizationProfileScreen::markChanged() {
  if (filling_ || unsaved_) return;
  unsaved_ = true;
}

// Saving comes before the switch and applyMode after it, so the view shows the new values. The
// mode changes even when saving fails; unsaved_ is then set again.
void OrganizationProfileScreen::toggleEdit() {
  if (editing_) saveChanges();
  editing_ = !editing_;
  applyMode();
}

// Gives every field that has an editor, changed or not, so each takes the editor's text. The
// document id is never given and the custom fields only in the case below, so copyWith keeps both.
void OrganizationProfileScreen::saveChanges() {
  OrganizationChanges c;
  c.name = fieldText(Field::name).toStdString();
  c.type = selectedType_;
  c.aliases = parseAliases(fieldText(Field::aliases));
  c.fullName = clearable(fieldText(Field::fullName));
  c.motto = clearable(fieldText(Field::motto));
  c.foundingDate = clearable(fieldText(Field::founded));
  c.dissolutionDate = clearable(fieldText(Field::dissolved));
  c.description = clearable(fieldText(Field::description));
  c.publicAgenda = clearable(fieldText(Field::publicAgenda));
  c.hierarchy = clearable(fieldText(Field::hierarchy));
  c.titlesAndRoles = clearable(fieldText(Field::titlesAndRoles));
  c.membership = clearable(fieldText(Field::membership));
  c.resources = clearable(fieldText(Field::resources));
  c.history = clearable(fieldText(Field::history));
  c.culture = clearable(fieldText(Field::culture));
  c.philosophy = clearable(fieldText(Field::philosophy));
  c.secrets = clearable(fieldText(Field::secrets));
  c.notes = clearable(fieldText(Field::notes));
  // Only a game project's record without a module id gets one here. It is built from the name just
  // typed, since stored_ still holds the old one. Once it is there, later saves leave the custom
  // fields alone, even after a renaming.
  if (isTtrpg_ && !hasFixedModuleId(stored_.customFields)) {
    c.customFields = withFixedModuleId(stored_.customFields, "org", *c.name);
  }
  // No update time is given, so copyWith stamps the current one.
  stored_ = stored_.copyWith(c);
  // stored_ and this flag are settled before onSave runs, so if the callback leads back into
  // setOrganization, the comparison there is with the new record. Without an onSave the edit
  // simply stays in this screen.
  unsaved_ = false;
  title_->setText(QString::fromStdString(stored_.name));
  rebuildModuleSection();
  if (services_.onSave && !services_.onSave(stored_)) {
    // Leaving must still ask, so the edits are not lost.
    unsaved_ = true;
    showAppErrorSnackBar(this, QStringLiteral("Failed to save organization"));
  }
}

// The view texts come from the editors, not from stored_, so edits whose save failed remain
// visible. In view mode an empty field disappears altogether, while edit mode shows every field.
void OrganizationProfileScreen::applyMode() {
  edit_->setIconName(editing_ ? QStringLiteral("check") : QStringLiteral("edit"));
  edit_->setToolTip(editing_ ? QStringLiteral("Save") : QStringLiteral("Edit"));
  edit_->setAccessibleName(edit_->toolTip());
  for (FieldRow& row : rows_) {
    const QString text = fieldText(row.field);
    row.viewText->setText(text);
    row.viewRow->setVisible(!editing_ && !text.isEmpty());
    row.editRow->setVisible(editing_);
  }
  // The type is read from the record, which saveChanges has already updated by the time toggleEdit
  // calls this.
  typeViewText_->setText(QString::fromStdString(organizationTypeLabel(stored_.type)));
  typeView_->setVisible(!editing_);
  typeEdit_->setVisible(editing_);
}

// Replaces the whole section, because it is built from a given record; run it whenever stored_
// changes. It does nothing if no tab was built with a module host.
void OrganizationProfileScreen::rebuildModuleSection() {
  if (!qobHost_) return;
  QLayout* host = qobHost_->layout();
  // takeAt hands the item over without deleting it or its widget, so both are deleted here.
  while (QLayoutItem* item = host->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  host->addWidget(new QobOrganizationSection(stored_, isTtrpg_, theme_, qobHost_));
}

// Builds the Links tab anew from stored_ and all_. The lambdas below capture locals by reference,
// which holds because section calls every item maker before this method returns.
void OrganizationProfileScreen::rebuildLinks() {
  const ColorScheme& s = theme_.colorScheme;
  // The closing stretch is an item without a widget; deleting its null pointer is harmless.
  while (QLayoutItem* item = linksColumn_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  auto header = [&](const QString& text) {
    auto* label = new QLabel(text, linksContent_);
    projects::styleLabel(label, theme_.textTheme.titleSmall, s.primary, 600);
    linksColumn_->addWidget(label);
  };
  auto none = [&](QWidget* flowHost) {
    auto* label = new QLabel(QStringLiteral("None"), flowHost);
    projects::styleLabel(label, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    return label;
  };
  auto orgChip = [&](const OrganizationEntity& o, QWidget* flowHost) -> QWidget* {
    auto* chip = new ChoiceChip(QString::fromStdString(o.name), QStringLiteral("account_balance"), flowHost);
    chip->setObjectName(QStringLiteral("organizationChip"));
    // Copied, because the click comes long after this method has returned and all_ may have been
    // replaced by then.
    const std::string id = o.id;
    connect(chip, &QAbstractButton::clicked, this, [this, id] {
      if (services_.onNavigate) services_.onNavigate(id);
    });
    return chip;
  };
  // Looks the id up in all_ to show a name. An id not found there, such as that of a deleted
  // organization, still gets a label with the full id instead of vanishing.
  auto idChip = [&](const std::string& id, QWidget* flowHost) -> QWidget* {
    const auto found = std::find_if(all_.begin(), all_.end(), [&](const OrganizationEntity& o) { return o.id == id; });
    if (found != all_.end()) return orgChip(*found, flowHost);
    auto* unknown = new QLabel(QStringLiteral("Unknown (%1)").arg(QString::fromStdString(id)), flowHost);
    unknown->setObjectName(QStringLiteral("unknownOrganization"));
    projects::styleLabel(unknown, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
    return unknown;
  };
  // Takes makers rather than finished widgets, because each item needs the flow host as its parent
  // and that is created only here. An empty list shows "None" under its title.
  auto section = [&](const QString& title, const std::vector<std::function<QWidget*(QWidget*)>>& items) {
    header(title);
    auto* flowHost = new QWidget(linksContent_);
    flowHost->setObjectName(title);
    auto* flow = new FlowLayout(flowHost, 8, 8);
    flow->setContentsMargins(0, 0, 0, 8);
    if (items.empty()) {
      flow->addWidget(none(flowHost));
    } else {
      for (const auto& make : items) flow->addWidget(make(flowHost));
    }
    linksColumn_->addWidget(flowHost);
  };
  auto orgIds = [&](const std::vector<std::string>& ids) {
    std::vector<std::function<QWidget*(QWidget*)>> items;
    // The id is copied into the maker, as the list passed in may be a temporary, as it is for the
    // parent.
    for (const std::string& id : ids) items.push_back([&, id](QWidget* h) { return idChip(id, h); });
    return items;
  };
  // No character or location names are at hand here, so these ids appear shortened, with the full
  // id as the tooltip.
  auto plainIds = [&](const std::vector<std::string>& ids) {
    std::vector<std::function<QWidget*(QWidget*)>> items;
    for (const std::string& id : ids) {
      items.push_back([&, id](QWidget* h) -> QWidget* {
        auto* chip = new QLabel(shortId(id), h);
        chip->setObjectName(QStringLiteral("idChip"));
        chip->setToolTip(QString::fromStdString(id));
        chip->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: 8px;"
                                           " padding: 4px 10px; }")
                                .arg(s.onSurfaceVariant.name(), s.outlineVariant.name()));
        return chip;
      });
    }
    return items;
  };

  // Left out entirely without a parent, whereas the sections below always appear.
  if (stored_.parentOrganizationId) section(QStringLiteral("Parent Organization"), orgIds({*stored_.parentOrganizationId}));
  std::vector<std::function<QWidget*(QWidget*)>> subs;
  // Children are not stored on the parent, so they are found by searching for records that point
  // here. If A is shown, B with parent A is listed, but A is skipped even when it names itself as
  // parent.
  for (const OrganizationEntity& o : all_) {
    if (o.parentOrganizationId && *o.parentOrganizationId == stored_.id && o.id != stored_.id) {
      subs.push_back([&, o](QWidget* h) { return orgChip(o, h); });
    }
  }
  section(QStringLiteral("Sub-Organizations"), subs);
  section(QStringLiteral("Allies"), orgIds(stored_.alliedOrganizationIds));
  section(QStringLiteral("Rivals"), orgIds(stored_.rivalOrganizationIds));
  section(QStringLiteral("Leaders"), plainIds(stored_.leaderIds));
  section(QStringLiteral("Members"), plainIds(stored_.memberIds));
  section(QStringLiteral("Headquarters"), plainIds(stored_.headquarterIds));
  section(QStringLiteral("Territory"), plainIds(stored_.territoryIds));
  linksColumn_->addStretch(1);
}

// Takes the latest records from outside. Another version of the same organization goes to the
// conflict check and leaves the editors alone for now; a different organization is shown at once;
// an equal record only refreshes the links.
void OrganizationProfileScreen::setOrganization(const OrganizationEntity& organization,
                                                std::vector<OrganizationEntity> allOrganizations) {
  all_ = std::move(allOrganizations);
  if (organization.id == stored_.id && !(organization == stored_)) {
    // Must be set before the check, because the accept hook loads newest_ and may be called from
    // within it.
    newest_ = organization;
    sync_->checkForSyncConflict(organization.updatedAt);
  } else if (organization.id != stored_.id) {
    acceptRemoteVersion(organization);
  }
  rebuildLinks();
}

// Drops whatever is in the editors in favour of the given record, without asking. stored_ is
// replaced first because the other steps read it, and applyMode comes last because it reads the
// refilled editors. The current mode, view or edit, is kept.
void OrganizationProfileScreen::acceptRemoteVersion(const OrganizationEntity& organization) {
  stored_ = organization;
  initControllers();
  unsaved_ = false;
  rebuildLinks();
  applyMode();
}

// unsaved_ covers both typed changes and a save that failed, so either one counts when leaving.
void OrganizationProfileScreen::requestLeave(std::function<void()> proceed) {
  askBeforeLeavingProfile(this, unsaved_, leaving_, std::move(proceed), theme_);
}

void OrganizationProfileScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateTabLabels();
}

// Runs on every resize, since the captions depend on the width: the third tab reads "Culture &
// History" on a wide screen and "Culture" on a mobile one.
void OrganizationProfileScreen::updateTabLabels() {
  const bool mobile = breakpointOf(this) == Breakpoint::mobile;
  mobileLabels_ = mobile;
  // The count must match both kTabLabels and the number of tabs added in the constructor.
  for (int i = 0; i < 5; ++i) {
    // "&" would mark a shortcut.
    tabs_->setTabText(i, projects::buttonLabel(QLatin1String(mobile ? kTabLabels[i].mobile : kTabLabels[i].wide)));
  }
  // Compact tabs as on the character and location profiles; a narrow bar scrolls.
  tabs_->setUsesScrollButtons(mobile);
  // Each tab keeps its natural width and its full caption, instead of being stretched or cut with
  // an ellipsis.
  tabs_->setExpanding(false);
  tabs_->setElideMode(Qt::ElideNone);
}

}  // namespace tellwick::organizations
