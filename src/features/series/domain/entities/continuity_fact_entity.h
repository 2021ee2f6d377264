#pragma once

// A continuity fact: a short statement that must stay true across the books
// of a series, in one category, possibly flagged as contradicting another.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace tellwick::series {

// Stored by name.
enum class ContinuityCategory { characters, locations, timeline, other };

// The order the tracker shows them in.
inline constexpr std::array<ContinuityCategory, 4> kContinuityCategories{
    ContinuityCategory::characters, ContinuityCategory::locations, ContinuityCategory::timeline,
    ContinuityCategory::other};

std::string continuityCategoryName(ContinuityCategory category);
// "Characters", "Locations", "Timeline", "Other".
std::string continuityCategoryLabel(ContinuityCategory category);
// The icon-font name: person, place, timeline, label.
std::string continuityCategoryIcon(ContinuityCategory category);
// Exact name; `other` for any other text.
ContinuityCategory continuityCategoryFromString(std::string_view name);

struct ContinuityFactEntity {
  std::string id;
  std::string seriesId;
  std::string statement;
  ContinuityCategory category = ContinuityCategory::other;
  std::optional<std::string> sourceProjectId;
  std::optional<std::string> sourceDocumentId;
  bool hasContradiction = false;
  std::optional<std::string> contradictionNote;
  DateTime createdAt;
  DateTime updatedAt;

  // A new statement and time; the category only when given; flag, note and
  // sources stay.
  ContinuityFactEntity copyWith(std::string newStatement, DateTime newUpdatedAt,
                                std::optional<ContinuityCategory> newCategory = std::nullopt) const;

  friend bool operator==(const ContinuityFactEntity&, const ContinuityFactEntity&) = default;
};

}  // namespace tellwick::series
