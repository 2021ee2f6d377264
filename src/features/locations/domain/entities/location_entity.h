#pragma once

// One location of a project, as far as readers outside the location screens
// use it: its name, for the editor's suggestions and links.

#include <string>

namespace tellwick::database {
struct LocationRow;
}

namespace tellwick::locations {

struct LocationEntity {
  std::string id;
  std::string projectId;
  std::string name;

  static LocationEntity fromRow(const database::LocationRow& row);

  friend bool operator==(const LocationEntity&, const LocationEntity&) = default;
};

}  // namespace tellwick::locations
