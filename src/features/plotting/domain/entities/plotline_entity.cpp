/*
 * Ties each plotline type to its stored name and its display label through one table, and builds
 * changed copies of a plotline. Names are looked up by position, texts by search.
 */
#include "features/plotting/domain/entities/plotline_entity.h"

#include <array>

namespace tellwick::plotting {

namespace {

struct TypeText {
  PlotlineType type;
  const char* name;
  const char* label;
};

// The rows must stand in the enum's order, because textOf uses the enum value as the index:
// mystery has the value 5 and so reads kTypes[5]. Changing a name here would make rows stored
// under the old one read as custom.
constexpr std::array<TypeText, 7> kTypes{{
    {PlotlineType::main, "main", "Main Plot"},
    {PlotlineType::subplot, "subplot", "Subplot"},
    {PlotlineType::character, "character", "Character Arc"},
    {PlotlineType::thematic, "thematic", "Thematic"},
    {PlotlineType::romance, "romance", "Romance"},
    {PlotlineType::mystery, "mystery", "Mystery"},
    {PlotlineType::custom, "custom", "Custom"},
}};

const TypeText& textOf(PlotlineType type) { return kTypes[static_cast<std::size_t>(type)]; }

}  // namespace

std::string plotlineTypeName(PlotlineType type) { return textOf(type).name; }

std::string plotlineTypeLabel(PlotlineType type) { return textOf(type).label; }

PlotlineType plotlineTypeFromString(std::string_view text) {
  for (const auto& entry : kTypes) {
    if (text == entry.name) return entry.type;
  }
  return PlotlineType::custom;
}

// An absent field keeps its value, while a present "" does clear the description. The update time
// changes only if the caller supplies it.
PlotlineEntity PlotlineEntity::copyWith(const PlotlineChanges& changes) const {
  PlotlineEntity copy = *this;
  if (changes.name) copy.name = *changes.name;
  if (changes.description) copy.description = *changes.description;
  if (changes.color) copy.color = *changes.color;
  if (changes.type) copy.type = *changes.type;
  if (changes.sortOrder) copy.sortOrder = *changes.sortOrder;
  if (changes.isVisible) copy.isVisible = *changes.isVisible;
  if (changes.updatedAt) copy.updatedAt = *changes.updatedAt;
  return copy;
}

}  // namespace tellwick::plotting
