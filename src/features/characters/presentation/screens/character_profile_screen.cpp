/*
 * Edits one character and writes it to the repository, split between a form that holds an edited
 * copy and a wrapper that loads, watches, saves and deletes the row. The first four tabs read the
 * copy through a getter and send a changed one back to updateCharacter, which marks it unsaved.
 * Save and delete reach the wrapper through callbacks. Versions from the watch go to
 * setStoredCharacter, where the sync check may replace the copy. The wrapper builds the form after
 * the first good load or watch event and keeps that one, so later loads do not throw away edits.
 */
#include "features/characters/presentation/screens/character_profile_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "core/errors/error_sanitizer.h"
#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/utils/app_snack_bar.h"
#include "core/utils/responsive.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "core/widgets/profile_frame.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/characters/presentation/screens/character_links_tab.h"
#include "features/characters/presentation/screens/character_profile_tabs.h"
#include "features/characters/presentation/widgets/qob_character_section.h"
#include "features/organizations/presentation/widgets/module_id_card.h"
#include "features/projects/data/repositories/project_repository.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "features/ttrpg/domain/ymra_slug.h"
#include "platform/log/debug_log.h"

namespace tellwick::characters {

namespace {

// Must match the position of the fifth addTab call in rebuildTabs: the tab is renamed and disabled
// by this index.
constexpr int kCrossReferencesTab = 4;

// The starting copy for a profile without a stored row. It gets a fresh random id and exists in
// memory alone until save() hands it to the wrapper.
CharacterEntity blankCharacter(const QString& projectId) {
  CharacterEntity c;
  c.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  c.projectId = projectId.toStdString();
  c.role = CharacterRole::supporting;
  c.createdAt = DateTime::now();
  c.updatedAt = DateTime::now();
  return c;
}

// A dialog with a title, one line of text and the given buttons.
class ProfileQuestion : public projects::HomeDialog {
 public:
  ProfileQuestion(const QString& objectName, const QString& title, const QString& text, const ThemeData& theme)
      : HomeDialog(theme) {
    setObjectName(objectName);
    setTitle(title);
    auto* message = new QLabel(text, this);
    // The text can hold a character's name, so markup in it, such as "<b>Ann</b>", is shown as
    // typed and not rendered.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    projects::styleLabel(message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    bodyLayout()->addWidget(message);
  }
};

}  // namespace

// The initializers run in the order the members are declared, and the parameters are moved from on
// the way. So editing_ is filled from stored_ and projectId_, the members, and baseUpdatedAt_ from
// the finished editing_. Moving editing_ above them in the class would make it read members that
// are not built yet.
CharacterProfileScreen::CharacterProfileScreen(std::optional<CharacterEntity> stored, QString projectId,
                                               bool isTabletop, CharacterProfileCallbacks callbacks, ThemeData theme,
                                               QWidget* parent)
    : QWidget(parent),
      stored_(std::move(stored)),
      projectId_(std::move(projectId)),
      tabletop_(isTabletop),
      callbacks_(std::move(callbacks)),
      theme_(std::move(theme)),
      editing_(stored_ ? *stored_ : blankCharacter(projectId_)),
      baseUpdatedAt_(editing_.updatedAt) {
  setObjectName(QStringLiteral("characterProfile"));
  // A click on the page takes the keys (Escape leaves); Tab goes to its controls only.
  setFocusPolicy(Qt::ClickFocus);
  // The hooks read the members when they are called, so the check sees the id, name and edits of
  // that moment. sync_ is declared after the state they read and is therefore destroyed before it.
  SyncConflictHooks hooks;
  hooks.syncEntityId = [this] { return QString::fromStdString(editing_.id); };
  hooks.syncEntityDisplayName = [this] { return QString::fromStdString(editing_.name); };
  hooks.syncEntityUpdatedAt = [this] { return baseUpdatedAt_; };
  hooks.acceptRemoteVersion = [this] { acceptRemoteVersion(); };
  hooks.hasUnsavedChanges = [this] { return unsaved_; };
  hooks.reportConflict = callbacks_.reportConflict;
  sync_ = std::make_unique<SyncConflictMixin>(this, QStringLiteral("characters"), std::move(hooks));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The header, tabs and column the sibling profiles share.
  tabs_ = new ProfileFrame(theme_, this);
  tabs_->tabBar()->setObjectName(QStringLiteral("characterProfileTabs"));
  back_ = tabs_->backButton();
  connect(back_, &QAbstractButton::clicked, this, [this] { requestLeave(callbacks_.close); });
  title_ = tabs_->title();
  title_->setObjectName(QStringLiteral("characterProfileTitle"));
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, this);
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (callbacks_.showTutorial) callbacks_.showTutorial(this);
  });
  tabs_->addAction(help_);
  delete_ = new IconButton(QStringLiteral("delete"), false, QStringLiteral("Delete character"), theme_, this);
  connect(delete_, &QAbstractButton::clicked, this, &CharacterProfileScreen::confirmDelete);
  tabs_->addAction(delete_);
  save_ = new IconButton(QStringLiteral("save"), false, QStringLiteral("Save character"), theme_, this);
  connect(save_, &QAbstractButton::clicked, this, &CharacterProfileScreen::save);
  tabs_->addAction(save_);
  // The save key does what the Save button does, wherever the keys are in the profile.
  auto* saveKey = new QShortcut(QKeySequence::Save, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  // The shortcut does not go through the button, so the button's disabled state has to be checked
  // here; otherwise the key would save a profile without edits.
  connect(saveKey, &QShortcut::activated, this, [this] {
    if (save_->isEnabled()) save();
  });
  column->addWidget(tabs_, 1);
  // Both calls need the widgets made above: rebuildTabs fills tabs_, and refreshAppBar writes to
  // title_, delete_ and save_.
  rebuildTabs();
  refreshAppBar();
}

