#pragma once

// While an input-method composition is open its preedit sits in the
// document as the composing region. Readers other than the view (autosave,
// counts, co-editing, tracked changes) wait for it to end, at most
// `kCompositionReaderWaitMs`; then they take the document without it.

#include "brava_editor/core/document_selection.h"

#include <memory>
#include <optional>
#include <vector>

namespace tellwick::editor {

class DocumentNode;
class MutableDocument;
using NodePtr = std::shared_ptr<const DocumentNode>;

inline constexpr int kCompositionReaderWaitMs = 2000;

// The nodes with the composing region's text left out; the nodes as they
// are when there is no region or it is not within one text node.
std::vector<NodePtr> nodesWithoutComposingText(const MutableDocument& document,
                                               const std::optional<DocumentRange>& composingRegion);

}  // namespace tellwick::editor
