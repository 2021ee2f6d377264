/*
 * Shows and edits one compendium entry held in memory, leaving storage, navigation and tutorials
 * to callbacks in services_. The stored entry sits in document_, its parsed form in meta_ and the
 * edited values in customFields_, which the form reads through a pointer. An edit sets
 * hasChanges_, and that flag decides both whether Save is enabled and whether a later delivery may
 * replace what is on screen. Saving passes title and metadata to onSave, then makes them the new
 * stored state. A free function asks the delete question in a nested event loop.
 */
#include "features/ttrpg/presentation/screens/compendium_profile_screen.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/in_window_dialog.h"
#include "core/widgets/loading_spinner.h"
#include "features/ttrpg/presentation/widgets/forms/compendium_form_table.h"
#include "features/ttrpg/presentation/widgets/shared/ttrpg_form_fields.h"

namespace tellwick::ttrpg {
namespace {

// This fromUtf8 overload reads up to a terminating null, so the label text must be
// null-terminated.
QString profileLabel(CompendiumDocumentType kind) { return QString::fromUtf8(compendiumTypeLabel(kind).data()); }

// Metadata that is absent or does not parse becomes a blank item entry, so the rest of the screen
// has a kind to work with. Two unparsable values therefore compare as the same entry in
// setDocument.
CompendiumDocumentMetadata metadataOrItem(const std::optional<Json>& metadata) {
  if (auto parsed = CompendiumDocumentMetadata::tryParse(metadata)) return *parsed;
  return CompendiumDocumentMetadata{CompendiumDocumentType::item};
}

// The button carries an icon and no text, so the tip doubles as its accessible name.
QToolButton* profileAction(const QString& icon, const QString& tip, const QColor& color, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setIcon(formIcon(icon, color, 22));
  button->setAutoRaise(true);
  return button;
}

}  // namespace

CompendiumProfileScreen::CompendiumProfileScreen(CompendiumProfileDocument document,
                                                 CompendiumProfileScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
  setObjectName(QStringLiteral("compendiumProfile"));
  setFocusPolicy(Qt::StrongFocus);
  // requestDelete calls confirmDelete without testing it, so an unset one has to be filled here.
  if (!services_.confirmDelete) services_.confirmDelete = confirmCompendiumDelete;
  const ThemeData theme = currentAppTheme();
  const ColorScheme& s = theme.colorScheme;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 8);
  back_ = profileAction(QStringLiteral("arrow_back"), QStringLiteral("Back"), s.onSurface, this);
  back_->setObjectName(QStringLiteral("compendiumBack"));
  connect(back_, &QToolButton::clicked, this, [this] {
    if (services_.onBack) services_.onBack();
  });
  bar->addWidget(back_);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("pageTitle"));
  QFont titleFont = title_->font();
  titleFont.setPixelSize(22);
  title_->setFont(titleFont);
  bar->addWidget(title_, 1);
  delete_ = profileAction(QStringLiteral("delete_outline"), QStringLiteral("Delete"), s.onSurfaceVariant, this);
  delete_->setObjectName(QStringLiteral("compendiumDelete"));
  connect(delete_, &QToolButton::clicked, this, &CompendiumProfileScreen::requestDelete);
  bar->addWidget(delete_);
  auto* help = profileAction(QStringLiteral("help_outline"), QStringLiteral("Help"), s.onSurfaceVariant, this);
  help->setObjectName(QStringLiteral("compendiumProfileHelp"));
  connect(help, &QToolButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  bar->addWidget(help);
  bar->addSpacing(8);
  spinner_ = new LoadingSpinner(s.primary, this, 16);
  spinner_->hide();
  bar->addWidget(spinner_);
  save_ = new QPushButton(formIcon(QStringLiteral("save"), s.primary, 18), QStringLiteral("Save"), this);
  save_->setObjectName(QStringLiteral("compendiumSave"));
  connect(save_, &QPushButton::clicked, this, &CompendiumProfileScreen::save);
  bar->addWidget(save_);
  column->addLayout(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  auto* centre = new QHBoxLayout(page);
  auto* content = new QWidget(page);
  content->setMaximumWidth(720);
  centre->addWidget(content, 1);
  // The form is not built here. rebuildForm later inserts it into this layout, between the notice
  // and the closing stretch.
  body_ = new QVBoxLayout(content);
  body_->setContentsMargins(16, 16, 16, 16);
  body_->setSpacing(12);
  body_->addWidget(new QLabel(QStringLiteral("Name"), content));
  name_ = new QLineEdit(content);
  name_->setObjectName(QStringLiteral("compendiumName"));
  name_->setAccessibleName(QStringLiteral("Name"));
  QFont nameFont = name_->font();
  nameFont.setPixelSize(22);
  name_->setFont(nameFont);
  // textEdited fires for typing but not for setText, so filling the field from takeDocument or
  // save does not mark the entry as changed.
  connect(name_, &QLineEdit::textEdited, this, [this] {
    hasChanges_ = true;
    refreshSave();
  });
  body_->addWidget(name_);
  chips_ = new QWidget(content);
  new QHBoxLayout(chips_);
  chips_->layout()->setContentsMargins(0, 0, 0, 0);
  chips_->layout()->setSpacing(8);
  body_->addWidget(chips_);
  notice_ = new QLabel(QStringLiteral("This entry was changed elsewhere. Saving replaces those changes."), content);
  notice_->setObjectName(QStringLiteral("compendiumChangedElsewhere"));
  notice_->setWordWrap(true);
  notice_->hide();
  body_->addWidget(notice_);
  body_->addStretch(1);
  scroll->setWidget(page);
  column->addWidget(scroll, 1);

  // Must come last: it writes to the title, name, chips, notice, form layout, spinner and Save
  // button, which all have to exist by now.
  takeDocument(document);
}

void CompendiumProfileScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Escape and Alt+Left reach the screen before the writer clicks into it.
  QWidget* focused = QApplication::focusWidget();
  // Focus already inside the screen is left where it is, so showing the page again does not pull
  // the cursor out of a field.
  if (!focused || !isAncestorOf(focused)) setFocus(Qt::OtherFocusReason);
  // A widget gets a show event every time it becomes visible again, for example after a page
  // switch. The flag limits the tutorial request to one per screen object.
  if (tutorialAsked_) return;
  tutorialAsked_ = true;
  // The zero timer lets the show event finish first. With this as its context, the call is dropped
  // if the screen is destroyed before the timer fires.
  QTimer::singleShot(0, this, [this] {
    if (services_.showTutorialIfNeeded) services_.showTutorialIfNeeded(this);
  });
}

