/*
 * Keeps one project's locations, and optionally a single chosen one, ready for display together
 * with a loading flag and an error text, and emits changed() after each load. The constructor
 * loads once and then watches the repository; a list from the watch is parked in watched_ and
 * picked up by a queued loadData(). Creating, saving and deleting go to the repository first and
 * then refresh locations_ without emitting changed() themselves.
 */
#include "features/locations/bloc/location_section_state.h"

#include <QTimer>
#include <QUuid>

#include "features/locations/data/repositories/location_repository.h"
#include "platform/log/debug_log.h"

namespace tellwick::locations {

// The first load finishes before anyone can connect to changed(), so whoever creates the object
// must read its state once directly.
LocationSectionState::LocationSectionState(std::string projectId, std::optional<std::string> locationId,
                                           LocationSectionServices services, QObject* parent)
    : QObject(parent),
      projectId_(std::move(projectId)),
      locationId_(std::move(locationId)),
      services_(std::move(services)) {
  loadData();
  watch_ = services_.locations->watchLocations(projectId_).listen(
      [this](const std::vector<LocationEntity>& latest) {
        // The watch has just read what getLocations would: the reload takes it.
        watched_ = std::make_shared<const std::vector<LocationEntity>>(latest);
        scheduleReload();
      },
      [](const std::string& error) {
        logDebug(QStringLiteral("Location watch error: ") + QString::fromStdString(error));
      });
}

LocationSectionState::~LocationSectionState() = default;

// Gathers bursts: three lists arriving before the event loop runs again lead to one load, which
// takes the last of them. The flag is cleared before loading, so a list arriving during the load
// can queue another.
void LocationSectionState::scheduleReload() {
  if (reloadPending_) return;
  reloadPending_ = true;
  QTimer::singleShot(0, this, [this] {
    reloadPending_ = false;
    loadData();
  });
}

void LocationSectionState::loadData() {
  ++loadCount_;
  // Ends a load early. What was read before the failure stays, and so does the previous value of
  // whatever was not reached.
  const auto failed = [this](const std::string& error) {
    errorText_ = QStringLiteral("Failed to load location: ") + QString::fromStdString(error);
    loading_ = false;
    emit changed();
  };
  if (services_.readTabletop) {
    auto tabletop = services_.readTabletop(projectId_);
    if (!tabletop) return failed(tabletop.error());
    tabletop_ = *tabletop;
  }
  // After an error the parked list is passed over and the repository is asked again, so recovery
  // rests on a fresh read.
  if (watched_ && !errorText_) {
    locations_ = std::move(watched_);
  } else {
    auto all = services_.locations->getLocations(projectId_);
    if (!all) return failed(all.error().message());
    locations_ = std::make_shared<const std::vector<LocationEntity>>(std::move(*all));
  }
  watched_.reset();
  if (!locationId_) {
    location_.reset();
  } else {
    auto one = services_.locations->getLocation(*locationId_);
    if (!one) return failed(one.error().message());
    location_ = std::move(*one);
  }
  // A load that worked shows what it read, also after an earlier failure.
  errorText_.reset();
  loading_ = false;
  emit changed();
}

// Clearing the error would let loadData() accept a parked list, so that list is dropped first.
// Listeners hear changed() twice: once for the loading state, once for the outcome.
void LocationSectionState::retry() {
  watched_.reset();
  loading_ = true;
  errorText_.reset();
  emit changed();
  loadData();
}

// A failed read keeps the previous list. Success installs a new shared list, so holders of the old
// one see no change under their hands.
void LocationSectionState::reloadLocations() {
  if (auto all = services_.locations->getLocations(projectId_)) {
    locations_ = std::make_shared<const std::vector<LocationEntity>>(std::move(*all));
  }
}

Result<LocationEntity, QString> LocationSectionState::createNewLocation() {
  const DateTime now = DateTime::now();
  LocationEntity location;
  location.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  location.projectId = projectId_;
  location.name = "New Location";
  location.type = "other";
  location.createdAt = now;
  location.updatedAt = now;
  auto created = services_.locations->createLocation(location);
  if (!created) {
    logDebug(QStringLiteral("Location create failed: ") + QString::fromStdString(created.error().message()));
    return fail(QStringLiteral("Failed to create location"));
  }
  reloadLocations();
  return std::move(*created);
}

Result<void, QString> LocationSectionState::saveLocation(const LocationEntity& location) {
  std::optional<std::string> error;
  // Whether this object was made with an id decides between update and create; the id inside
  // `location` is not looked at.
  if (locationId_) {
    if (auto saved = services_.locations->updateLocation(location); !saved) error = saved.error().message();
  } else if (auto created = services_.locations->createLocation(location); !created) {
    error = created.error().message();
  }
  if (error) {
    logDebug(QStringLiteral("Location save failed: ") + QString::fromStdString(*error));
    return fail(QStringLiteral("Failed to save location. Please try again."));
  }
  reloadLocations();
  return {};
}

Result<void, QString> LocationSectionState::deleteLocation(const std::string& id) {
  auto deleted = services_.locations->deleteLocation(id);
  if (!deleted) {
    logDebug(QStringLiteral("Location delete failed: ") + QString::fromStdString(deleted.error().message()));
    return fail(QStringLiteral("Failed to delete location"));
  }
  reloadLocations();
  return {};
}

}  // namespace tellwick::locations
