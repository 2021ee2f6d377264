#pragma once

#include <vector>

#include "features/documents/domain/document_entity.h"

namespace tellwick::exporting::ymra {

// The binder as a module sees it. Every project keeps its chapters in a
// Manuscript folder at the top, while a module's chapters are the top-level
// documents: each top-level folder of the manuscript type is taken out and its
// contents move up one level. A binder without one is returned as it is.
std::vector<binder::DocumentEntity> moduleDocuments(std::vector<binder::DocumentEntity> documents);

}  // namespace tellwick::exporting::ymra
