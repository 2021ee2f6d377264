/*
 * Runs a project's character page, which switches between loading, error, list and relationship
 * map. Two watches deliver new lists, and scheduleReload gathers them into one pass that takes
 * those lists or reads both tables again. Either way the data lands in characters_ and
 * relationships_, from which indexCharacters, applyFilter and showCurrentView rebuild the cards,
 * the filter and the visible page, in that order. Edits from the page and the map are written
 * through the repositories first and change the local lists after success.
 */
#include "features/characters/presentation/screens/character_hub_wrapper.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include "core/theme/current_theme.h"
#include "core/utils/app_error_snack_bar.h"
#include "core/errors/error_sanitizer.h"
#include "core/widgets/form_controls.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_spinner.h"
#include "features/characters/data/repositories/character_repository.h"
#include "features/characters/data/repositories/relationship_repository.h"
#include "features/characters/presentation/screens/relationship_map_screen.h"
#include "features/characters/presentation/widgets/character_avatar.h"
#include "features/characters/presentation/widgets/character_card_list.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/home_dialog.h"
#include "core/widgets/home_style.h"
#include "platform/log/debug_log.h"

namespace tellwick::characters {

namespace {

// This order is the order of the filter chips, and roleChip relies on the positions matching
// chips_.
constexpr CharacterRole kRoles[] = {CharacterRole::protagonist, CharacterRole::antagonist, CharacterRole::supporting,
                                    CharacterRole::minor, CharacterRole::mentioned};

// Alpha runs from 0 to 1. The color is taken by value, so the theme's own color stays as it is.
QColor hubWithAlpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

// The color is baked into the pixmap, so applyTheme has to render the icon again when the theme
// changes.
QLabel* hubIconLabel(const QString& name, const QColor& color, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(formIcon(name, color, size).pixmap(size, size));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QLabel* hubTextLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Error messages are shown through this label too, and plain text keeps a "<" in them from being
  // read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  projects::styleLabel(label, style, color);
  return label;
}

// "Delete Character?" with the question in its body.
class DeleteCharacterDialog : public projects::HomeDialog {
 public:
  DeleteCharacterDialog(const QString& name, const ThemeData& theme) : HomeDialog(theme) {
    setObjectName(QStringLiteral("deleteCharacterDialog"));
    setTitle(QStringLiteral("Delete Character?"));
    auto* message = new QLabel(QStringLiteral("Are you sure you want to delete \"%1\"?").arg(name), this);
    message->setObjectName(QStringLiteral("deleteCharacterMessage"));
    // The name is the writer's own text, so "<b>Ann</b>" has to appear as typed.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    projects::styleLabel(message, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
    bodyLayout()->addWidget(message);
  }
};

}  // namespace

// The theme is read from services before it is moved, since the base class is initialized first.
// avatars_ reads services_, so services_ must be declared ahead of it. The pages have to exist
// before the watches start, because the reloads they trigger touch the widgets.
CharacterHubWrapper::CharacterHubWrapper(QString projectId, CharacterHubServices services, QWidget* parent)
    : SectionPage(QStringLiteral("characterHub"), QStringLiteral("Characters"), services.theme, parent),
      projectId_(std::move(projectId)),
      services_(std::move(services)),
      avatars_(std::make_shared<AvatarImages>(services_.images)) {
  loadingPage_ = buildLoadingPage();
  errorPage_ = buildErrorPage();
  listPage_ = buildListPage();
  for (QWidget* page : {loadingPage_, errorPage_, listPage_}) pages_->addWidget(page);
  showCurrentView();

  // Every emission reloads, the first one included; the list it carries is not used.
  if (services_.characters) {
    watch_ = services_.characters->watchCharacters(projectId_.toStdString())
                 .listen(
                     [this](const std::vector<CharacterEntity>& latest) {
                       // The watch has just read what getCharacters would: the
                       // reload takes it and reads the relationships.
                       watched_ = latest;
                       scheduleReload();
                     },
                         [](const std::string& error) {
                           logDebug(QStringLiteral("Character watch error: ") + QString::fromStdString(error));
                         });
  }
  // Relationships written elsewhere (the map, the profile, sync) reach the
  // list the same way, without reading the characters again.
  if (services_.relationships) {
    relationshipWatch_ =
        services_.relationships->watchRelationships(projectId_.toStdString())
            .listen(
                [this](const std::vector<RelationshipEntity>& latest) {
                  // Stored until the scheduled reload takes it. A second emission before then
                  // replaces it, so the newest list wins.
                  watchedRelationships_ = latest;
                  scheduleReload();
                },
                [](const std::string& error) {
                  logDebug(QStringLiteral("Relationship watch error: ") + QString::fromStdString(error));
                });
  }
  scheduleReload();
}

CharacterHubWrapper::~CharacterHubWrapper() = default;

// Each of the three built pages gets its own bar, and titles_ collects their labels for
// applyTheme. Actions are asked for by the list page alone, which is why toggle_ and help_ are
// single pointers.
QWidget* CharacterHubWrapper::buildAppBar(bool withActions) {
  auto* appBar = new QWidget(this);
  appBar->setFixedHeight(64);
  auto* bar = new QHBoxLayout(appBar);
  bar->setContentsMargins(16, 0, 8, 0);
  bar->setSpacing(8);
  auto* title = new QLabel(QStringLiteral("Characters"), appBar);
  title->setTextFormat(Qt::PlainText);
  projects::styleLabel(title, theme_.textTheme.titleLarge, theme_.colorScheme.onSurface);
  titles_.push_back(title);
  bar->addWidget(title, 1);
  if (!withActions) return appBar;
  toggle_ = new SegmentedButton({{QStringLiteral("List"), QStringLiteral("list")},
                                 {QStringLiteral("Map"), QStringLiteral("hub")}},
                                0, appBar);
  connect(toggle_, &SegmentedButton::selectionChanged, this,
          [this](int index) { setViewMode(index == 1 ? ViewMode::map : ViewMode::list); });
  help_ = new IconButton(QStringLiteral("help_outline"), false, QStringLiteral("Help"), theme_, appBar);
  connect(help_, &QAbstractButton::clicked, this, [this] {
    if (services_.showTutorial) services_.showTutorial(this);
  });
  bar->addWidget(toggle_);
  bar->addWidget(help_);
  return appBar;
}

QWidget* CharacterHubWrapper::buildLoadingPage() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(buildAppBar(false));
  column->addStretch(1);
  spinner_ = new LoadingSpinner(theme_.colorScheme.primary, page);
  column->addWidget(spinner_, 0, Qt::AlignCenter);
  column->addStretch(1);
  return page;
}

