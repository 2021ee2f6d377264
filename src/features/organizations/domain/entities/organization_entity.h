#pragma once

// One organization of a project, as far as readers outside the organization screens
// use it: its name, for the editor's suggestions and links.

#include <string>

namespace tellwick::database {
struct OrganizationRow;
}

namespace tellwick::organizations {

struct OrganizationEntity {
  std::string id;
  std::string projectId;
  std::string name;

  static OrganizationEntity fromRow(const database::OrganizationRow& row);

  friend bool operator==(const OrganizationEntity&, const OrganizationEntity&) = default;
};

}  // namespace tellwick::organizations