// Replaces everything on screen with the given entry and discards edits, so setDocument calls it
// only when there are none. customFields_ is set before rebuildForm because the new form reads
// from it.
void CompendiumProfileScreen::takeDocument(const CompendiumProfileDocument& document) {
  document_ = document;
  meta_ = metadataOrItem(document.metadata);
  // Custom fields that are not a JSON object are replaced by an empty one, because onFieldChanged
  // writes by key and that needs an object.
  customFields_ = meta_.customFields.is_object() ? meta_.customFields : Json::object();
  title_->setText(profileLabel(meta_.ymraEntityType));
  name_->setText(document.title);
  hasChanges_ = false;
  notice_->hide();
  rebuildChips();
  rebuildForm();
  refreshSave();
}

// Handles a later delivery in three ways: the same title and metadata just refresh the stored
// copy, a difference without edits reloads the screen, and a difference with edits keeps them and
// shows the notice. The row coming back after a save falls into the first case, since save has
// already put the same values into document_.
void CompendiumProfileScreen::setDocument(const CompendiumProfileDocument& document) {
  const CompendiumDocumentMetadata incoming = metadataOrItem(document.metadata);
  const bool changed = document.title != document_.title || !(incoming == metadataOrItem(document_.metadata));
  if (!changed) {
    // The raw metadata can differ even when the parsed values match, so the newest copy is kept
    // for save to build on.
    document_ = document;
    return;
  }
  if (!hasChanges_) {
    takeDocument(document);
    return;
  }
  // The writer's edits stay; saving then writes them over the other change.
  document_ = document;
  // Only the stored copy has moved on. meta_, the name field and customFields_ still hold the
  // writer's version, and the next save combines them with the newer raw metadata.
  notice_->show();
}