QWidget* CharacterHubWrapper::buildErrorPage() {
  const ColorScheme& s = theme_.colorScheme;
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(buildAppBar(false));
  column->addStretch(1);
  errorIcon_ = hubIconLabel(QStringLiteral("error_outline"), s.error, 64, page);
  column->addWidget(errorIcon_, 0, Qt::AlignCenter);
  column->addSpacing(16);
  errorLabel_ = hubTextLabel({}, theme_.textTheme.titleMedium, s.onSurface, page);
  errorLabel_->setContentsMargins(24, 0, 24, 0);
  column->addWidget(errorLabel_);
  column->addSpacing(16);
  retry_ = projects::dialogButton(QStringLiteral("Retry"), projects::ButtonLook::filled, theme_, page);
  column->addWidget(retry_, 0, Qt::AlignCenter);
  column->addStretch(1);
  // Clearing the error and setting loading_ before showCurrentView puts the spinner up. The reload
  // runs from the event loop afterwards, and it reads the tables unless both watches have
  // delivered lists in the meantime.
  connect(retry_, &QPushButton::clicked, this, [this] {
    loading_ = true;
    errorText_.reset();
    showCurrentView();
    scheduleReload();
  });
  return page;
}

QWidget* CharacterHubWrapper::buildListPage() {
  auto* page = new QWidget(this);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildAppBar(true));
  listBody_ = new QStackedWidget(page);
  emptyState_ = buildEmptyState();
  filledState_ = buildFilledState();
  listBody_->addWidget(emptyState_);
  listBody_->addWidget(filledState_);
  column->addWidget(listBody_, 1);

  // The button is a child of the page but not part of its layout, so it floats over the list and
  // placeFab must position it by hand.
  fab_ = new QPushButton(page);
  fab_->setObjectName(QStringLiteral("addCharacterFab"));
  fab_->setToolTip(QStringLiteral("Add Character"));
  fab_->setAccessibleName(QStringLiteral("Add Character"));
  fab_->setIconSize({24, 24});
  fab_->setFixedSize(56, 56);
  fab_->setCursor(Qt::PointingHandCursor);
  styleFab();
  connect(fab_, &QPushButton::clicked, this, &CharacterHubWrapper::createNewCharacter);
  return page;
}

