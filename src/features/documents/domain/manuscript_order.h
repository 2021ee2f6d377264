#pragma once

// The reading order of a project's binder items: the tree as the binder shows
// it fully expanded, and the compile order that moves front matter before
// and back matter after the body. Both take the items of one project in any
// order and return a new list.

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "features/documents/domain/document_entity.h"
#include "features/documents/domain/section_type.h"

namespace tellwick {

// The section type named exactly under the metadata key "sectionType".
std::optional<binder::SectionType> documentSectionType(const binder::DocumentEntity& item);

// Depth first by sortOrder from the top; items whose parent is not in the
// list follow the tree with everything below them; items in a parent loop
// are left out. `manuscriptOnly` then keeps chapters, scenes, beats and part
// folders, each at its tree position.
std::vector<binder::DocumentEntity> canonicalOrder(const std::vector<binder::DocumentEntity>& items,
                                                   bool manuscriptOnly = false);

// The folders that compile as sections of their own: those typed part or
// chapter, and a manuscript folder without a type that holds documents (a
// chapter, its documents the scenes). Views into the items' ids.
std::unordered_set<std::string_view> sectionFolderIds(const std::vector<binder::DocumentEntity>& items);

// The included items of the tree order (folders only when they are section
// folders, above):
// front matter by its rank, the body as the tree has it, back matter by its
// rank.
std::vector<binder::DocumentEntity> canonicalCompileOrder(const std::vector<binder::DocumentEntity>& items);

}  // namespace tellwick
