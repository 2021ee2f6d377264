/*
 * Maps document types to stored names, display words and icon names, and picks the types a project
 * offers for new manuscript documents. One table serves both directions of the stored name:
 * writing indexes it by the enum value, reading searches it for an exact match and turns the
 * position back into the enum. Words and icons come from separate switches, so changing them
 * leaves stored names alone.
 */
#include "features/documents/domain/document_type.h"

#include <array>

namespace tellwick::binder {

namespace {

// Must follow the declaration order of DocumentType, because the position is the enum value: beat
// is 2 and kNames[2] is "beat". Changing an entry changes what is written and which stored rows
// are still recognized.
constexpr std::array<std::string_view, 9> kNames = {"chapter",  "scene",  "beat",     "note",        "character",
                                                    "location", "folder", "research", "organization"};

}  // namespace

std::string documentTypeName(DocumentType type) { return std::string(kNames[static_cast<std::size_t>(type)]); }

DocumentType documentTypeFromString(std::string_view text) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == text) return static_cast<DocumentType>(i);
  }
  return DocumentType::chapter;
}

std::vector<DocumentType> manuscriptTypesFor(projects::ProjectType projectType) {
  using projects::ProjectType;
  switch (projectType) {
    case ProjectType::screenplay:
      return {DocumentType::scene, DocumentType::chapter, DocumentType::note};
    case ProjectType::novel:
    case ProjectType::ttrpgModule:
      return {DocumentType::chapter, DocumentType::beat, DocumentType::note};
    case ProjectType::shortStory:
    case ProjectType::research:
    case ProjectType::general:
      // These kinds share the plain chapter and note list below. The switch has no default label,
      // so a compiler that checks enum switches can point out an unhandled project type.
      break;
  }
  return {DocumentType::chapter, DocumentType::note};
}

std::string toString(DocumentType type) { return "DocumentType." + documentTypeName(type); }

const char* documentTypeWord(DocumentType type) {
  switch (type) {
    case DocumentType::chapter: return "Chapter";
    case DocumentType::scene: return "Scene";
    case DocumentType::beat: return "Beat";
    case DocumentType::note: return "Note";
    case DocumentType::character: return "Character";
    case DocumentType::location: return "Location";
    case DocumentType::folder: return "Folder";
    case DocumentType::research: return "Research";
    case DocumentType::organization: return "Organization";
  }
  // Reached only by a value outside the declared enumerators, which is then shown as a chapter.
  return "Chapter";
}

const char* documentTypeIcon(DocumentType type) {
  switch (type) {
    case DocumentType::chapter: return "description";
    case DocumentType::scene: return "movie";
    case DocumentType::beat: return "flag";
    case DocumentType::note: return "note";
    case DocumentType::character: return "person";
    case DocumentType::location: return "place";
    case DocumentType::folder: return "folder";
    case DocumentType::research: return "science";
    case DocumentType::organization: return "account_balance";
  }
  return "description";
}

}  // namespace tellwick::binder