QWidget* CharacterHubWrapper::buildEmptyState() {
  const ColorScheme& s = theme_.colorScheme;
  auto* state = new QWidget(this);
  auto* column = new QVBoxLayout(state);
  column->setContentsMargins(24, 24, 24, 24);
  column->addStretch(1);
  emptyIcon_ = hubIconLabel(QStringLiteral("people"), hubWithAlpha(s.primary, 128 / 255.0), 80, state);
  column->addWidget(emptyIcon_, 0, Qt::AlignCenter);
  column->addSpacing(16);
  emptyTitle_ = hubTextLabel(QStringLiteral("No characters yet"), theme_.textTheme.headlineSmall, s.onSurface, state);
  column->addWidget(emptyTitle_);
  column->addSpacing(8);
  emptyHint_ = hubTextLabel(QStringLiteral("Create a character to start building your cast."),
                            theme_.textTheme.bodyMedium, s.onSurfaceVariant, state);
  column->addWidget(emptyHint_);
  column->addSpacing(24);
  addButton_ = projects::dialogButton(QStringLiteral("Add Character"), projects::ButtonLook::filled, theme_, state,
                                      "person_add");
  column->addWidget(addButton_, 0, Qt::AlignCenter);
  column->addStretch(1);
  connect(addButton_, &QPushButton::clicked, this, &CharacterHubWrapper::createNewCharacter);
  return state;
}

QWidget* CharacterHubWrapper::buildFilledState() {
  const ColorScheme& s = theme_.colorScheme;
  auto* state = new QWidget(this);
  auto* column = new QVBoxLayout(state);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* top = new QWidget(state);
  auto* topColumn = new QVBoxLayout(top);
  topColumn->setContentsMargins(16, 8, 16, 8);
  topColumn->setSpacing(8);
  search_ = new QLineEdit(top);
  search_->setObjectName(QStringLiteral("characterSearch"));
  search_->setPlaceholderText(QStringLiteral("Search characters..."));
  search_->setAccessibleName(QStringLiteral("Search characters"));
  // The action starts with an empty icon and has to exist before styleSearch, which fills it in
  // the theme's color.
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  search_->setMinimumHeight(40);
  styleSearch();
  topColumn->addWidget(search_);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    searchText_ = text;
    applyFilter();
  });

  auto* chipRow = new QWidget(top);
  auto* flow = new FlowLayout(chipRow, 8, 8);
  flow->setContentsMargins(0, 0, 0, 0);
  for (CharacterRole role : kRoles) {
    auto* chip = new ChoiceChip(QString::fromStdString(characterRoleLabel(role)), {}, chipRow);
    const QColor color = characterRoleColor(role);
    chip->setTint(hubWithAlpha(color, 0.15), hubWithAlpha(color, 0.4));
    chip->setCheckable(true);
    flow->addWidget(chip);
    chips_.push_back(chip);
    connect(chip, &QAbstractButton::clicked, this, [this, chip, role] {
      // Qt has already flipped the checked state when clicked arrives, so the decision rests on
      // the chip's own selected flag, and both states are then set to the same value to keep them
      // in step.
      const bool selected = !chip->isSelected();
      chip->setSelected(selected);
      chip->setChecked(selected);
      if (selected) {
        selectedRoles_.insert(role);
      } else {
        selectedRoles_.erase(role);
      }
      applyFilter();
    });
  }
  topColumn->addWidget(chipRow);
  column->addWidget(top);

  divider_ = new QFrame(state);
  divider_->setFixedHeight(1);
  divider_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(s.outlineVariant.name()));
  column->addWidget(divider_);

  // Switches between the cards and the no-match text within the filled state. A project without
  // characters shows emptyState_ instead, one level up in listBody_.
  results_ = new QStackedWidget(state);
  cards_ = new CharacterCardList(theme_, avatars_, results_);
  connect(cards_, &CharacterCardList::openRequested, this,
          [this](const QString& id) { navigateToCharacter(id.toStdString()); });
  connect(cards_, &CharacterCardList::deleteRequested, this,
          [this](const QString& id) { confirmDelete(id.toStdString()); });
  noMatch_ = hubTextLabel(QStringLiteral("No characters match your search."), theme_.textTheme.bodyMedium,
                          hubWithAlpha(s.onSurface, 0.5), results_);
  results_->addWidget(cards_);
  results_->addWidget(noMatch_);
  column->addWidget(results_, 1);
  return state;
}

