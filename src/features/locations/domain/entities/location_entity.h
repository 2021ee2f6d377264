#pragma once

// A place of a project's story world (country, city, room, landmark); one
// row of the locations table. Character and organization ids are kept as
// texts, so this record needs neither feature.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/worldbuilding/domain/profile_record.h"

namespace tellwick::locations {

struct LocationChanges;

// Its custom values are all texts.
struct LocationEntity : worldbuilding::ProfileRecord {
  std::optional<std::string> parentLocationId;  // the location it lies in
  std::string type = "other";  // free text
  std::optional<std::string> description;
  std::optional<std::string> history;
  std::optional<std::string> significance;
  std::optional<std::string> atmosphere;
  std::optional<std::string> geography;
  std::optional<std::string> culture;
  std::optional<std::string> secrets;
  std::vector<std::string> imagePaths;  // in gallery order
  std::optional<std::string> primaryImagePath;
  std::vector<std::string> connectedLocationIds;
  std::vector<std::string> sceneIds;
  std::vector<std::string> characterIds;

  // The given fields replaced; id, project, parent, scenes, characters and
  // creation time always kept. updatedAt is the given time or now.
  LocationEntity copyWith(const LocationChanges& changes) const;

  friend bool operator==(const LocationEntity&, const LocationEntity&) = default;
};

// A project's locations as read once, shared by the section's views; never null.
using LocationList = std::shared_ptr<const std::vector<LocationEntity>>;

// A field left out keeps its value; a nullable field given as std::nullopt
// inside the outer optional clears it.
struct LocationChanges {
  template <class T>
  using Clearable = std::optional<std::optional<T>>;

  Clearable<std::string> atmosphere{};
  std::optional<std::vector<std::string>> connectedLocationIds{};
  Clearable<std::string> culture{};
  std::optional<Json> customFields{};
  Clearable<std::string> description{};
  Clearable<std::string> documentId{};
  Clearable<std::string> geography{};
  Clearable<std::string> history{};
  std::optional<std::vector<std::string>> imagePaths{};
  std::optional<std::string> name{};
  Clearable<std::string> notes{};
  Clearable<std::string> primaryImagePath{};
  Clearable<std::string> secrets{};
  Clearable<std::string> significance{};
  std::optional<std::vector<std::string>> tags{};
  std::optional<std::string> type{};
  std::optional<DateTime> updatedAt{};
};

}  // namespace tellwick::locations
