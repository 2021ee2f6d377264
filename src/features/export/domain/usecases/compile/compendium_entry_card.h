#pragma once

// A compendium entry as the document node of its card (a stat block, an
// item, a random table ...), so it compiles as the module's block cards do.

#include <optional>
#include <string>

#include "features/export/domain/entities/export_block.h"
#include "features/ttrpg/domain/compendium_document_metadata.h"
#include "platform/json/json.h"

namespace tellwick::exporting {

// The node, its name taken from `title` when its fields have none; none when
// every field is empty: such an entry has nothing to print. A kind without a
// block card of its own (encounter, shop, handout) is a paragraph of its
// fields in their stored order ("Handout type: map", each label bold), its
// description last; it prints under the entry's own heading
// (`compendiumEntryIsTextCard`).
std::optional<Json> compendiumEntryCardNode(const ttrpg::CompendiumDocumentMetadata& entry, const std::string& title);

bool compendiumEntryIsTextCard(ttrpg::CompendiumDocumentType kind);

// The card the compile prints for an encounter, a shop or a handout: an
// `entryCard` block named by the entry ("name", else `title`), with its kind
// label, its filled fields in their stored order as "rows" of label and
// value, and its description. None for every other kind and for an entry
// with nothing to print.
std::optional<ExportBlock> compendiumEntryCardBlock(const ttrpg::CompendiumDocumentMetadata& entry,
                                                    const std::string& title);

}  // namespace tellwick::exporting
