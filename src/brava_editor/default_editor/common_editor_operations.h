#pragma once

#include "brava_editor/core/document_selection.h"

#include <optional>

namespace tellwick::editor {

class MutableDocument;

class CommonEditorOperations {
 public:
  // Where the caret goes after an expanded selection is deleted; none for a
  // collapsed selection. Fails when an end names a node that is gone.
  static std::optional<DocumentPosition> getDocumentPositionAfterExpandedDeletion(const MutableDocument& document,
                                                                                 const DocumentSelection& selection);
};

}  // namespace tellwick::editor