// Rebuilding the form loses no edits, because the values live in customFields_ and not in the
// form. The early return spares a rebuild when the flag is the same.
void CompendiumProfileScreen::setQobSystem(bool qob) {
  if (qob_ == qob) return;
  qob_ = qob;
  rebuildForm();
}

void CompendiumProfileScreen::rebuildChips() {
  QLayout* row = chips_->layout();
  // takeAt hands over the layout item but does not delete its widget, so both are deleted here.
  // The trailing stretch has no widget, and deleting null does nothing.
  while (QLayoutItem* item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const ThemeData theme = currentAppTheme();
  const auto chip = [&](const QString& icon, const QString& text) {
    auto* c = new QWidget(chips_);
    c->setObjectName(QStringLiteral("identityChip"));
    auto* h = new QHBoxLayout(c);
    h->setContentsMargins(8, 4, 8, 4);
    h->addWidget(formIconLabel(icon, 16, c));
    auto* label = new QLabel(text, c);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("chipText"));
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    h->addWidget(label);
    // The selector names the chip itself, so the border is not inherited by the icon and text
    // labels inside it.
    c->setStyleSheet(QStringLiteral("#identityChip { border: 1px solid %1; border-radius: 8px; }")
                         .arg(theme.colorScheme.outlineVariant.name()));
    row->addWidget(c);
  };
  chip(QStringLiteral("fingerprint"), meta_.ymraEntityId.isEmpty() ? QStringLiteral("(no ID)") : meta_.ymraEntityId);
  chip(QStringLiteral("category"), QString::fromUtf8(compendiumTypeEntityType(meta_.ymraEntityType).data()));
  if (meta_.ymraModuleId && !meta_.ymraModuleId->isEmpty()) chip(QStringLiteral("folder"), *meta_.ymraModuleId);
  // QLayout has no addStretch. The cast holds because the constructor gives chips_ a QHBoxLayout.
  static_cast<QHBoxLayout*>(row)->addStretch(1);
}

QStringList CompendiumProfileScreen::chipTexts() const {
  QStringList texts;
  // The object name picks out the text labels and passes over the icon labels. The texts come in
  // the order the chips were created: id, kind, then module if there is one.
  for (QLabel* label : chips_->findChildren<QLabel*>(QStringLiteral("chipText"))) texts << label->text();
  return texts;
}

// Deletes the old form and builds the one for the current kind and game system. Deleting a widget
// also takes it out of its layout, and deleting null on the first call is harmless.
void CompendiumProfileScreen::rebuildForm() {
  delete form_;
  CompendiumFormInputs inputs;
  // The form gets the address of the member, so customFields_ has to be changed in place and must
  // outlive the form. Both hold, as the form is a descendant of this screen.
  inputs.customFields = &customFields_;
  inputs.onFieldChanged = [this](const QString& key, const Json& value) { onFieldChanged(key, value); };
  inputs.searchEntities = [this](const QString& query, const QStringList& kinds, EntitySearchAnswer answer) {
    searchEntities(query, kinds, answer);
  };
  form_ = buildCompendiumForm(meta_.ymraEntityType, qob_, inputs, name_->parentWidget());
  // With label, name, chips and notice at positions 0 to 3, the form goes in at 4 and pushes the
  // stretch to 5. A kind without a form leaves the layout as it is.
  if (form_) body_->insertWidget(body_->indexOf(notice_) + 1, form_);
}

void CompendiumProfileScreen::onFieldChanged(const QString& key, const Json& value) {
  customFields_[key.toStdString()] = value;
  hasChanges_ = true;
  refreshSave();
  // The refresh follows the write, so the form reads the new value from customFields_. The cast
  // gives null for a missing form or one of another class, and then nothing is refreshed.
  if (auto* entryForm = qobject_cast<TtrpgEntryForm*>(form_)) entryForm->refresh();
}

void CompendiumProfileScreen::searchEntities(const QString& query, const QStringList& kinds,
                                             const EntitySearchAnswer& answer) const {
  if (services_.searchEntities) services_.searchEntities(query, kinds, answer);
  else if (answer) answer(EntitySuggestions{});
}

void CompendiumProfileScreen::refreshSave() {
  save_->setEnabled(hasChanges_ && !saving_);
  save_->setVisible(!saving_);
  spinner_->setVisible(saving_);
}

