#pragma once

// The route view of the Locations section: the list without a location id,
// the location's profile with one, "Location not found" for an id no row
// has, and the loading and error pages. It keeps the section's state
// current and does the section's writes; the profile is handed each newer
// version of its location.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/router/page_leave_guard.h"
#include "core/theme/theme_data.h"
#include "features/locations/bloc/location_section_state.h"
#include "features/locations/presentation/screens/location_profile_screen.h"
#include "features/worldbuilding/presentation/section_page.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tellwick {
class LoadingSpinner;
}

namespace tellwick::locations {

class LocationsListScreen;

struct LocationSectionRouting {
  // Pushes another location's profile.
  std::function<void(const std::string& id)> open;
  // Replaces this page by the location's profile.
  std::function<void(const std::string& id)> replaceWith;
  std::function<void()> pop;
  // The section's remembered location, and forgetting it.
  std::function<std::optional<QString>()> remembered;
  std::function<void()> forget;
};

struct LocationWrapperServices {
  LocationSectionServices section;
  LocationSectionRouting routing;
  std::function<ThemeData()> theme;
  std::shared_ptr<idea_boards::IdeaBoardRepository> boards;
  std::function<void(QWidget* context)> showTutorial;
  std::function<void(QWidget* context)> showTutorialIfNeeded;
  std::shared_ptr<ImageCache> images;
  // The Cross-References tab's panel for a location; unset, the tab shows its header alone.
  std::function<QWidget*(const std::string& locationId, QWidget* parent)> crossReferences;
  std::function<void(QWidget* context)> showCrossReferenceTutorial;
  std::function<void(const ConflictInfo&)> reportConflict;
};

class LocationProfileWrapper : public worldbuilding::SectionPage, public PageLeaveGuard {
  Q_OBJECT

 public:
  LocationProfileWrapper(QString projectId, std::optional<QString> locationId, LocationWrapperServices services,
                         QWidget* parent = nullptr);
  ~LocationProfileWrapper() override;

  LocationSectionState& state() { return *state_; }
  // "loading", "error", "list", "notFound" or "profile".
  QString shownPage() const;
  LocationsListScreen* listScreen() const { return list_; }
  LocationProfileScreen* profileScreen() const { return profile_; }
  QPushButton* retryButton() const { return retry_; }
  QPushButton* goBackButton() const { return goBack_; }
  // Profile repaints, for the benchmark.
  int profileUpdates() const { return profileUpdates_; }

  void createNewLocation();
  void navigateToLocation(const std::string& id);
  void saveLocation(const LocationEntity& location);
  void deleteLocation(const std::string& id);
  // The profile shown asks first while it holds unsaved edits.
  void requestLeave(std::function<void()> proceed) override;

 signals:
  void shown();

 private:
  QWidget* simplePage(QWidget* body);
  void showCurrent();
  // A switched look reaches the pages and the list in place.
  void applyTheme() override;

  QString projectId_;
  std::optional<QString> locationId_;
  LocationWrapperServices services_;
  std::unique_ptr<LocationSectionState> state_;
  QWidget* loadingPage_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QWidget* notFoundPage_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  // The parts that hold a colour of the look they were made in.
  std::vector<QLabel*> titles_;
  LoadingSpinner* spinner_ = nullptr;
  QLabel* errorIcon_ = nullptr;
  QLabel* missingIcon_ = nullptr;
  QLabel* missingLabel_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* goBack_ = nullptr;
  LocationsListScreen* list_ = nullptr;
  LocationProfileScreen* profile_ = nullptr;
  int profileUpdates_ = 0;
};

}  // namespace tellwick::locations