CharacterProfileScreen::~CharacterProfileScreen() = default;

// Throws the pages away and builds them again from editing_. Fields lose their caret and
// selection, so the callers do this when there are no unsaved edits, or when the edits have just
// been replaced by a stored version.
void CharacterProfileScreen::rebuildTabs() {
  const int currentTab = tabs_->count() ? tabs_->currentIndex() : 0;
  // Taking pages out and putting them back moves the current index several times; with signals
  // blocked, listeners do not see those passing values.
  const bool wasBlocked = tabs_->blockSignals(true);
  while (tabs_->count()) {
    QWidget* page = tabs_->widget(0);
    tabs_->removeTab(0);
    // Out of the tree at once, so the fields of the old version are gone.
    page->hide();
    page->setParent(nullptr);
    // Deletion waits for the event loop, so a page whose own handler led to this rebuild is still
    // valid when that handler returns.
    page->deleteLater();
  }
  // The getter returns a reference to the live copy, not a snapshot. A field that changes one
  // value therefore starts from what the other fields have already changed.
  const CharacterGetter current = [this]() -> const CharacterEntity& { return editing_; };
  const CharacterUpdate update = [this](const CharacterEntity& c) { updateCharacter(c); };
  tabs_->addTab(buildOverviewTab(current, update, narrow_, tabletop_, callbacks_.avatars, theme_, tabs_),
                QStringLiteral("Overview"));
  tabs_->addTab(buildPersonalityTab(current, update, narrow_, tabs_), QStringLiteral("Personality"));
  tabs_->addTab(buildArcTab(current, update, narrow_, tabs_), QStringLiteral("Arc"));
  tabs_->addTab(new CharacterLinksTab(current, update, projectId_, callbacks_.links, theme_, tabs_),
                QStringLiteral("Links"));
  // Null when the callback is unset and also when it returns nothing. In both cases an empty page
  // takes the place, so the tab keeps index 4 and is merely disabled.
  QWidget* references = callbacks_.crossReferences
                            ? callbacks_.crossReferences(QString::fromStdString(editing_.id), tabs_)
                            : nullptr;
  tabs_->addTab(references ? references : new QWidget(tabs_),
                narrow_ ? QStringLiteral("Cross-Refs") : QStringLiteral("Cross-References"));
  tabs_->setTabEnabled(kCrossReferencesTab, references != nullptr);
  tabs_->tabBar()->setUsesScrollButtons(narrow_);
  // Stays on the tab the writer was on. If that was Cross-References and it is now disabled, the
  // profile falls back to Overview, index 0.
  tabs_->setCurrentIndex(tabs_->isTabEnabled(currentTab) ? currentTab : 0);
  tabs_->blockSignals(wasBlocked);
  ++tabBuilds_;
}

// Without a stored row the title stays "New Character" whatever name is typed, and there is
// nothing to delete. Save depends on unsaved_ alone, so an untouched new profile cannot be saved.
void CharacterProfileScreen::refreshAppBar() {
  title_->setText(isNew() ? QStringLiteral("New Character") : QString::fromStdString(editing_.name));
  delete_->setVisible(!isNew());
  save_->setEnabled(unsaved_);
}