// Writes the entry synchronously through onSave. The saving_ flag turns away a second call while
// the first is running, and a failed write leaves the edits and hasChanges_ as they were, so the
// writer can try again.
void CompendiumProfileScreen::save() {
  if (saving_ || !services_.onSave) return;
  if (auto* entryForm = qobject_cast<TtrpgEntryForm*>(form_); entryForm && !entryForm->readyToSave()) {
    showAppSnackBar(this, QStringLiteral("Fill in the marked fields to save"), SnackBarLevel::error);
    return;
  }
  saving_ = true;
  refreshSave();
  const CompendiumDocumentMetadata saved = meta_.copyWith(customFields_);
  const QString trimmed = name_->text().trimmed();
  // A blank name keeps the stored title: "  Wolf " is saved as "Wolf", while "   " falls back to
  // document_.title.
  const QString title = trimmed.isEmpty() ? document_.title : trimmed;
  const Json metadata = saved.toMetadata(document_.metadata);
  // The callbacks run outside code that could destroy this screen. The guard is checked after each
  // one, before any member is touched again.
  QPointer<CompendiumProfileScreen> self(this);
  const bool written = services_.onSave(title, metadata);
  if (!self) return;
  saving_ = false;
  if (!written) {
    refreshSave();
    showAppErrorSnackBar(this, QStringLiteral("Failed to save"));
    return;
  }
  if (services_.syncLinkedBlocks) services_.syncLinkedBlocks(customFields_);
  if (!self) return;
  // The values just written become the stored state, so setDocument sees no difference when the
  // same row is delivered back.
  meta_ = saved;
  document_.title = title;
  document_.metadata = metadata;
  name_->setText(title);
  hasChanges_ = false;
  // A delivery during the write would still have found hasChanges_ set and shown the notice, so it
  // is cleared along with the flag.
  notice_->hide();
  refreshSave();
  showAppSnackBar(this, profileLabel(meta_.ymraEntityType) + QStringLiteral(" saved"));
}

void CompendiumProfileScreen::requestDelete() {
  if (!services_.confirmDelete(this, document_.title)) return;
  if (services_.onDelete) services_.onDelete();
}

// Returning without calling the base class leaves the event accepted, so parents do not handle it
// too. Left counts only with Alt as its sole modifier; other keys go on to QWidget, which passes
// them up.
void CompendiumProfileScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
    if (services_.onBack) services_.onBack();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CompendiumProfileScreen::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton) {
    if (services_.onBack) services_.onBack();
    return;
  }
  QWidget::mousePressEvent(event);
}

// Blocks the caller in a local event loop until the dialog finishes. The rest of the application
// keeps processing events meanwhile, including deliveries to the screen.
bool confirmCompendiumDelete(QWidget* context, const QString& title) {
  auto* dialog = new QDialog(context);
  dialog->setObjectName(QStringLiteral("compendiumDeleteDialog"));
  dialog->setWindowTitle(QStringLiteral("Delete Entry?"));
  const ThemeData theme = currentAppTheme();
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 24, 24, 16);
  auto* heading = new QLabel(QStringLiteral("Delete Entry?"), dialog);
  QFont f = heading->font();
  f.setPixelSize(22);
  heading->setFont(f);
  column->addWidget(heading);
  auto* text = new QLabel(QStringLiteral("This will permanently delete \"%1\". This action cannot be undone.").arg(title),
                          dialog);
  // The title is the writer's own text. As plain text, a name such as "<b>Orc</b>" is shown
  // literally instead of being read as markup.
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  column->addWidget(text);
  auto* buttons = new QDialogButtonBox(dialog);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  QPushButton* remove = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::AcceptRole);
  remove->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 16px; border-radius: 16px; }")
                            .arg(theme.colorScheme.error.name(), theme.colorScheme.onError.name()));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  column->addWidget(buttons);
  bool confirmed = false;
  QEventLoop loop;
  // Connected before the dialog is shown, so its end cannot be missed. Any result other than
  // Accepted leaves the answer at false.
  QObject::connect(dialog, &QDialog::finished, &loop, [&confirmed, &loop](int code) {
    confirmed = code == QDialog::Accepted;
    loop.quit();
  });
  showInWindowDialog(context, dialog, theme, true);
  loop.exec();
  return confirmed;
}

}  // namespace tellwick::ttrpg