void CharacterHubWrapper::styleSearch() {
  const ColorScheme& s = theme_.colorScheme;
  searchIcon_->setIcon(formIcon(QStringLiteral("search"), s.onSurfaceVariant, 20));
  search_->setFont(toFont(theme_.textTheme.bodyLarge));
  search_->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 4px; padding: 4px 8px;"
                                        " background: transparent; color: %2; }"
                                        "QLineEdit:focus { border: 2px solid %3; }")
                             .arg(s.outline.name(), s.onSurface.name(), s.primary.name()));
}

void CharacterHubWrapper::styleFab() {
  const ColorScheme& s = theme_.colorScheme;
  fab_->setIcon(projects::homeIcon(QStringLiteral("person_add"), s.onPrimaryContainer, 24));
  // A factor of 106 divides the color's brightness value by 1.06, so 212 becomes 200 on hover.
  fab_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }"
                                     "QPushButton:hover { background: %2; }")
                          .arg(s.primaryContainer.name(), s.primaryContainer.darker(106).name()));
}

// Expects theme_ to hold the new theme already. Labels, icons and style sheets carry colors fixed
// when they were built, so a widget added to the build methods with theme colors needs its line
// here as well.
void CharacterHubWrapper::applyTheme() {
  const ColorScheme& s = theme_.colorScheme;
  for (QLabel* title : titles_) projects::styleLabel(title, theme_.textTheme.titleLarge, s.onSurface);
  help_->setTheme(theme_);
  spinner_->setColor(s.primary);
  errorIcon_->setPixmap(formIcon(QStringLiteral("error_outline"), s.error, 64).pixmap(64, 64));
  projects::styleLabel(errorLabel_, theme_.textTheme.titleMedium, s.onSurface);
  projects::styleDialogButton(retry_, projects::ButtonLook::filled, theme_);
  emptyIcon_->setPixmap(
      formIcon(QStringLiteral("people"), hubWithAlpha(s.primary, 128 / 255.0), 80).pixmap(80, 80));
  projects::styleLabel(emptyTitle_, theme_.textTheme.headlineSmall, s.onSurface);
  projects::styleLabel(emptyHint_, theme_.textTheme.bodyMedium, s.onSurfaceVariant);
  projects::styleDialogButton(addButton_, projects::ButtonLook::filled, theme_, "person_add");
  styleSearch();
  // The tints come from the role and not from the theme, so a repaint is enough here.
  for (ChoiceChip* chip : chips_) chip->update();
  divider_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(s.outlineVariant.name()));
  cards_->setTheme(theme_);
  projects::styleLabel(noMatch_, theme_.textTheme.bodyMedium, hubWithAlpha(s.onSurface, 0.5));
  styleFab();
}

// Works because buildFilledState adds one chip per entry of kRoles in the same order. A role
// outside that array gives null.
ChoiceChip* CharacterHubWrapper::roleChip(CharacterRole role) const {
  for (std::size_t i = 0; i < std::size(kRoles); ++i) {
    if (kRoles[i] == role) return chips_[i];
  }
  return nullptr;
}

// Names the visible page as text. Once map, loading and error are ruled out the list page is left,
// and its inner stack decides between "empty" and "list".
QString CharacterHubWrapper::shownPage() const {
  if (map_ && pages_->currentWidget() == map_) return QStringLiteral("map");
  if (pages_->currentWidget() == loadingPage_) return QStringLiteral("loading");
  if (pages_->currentWidget() == errorPage_) return QStringLiteral("error");
  return listBody_->currentWidget() == emptyState_ ? QStringLiteral("empty") : QStringLiteral("list");
}

// Returns positions in characters_, which also index allCards_ and the lowercase names. Selected
// roles widen each other, while role and text must both match. With minor and mentioned chosen and
// "ANN" typed, a minor "Joanna" passes because "joanna" contains "ann", and a protagonist "Anna"
// does not. No chosen role means no role filter, and an empty text matches everyone.
std::vector<std::size_t> CharacterHubWrapper::filteredIndices() const {
  // Not trimmed: a text of blanks looks for blanks.
  const QString query = searchText_.toLower();
  std::vector<std::size_t> out;
  out.reserve(characters_.size());
  for (std::size_t i = 0; i < characters_.size(); ++i) {
    const CharacterEntity& c = characters_[i];
    if (!selectedRoles_.empty() && selectedRoles_.count(c.role) == 0) continue;
    if (!query.isEmpty()) {
      const bool inName = lowerNames_[i].contains(query);
      const bool inFullName = c.fullName && lowerFullNames_[i].contains(query);
      if (!inName && !inFullName) continue;
    }
    out.push_back(i);
  }
  return out;
}

