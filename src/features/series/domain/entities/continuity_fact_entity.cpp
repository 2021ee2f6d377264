/*
 * Keeps the stored name, label and icon of every continuity category in one table and makes edited
 * copies of a fact. Lookups by category and by name walk the same rows, so a name written out from
 * a listed category reads back as that category. Both lookups fall back instead of failing.
 */
#include "features/series/domain/entities/continuity_fact_entity.h"

namespace tellwick::series {

namespace {

struct ContinuityCategoryNames {
  ContinuityCategory category;
  const char* name;
  const char* label;
  const char* icon;
};

// A new enumerator needs a row here, or it takes the texts of the last row and its name cannot be
// read back.
constexpr std::array<ContinuityCategoryNames, 4> kContinuityCategoryNames{{
    {ContinuityCategory::characters, "characters", "Characters", "person"},
    {ContinuityCategory::locations, "locations", "Locations", "place"},
    {ContinuityCategory::timeline, "timeline", "Timeline", "timeline"},
    {ContinuityCategory::other, "other", "Other", "label"},
}};

const ContinuityCategoryNames& continuityNamesOf(ContinuityCategory category) {
  for (const auto& n : kContinuityCategoryNames) {
    if (n.category == category) return n;
  }
  // A value with no row gets the last one, so `other` must stay last.
  return kContinuityCategoryNames.back();
}

}  // namespace

std::string continuityCategoryName(ContinuityCategory category) { return continuityNamesOf(category).name; }
std::string continuityCategoryLabel(ContinuityCategory category) { return continuityNamesOf(category).label; }
std::string continuityCategoryIcon(ContinuityCategory category) { return continuityNamesOf(category).icon; }

ContinuityCategory continuityCategoryFromString(std::string_view name) {
  for (const auto& n : kContinuityCategoryNames) {
    // Letter case counts: "Timeline" equals no stored name and ends as `other`.
    if (name == n.name) return n.category;
  }
  return ContinuityCategory::other;
}

ContinuityFactEntity ContinuityFactEntity::copyWith(std::string newStatement, DateTime newUpdatedAt,
                                                    std::optional<ContinuityCategory> newCategory) const {
  ContinuityFactEntity copy = *this;
  copy.statement = std::move(newStatement);
  copy.updatedAt = newUpdatedAt;
  if (newCategory) copy.category = *newCategory;
  return copy;
}

}  // namespace tellwick::series
