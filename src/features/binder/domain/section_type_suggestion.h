#pragma once

// A section type the binder proposes for a document just created or renamed.

#include <string>

#include "features/documents/domain/section_type.h"

namespace tellwick::binder {

struct SectionTypeSuggestion {
  std::string documentId;
  SectionType sectionType = SectionType::chapter;

  friend bool operator==(const SectionTypeSuggestion&, const SectionTypeSuggestion&) = default;
};

}  // namespace tellwick::binder