// Runs on each resize but acts only when the width crosses the mobile breakpoint. narrow_ starts
// as false, so the first resize to a narrow width builds the pages a second time.
void CharacterProfileScreen::applyBreakpoint() {
  const bool narrow = breakpointOf(this) == Breakpoint::mobile;
  if (narrow == narrow_) return;
  narrow_ = narrow;
  tabs_->setTabText(kCrossReferencesTab, narrow_ ? QStringLiteral("Cross-Refs") : QStringLiteral("Cross-References"));
  tabs_->tabBar()->setUsesScrollButtons(narrow_);
  // The pair rows stack or stand side by side; without edits the pages are
  // rebuilt for it, with edits they keep their fields and the caret.
  if (!unsaved_) rebuildTabs();
}

void CharacterProfileScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyBreakpoint();
}

// Gets the keys the focused control left unhandled. Alt+Left must have no other modifier, since
// the modifiers are compared as a whole; Escape counts with any. Returning early keeps the event
// from going on to the parent.
void CharacterProfileScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
    requestLeave(callbacks_.close);
    return;
  }
  QWidget::keyPressEvent(event);
}

// With unsaved edits the Overview page stays as it is and catches up at the next rebuild.
// tabletop_ itself changes at once, so save() already follows the new value.
void CharacterProfileScreen::setTabletop(bool isTabletop) {
  if (isTabletop == tabletop_) return;
  tabletop_ = isTabletop;
  // The Overview tab shows the module card only in tabletop projects.
  if (!unsaved_) rebuildTabs();
}

// Takes the new version into stored_ before anything else, because isNew() and
// acceptRemoteVersion() both read it. A repeated, equal version ends here without a sync check,
// and so does one with another id.
void CharacterProfileScreen::setStoredCharacter(std::optional<CharacterEntity> stored) {
  const std::optional<CharacterEntity> previous = std::exchange(stored_, std::move(stored));
  if (!stored_ || !previous) {
    // A row that went away (or came): the edited copy stays.
    refreshAppBar();
    return;
  }
  if (stored_->id != previous->id || *stored_ == *previous) return;
  sync_->checkForSyncConflict(stored_->updatedAt);
}

// Replaces the edited copy, edits included. The pages are rebuilt after editing_ is set because
// they take their starting values from it. If the row has gone away in the meantime, the edited
// copy is kept.
void CharacterProfileScreen::acceptRemoteVersion() {
  if (!stored_) return;
  editing_ = *stored_;
  baseUpdatedAt_ = editing_.updatedAt;
  unsaved_ = false;
  rebuildTabs();
  refreshAppBar();
}

// Called by the tabs for each change. The pages are not rebuilt, so the field being typed in keeps
// its caret, while the title follows the name. Any call marks the copy unsaved, even if the value
// ends up the same as before.
void CharacterProfileScreen::updateCharacter(const CharacterEntity& character) {
  editing_ = character;
  unsaved_ = true;
  refreshAppBar();
}

// Checks the name, writes a stamped copy and, after success, makes that copy the new base and
// leaves the profile. A name of spaces alone is refused, but spaces around a real name are stored
// as typed.
void CharacterProfileScreen::save() {
  if (QString::fromStdString(editing_.name).trimmed().isEmpty()) {
    showAppSnackBar(this, QStringLiteral("Character name is required"), SnackBarLevel::warning);
    return;
  }
  if (tabletop_) {
    // A stored id that is not a text counts as not fixed, as the card shows it.
    editing_.customFields = organizations::withFixedModuleId(editing_.customFields, moduleIdPrefix(editing_), editing_.name);
  }
  // The new stamp is put on a separate copy. After a failed write editing_ and baseUpdatedAt_
  // still carry the old stamp, and the sync check goes on comparing with the version the edits are
  // based on.
  CharacterEntity toSave = editing_;
  toSave.updatedAt = DateTime::now();
  if (!callbacks_.save || !callbacks_.save(toSave)) return;  // the flag stays set: leaving still asks
  editing_ = toSave;
  // From here on, arriving versions are measured against this save and no longer against the
  // version that first filled the form.
  baseUpdatedAt_ = toSave.updatedAt;
  unsaved_ = false;
  refreshAppBar();
  showAppSnackBar(this, QStringLiteral("Character saved"), SnackBarLevel::success);
  // Comes after unsaved_ is cleared: closing pops the route, and a leave request made then must
  // find nothing to ask about.
  if (callbacks_.close) callbacks_.close();
}

