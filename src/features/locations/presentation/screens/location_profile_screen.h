#pragma once

// One location in five tabs (Overview, Details, Gallery, Links and
// Cross-References), read in view mode and edited in edit mode. The screen
// edits a working copy (texts, type, images, tags, connections) and hands
// it to the save callback whenever edit mode ends; idea-board links are
// stored at once. A stored version of the location arriving meanwhile is
// taken over silently, or offered with "Reload" over typed or other edits.

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/widgets/sync_conflict_mixin.h"
#include "core/theme/theme_data.h"
#include "features/idea_boards/domain/entities/idea_board_entity.h"
#include "features/locations/domain/entities/location_entity.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QStackedWidget;
class QVBoxLayout;

namespace tellwick {
class IconButton;
class ProfileFrame;
class ImageCache;
class SuggestionList;
}  // namespace tellwick

namespace tellwick::idea_boards {
class IdeaBoardRepository;
}

namespace tellwick::locations {

class LocationTextField;
class QobLocationSection;

struct LocationProfileServices {
  std::function<void(const LocationEntity&)> save;
  std::function<void(const std::string& id)> open;
  // Leaves the page (the route popped).
  std::function<void()> leave;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  // Unset: the application's shared image cache.
  std::shared_ptr<ImageCache> images;
  // The Cross-References tab's panel; unset, the tab shows its header alone.
  std::function<QWidget*(const std::string& locationId, QWidget* parent)> crossReferences;
  std::function<void(QWidget* context)> showCrossReferenceTutorial;
  // Unset: conflicts are only shown.
  std::function<void(const ConflictInfo&)> reportConflict;
};

class LocationProfileScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr char kSyncTable[] = "locations";
  // The nine text fields, in the form's order.
  enum Field { name, description, history, significance, atmosphere, geography, culture, secrets, notes };

  LocationProfileScreen(LocationEntity location, LocationList allLocations, bool tabletop,
                        const ThemeData& theme, LocationProfileServices services, QWidget* parent = nullptr);
  ~LocationProfileScreen() override;

  // The wrapper's newest inputs: a changed stored version of this location
  // is taken over, or offered with "Reload" over unsaved edits.
  void setInputs(LocationEntity location, LocationList allLocations, bool tabletop);

  const LocationEntity& workingCopy() const { return location_; }
  bool isEditing() const { return editing_; }
  bool hasUnsavedChanges() const { return unsaved_; }
  const std::vector<idea_boards::IdeaBoardEntity>& linkedBoards() const { return boards_; }

  // The conflict hooks.
  const std::string& syncEntityId() const { return location_.id; }
  const std::string& syncEntityDisplayName() const { return location_.name; }
  const DateTime& syncEntityUpdatedAt() const { return location_.updatedAt; }
  void acceptRemoteVersion(const LocationEntity& stored);

  void toggleEdit();
  // A save that failed: the working copy still holds the edits, so leaving asks first.
  void markUnsavedAfterFailedSave() { unsaved_ = true; }
  // Runs `proceed` at once without unsaved edits, else after "Discard" of
  // "Unsaved Changes".
  void requestLeave(std::function<void()> proceed);
  QWidget* addTag();
  void removeTag(const std::string& tag);
  void setPrimaryImage(const std::string& path);
  void removeImage(const std::string& path);
  QWidget* addConnectedLocation();
  QWidget* attachBoard();
  void unlinkBoard(const std::string& boardId);

  // The views, for tests.
  QLineEdit* lineField(Field field) const;
  QString fieldText(Field field) const;
  void setFieldText(Field field, const QString& text);
  QLineEdit* typeField() const { return type_; }
  // The type's suggestions, listed below the field in edit mode.
  SuggestionList* typeSuggestions() const { return suggestions_; }
  QWidget* typeHeader() const { return typeHeader_; }
  QTabBar* tabBar() const { return tabs_; }
  ProfileFrame* frame() const { return frame_; }
  void showTab(int index);
  QLabel* titleLabel() const { return title_; }
  IconButton* editButton() const { return edit_; }
  QWidget* linksTab() const { return linksBody_; }
  QobLocationSection* moduleSection() const { return qob_; }
  int galleryColumns() const { return galleryColumns_; }
  QWidget* galleryGrid() const { return galleryGrid_; }
  // The texts of the Links tab's rows (connected locations and scenes) and chips, in order.
  QStringList connectionRows() const;
  QStringList tagChips() const;
  // Opens the connected location at that row, as a press does.
  void pressConnection(int row);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void initControllers();
  void loadLinkedBoards();
  void markChanged();
  void saveChanges();
  void setWorkingCopy(LocationEntity location, bool edit);
  void refresh();
  void rebuildOverviewImage();
  void rebuildGallery();
  void rebuildLinks();
  QWidget* buildOverviewTab();
  QWidget* buildDetailsTab();
  QWidget* buildGalleryTab();
  QWidget* buildLinksTab();
  QWidget* buildConnectionsTab();
  QWidget* scrolling(QWidget* content);
  void updateTabLabels();
  QPixmap imageFor(const std::string& path, const QSize& size, int radius);

  LocationEntity location_;
  // The newest stored version the wrapper handed in: what "Reload" takes.
  LocationEntity newest_;
  std::unique_ptr<SyncConflictMixin> sync_;
  LocationList all_;
  bool tabletop_ = false;
  ThemeData theme_;
  LocationProfileServices services_;
  std::shared_ptr<ImageCache> images_;
  bool editing_ = false;
  bool unsaved_ = false;
  bool leaving_ = false;
  bool filling_ = false;
  bool tutorialTried_ = false;
  QString selectedType_ = QStringLiteral("other");
  std::vector<idea_boards::IdeaBoardEntity> boards_;
  int galleryColumns_ = 2;

  QLabel* title_ = nullptr;
  IconButton* edit_ = nullptr;
  IconButton* help_ = nullptr;
  ProfileFrame* frame_ = nullptr;
  QTabBar* tabs_ = nullptr;
  std::array<LocationTextField*, 9> fields_{};
  QWidget* typeView_ = nullptr;
  QLabel* typeValue_ = nullptr;
  QLineEdit* type_ = nullptr;
  SuggestionList* suggestions_ = nullptr;
  QWidget* typeHeader_ = nullptr;
  QLabel* headerImage_ = nullptr;
  QWidget* qobGap_ = nullptr;
  QobLocationSection* qob_ = nullptr;
  QWidget* galleryTab_ = nullptr;
  QStackedWidget* galleryPages_ = nullptr;
  QWidget* galleryGrid_ = nullptr;
  QGridLayout* galleryLayout_ = nullptr;
  QWidget* linksBody_ = nullptr;
  QVBoxLayout* linksLayout_ = nullptr;
  QWidget* detailsEmpty_ = nullptr;
};

}  // namespace tellwick::locations