std::vector<CharacterEntity> CharacterHubWrapper::filteredCharacters() const {
  std::vector<CharacterEntity> out;
  for (std::size_t i : filteredIndices()) out.push_back(characters_[i]);
  return out;
}

// Joins requests made in the same turn of the event loop, so if both watches emit together the
// page is rebuilt once. The timer has this page as its context and does not fire after the page is
// gone.
void CharacterHubWrapper::scheduleReload() {
  if (reloadPending_) return;
  reloadPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // Cleared before the work, so a request made during the reload schedules another pass instead
    // of being lost.
    reloadPending_ = false;
    reloadFromWatches();
  });
}

void CharacterHubWrapper::reloadFromWatches() {
  // A first load takes the watches' lists only when both have spoken; after
  // a failure, or when neither has, both tables are read again.
  const bool both = watched_ && watchedRelationships_;
  // If the characters arrive alone during the first load, both tables are read. If they arrive
  // alone later, just they are replaced and relationships_ stays. A shown error forces a full
  // read, because the lists held here may be missing or old.
  if (errorText_ || (loading_ && !both) || (!watched_ && !watchedRelationships_)) return loadData();
  ++loadCount_;
  loading_ = false;
  if (watched_) {
    characters_ = std::move(*watched_);
    // A moved-from optional still counts as filled. Without the reset, the next relationship
    // change would move the emptied list into characters_ again.
    watched_.reset();
    indexCharacters();
  }
  if (watchedRelationships_) {
    relationships_ = std::move(*watchedRelationships_);
    watchedRelationships_.reset();
  }
  applyFilter();
  showCurrentView();
}

// Reads both tables synchronously and replaces the page's lists after both reads succeed. A
// failure in either leaves the earlier characters and relationships untouched and shows the error
// page. loading_ is cleared on each way out, otherwise the spinner would stay up.
void CharacterHubWrapper::loadData() {
  ++loadCount_;
  const std::string project = projectId_.toStdString();
  // Lists waiting from the watches are dropped, since the reads below replace them and a later
  // pass could otherwise put older data back. A reload already scheduled then finds neither list
  // and reads the tables again.
  watched_.reset();
  watchedRelationships_.reset();
  auto loadedCharacters = services_.characters->getCharacters(project);
  if (!loadedCharacters) {
    errorText_ = QStringLiteral("Failed to load data: ") + QString::fromStdString(loadedCharacters.error().message());
    loading_ = false;
    showCurrentView();
    return;
  }
  auto loadedRelationships = services_.relationships->getRelationships(project);
  if (!loadedRelationships) {
    errorText_ =
        QStringLiteral("Failed to load data: ") + QString::fromStdString(loadedRelationships.error().message());
    loading_ = false;
    showCurrentView();
    return;
  }
  characters_ = std::move(loadedCharacters.value());
  relationships_ = std::move(loadedRelationships.value());
  // Must follow the assignment and precede applyFilter, which uses the cards and names by
  // position.
  indexCharacters();
  loading_ = false;
  // A load that succeeds clears an earlier failure, whoever started it.
  errorText_.reset();
  applyFilter();
  showCurrentView();
}

// Rebuilds three lists that run parallel to characters_, so it must be called whenever characters_
// changes. Lowercasing once here spares the filter from converting each name on every keystroke.
void CharacterHubWrapper::indexCharacters() {
  allCards_.clear();
  lowerNames_.clear();
  lowerFullNames_.clear();
  allCards_.reserve(characters_.size());
  for (const CharacterEntity& c : characters_) {
    allCards_.push_back(CharacterCard::of(c));
    lowerNames_.push_back(QString::fromStdString(c.name).toLower());
    // A character without a full name still gets an entry, because skipping it would shift the
    // positions of those after it.
    lowerFullNames_.push_back(c.fullName ? QString::fromStdString(*c.fullName).toLower() : QString());
  }
}

