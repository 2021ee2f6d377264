#pragma once

// What one binder row shows and says, as plain values the list paints and
// the tests read: the visible rows of a tree with their depth and block,
// the metadata line, the accessible texts, the tooltip, the drop rules and
// the footer's word count.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/binder/domain/document_tree_node.h"

namespace tellwick::binder {

struct BinderRow {
  const DocumentTreeNode* node = nullptr;
  int depth = 0;
  // The index of the last row drawn inside this row's item (itself when it
  // shows no children): its block is rows [index, blockEnd].
  int blockEnd = 0;

  const DocumentEntity& document() const { return node->document(); }
};

// Depth first; an expanded folder or document shows its children.
std::vector<BinderRow> visibleBinderRows(const DocumentTree& tree);

// "Prologue · 120 words"; a folder's subtree total; empty when there is none.
QString rowMetadataLine(const BinderRow& row);

QString documentTypeLabel(DocumentType type);
// The title, the kind and the selection, export, expansion and word parts.
QString rowAccessibleName(const BinderRow& row);
QString rowAccessibleHint(const DocumentEntity& item, bool macShortcuts = false);
QString rowTooltip(const DocumentEntity& item);

// "999", "1.0k", "12.3k".
QString formatBinderWordCount(std::int64_t count);

enum class DropZone { none, before, inside, after };
// y from the item's top, over the item's whole block of height h.
DropZone dropZoneFor(double y, double h, bool isFolder);
// The item refuses its own id, and a selected id when it is selected too.
bool acceptsBinderDrag(const std::string& draggedId, const std::string& targetId,
                       const std::vector<std::string>& selectedIds);

}  // namespace tellwick::binder
