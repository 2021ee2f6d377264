#pragma once

// A compendium entry as the document node of its card (a stat block, an
// item, a random table ...), so it compiles as the module's block cards do.

#include <optional>
#include <string>

#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "platform/json/json.h"

namespace tellwick::exporting {

// The node, its name taken from `title` when its fields have none; none for
// a kind without a card (encounter, shop, handout) or when every field is
// empty: such an entry has nothing to print.
std::optional<Json> compendiumEntryCardNode(const ttrpg::CompendiumDocumentMetadata& entry, const std::string& title);

}  // namespace tellwick::exporting
