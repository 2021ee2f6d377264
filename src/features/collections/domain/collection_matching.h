#pragma once

// Which documents a collection's criteria keep.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <QString>

#include "features/collections/domain/filter_criteria.h"
#include "features/documents/domain/document_entity.h"

namespace tellwick::collections {

// Document id to its tag ids.
using DocumentTagMap = std::map<std::string, std::vector<std::string>>;
// Document id to its searchable text (the plain words, not the stored JSON).
using SearchableTexts = std::unordered_map<std::string, QString>;

// Empty criteria keep the list as it is, folders included. Otherwise every
// part must hold (AND) and any member of one part will do (OR); folders never
// match; the order stays. The text is looked for, ignoring case, in the
// title and in the document's searchable text (none in `texts`: title only),
// never in the stored JSON, whose keys would match every document.
std::vector<binder::DocumentEntity> filterDocumentsStatic(const std::vector<binder::DocumentEntity>& documents,
                                                          const FilterCriteria& criteria,
                                                          const DocumentTagMap& documentTagIds,
                                                          const SearchableTexts& texts = {});

}  // namespace tellwick::collections
