#include "features/ttrpg/domain/compendium_document_metadata.h"

#include <nlohmann/json.hpp>

#include "platform/json/json.h"

namespace tellwick::ttrpg {

std::optional<CompendiumDocumentMetadata> CompendiumDocumentMetadata::tryParse(const std::optional<Json>& metadata) {
  if (!metadata || !metadata->is_object()) return std::nullopt;
  const Json* kind = jsonFind(*metadata, "ymraEntityType");
  if (!kind || !kind->is_string()) return std::nullopt;
  const auto type = compendiumTypeFromString(std::string_view(kind->get_ref<const std::string&>()));
  if (!type) return std::nullopt;
  return CompendiumDocumentMetadata{*type};
}

}  // namespace tellwick::ttrpg