void CharacterHubWrapper::applyFilter() {
  // An open map receives the whole cast, as the search text and role chips apply to the list
  // alone.
  if (map_) map_->setCharacters(characters_);
  const std::vector<std::size_t> filtered = filteredIndices();
  std::vector<CharacterCard> cards;
  cards.reserve(filtered.size());
  for (std::size_t i : filtered) cards.push_back(allCards_[i]);
  cards_->setCards(std::move(cards));
  results_->setCurrentWidget(filtered.empty() ? static_cast<QWidget*>(noMatch_) : cards_);
  emit contentChanged();
}

// Asking for the mode already active neither rebuilds nor drops the map. Choosing the list
// discards the map, so whatever state it held goes with it.
void CharacterHubWrapper::setViewMode(ViewMode mode) {
  viewMode_ = mode;
  if (toggle_) toggle_->setSelectedIndex(mode == ViewMode::map ? 1 : 0);
  if (mode == ViewMode::list && map_) {
    pages_->removeWidget(map_);
    // deleteLater leaves the map alive until control is back in the event loop. Clearing map_ at
    // once keeps applyFilter and shownPage from using it in the meantime.
    map_->deleteLater();
    map_ = nullptr;
  }
  if (mode == ViewMode::map && !map_) {
    // Made afresh each time: a new copy of the list, no filter, the panel hidden.
    RelationshipMapCallbacks callbacks;
    callbacks.created = [this](const RelationshipEntity& r) { return onRelationshipCreated(r); };
    callbacks.updated = [this](const RelationshipEntity& r) { return onRelationshipUpdated(r); };
    callbacks.deleted = [this](const std::string& id) { return onRelationshipDeleted(id); };
    // Posted to the event loop so that the map finishes handling its own event before setViewMode
    // removes it.
    callbacks.back = [this] { QTimer::singleShot(0, this, [this] { setViewMode(ViewMode::list); }); };
    callbacks.showTutorial = services_.showMapTutorial;
    callbacks.showTutorialIfNeeded = services_.showMapTutorialIfNeeded;
    map_ = new RelationshipMapScreen(projectId_, characters_, relationships_, std::move(callbacks), theme_, avatars_,
                                     this);
    pages_->addWidget(map_);
  }
  showCurrentView();
}

// Picks the page from the current state, so call it after changing loading_, errorText_, viewMode_
// or characters_. Loading comes before an error, and both hide an open map without destroying it,
// so the map returns once the data is back.
void CharacterHubWrapper::showCurrentView() {
  if (map_ && viewMode_ == ViewMode::map && !loading_ && !errorText_) {
    pages_->setCurrentWidget(map_);
    fab_->hide();
    return;
  }
  if (loading_) {
    pages_->setCurrentWidget(loadingPage_);
  } else if (errorText_) {
    errorLabel_->setText(*errorText_);
    pages_->setCurrentWidget(errorPage_);
  } else {
    pages_->setCurrentWidget(listPage_);
    listBody_->setCurrentWidget(characters_.empty() ? emptyState_ : filledState_);
  }
  // The empty state has its own add button, so the floating one appears when there is at least one
  // character.
  fab_->setVisible(pages_->currentWidget() == listPage_ && !characters_.empty());
  placeFab();
  if (pages_->currentWidget() == listPage_ && !tutorialTried_) {
    // Set before the timer fires, so the tutorial is tried once per page object, even when the
    // page turns out to be hidden by then.
    tutorialTried_ = true;
    // After the list's first frame.
    QTimer::singleShot(0, this, [this] {
      if (services_.showTutorialIfNeeded && isVisible()) services_.showTutorialIfNeeded(this);
    });
  }
}

void CharacterHubWrapper::placeFab() {
  if (!fab_ || !listPage_) return;
  // Keeps 16 pixels from the right and bottom edges. On an 800 by 600 page the 56 pixel button
  // lands at 728, 528.
  fab_->move(listPage_->width() - fab_->width() - 16, listPage_->height() - fab_->height() - 16);
  fab_->raise();
}

void CharacterHubWrapper::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeFab();
}

void CharacterHubWrapper::reportFailure(const QString& error, const QString& message) {
  showAppErrorSnackBar(this, ErrorInfo(error), message);
}

