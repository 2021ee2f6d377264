#pragma once

// The kinds of special binder folders and the names they are stored under in
// a document's folder_type column.

#include <optional>
#include <string>
#include <string_view>

namespace tellwick::binder {

enum class FolderType { manuscript, characters, locations, notes, research, lore, items, sessions, organizations };

std::string folderTypeName(FolderType type);
// None for a name no folder type has (names are compared exactly).
std::optional<FolderType> folderTypeFromName(std::string_view name);
// The column's reading: no text, or a text that names no type, is no type.
std::optional<FolderType> folderTypeFromStorageString(const std::optional<std::string>& text);

// The icon-font name of the type's default icon ("auto_stories" for the
// manuscript folder).
std::string_view folderTypeDefaultIcon(FolderType type);

// The text form "FolderType.<name>".
std::string toString(FolderType type);

}  // namespace tellwick::binder
