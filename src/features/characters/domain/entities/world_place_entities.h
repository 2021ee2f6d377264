#pragma once

// A project's locations and organizations, as far as readers outside their
// own screens use them: id and name, and the organization's mirrored document.

#include <optional>
#include <string>

namespace tellwick::characters {

struct LocationEntity {
  std::string id;
  std::string projectId;
  std::string name;

  friend bool operator==(const LocationEntity&, const LocationEntity&) = default;
};

struct OrganizationEntity {
  std::string id;
  std::string projectId;
  std::string name;
  // The binder document that mirrors it (a faction entry), when there is one.
  std::optional<std::string> documentId;

  friend bool operator==(const OrganizationEntity&, const OrganizationEntity&) = default;
};

}  // namespace tellwick::characters
