#pragma once

// The shared reading of stored document content lives with the document
// reader; these names keep the projects-side spelling for its callers.

#include "features/editor/domain/usecases/stored_document_content.h"

namespace tellwick::projects {

using editor::decodeStoredContent;
using editor::jsonNestsDeeperThan;
using editor::kMaxStoredJsonDepth;
using editor::StoredContent;
using editor::StoredContentError;
using editor::StoredContentShape;
using editor::StoredNodeFields;

}  // namespace tellwick::projects
