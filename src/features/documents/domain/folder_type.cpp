/*
 * Keeps one table with a row per folder type and answers name and icon questions from it. Type to
 * text goes by position in the table, text to type by a scan for an exact name.
 */
#include "features/documents/domain/folder_type.h"

#include <array>

namespace tellwick::binder {

namespace {

struct FolderTypeInfo {
  FolderType type;
  std::string_view name;
  std::string_view defaultIcon;
};

// Rows must stand in the enum's declaration order, because infoOf uses the enum value as the
// index: locations is 2 and finds the third row. A new type needs its row at the same position and
// a larger array size.
constexpr std::array<FolderTypeInfo, 9> kTypes = {{
    {FolderType::manuscript, "manuscript", "auto_stories"},
    {FolderType::characters, "characters", "people"},
    {FolderType::locations, "locations", "map"},
    {FolderType::notes, "notes", "sticky_note_2"},
    {FolderType::research, "research", "science"},
    {FolderType::lore, "lore", "menu_book"},
    {FolderType::items, "items", "inventory_2"},
    {FolderType::sessions, "sessions", "event_note"},
    {FolderType::organizations, "organizations", "account_balance"},
}};

const FolderTypeInfo& infoOf(FolderType type) { return kTypes[static_cast<std::size_t>(type)]; }

}  // namespace

std::string folderTypeName(FolderType type) { return std::string(infoOf(type).name); }

std::optional<FolderType> folderTypeFromName(std::string_view name) {
  for (const FolderTypeInfo& info : kTypes) {
    if (info.name == name) return info.type;
  }
  return std::nullopt;
}

std::optional<FolderType> folderTypeFromStorageString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return folderTypeFromName(*text);
}

std::string_view folderTypeDefaultIcon(FolderType type) { return infoOf(type).defaultIcon; }

std::string toString(FolderType type) { return "FolderType." + folderTypeName(type); }

}  // namespace tellwick::binder
