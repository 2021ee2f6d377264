#pragma once

// The Locations section's data: the project's locations, the route's one and
// whether the project is a tabletop module. Every change of the project's
// locations reloads all three without a loading page; the changes of one
// event-loop turn start one reload, which takes the watch's list instead of
// reading the table again. Reads are synchronous, so two loads never
// overlap. Creating, saving and deleting go through the repository.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/locations/domain/entities/location_entity.h"
#include "platform/result/result.h"
#include "platform/stream/stream.h"

namespace tellwick::locations {

class LocationRepository;

struct LocationSectionServices {
  std::shared_ptr<LocationRepository> locations;
  // Whether the project exists and is a tabletop module; the error's text when the read fails.
  std::function<Result<bool, std::string>(const std::string& projectId)> readTabletop;
};

class LocationSectionState : public QObject {
  Q_OBJECT

 public:
  LocationSectionState(std::string projectId, std::optional<std::string> locationId, LocationSectionServices services,
                       QObject* parent = nullptr);
  ~LocationSectionState() override;

  const std::string& projectId() const { return projectId_; }
  const std::optional<std::string>& locationId() const { return locationId_; }
  bool isLoading() const { return loading_; }
  const std::optional<QString>& errorText() const { return errorText_; }
  const std::optional<LocationEntity>& location() const { return location_; }
  const std::vector<LocationEntity>& locations() const { return *locations_; }
  // The same list, shared: the profile keeps it without a copy of thousands of rows.
  const LocationList& sharedLocations() const { return locations_; }
  bool isTabletop() const { return tabletop_; }
  int loadCount() const { return loadCount_; }

  // Reads the project, its locations and the route's location now.
  void loadData();
  // The error cleared and the loading page back before the load.
  void retry();

  // A new "New Location" of type "other" with a random id, stored with its
  // binder twin; the stored record, or the error to show.
  Result<LocationEntity, QString> createNewLocation();
  // Stores an edited location (a new one when the route has no id).
  Result<void, QString> saveLocation(const LocationEntity& location);
  Result<void, QString> deleteLocation(const std::string& id);

 signals:
  // After every load, whatever it changed.
  void changed();

 private:
  void scheduleReload();
  void reloadLocations();

  std::string projectId_;
  std::optional<std::string> locationId_;
  LocationSectionServices services_;
  bool loading_ = true;
  std::optional<QString> errorText_;
  std::optional<LocationEntity> location_;
  LocationList locations_ = std::make_shared<const std::vector<LocationEntity>>();
  bool tabletop_ = false;
  // The watch's newest list, until a reload takes it.
  LocationList watched_;
  bool reloadPending_ = false;
  int loadCount_ = 0;
  Subscription watch_;
};

}  // namespace tellwick::locations
