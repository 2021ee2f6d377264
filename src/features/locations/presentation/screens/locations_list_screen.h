#pragma once

// The project's locations as cards (type icon, name, type as typed, a delete
// button), with the empty state and the floating add button. Only the cards
// in view are painted, so thousands of locations stay quick.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "core/theme/theme_data.h"
#include "features/locations/domain/entities/location_entity.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;

namespace tellwick {
class EntityCardView;
class IconButton;
}

namespace tellwick::locations {

struct LocationsListActions {
  std::function<void()> create;
  std::function<void(const std::string& id)> open;
  std::function<void(const std::string& id)> remove;
  std::function<void(QWidget* context)> showTutorial;
};

class LocationsListScreen : public QWidget {
  Q_OBJECT

 public:
  LocationsListScreen(const ThemeData& theme, LocationsListActions actions, QWidget* parent = nullptr);

  void setLocations(const std::vector<LocationEntity>& locations);
  const std::vector<LocationEntity>& locations() const { return locations_; }

  // A switched look, in place: the cards and the scroll stay.
  void setTheme(const ThemeData& theme);

  // Asks "Delete Location?"; "Delete" calls the delete action.
  QWidget* confirmDelete(const std::string& id);

  // For tests.
  bool showsEmptyState() const;
  QPushButton* addLocationButton() const { return addButton_; }
  QPushButton* floatingButton() const { return fab_; }
  IconButton* helpButton() const { return help_; }
  EntityCardView* cardView() const { return cards_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeFab();
  void styleFab();

  ThemeData theme_;
  LocationsListActions actions_;
  std::vector<LocationEntity> locations_;
  QStackedWidget* body_ = nullptr;
  QWidget* empty_ = nullptr;
  EntityCardView* cards_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* fab_ = nullptr;
  IconButton* help_ = nullptr;
};

}  // namespace tellwick::locations
