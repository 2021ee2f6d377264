#pragma once

// What a binder row's metadata says about it as a tabletop compendium entry.
// Only the kind is read here; the entry's own fields stay in the metadata.

#include <optional>

#include "features/ttrpg/domain/compendium_document_type.h"
#include "platform/json/json_fwd.h"

namespace tellwick::ttrpg {

struct CompendiumDocumentMetadata {
  CompendiumDocumentType type;

  // An entry when "ymraEntityType" holds the stored text of one of the
  // kinds; none for no metadata, another text or a value that is no text.
  static std::optional<CompendiumDocumentMetadata> tryParse(const std::optional<Json>& metadata);
};

}  // namespace tellwick::ttrpg
