#pragma once

// The kinds of binder folders and the names they are stored under in a
// document's folder_type column.

#include <optional>
#include <string>
#include <string_view>

namespace tellwick::binder {

enum class FolderType { manuscript, characters, locations, organizations, notes, research, lore, items, sessions };

std::string folderTypeName(FolderType type);
// None for a name no folder type has (names are compared exactly).
std::optional<FolderType> folderTypeFromName(std::string_view name);

}  // namespace tellwick::binder