// Opens the question and returns; the delete happens later, in the button's handler. The name
// shown is the one in the edited copy, which may not be saved yet.
void CharacterProfileScreen::confirmDelete() {
  auto* dialog = new ProfileQuestion(
      QStringLiteral("deleteCharacterDialog"), QStringLiteral("Delete Character"),
      QStringLiteral("Are you sure you want to delete \"%1\"?").arg(QString::fromStdString(editing_.name)), theme_);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* remove = dialog->addTextButton(QStringLiteral("Delete"));
  // Added to the sheet the button already has, so the rest of its look stays and just the text
  // colour changes.
  remove->setStyleSheet(remove->styleSheet() + QStringLiteral(" QPushButton { color: %1; }").arg(theme_.colorScheme.error.name()));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  const QPointer<CharacterProfileScreen> self(this);
  // The question may outlive the profile, hence the guarded pointer. The dialog is accepted first
  // because removing the character can close the profile it was opened from.
  connect(remove, &QPushButton::clicked, dialog, [dialog, self] {
    dialog->accept();
    if (self && self->callbacks_.remove) self->callbacks_.remove();
  });
  projects::showHomeDialog(this, dialog, theme_);
}

// The back button and the leave keys pass callbacks_.close, while the wrapper passes on whatever
// it was given as its page guard. Both end in the same question.
void CharacterProfileScreen::requestLeave(std::function<void()> proceed) {
  askBeforeLeavingProfile(this, unsaved_, leaving_, std::move(proceed), theme_, DiscardLook::text);
}

// --- wrapper ---

CharacterProfileWrapper::CharacterProfileWrapper(QString projectId, QString characterId,
                                                 CharacterProfileServices services, QWidget* parent)
    : QWidget(parent),
      projectId_(std::move(projectId)),
      characterId_(std::move(characterId)),
      services_(std::move(services)),
      theme_(currentAppTheme(services_.theme)) {
  // The base class and members are set up by now; theme_ is read from services_, not from the
  // moved parameter, so services_ must stay declared before it.
  setObjectName(QStringLiteral("characterProfileWrapper"));
  setAccessibleName(QStringLiteral("Character"));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, theme_.colorScheme.surface);
  setPalette(pal);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The project type is read first, so the form is built with the right tabletop_ value and need
  // not be rebuilt right after.
  loadProjectType();
  loadCharacter();
  if (services_.characters) {
    const QPointer<CharacterProfileWrapper> self(this);
    watch_ = services_.characters->watchCharacter(characterId_.toStdString())
                 .listen(
                     [self](const std::optional<CharacterEntity>& latest) {
                       // While a load error is on show, events are dropped and the error page
                       // stays. Retry clears the error, after which events count again.
                       if (!self || self->errorText_) return;
                       self->character_ = latest;
                       // An event that arrives before a load has finished is as good as one: it
                       // ends the loading state and lets showCurrent build the form.
                       self->loading_ = false;
                       if (self->screen_) {
                         self->screen_->setStoredCharacter(latest);
                       } else {
                         self->showCurrent();
                       }
                     },
                     [](const std::string& error) {
                       // A watch error leaves the page alone; the form stays usable with the last
                       // version it got.
                       logDebug(QStringLiteral("Character profile watch error: ") + QString::fromStdString(error));
                     });
  }
}

CharacterProfileWrapper::~CharacterProfileWrapper() = default;

void CharacterProfileWrapper::loadProjectType() {
  if (!services_.projects) return;
  // Three things must hold in turn: the read worked, the project exists, and its type is the
  // module type. The order matters, as each step reads the result of the one before.
  auto project = services_.projects->getProjectById(projectId_.toStdString());
  // A failed read is a project that is not a tabletop module.
  tabletop_ = project && project.value() && project.value()->projectType == projects::ProjectType::ttrpgModule;
  if (screen_) screen_->setTabletop(tabletop_);
}

// A read that works but finds no row is not an error: character_ stays empty and the form opens as
// a new character. Also run by Retry, after the flags have been reset.
void CharacterProfileWrapper::loadCharacter() {
  if (!services_.characters) return;
  auto loaded = services_.characters->getCharacter(characterId_.toStdString());
  if (loaded) {
    character_ = loaded.value();
    errorText_.reset();
  } else {
    errorText_ = QStringLiteral("Failed to load character: ") +
                 sanitizeErrorForDisplay(ErrorInfo(QString::fromStdString(loaded.error().message())));
  }
  loading_ = false;
  showCurrent();
}

