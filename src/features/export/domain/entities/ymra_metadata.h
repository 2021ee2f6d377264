#pragma once

// A tabletop project's module settings, kept in the project metadata under
// "ymra" with camelCase keys; every field has its default.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json_fwd.h"
#include "platform/result/result.h"

namespace tellwick::exporting {

struct SessionRange {
  std::int64_t min = 1;
  std::int64_t max = 1;
  Json toJson() const;
  friend bool operator==(const SessionRange&, const SessionRange&) = default;
};

// A stored value of the wrong kind, in the writer's words.
struct YmraMetadataError {
  QString message;
};

struct YmraMetadata {
  std::optional<std::string> moduleId;
  std::string type = "adventure";
  std::optional<std::string> structure;
  std::optional<SessionRange> estimatedSessions;
  std::vector<std::string> themes;
  std::vector<std::string> environments;
  std::string contentRating = "standard";
  std::optional<std::string> setting;
  std::string minAppVersion = "1.0.0";
  std::string subtitle;
  std::string language = "en";
  std::string license;
  std::vector<std::string> authors;

  // Absent keys take their defaults; a text under the older "author" is a
  // one-name list when "authors" is no list. Values of another kind fail.
  [[nodiscard]] static Result<YmraMetadata, YmraMetadataError> fromJson(const Json& stored);
  // Never writes "author".
  Json toJson() const;
  friend bool operator==(const YmraMetadata&, const YmraMetadata&) = default;
};

}  // namespace tellwick::exporting
