#pragma once

// The Characters section: the project's cast as cards with role-coloured
// avatars, narrowed by a search text (name and full name) and by role, a new
// character made with its binder twin and its profile opened, a character
// deleted after a question. It watches the characters table, so characters
// written elsewhere (the binder, sync) show without a reload by hand; the
// emissions of one event-loop turn start one reload. The relationships are
// watched too, so a reload takes the newest list of each watch that spoke
// instead of reading both tables again; a first load, Retry and the return
// from a profile read both. Reads are synchronous, so two loads never overlap.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/characters/domain/entities/character_entity.h"
#include "features/characters/domain/entities/relationship_entity.h"
#include "features/characters/presentation/widgets/character_card_list.h"
#include "features/worldbuilding/presentation/section_page.h"
#include "platform/stream/stream.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tellwick {
class ChoiceChip;
class IconButton;
class ImageCache;
class LoadingSpinner;
class SegmentedButton;
}  // namespace tellwick

namespace tellwick::characters {

class AvatarImages;
class CharacterCardList;
class CharacterRepository;
class RelationshipMapScreen;
class RelationshipRepository;

struct CharacterHubServices {
  std::shared_ptr<CharacterRepository> characters;
  std::shared_ptr<RelationshipRepository> relationships;
  std::function<ThemeData()> theme;
  // The Help button, and the tutorial of the first visit.
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  // The relationship map's Help button and first-visit tutorial.
  std::function<void(QWidget* context)> showMapTutorial;
  std::function<void(QWidget* context)> showMapTutorialIfNeeded;
  // Pushes the character's profile over the hub; `onPopped` runs once it is popped.
  std::function<void(const QString& characterId, std::function<void()> onPopped)> openProfile;
  // Unset: the application's shared image cache.
  std::shared_ptr<ImageCache> images;
};

class CharacterHubWrapper : public worldbuilding::SectionPage {
  Q_OBJECT

 public:
  enum class ViewMode { list, map };

  CharacterHubWrapper(QString projectId, CharacterHubServices services, QWidget* parent = nullptr);
  ~CharacterHubWrapper() override;

  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorText() const { return errorText_; }
  const std::vector<CharacterEntity>& characters() const { return characters_; }
  const std::vector<RelationshipEntity>& relationships() const { return relationships_; }
  ViewMode viewMode() const { return viewMode_; }
  const QString& searchText() const { return searchText_; }
  const std::set<CharacterRole>& selectedRoles() const { return selectedRoles_; }
  // The loaded characters that pass the search text and the role filter.
  std::vector<CharacterEntity> filteredCharacters() const;
  // Loads done so far, started by whatever.
  int loadCount() const { return loadCount_; }

  // The views, for tests.
  QLineEdit* searchField() const { return search_; }
  ChoiceChip* roleChip(CharacterRole role) const;
  SegmentedButton* viewToggle() const { return toggle_; }
  IconButton* helpButton() const { return help_; }
  CharacterCardList* cardList() const { return cards_; }
  QPushButton* addCharacterButton() const { return addButton_; }
  QPushButton* floatingButton() const { return fab_; }
  QPushButton* retryButton() const { return retry_; }
  QLabel* emptyMessage() const { return noMatch_; }
  // The map while the view mode is map.
  RelationshipMapScreen* relationshipMap() const { return map_; }
  void setViewMode(ViewMode mode);
  // The page in view: "loading", "error", "empty", "list" or "map".
  QString shownPage() const;

  // Reads the characters and relationships now.
  void loadData();
  void createNewCharacter();
  void navigateToCharacter(const std::string& characterId);
  void confirmDelete(const std::string& characterId);
  void deleteCharacter(const std::string& characterId);
  // The relationship map's writes: each stores first, then brings the hub's
  // list in step; false (and an error bar, the list unchanged) on failure.
  bool onRelationshipCreated(const RelationshipEntity& relationship);
  bool onRelationshipUpdated(const RelationshipEntity& relationship);
  bool onRelationshipDeleted(const std::string& relationshipId);

 signals:
  // After every load that changed what the hub holds, and after a filter change.
  void contentChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildAppBar(bool withActions);
  QWidget* buildLoadingPage();
  QWidget* buildErrorPage();
  QWidget* buildListPage();
  QWidget* buildEmptyState();
  QWidget* buildFilledState();
  void scheduleReload();
  void reloadFromWatches();
  void indexCharacters();
  std::vector<std::size_t> filteredIndices() const;
  void showCurrentView();
  void applyFilter();
  void placeFab();
  void reportFailure(const QString& error, const QString& message);
  // A switched look, in place: the search text, the filters, the scroll stay.
  void applyTheme() override;
  void styleSearch();
  void styleFab();

  QString projectId_;
  CharacterHubServices services_;
  std::shared_ptr<AvatarImages> avatars_;

  bool loading_ = true;
  std::optional<QString> errorText_;
  std::vector<CharacterEntity> characters_;
  std::vector<RelationshipEntity> relationships_;
  ViewMode viewMode_ = ViewMode::list;
  QString searchText_;
  std::set<CharacterRole> selectedRoles_;
  // Per loaded character, in the same order: its card and lower-cased names.
  std::vector<CharacterCard> allCards_;
  std::vector<QString> lowerNames_;
  std::vector<QString> lowerFullNames_;
  // The watches' newest lists, until a reload takes them.
  std::optional<std::vector<CharacterEntity>> watched_;
  std::optional<std::vector<RelationshipEntity>> watchedRelationships_;
  Subscription watch_;
  Subscription relationshipWatch_;
  bool reloadPending_ = false;
  bool tutorialTried_ = false;
  int loadCount_ = 0;

  QWidget* loadingPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QWidget* listPage_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QPushButton* retry_ = nullptr;
  // The parts that hold a colour of the look they were made in.
  std::vector<QLabel*> titles_;
  LoadingSpinner* spinner_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QWidget* divider_ = nullptr;
  QAction* searchIcon_ = nullptr;
  QStackedWidget* listBody_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QWidget* filledState_ = nullptr;
  QLineEdit* search_ = nullptr;
  std::vector<ChoiceChip*> chips_;
  SegmentedButton* toggle_ = nullptr;
  IconButton* help_ = nullptr;
  QStackedWidget* results_ = nullptr;
  CharacterCardList* cards_ = nullptr;
  QLabel* noMatch_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* fab_ = nullptr;
  RelationshipMapScreen* map_ = nullptr;
};

}  // namespace tellwick::characters
