#pragma once

// What kind of item a binder row is, stored by name in its document_type
// column. Whether an item is a folder is its own flag, not its type.

#include <string>
#include <string_view>
#include <vector>

#include "features/documents/domain/project_type.h"

namespace tellwick::binder {

enum class DocumentType { chapter, scene, beat, note, character, location, folder, research, organization };

std::string documentTypeName(DocumentType type);
// Exact match of a stored name; anything else, the empty text included, is chapter.
DocumentType documentTypeFromString(std::string_view text);

// The types offered for new manuscript documents of a project, in menu order.
std::vector<DocumentType> manuscriptTypesFor(projects::ProjectType projectType);

// The display word of a type: "Chapter", "Scene", … "Organization".
const char* documentTypeWord(DocumentType type);

// The icon lists show for a type: "description" (a page), "movie", "flag" ...
const char* documentTypeIcon(DocumentType type);

// The text form "DocumentType.<name>".
std::string toString(DocumentType type);

}  // namespace tellwick::binder