void CharacterProfileWrapper::showCurrent() {
  // retry_ is a child of the status page, so it has to be cleared along with it, or retryButton()
  // would return a dangling pointer.
  if (statusPage_) {
    statusPage_->deleteLater();
    statusPage_ = nullptr;
    retry_ = nullptr;
  }
  if (!loading_ && !errorText_) {
    // An existing form is kept, with its edits; newer versions reach it through setStoredCharacter
    // instead.
    if (screen_) return;
    CharacterProfileCallbacks callbacks;
    callbacks.save = [this](const CharacterEntity& c) { return saveCharacter(c); };
    callbacks.remove = [this] { deleteCharacter(); };
    callbacks.close = [this] { close(); };
    callbacks.showTutorial = services_.showTutorial;
    callbacks.reportConflict = services_.reportConflict;
    callbacks.crossReferences = services_.crossReferences;
    callbacks.avatars = services_.avatars;
    callbacks.links.characters = services_.characters;
    callbacks.links.boards = services_.boards;
    callbacks.links.relationships = services_.relationships;
    callbacks.links.statBlockDialog = services_.statBlockDialog;
    screen_ = new CharacterProfileScreen(character_, projectId_, tabletop_, std::move(callbacks), theme_, this);
    layout()->addWidget(screen_);
    // Waits one turn of the event loop, so the page has had a chance to be shown. With screen_ as
    // context the call is dropped if the form is destroyed first, and a hidden form starts no
    // tutorial.
    QTimer::singleShot(0, screen_, [screen = screen_, show = services_.showTutorialIfNeeded] {
      if (show && screen->isVisible()) show(screen);
    });
    return;
  }
  const ColorScheme& s = theme_.colorScheme;
  statusPage_ = new QWidget(this);
  auto* column = new QVBoxLayout(statusPage_);
  auto* title = new QLabel(QStringLiteral("Character"), statusPage_);
  projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  column->addWidget(title);
  column->addStretch(1);
  if (loading_) {
    column->addWidget(new LoadingSpinner(s.primary, statusPage_), 0, Qt::AlignCenter);
  } else {
    auto* icon = new QLabel(statusPage_);
    icon->setPixmap(formIcon(QStringLiteral("error_outline"), s.error, 64).pixmap(64, 64));
    column->addWidget(icon, 0, Qt::AlignCenter);
    auto* message = new QLabel(*errorText_, statusPage_);
    message->setObjectName(QStringLiteral("characterProfileError"));
    // The message comes from an error and may contain characters that look like markup, so it is
    // shown literally.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    column->addWidget(message);
    auto* retry = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, statusPage_);
    retry_ = retry;
    column->addWidget(retry, 0, Qt::AlignCenter);
    connect(retry, &QPushButton::clicked, this, [this] {
      // The load starts from the event loop, after the click has been handled, and is dropped if
      // the wrapper is gone by then. Clearing errorText_ here lets the watch deliver again in
      // between.
      loading_ = true;
      errorText_.reset();
      QTimer::singleShot(0, this, [this] { loadCharacter(); });
    });
  }
  column->addStretch(1);
  layout()->addWidget(statusPage_);
}

// Returns false after telling the writer, which makes the form keep its edits and stay open.
bool CharacterProfileWrapper::saveCharacter(const CharacterEntity& character) {
  if (!services_.characters) return false;
  // A profile opened without a stored row stores it, with its twin.
  std::optional<std::string> error;
  // character_ follows the watch, so a row that was deleted elsewhere while the form was open is
  // created again by Save.
  if (character_) {
    auto updated = services_.characters->updateCharacter(character);
    if (!updated) error = updated.error().message();
  } else {
    auto created = services_.characters->createCharacter(character);
    if (!created) error = created.error().message();
  }
  if (error) {
    showAppErrorSnackBar(this, ErrorInfo(QString::fromStdString(*error)), QStringLiteral("Failed to save character"));
    return false;
  }
  return true;
}

// A failed delete leaves the profile open with its edits. The character is forgotten only after
// the row is gone, and closing comes last because it can take this page off the screen.
void CharacterProfileWrapper::deleteCharacter() {
  if (!services_.characters) return;
  auto deleted = services_.characters->deleteCharacter(characterId_.toStdString());
  if (!deleted) {
    showAppErrorSnackBar(this, ErrorInfo(QString::fromStdString(deleted.error().message())),
                         QStringLiteral("Failed to delete character"));
    return;
  }
  if (services_.forgetRemembered) services_.forgetRemembered(characterId_);
  // Nothing is left to lose: the route's pop must not ask.
  deleted_ = true;
  close();
}

// Without a form, as on the error page, or after a delete there are no edits to ask about and the
// request goes straight through. An empty continuation is accepted there and does nothing.
void CharacterProfileWrapper::requestLeave(std::function<void()> proceed) {
  if (screen_ && !deleted_) {
    screen_->requestLeave(std::move(proceed));
  } else if (proceed) {
    proceed();
  }
}

void CharacterProfileWrapper::close() {
  if (services_.close) services_.close();
}

}  // namespace tellwick::characters