// Stores the character under a fresh id before opening its profile, so the profile has a row to
// work on. If the write fails, a message appears and no profile opens.
void CharacterHubWrapper::createNewCharacter() {
  CharacterEntity character;
  character.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  character.projectId = projectId_.toStdString();
  character.name = "New Character";
  character.role = CharacterRole::supporting;
  character.createdAt = character.updatedAt = DateTime::now();
  auto created = services_.characters->createCharacter(character);
  if (!created) return reportFailure(QString::fromStdString(created.error().message()), QStringLiteral("Failed to create character"));
  // The watch brings the new character into the list by itself.
  navigateToCharacter(created.value().id);
}

void CharacterHubWrapper::navigateToCharacter(const std::string& characterId) {
  if (!services_.openProfile) return;
  // The profile calls back at a time of its own choosing, when this page may already be destroyed.
  // The guarded pointer then reads null and the reload is skipped.
  const QPointer<CharacterHubWrapper> self(this);
  services_.openProfile(QString::fromStdString(characterId), [self] {
    if (self) self->loadData();
  });
}

void CharacterHubWrapper::confirmDelete(const std::string& characterId) {
  const auto found = std::find_if(characters_.begin(), characters_.end(),
                                  [&](const CharacterEntity& c) { return c.id == characterId; });
  // A reload may have removed the character since its card was drawn, and then there is nothing to
  // ask about.
  if (found == characters_.end()) return;
  auto* dialog = new DeleteCharacterDialog(QString::fromStdString(found->name), theme_);
  QPushButton* cancel = dialog->addTextButton(QStringLiteral("Cancel"));
  QPushButton* remove = dialog->addFilledButton(QStringLiteral("Delete"));
  connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  const QPointer<CharacterHubWrapper> self(this);
  // The id is captured by value because characters_ may be replaced while the dialog is open,
  // which would leave the found iterator dangling.
  connect(remove, &QPushButton::clicked, dialog, [dialog, self, characterId] {
    dialog->accept();
    if (self) self->deleteCharacter(characterId);
  });
  projects::showHomeDialog(this, dialog, theme_);
}

// The row goes first, and a failure leaves the list as it was. After success the character is
// taken out locally, so the card disappears without waiting for the watch, and the index must be
// rebuilt because the positions have shifted.
void CharacterHubWrapper::deleteCharacter(const std::string& characterId) {
  auto deleted = services_.characters->deleteCharacter(characterId);
  if (!deleted) return reportFailure(QString::fromStdString(deleted.error().message()), QStringLiteral("Failed to delete character"));
  // Its relationships stay, in the table and in the hub's list.
  std::erase_if(characters_, [&](const CharacterEntity& c) { return c.id == characterId; });
  indexCharacters();
  applyFilter();
  showCurrentView();
}

// The map receives false when the write failed, after the message has been shown. On success the
// relationship is appended here, and a later watch list replaces relationships_ as a whole, so the
// entry is not doubled.
bool CharacterHubWrapper::onRelationshipCreated(const RelationshipEntity& relationship) {
  auto created = services_.relationships->createRelationship(relationship);
  if (!created) {
    reportFailure(QString::fromStdString(created.error().message()), QStringLiteral("Failed to create relationship"));
    return false;
  }
  relationships_.push_back(relationship);
  emit contentChanged();
  return true;
}

bool CharacterHubWrapper::onRelationshipUpdated(const RelationshipEntity& relationship) {
  auto updated = services_.relationships->updateRelationship(relationship);
  if (!updated) {
    reportFailure(QString::fromStdString(updated.error().message()), QStringLiteral("Failed to update relationship"));
    return false;
  }
  // The list takes the caller's record, while the repository stamps its own copy with a new
  // updatedAt. That stamp arrives here with the next list read from the table.
  for (RelationshipEntity& r : relationships_) {
    if (r.id == relationship.id) r = relationship;
  }
  emit contentChanged();
  return true;
}

bool CharacterHubWrapper::onRelationshipDeleted(const std::string& relationshipId) {
  auto deleted = services_.relationships->deleteRelationship(relationshipId);
  if (!deleted) {
    reportFailure(QString::fromStdString(deleted.error().message()), QStringLiteral("Failed to delete relationship"));
    return false;
  }
  // Reached after the table delete succeeded, so a failed delete keeps the relationship in the
  // hub's list.
  std::erase_if(relationships_, [&](const RelationshipEntity& r) { return r.id == relationshipId; });
  emit contentChanged();
  return true;
}

}  // namespace tellwick::characters
