#pragma once

// A character promoted from one book so the whole series can use it, and the
// base data copied from the book character when it is promoted.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/json/json_fwd.h"
#include "platform/time/date_time.h"

namespace tellwick::series {

struct SharedCharacterEntity {
  std::string id;
  std::string seriesId;
  std::string sourceCharacterId;
  std::string name;
  Json baseData = Json::object();  // always an object
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const SharedCharacterEntity&, const SharedCharacterEntity&) = default;
};

// What promotion copies of a book character; name and id travel separately.
struct PromotedCharacterFields {
  std::string role;  // the role's stored name, e.g. "protagonist"
  std::optional<std::string> fullName;
  std::optional<std::string> physicalDescription;
  std::optional<std::int64_t> age;
  std::optional<std::string> birthday;
  std::optional<std::string> gender;
  std::optional<std::string> occupation;
  std::vector<std::string> personalityTraits;
  std::optional<std::string> backstory;
};

// Keys in a fixed order; unset fields and an empty trait list are left out,
// while empty texts count as set.
Json sharedCharacterBaseData(const PromotedCharacterFields& character);

}  // namespace tellwick::series
