/*
 * One table maps folder types to their stored names and back, so both directions stay in step.
 */
#include "features/binder/domain/folder_type.h"

#include <array>
#include <utility>

namespace tellwick::binder {

namespace {

// A new type needs a row here, and the count must match: a larger count would leave filler entries
// with empty names.
constexpr std::array<std::pair<FolderType, std::string_view>, 9> kNames = {{
    {FolderType::manuscript, "manuscript"},
    {FolderType::characters, "characters"},
    {FolderType::locations, "locations"},
    {FolderType::organizations, "organizations"},
    {FolderType::notes, "notes"},
    {FolderType::research, "research"},
    {FolderType::lore, "lore"},
    {FolderType::items, "items"},
    {FolderType::sessions, "sessions"},
}};

}  // namespace

// A type without a row gives an empty string, not an error.
std::string folderTypeName(FolderType type) {
  for (const auto& [value, name] : kNames) {
    if (value == type) return std::string(name);
  }
  return {};
}

std::optional<FolderType> folderTypeFromName(std::string_view name) {
  for (const auto& [value, stored] : kNames) {
    // The match is exact, so "Notes" is not "notes" and gives none.
    if (stored == name) return value;
  }
  return std::nullopt;
}

}  // namespace tellwick::binder
